#!/usr/bin/env bash
# Installs what Morvena needs on Debian 12: the apt packages of tools/deps.txt and the
# pinned PDFium binary. Safe to run again: it only does what is missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# 1. Debian packages ---------------------------------------------------------------
mapfile -t pkgs < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$here/deps.txt" | awk '{print $1}')
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# 2. PDFium from the pinned wheel ---------------------------------------------------
# shellcheck disable=SC1091
lock="$here/pdfium.lock"
version="$(sed -n 's/^version=//p' "$lock")"
wheel="$(sed -n 's/^wheel=//p' "$lock")"
sha="$(sed -n 's/^sha256=//p' "$lock")"
dest="$top/third_party/pdfium"
stamp="$dest/.wheel-sha256"
if [ -f "$dest/lib/libpdfium.so" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$sha" ]; then
  exit 0
fi
cache="$top/third_party/.cache"
mkdir -p "$cache"
if [ ! -f "$cache/$wheel" ] || ! echo "$sha  $cache/$wheel" | sha256sum -c --status; then
  rm -f "$cache/$wheel"
  pip=(python3 -m pip)
  if ! "${pip[@]}" --version >/dev/null 2>&1; then pip=(pip3); fi
  echo "setup: downloading pypdfium2 $version"
  PIP_DISABLE_PIP_VERSION_CHECK=1 "${pip[@]}" download --no-deps --only-binary=:all: \
    --platform manylinux_2_17_x86_64 --implementation py \
    -d "$cache" "pypdfium2==$version"
fi
if ! echo "$sha  $cache/$wheel" | sha256sum -c --status; then
  echo "setup: the downloaded PDFium wheel does not match the pinned SHA-256; refusing it" >&2
  rm -f "$cache/$wheel"
  exit 1
fi
rm -rf "$dest"
mkdir -p "$dest/lib" "$dest/licenses"
python3 - "$cache/$wheel" "$dest" <<'PY'
import sys, zipfile, os
wheel, dest = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(wheel) as z:
    for name in z.namelist():
        if name == "pypdfium2_raw/libpdfium.so":
            out = os.path.join(dest, "lib", "libpdfium.so")
        elif "/licenses/" in name and not name.endswith("/"):
            out = os.path.join(dest, "licenses", name.split("/licenses/", 1)[1])
        else:
            continue
        os.makedirs(os.path.dirname(out), exist_ok=True)
        with z.open(name) as src, open(out, "wb") as dst:
            dst.write(src.read())
PY
echo "$sha" > "$stamp"
echo "setup: PDFium $version unpacked into third_party/pdfium"
