#!/usr/bin/env bash
# The window program for Windows, for a release (too long for every CI run): Qt's own source
# package (qt6-base, the host Qt's 6.4) cross-built with MinGW-w64 against the host Qt's tools
# (moc, rcc, uic from qt6-base-dev-tools), QtCore, QtGui, QtWidgets and QtPrintSupport only; then
# HarfBuzz's subsetter for the PDF writer; kelvara.exe against them, and a 64-bit NSIS installer
# (makensis), which scripts/windows_screenshots.sh tries out under Wine.
#   bash scripts/windows_qt.sh BUILD_DIR      (JOBS=N, 4)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
jobs=${JOBS:-4}
toolchain=$here/cmake/mingw-w64.cmake
triple=x86_64-w64-mingw32
qt_src_parent=$build/qt-src
qt_build=$build/qt-build
qt_prefix=$build/qt
start=$SECONDS

[ -d "$build/prefix" ] || bash "$here/scripts/windows_deps.sh" "$build"
for tool in makensis /usr/lib/qt6/libexec/moc; do
    command -v "$tool" >/dev/null || { echo "windows_qt: $tool is missing (nsis, qt6-base-dev-tools)"; exit 1; }
done

# The source, from Debian's archive (the deb-src entry is windows_deps.sh's).
mkdir -p "$qt_src_parent"
qt_src=$(compgen -G "$qt_src_parent/qt6-base-[0-9]*/" | head -1 | sed 's:/$::' || true)
if [ -z "$qt_src" ]; then
    (cd "$qt_src_parent" && apt-get source -q qt6-base >/dev/null)
    qt_src=$(compgen -G "$qt_src_parent/qt6-base-[0-9]*/" | head -1 | sed 's:/$::')
fi

if [ ! -f "$qt_build/.done" ]; then
    # Qt's bundled third-party code (zlib, PCRE2, libpng, libjpeg, FreeType, HarfBuzz) is in
    # Debian's source too; the modules beyond the four are switched off. Debian's source leaves
    # out Wacom's wintab.h, which the Windows plugin's tablet support needs: no tablet events.
    # OpenGL stays on (loaded when used): the Windows plugin of Qt 6.4 does not build without.
    cmake -S "$qt_src" -B "$qt_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKELVARA_WINDOWS_PREFIX="$build/prefix" \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix" -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DBUILD_SHARED_LIBS=ON -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
        -DFEATURE_testlib=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
        -DFEATURE_printsupport=ON -DFEATURE_widgets=ON -DFEATURE_gui=ON \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_doubleconversion=OFF -DFEATURE_tabletevent=OFF \
        >"$build/qt-configure.log" 2>&1 || { tail -40 "$build/qt-configure.log"; exit 1; }
    cmake --build "$qt_build" -j "$jobs" >"$build/qt-build.log" 2>&1 ||
        { grep -E "error|FAILED" "$build/qt-build.log" | head -30; exit 1; }
    cmake --install "$qt_build" >>"$build/qt-build.log" 2>&1
    touch "$qt_build/.done"
fi
echo "windows_qt: Qt for Windows in $qt_prefix ($((SECONDS - start)) s)"

