#!/usr/bin/env bash
# Cross-builds the libraries Kelvara links for 64-bit Windows from Debian's own source packages
# (Debian ships no MinGW builds of them): libsodium, libzip, pugixml and
# googletest, static, into BUILD_DIR/prefix. zlib is Debian's libz-mingw-w64-dev and
# nlohmann-json is headers only (the host's, read through a CMake package in the prefix).
# Nothing comes from anywhere but Debian's archive through apt.
#   bash scripts/windows_deps.sh BUILD_DIR      (JOBS=N for the parallel builds, 4 by default)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
prefix=$build/prefix
src=$build/deps-src
work=$build/deps-build
jobs=${JOBS:-4}
triple=x86_64-w64-mingw32
toolchain=$here/cmake/mingw-w64.cmake
packages=(libsodium libzip pugixml googletest)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

# The source entry: the same URIs, suites, components and key as each deb entry of the machine.
add_source_entries() {
    local list=/etc/apt/sources.list.d/kelvara-deb-src.sources out
    out=$(mktemp)
    for f in /etc/apt/sources.list.d/*.sources; do
        [ "$f" = "$list" ] && continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*deb([ \n]|$)/ && !/(^|\n)Types:[^\n]*deb-src/ {
                 sub(/Types:[^\n]*/, "Types: deb-src"); gsub(/\n#[^\n]*/, ""); print }' "$f"
    done >"$out"
    if [ ! -s "$out" ]; then
        echo "windows_deps: no deb entry in /etc/apt/sources.list.d/*.sources"; rm -f "$out"; exit 1
    fi
    if ! cmp -s "$out" "$list" 2>/dev/null; then
        "${sudo[@]}" install -m 644 "$out" "$list"
        "${sudo[@]}" apt-get update -q
    fi
    rm -f "$out"
}

fetch_sources() {
    mkdir -p "$src"
    local missing=()
    for p in "${packages[@]}"; do
        compgen -G "$src/$p-[0-9]*/" >/dev/null || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return
    if ! (cd "$src" && apt-get source -q "${missing[@]}" >/dev/null); then
        # A fresh machine's lists may predate the entry: read them again once.
        "${sudo[@]}" apt-get update -q
        (cd "$src" && apt-get source -q "${missing[@]}" >/dev/null)
    fi
}

source_dir() { compgen -G "$src/$1-[0-9]*/" | head -1 | sed 's:/$::'; }

cmake_build() {  # NAME SOURCE_DIR CMAKE_ARGS...
    local name=$1 dir=$2
    shift 2
    [ -f "$work/$name.done" ] && return
    cmake -S "$dir" -B "$work/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKELVARA_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_POLICY_DEFAULT_CMP0074=NEW "$@" >"$work/$name.log" 2>&1 ||
        { tail -30 "$work/$name.log"; exit 1; }
    cmake --build "$work/$name" -j "$jobs" >>"$work/$name.log" 2>&1 &&
        cmake --install "$work/$name" >>"$work/$name.log" 2>&1 ||
        { tail -30 "$work/$name.log"; exit 1; }
    touch "$work/$name.done"
}

build_libsodium() {
    [ -f "$work/libsodium.done" ] && return
    local dir
    dir=$(source_dir libsodium)
    mkdir -p "$work/libsodium"
    # Debian's source carries configure.ac only; its build runs autoreconf too.
    [ -x "$dir/configure" ] || (cd "$dir" && autoreconf -fi) >"$work/libsodium.log" 2>&1 ||
        { tail -30 "$work/libsodium.log"; exit 1; }
    (cd "$work/libsodium" &&
        "$dir/configure" --host=$triple --prefix="$prefix" --disable-shared --enable-static \
            --disable-dependency-tracking --with-pic=no CC=$triple-gcc-posix &&
        make -j "$jobs" && make install) >>"$work/libsodium.log" 2>&1 ||
        { tail -30 "$work/libsodium.log"; exit 1; }
    touch "$work/libsodium.done"
}

# pkg_check_modules links what Libs says; for static archives that must include Libs.private.
# libzip's header declares its functions imported from a DLL unless ZIP_STATIC is defined.
merge_private_libs() {
    sed -i '/^Cflags:/{/ZIP_STATIC/!s/$/ -DZIP_STATIC/}' "$prefix/lib/pkgconfig/libzip.pc"
    for pc in "$prefix"/lib/pkgconfig/*.pc; do
        awk '/^Libs.private:/ { sub(/^Libs.private:/, ""); priv = priv $0; next }
             { lines[++n] = $0 }
             END { for (i = 1; i <= n; i++) {
                       if (lines[i] ~ /^Libs:/) lines[i] = lines[i] priv
                       print lines[i] } }' "$pc" >"$pc.new" && mv "$pc.new" "$pc"
    done
}

# nlohmann-json: the host's headers through a CMake package the cross build can find.
nlohmann_package() {
    local dir=$prefix/lib/cmake/nlohmann_json
    mkdir -p "$dir" "$prefix/include"
    ln -sfn /usr/include/nlohmann "$prefix/include/nlohmann"
    cat >"$dir/nlohmann_jsonConfig.cmake" <<'EOF'
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include")
endif()
set(nlohmann_json_FOUND TRUE)
EOF
    local version
    version=$(sed -n 's/.*PACKAGE_VERSION "\([0-9.]*\)".*/\1/p' \
        /usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake | head -1)
    sed "s/@V@/${version:-3.11.2}/" >"$dir/nlohmann_jsonConfigVersion.cmake" <<'EOF'
set(PACKAGE_VERSION "@V@")
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
EOF
}

for tool in $triple-g++-posix cmake ninja dpkg-source autoreconf libtoolize; do
    command -v $tool >/dev/null || { echo "windows_deps: $tool is missing (scripts/deps.sh)"; exit 1; }
done
[ -f /usr/$triple/lib/libz.a ] || { echo "windows_deps: libz-mingw-w64-dev is missing"; exit 1; }
add_source_entries
fetch_sources
mkdir -p "$work" "$prefix"
start=$SECONDS

build_libsodium
cmake_build pugixml "$(source_dir pugixml)" -DPUGIXML_BUILD_TESTS=OFF
cmake_build googletest "$(source_dir googletest)" -DBUILD_GMOCK=ON -Dgtest_force_shared_crt=ON
cmake_build libzip "$(source_dir libzip)" -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
    -DZLIB_LIBRARY=/usr/$triple/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$triple/include
merge_private_libs
nlohmann_package
echo "windows_deps: ${packages[*]} built for Windows in $prefix ($((SECONDS - start)) s)"
