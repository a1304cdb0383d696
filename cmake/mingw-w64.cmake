# Cross-building for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64), POSIX thread
# model, everything linked statically so that an .exe needs no DLL beside it.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DKELVARA_WINDOWS_PREFIX=DIR ...
# KELVARA_WINDOWS_PREFIX is where scripts/windows_deps.sh installed the Windows libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-gcc-ranlib-posix CACHE FILEPATH "")

# KELVARA_WINDOWS_QT is Qt for Windows (scripts/windows_qt.sh), for the window program.
# The prefixes travel into try_compile projects too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KELVARA_WINDOWS_PREFIX KELVARA_WINDOWS_QT)
if(NOT KELVARA_WINDOWS_PREFIX AND DEFINED ENV{KELVARA_WINDOWS_PREFIX})
  set(KELVARA_WINDOWS_PREFIX $ENV{KELVARA_WINDOWS_PREFIX})
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${KELVARA_WINDOWS_PREFIX} ${KELVARA_WINDOWS_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config answers from the Windows prefix and MinGW's own folder only, never the host's.
if(KELVARA_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${KELVARA_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${triple}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(PKG_CONFIG_ARGN --static)

# One .exe with the C++ and C runtimes and winpthread inside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine: at discovery (gtest_discover_tests) and under ctest.
find_program(KELVARA_WINE NAMES wine wine64)
if(KELVARA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVARA_WINE})
endif()
