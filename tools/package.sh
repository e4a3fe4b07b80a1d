#!/bin/sh
# Builds a release and packs it as a Debian package: morvena_<version>_<arch>.deb, with the
# two programs, the private PDFium, the assets and licences, the desktop entry, the icons and
# the project file's MIME type, its dependencies computed by dpkg-shlibdeps.
#
#   tools/package.sh [BUILD_DIR [OUT_DIR]]
#
# BUILD_DIR (default build-release) gets its own Release build, so a development build/ is
# left as it is; OUT_DIR (default the current folder) receives the package. JOBS (environment)
# limits the parallel compile jobs. The suite's debian_package test checks the same package
# made from the build tree it runs in (tests/package/deb_package_test.sh).
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build-release"}
out=${2:-$(pwd)}
jobs=${JOBS:-$(nproc)}

if [ ! -f "$top/third_party/pdfium/lib/libpdfium.so" ]; then
  "$top/tools/setup.sh"
fi
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target morvena morvena-cli morvena_assets morvena_licenses \
  morvena_packaging_files
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$build/package" >/dev/null
deb=$(ls "$build"/package/morvena_*.deb)
mv -f "$deb" "$out/"
deb="$out/$(basename "$deb")"
dpkg-deb -I "$deb"
if command -v lintian >/dev/null 2>&1; then
  lintian --tag-display-limit 0 "$deb" || true
fi
echo "package: $deb"
