#!/usr/bin/env bash
# OCR of 20 scanned pages (text pages rasterised at 300 dpi) by `morvena-cli ocr` against
# Debian's ocrmypdf on the same input in the same run, both with every core. Prints each
# wall-clock time, their ratio (goal: at most 1) and the share of the ground-truth words
# that pdftotext finds in each output (goal: at least ocrmypdf's).
#   bench/ocr.sh [BUILD_DIR] [PAGES]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../build}"
pages="${2:-20}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if ! command -v ocrmypdf >/dev/null; then
  echo "ocrmypdf is missing (Debian package: ocrmypdf); installing it for the benchmark" >&2
  if [ "$(id -u)" = 0 ]; then apt-get install -y ocrmypdf >/dev/null
  else sudo apt-get install -y ocrmypdf >/dev/null; fi
fi

"$build/bench/bench_ocr" generate "$work/in.pdf" "$work/truth.txt" "$pages"
jobs=$(nproc)

seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N);
  awk -v s="$s" -v e="$e" 'BEGIN{printf "%.2f", e-s}'; }

ours=$(seconds "$build/morvena-cli" ocr "$work/in.pdf" -o "$work/ours.pdf" --lang eng --jobs "$jobs")
peer=$(seconds ocrmypdf -l eng --jobs "$jobs" --output-type pdf "$work/in.pdf" "$work/peer.pdf")

# share of the ground truth's distinct words found by pdftotext in an output
share() {
  pdftotext "$1" - | tr 'A-Z' 'a-z' | tr -cs 'a-z0-9' '\n' | sort -u >"$work/found"
  tr 'A-Z' 'a-z' <"$work/truth.txt" | tr -cs 'a-z0-9' '\n' | sort >"$work/all"
  awk 'NR==FNR{f[$1]=1; next} $1!=""{n++; if ($1 in f) h++} END{printf "%.3f", h/n}' \
    "$work/found" "$work/all"
}

echo "input: $pages scanned pages, $jobs jobs"
echo "morvena-cli ocr: ${ours} s, words found $(share "$work/ours.pdf")"
echo "ocrmypdf:        ${peer} s, words found $(share "$work/peer.pdf")"
awk -v o="$ours" -v p="$peer" 'BEGIN{printf "time ratio morvena/ocrmypdf: %.2f (goal <= 1)\n", o/p}'