# HarfBuzz's subsetter for the PDF writer's embedded fonts (the report painter links it; Qt's
# own HarfBuzz stays inside Qt6Gui.dll): Debian's harfbuzz source, static, into the prefix.
hb_build=$build/deps-build/harfbuzz
if [ ! -f "$hb_build.done" ]; then
    hb_src=$(compgen -G "$qt_src_parent/harfbuzz-[0-9]*/" | head -1 | sed 's:/$::' || true)
    if [ -z "$hb_src" ]; then
        (cd "$qt_src_parent" && apt-get source -q harfbuzz >/dev/null)
        hb_src=$(compgen -G "$qt_src_parent/harfbuzz-[0-9]*/" | head -1 | sed 's:/$::')
    fi
    cmake -S "$hb_src" -B "$hb_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKELVARA_WINDOWS_PREFIX="$build/prefix" \
        -DCMAKE_INSTALL_PREFIX="$build/prefix" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF \
        -DHB_BUILD_SUBSET=ON -DHB_HAVE_FREETYPE=OFF -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
        -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_UTILS=OFF -DBUILD_TESTING=OFF \
        >"$build/harfbuzz.log" 2>&1 || { tail -30 "$build/harfbuzz.log"; exit 1; }
    { cmake --build "$hb_build" -j "$jobs" && cmake --install "$hb_build"; } >>"$build/harfbuzz.log" 2>&1 ||
        { grep -E "error|FAILED" "$build/harfbuzz.log" | head -30; exit 1; }
    # CMake's subset library repeats part of libharfbuzz.a (hb-static.cc and others), which a
    # static link refuses: the subset library is made again from HarfBuzz's amalgamation of both
    # (harfbuzz-subset.cc), standing alone.
    x86_64-w64-mingw32-g++-posix -O2 -fno-rtti -fno-exceptions -fno-threadsafe-statics \
        -c "$hb_src/src/harfbuzz-subset.cc" -o "$hb_build/harfbuzz-subset-all.o" >>"$build/harfbuzz.log" 2>&1 ||
        { tail -20 "$build/harfbuzz.log"; exit 1; }
    rm -f "$build/prefix/lib/libharfbuzz-subset.a"
    x86_64-w64-mingw32-ar rcs "$build/prefix/lib/libharfbuzz-subset.a" "$hb_build/harfbuzz-subset-all.o"
    sed -i '/^Requires:/d' "$build/prefix/lib/pkgconfig/harfbuzz-subset.pc"
    touch "$hb_build.done"
fi

# Thai word breaking: Qt loads libthai (thai.dll) at run time for it, and libthai reads the
# dictionary thbrk.tri. Both from Debian's sources (libdatrie, libthai; their upstream tarballs):
# the libraries only (the tools need iconv, which MinGW lacks), libthai as one DLL with libdatrie
# inside. The dictionary is the host's own (libthai-data), the same file on every system.
thai_build=$build/deps-build/thai
if [ ! -f "$thai_build.done" ]; then
    [ -f /usr/share/libthai/thbrk.tri ] ||
        { echo "windows_qt: /usr/share/libthai/thbrk.tri is missing (libthai-data)"; exit 1; }
    thai_src=$build/thai-src
    mkdir -p "$thai_src" "$thai_build"
    for p in libdatrie libthai; do
        if ! compgen -G "$thai_src/$p-[0-9]*/" >/dev/null; then
            (cd "$thai_src" && apt-get source -q --tar-only "$p" >/dev/null &&
                tar xJf "$(compgen -G "${p}_*.orig.tar.xz" | head -1)")
        fi
    done
    datrie=$(compgen -G "$thai_src/libdatrie-[0-9]*/" | head -1)
    libthai=$(compgen -G "$thai_src/libthai-[0-9]*/" | head -1)
    {
        # configure asks for iconv for trietool alone: the library is built without it.
        (cd "$datrie" && ./configure --host=$triple --prefix="$thai_build" --disable-shared \
            --enable-static --disable-doxygen-doc CC=$triple-gcc-posix \
            ac_cv_func_iconv_open=yes ac_cv_lib_iconv_locale_charset=yes &&
            make -C datrie -j "$jobs" && make -C datrie install && make install-pkgconfigDATA)
        # libtool will not put a static library into a DLL: the DLL is linked here instead.
        (cd "$libthai" && PKG_CONFIG_LIBDIR="$thai_build/lib/pkgconfig" PKG_CONFIG_PATH= \
            ./configure --host=$triple --prefix="$thai_build" --disable-static --disable-dict \
            --disable-doxygen-doc CC=$triple-gcc-posix && { make -C src -j "$jobs" || true; })
        $triple-gcc-posix -shared -static-libgcc -o "$thai_build/thai.dll" -Wl,--whole-archive \
            "$libthai"src/th*/.libs/libth*.a -Wl,--no-whole-archive \
            "$thai_build/lib/libdatrie.a"
    } >"$build/thai.log" 2>&1 || { tail -30 "$build/thai.log"; exit 1; }
    exports=$($triple-objdump -p "$thai_build/thai.dll")
    grep -q " th_brk$" <<<"$exports" ||
        { echo "windows_qt: thai.dll has no th_brk"; exit 1; }
    touch "$thai_build.done"
fi

# kelvara.exe against it.
app=$build/app
cmake -S "$here" -B "$app" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKELVARA_WINDOWS_PREFIX="$build/prefix" \
    -DKELVARA_WINDOWS_QT="$qt_prefix" -DQT_HOST_PATH=/usr -DBUILD_TESTING=OFF \
    -DKELVARA_WEBENGINE=OFF >"$build/app-configure.log" 2>&1 ||
    { tail -40 "$build/app-configure.log"; exit 1; }
