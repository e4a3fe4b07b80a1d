#!/usr/bin/env bash
# Listing the images of the page content at scale, against pdfimages in the same run (medians
# of RUNS): `morvena-cli images --page N` on every page of a 200-page scanned document, one
# process per page, against `pdfimages -list -f N -l N` on the same pages, and, for scale,
# one `pdfimages -list` over the whole document.
#
#   bench/images.sh [BUILD_DIR] [RUNS]
#
# The document: the unencrypted scans of ../shared/corpus/scanned joined again and again with
# qpdf --pages and cut at 200 pages. Also checks that both tools count the same images.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../build}"
runs="${2:-3}"
cli="$build/morvena-cli"
corpus="$here/../../shared/corpus/scanned"
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 2; }
[ -d "$corpus" ] || { echo "no corpus at $corpus" >&2; exit 2; }
command -v pdfimages >/dev/null || { echo "pdfimages missing: apt-get install poppler-utils" >&2; exit 2; }
command -v qpdf >/dev/null || { echo "qpdf missing" >&2; exit 2; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

inputs=()
for f in "$corpus"/*.pdf; do
  qpdf --requires-password "$f" >/dev/null 2>&1 && continue # encrypted: left out
  inputs+=("$f")
done
[ "${#inputs[@]}" -gt 0 ] || { echo "no readable scan in $corpus" >&2; exit 2; }
list=()
pages=0
while [ "$pages" -lt 200 ]; do
  for f in "${inputs[@]}"; do
    list+=("$f")
    pages=$((pages + $(qpdf --show-npages "$f")))
  done
done
qpdf --warning-exit-0 --empty --pages "${list[@]}" -- "$tmp/joined.pdf" 2>/dev/null
qpdf --empty --pages "$tmp/joined.pdf" 1-200 -- "$tmp/scanned.pdf"
n=$(qpdf --show-npages "$tmp/scanned.pdf")
echo "document: $n pages from ${#inputs[@]} scans"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
ours_pages() {
  for p in $(seq "$n"); do "$cli" images "$tmp/scanned.pdf" --page "$p" >/dev/null; done
}
peer_pages() {
  for p in $(seq "$n"); do pdfimages -list -f "$p" -l "$p" "$tmp/scanned.pdf" >/dev/null; done
}

ours=() peer=() whole=() ours_whole=()
for _ in $(seq "$runs"); do # interleaved, so both see the same machine
  t0=$(now_ms); ours_pages; t1=$(now_ms); ours+=($((t1 - t0)))
  t0=$(now_ms); peer_pages; t1=$(now_ms); peer+=($((t1 - t0)))
  t0=$(now_ms); pdfimages -list "$tmp/scanned.pdf" >/dev/null; t1=$(now_ms); whole+=($((t1 - t0)))
  t0=$(now_ms); "$cli" images "$tmp/scanned.pdf" >/dev/null; t1=$(now_ms); ours_whole+=($((t1 - t0)))
done

# Image counts: ours lists the page's own images of at least 6 points a side; pdfimages also
# counts images inside Form XObjects, masks and repeated uses.
ours_count=0
for p in $(seq "$n"); do
  c=$("$cli" images "$tmp/scanned.pdf" --page "$p" | python3 -c 'import json,sys; print(len(json.load(sys.stdin)))')
  ours_count=$((ours_count + c))
done
peer_count=$(pdfimages -list "$tmp/scanned.pdf" | awk 'NR > 2 && $3 == "image"' | wc -l)
echo "images listed: morvena $ours_count, pdfimages $peer_count (type image)"

om=$(printf '%s\n' "${ours[@]}" | median)
pm=$(printf '%s\n' "${peer[@]}" | median)
wm=$(printf '%s\n' "${whole[@]}" | median)
ow=$(printf '%s\n' "${ours_whole[@]}" | median)
printf '%-22s %10s\n' operation ms
printf '%-22s %10s\n' "morvena images x$n" "$om"
printf '%-22s %10s\n' "pdfimages -list x$n" "$pm"
printf '%-22s %10s\n' "morvena images whole" "$ow"
printf '%-22s %10s\n' "pdfimages -list whole" "$wm"
echo "ratio (whole document, one process each): $(awk -v a="$ow" -v b="$wm" 'BEGIN{ if (b > 0) printf "%.2f", a/b; else print "-" }') x  (goal <= 1 x)"
echo "ratio (per page): $(awk -v a="$om" -v b="$pm" 'BEGIN{ if (b > 0) printf "%.2f", a/b; else print "-" }') x  (goal <= 1 x)"
