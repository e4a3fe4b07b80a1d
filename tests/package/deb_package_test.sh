#!/bin/sh
# The Debian package of the current build tree, made and checked as a user's system would see
# it: CPack packs the binaries already built (nothing is compiled here), the package is
# unpacked with dpkg-deb -x into a temporary root, and the programs are run from there with a
# temporary HOME and the build tree out of their way. Checked with other tools: dpkg-deb (the
# fields and the dependencies dpkg-shlibdeps computed), desktop-file-validate (the desktop
# entry), update-mime-database (the project file's type), lintian (errors fail, warnings are
# listed), pdftoppm and ImageMagick's compare (the page the unpacked CLI renders).
#
#   deb_package_test.sh BUILD_DIR SOURCE_DIR CPACK
set -eu

build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
cpack=$3

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in dpkg dpkg-deb dpkg-shlibdeps file readelf desktop-file-validate update-mime-database \
  lintian qpdf pdftoppm compare convert python3 timeout; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (install the packages of tools/deps.txt)"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/morvena-deb-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM

# Reads one key of a JSON object on standard input.
json_field() {
  python3 -c 'import json, sys; v = json.load(sys.stdin)[sys.argv[1]]; print(json.dumps(v) if isinstance(v, bool) else v)' "$1"
}

# --- the package ----------------------------------------------------------------------------
version=$("$build/morvena-cli" --version)
arch=$(dpkg --print-architecture)
deb="$tmp/out/morvena_${version}_${arch}.deb"
# gzip rather than the release's xz: the same package, several times faster to write.
"$cpack" --config "$build/CPackConfig.cmake" -B "$tmp/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip \
  >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
[ -f "$deb" ] || { ls -l "$tmp/out" >&2; fail "cpack did not write $(basename "$deb")"; }

# --- its control fields ---------------------------------------------------------------------
dpkg-deb -I "$deb" >"$tmp/info.txt"
cat "$tmp/info.txt"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = morvena ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version '$(field Version)' is not the program's $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
depends=$(field Depends)
# What dpkg-shlibdeps found from the linked libraries, and the platform plugins Qt loads.
for dep in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6printsupport6 \
  libqpdf29 libharfbuzz0b libharfbuzz-subset0 libzip4 libssl3 zlib1g libicu72 libfontconfig1 \
  qt6-qpa-plugins; do
  echo "$depends" | grep -Eq "(^|, )$dep( |,|$)" || fail "Depends lacks $dep: $depends"
done
case "$depends" in *pdfium*) fail "Depends names the private PDFium: $depends" ;; esac
recommends=$(field Recommends)
for dep in tesseract-ocr tesseract-ocr-ita tesseract-ocr-eng fonts-dejavu-core fonts-noto-core \
  fonts-wqy-microhei fonts-nanum; do
  echo "$recommends" | grep -Eq "(^|, )$dep( |,|$)" || fail "Recommends lacks $dep: $recommends"
done
if dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -Eq '(postinst|postrm|preinst|prerm)$'; then
  fail "the package has maintainer scripts (desktop, MIME and icon caches are dpkg triggers)"
fi

# --- its files --------------------------------------------------------------------------------
root="$tmp/root"
dpkg-deb -x "$deb" "$root"
app="$root/usr/lib/morvena"
for f in usr/lib/morvena/morvena usr/lib/morvena/morvena-cli usr/lib/morvena/lib/libpdfium.so \
  usr/lib/morvena/LICENSE.txt usr/lib/morvena/assets/update_public_key.pem \
  usr/lib/morvena/assets/fonts/LiberationSans-Regular.ttf \
  usr/lib/morvena/assets/fonts/LICENSE-Liberation.txt \
  usr/lib/morvena/assets/licenses/qpdf.txt usr/lib/morvena/assets/licenses/pdfium/LICENSES \
  usr/share/applications/morvena.desktop usr/share/mime/packages/morvena.xml \
  usr/share/icons/hicolor/scalable/apps/morvena.svg usr/share/doc/morvena/copyright \
  usr/share/doc/morvena/changelog.gz usr/share/man/man1/morvena.1.gz \
  usr/share/man/man1/morvena-cli.1.gz; do
  [ -e "$root/$f" ] || fail "$f is not in the package"
