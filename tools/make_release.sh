#!/bin/sh
# Builds a release from a build folder: the installation files gathered under one folder,
# packed by `morvena-cli make-release` into Morvena-VERSION.zip with its signed manifest.json.
#
#   tools/make_release.sh BUILD_DIR VERSION ZIP_URL PRIVATE_KEY.pem OUT_DIR [NOTE]
#
# ZIP_URL is where Morvena-VERSION.zip will be published; publish manifest.json at the update
# address. The private key never belongs in the repository (see the README).
set -eu

if [ "$#" -lt 5 ]; then
  sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
build=$1
version=$2
url=$3
key=$4
out=$5
note=${6:-}

cli="$build/morvena-cli"
[ -x "$cli" ] || { echo "make_release: $cli not found (build first)" >&2; exit 1; }
[ -r "$key" ] || { echo "make_release: private key $key not readable" >&2; exit 1; }

stage=$(mktemp -d "${TMPDIR:-/tmp}/morvena-release.XXXXXX")
trap 'rm -rf "$stage"' EXIT INT TERM

# The programs (Windows or Linux names), their assets and the PDFium library.
for f in Morvena.exe morvena morvena-cli.exe morvena-cli pdfium.dll LICENSE.txt; do
  if [ -f "$build/$f" ]; then cp -p "$build/$f" "$stage/"; fi
done
if [ -d "$build/assets" ]; then cp -RL "$build/assets" "$stage/assets"; fi
# On Linux the programs look for libpdfium.so in lib/ beside them (RPATH $ORIGIN/lib).
pdfium_lib=$(ldd "$build/morvena" 2>/dev/null | awk '/libpdfium/ {print $3}')
if [ -n "$pdfium_lib" ] && [ -f "$pdfium_lib" ]; then
  mkdir -p "$stage/lib"
  cp -pL "$pdfium_lib" "$stage/lib/"
fi

"$cli" make-release "$stage" --version "$version" --url "$url" --key "$key" --note "$note" -o "$out"