cmake --build "$app" -j "$jobs" --target kelvara kelvara-cli >"$build/app-build.log" 2>&1 ||
    { grep -E "error|FAILED" "$build/app-build.log" | head -30; exit 1; }
echo "windows_qt: kelvara.exe built ($((SECONDS - start)) s)"

# The installer: the two programs, the Qt DLLs and the Windows platform and style plugins, an
# icon, a start-menu entry and an uninstaller. Windows brings Thai fonts of its own (Tahoma,
# Leelawadee UI), so none is installed.
version=$(sed -n 's/^project(Kelvara VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
stage=$build/installer
rm -rf "$stage" && mkdir -p "$stage/platforms" "$stage/styles" "$stage/imageformats"
cp "$app/src/app/kelvara.exe" "$app/src/cli/kelvara-cli.exe" "$stage/"
for dll in Qt6Core Qt6Gui Qt6Widgets Qt6PrintSupport; do cp "$qt_prefix/bin/$dll.dll" "$stage/"; done
# The Qt DLLs use MinGW's C++ runtime as DLLs (the programs have it linked in).
cp /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++-6.dll \
    /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libgcc_s_seh-1.dll \
    /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$stage/"
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt_prefix"/plugins/styles/*.dll "$stage/styles/" 2>/dev/null || true
# The login screen's picture is a JPEG, the backgrounds BMP (built into QtGui).
cp "$qt_prefix"/plugins/imageformats/*.dll "$stage/imageformats/" 2>/dev/null || true
cp "$thai_build/thai.dll" /usr/share/libthai/thbrk.tri "$stage/"
cp "$here/resources/pic/Salary.ICO" "$stage/kelvara.ico"
x86_64-w64-mingw32-strip "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll
# A 64-bit installer (NSIS's amd64-unicode stubs): it installs into the 64-bit Program Files and
# writes the uninstaller's entry into the 64-bit view of the registry, where Windows' list of
# programs reads it, for all users.
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvara'
cat >"$build/kelvara.nsi" <<NSI
Target amd64-unicode
!define VERSION "$version"
Name "Kelvara \${VERSION}"
OutFile "$build/kelvara-\${VERSION}-windows-x64-setup.exe"
InstallDir "\$PROGRAMFILES64\\Kelvara"
RequestExecutionLevel admin
Icon "$stage/kelvara.ico"
UninstallIcon "$stage/kelvara.ico"
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
Section "Kelvara"
  SetRegView 64
  SetShellVarContext all
  SetOutPath "\$INSTDIR"
  File /r "$stage/*"
  WriteUninstaller "\$INSTDIR\\uninstall.exe"
  CreateDirectory "\$SMPROGRAMS\\Kelvara"
  CreateShortcut "\$SMPROGRAMS\\Kelvara\\Kelvara.lnk" "\$INSTDIR\\kelvara.exe" "" "\$INSTDIR\\kelvara.ico"
  CreateShortcut "\$SMPROGRAMS\\Kelvara\\Uninstall.lnk" "\$INSTDIR\\uninstall.exe"
  WriteRegStr HKLM "$uninstall_key" "DisplayName" "Kelvara"
  WriteRegStr HKLM "$uninstall_key" "DisplayVersion" "\${VERSION}"
  WriteRegStr HKLM "$uninstall_key" "DisplayIcon" "\$INSTDIR\\kelvara.ico"
  WriteRegStr HKLM "$uninstall_key" "InstallLocation" "\$INSTDIR"
  WriteRegStr HKLM "$uninstall_key" "UninstallString" '"\$INSTDIR\\uninstall.exe"'
  WriteRegStr HKLM "$uninstall_key" "QuietUninstallString" '"\$INSTDIR\\uninstall.exe" /S'
  WriteRegDWORD HKLM "$uninstall_key" "NoModify" 1
  WriteRegDWORD HKLM "$uninstall_key" "NoRepair" 1
SectionEnd
Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  RMDir /r "\$INSTDIR"
  RMDir /r "\$SMPROGRAMS\\Kelvara"
  DeleteRegKey HKLM "$uninstall_key"
SectionEnd
NSI
makensis -V2 "$build/kelvara.nsi"
echo "windows_qt: kelvara-$version-windows-x64-setup.exe in $build ($((SECONDS - start)) s)"