done
for exe in morvena morvena-cli; do
  [ "$(readlink "$root/usr/bin/$exe")" = "../lib/morvena/$exe" ] || fail "usr/bin/$exe is not the link"
  # PDFium in the private folder beside the program, and nothing of the build machine's.
  runpath=$(readelf -d "$app/$exe" | sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]/\1/p')
  [ "$runpath" = '$ORIGIN/lib' ] || fail "$exe has RUNPATH '$runpath', not \$ORIGIN/lib"
done
# The build tree's programs load the copy in the build tree, not the folder PDFium came from.
for exe in morvena morvena-cli; do
  runpath=$(readelf -d "$build/$exe" | sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]/\1/p')
  [ "$runpath" = "$build/lib" ] || [ "$runpath" = "$build/lib:" ] ||
    fail "the build tree's $exe has RUNPATH '$runpath', not $build/lib"
done
if find "$root" -name 'libpdfium.so*' | grep -v "^$app/lib/" | grep -q .; then
  fail "libpdfium.so outside the private folder"
fi
for size in 16 22 24 32 48 64 128 256 512; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/morvena.png"
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  file "$png" | grep -q "PNG image data, $size x $size" || fail "$(file "$png")"
done
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/usr/share/doc/morvena/copyright" || fail "the copyright file is not in Debian's format"

# --- desktop integration, read by the desktop's own tools -----------------------------------------
entry="$root/usr/share/applications/morvena.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the desktop entry"
grep -q '^Exec=morvena %f$' "$entry" || fail "the entry does not start morvena with the file"
grep -q '^Icon=morvena$' "$entry" || fail "the entry's icon is not morvena"
grep -Eq '^MimeType=(.*;)?application/pdf;' "$entry" || fail "the entry does not open PDFs"
grep -Eq '^MimeType=(.*;)?application/x-morvena-project;' "$entry" || fail "the entry does not open projects"
mime="$tmp/mime"
mkdir -p "$mime/packages"
cp "$root/usr/share/mime/packages/morvena.xml" "$mime/packages/"
XDG_DATA_HOME="$tmp" update-mime-database "$mime" >"$tmp/mime.log" 2>&1 || { cat "$tmp/mime.log" >&2; fail "update-mime-database"; }
[ ! -s "$tmp/mime.log" ] || { cat "$tmp/mime.log" >&2; fail "update-mime-database complained"; }
grep -q '^50:application/x-morvena-project:\*\.morvena$' "$mime/globs2" ||
  { cat "$mime/globs2" >&2; fail "*.morvena is not application/x-morvena-project"; }

# --- lintian: errors fail, warnings are listed --------------------------------------------------
status=0
lintian --tag-display-limit 0 "$deb" >"$tmp/lintian.txt" 2>&1 || status=$?
[ "$status" -le 1 ] || { cat "$tmp/lintian.txt" >&2; fail "lintian did not run (exit $status)"; }
grep -E '^[EW]: ' "$tmp/lintian.txt" || echo "lintian: no errors or warnings"
if grep -q '^E: ' "$tmp/lintian.txt"; then
  fail "lintian reports errors"
fi

# --- the unpacked programs, run from the temporary root ---------------------------------------
home="$tmp/home"
mkdir -p "$home" "$tmp/runtime"
chmod 700 "$tmp/runtime"
run() {
  (cd "$tmp" && env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$tmp/runtime" \
    QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 "$@")
}
cli="$root/usr/bin/morvena-cli"
[ "$(run "$cli" --version)" = "$version" ] || fail "the unpacked morvena-cli --version"
[ "$(run "$root/usr/bin/morvena" --version)" = "$version" ] || fail "the unpacked morvena --version"
run ldd "$app/morvena-cli" | grep -q "libpdfium.so => $app/lib/libpdfium.so" ||
  fail "the unpacked morvena-cli does not load its own PDFium"

# A one-page fixture: a blue rectangle on a 200 x 100 pt page, made whole by qpdf.
cat >"$tmp/raw.pdf" <<'EOF'
%PDF-1.4
1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj
2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj
3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >> endobj
4 0 obj << /Length 27 >> stream
0 0 1 rg 20 20 100 60 re f
endstream endobj
trailer << /Size 5 /Root 1 0 R >>
%%EOF
EOF
qpdf "$tmp/raw.pdf" "$tmp/fixture.pdf" 2>/dev/null || [ $? -eq 3 ] || fail "qpdf could not make the fixture"
[ "$(run "$cli" info "$tmp/fixture.pdf" | json_field pages)" = 1 ] || fail "info does not count 1 page"

# Renders page 1 of $1 at $2 dpi with the unpacked CLI and with poppler, both scaled to $4
# (averaging away the two renderers' different smoothing of text edges); sets `differ` to the
# pixels that differ beyond $3 of fuzz and `total` to the pixels compared.
render_and_compare() {
  run "$cli" render "$1" --page 1 --dpi "$2" -o "$tmp/ours.png" >/dev/null || fail "render $1"
  pdftoppm -r "$2" -f 1 -l 1 -singlefile -png "$1" "$tmp/poppler" || fail "pdftoppm $1"
  ours=$(convert "$tmp/ours.png" -format '%wx%h' info:)
  theirs=$(convert "$tmp/poppler.png" -format '%wx%h' info:)
  [ "$ours" = "$theirs" ] || fail "render of $1 is $ours, poppler's $theirs"
  convert "$tmp/ours.png" -resize "$4" "$tmp/ours-scaled.png"
  convert "$tmp/poppler.png" -resize "$4" "$tmp/poppler-scaled.png"
  differ=$(compare -metric AE -fuzz "$3" "$tmp/ours-scaled.png" "$tmp/poppler-scaled.png" null: 2>&1 || true)
  total=$(convert "$tmp/ours-scaled.png" -format '%[fx:w*h]' info:)
  case "$differ" in '' | *[!0-9]*) fail "compare: $differ" ;; esac
}
render_and_compare "$tmp/fixture.pdf" 72 10% 100%
echo "fixture render: $differ of $total pixels differ from poppler's"
[ "$differ" -le 400 ] || fail "the fixture's render differs from poppler's in $differ pixels"
pixel=$(convert "$tmp/ours.png" -format '%[pixel:p{70,50}]' info:)
[ "$pixel" = "srgb(0,0,255)" ] || [ "$pixel" = "blue" ] || fail "the rectangle is not drawn blue: $pixel"

# The window, from the unpacked package, up to its first shown window with the fixture open.
report=$(run timeout 60 "$root/usr/bin/morvena" --startup-check "$tmp/fixture.pdf") ||
  fail "morvena --startup-check ended with $? ($report)"
echo "startup check: $report"
[ "$(echo "$report" | json_field exposed)" = true ] || fail "the window was not shown"
[ "$(echo "$report" | json_field pages)" = 1 ] || fail "the window did not open the fixture"
[ "$(echo "$report" | json_field app_dir)" = "$(cd "$app" && pwd -P)" ] ||
  fail "the window's program folder is not the unpacked one"
[ ! -s "$home/Morvena/error.log" ] || { cat "$home/Morvena/error.log" >&2; fail "the window logged errors"; }

# A corpus file, when the shared corpus is there: opened, counted and rendered like poppler (a
# blank page or another page of the same paper differs in about a sixth of the pixels).
corpus="$source/../shared/corpus"
if [ -d "$corpus" ]; then
  name=text/tracemonkey-paper.pdf
  [ -f "$corpus/$name" ] || fail "the corpus lacks $name"
  pages=$(awk -F '\t' -v n="$name" '$1 == n {print $7}' "$corpus/MANIFEST.tsv")
  [ "$(run "$cli" info "$corpus/$name" | json_field pages)" = "$pages" ] || fail "info of $name"
  report=$(run timeout 60 "$root/usr/bin/morvena" --startup-check "$corpus/$name") ||
    fail "morvena --startup-check $name ended with $? ($report)"
  [ "$(echo "$report" | json_field pages)" = "$pages" ] || fail "the window did not open $name"
  render_and_compare "$corpus/$name" 50 15% 25%
  echo "corpus render of $name: $differ of $total pixels differ from poppler's"
  [ "$differ" -le $((total / 100)) ] || fail "the render of $name differs from poppler's in $differ of $total pixels"
else
  echo "corpus absent: the corpus file is not rendered"
fi

echo "package test: $(basename "$deb") passed"
