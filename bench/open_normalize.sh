#!/usr/bin/env bash
# Opening + normalizing + tobytes of a 2000-page PDF, against `qpdf IN OUT` on the same file
# in the same run. Prints the best of several wall-clock times for each, their ratio (goal:
# at most 1.5) and the peak resident memory of each against the file size.
#   bench/open_normalize.sh [BUILD_DIR] [PAGES] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../build}"
pages="${2:-2000}"
runs="${3:-5}"
bin="$build/bench/bench_open_normalize"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin" generate "$work/in.pdf" "$pages"
"$bin" generate "$work/one.pdf" 1
size=$(stat -c %s "$work/in.pdf")

# best wall seconds and its peak RSS (KiB) over $runs runs of a command
best() {
  local best_t="" best_m=""
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/t" "$@" >/dev/null
    read -r t m <"$work/t"
    if [ -z "$best_t" ] || awk "BEGIN{exit !($t < $best_t)}"; then best_t=$t; best_m=$m; fi
  done
  echo "$best_t $best_m"
}

read -r ours_t ours_m < <(best "$bin" run "$work/in.pdf" "$work/ours.pdf")
read -r qpdf_t qpdf_m < <(best qpdf "$work/in.pdf" "$work/qpdf.pdf")
# the fixed cost of each process (libraries loaded), measured on a one-page file
read -r _ ours_base < <(best "$bin" run "$work/one.pdf" "$work/ours1.pdf")
read -r _ qpdf_base < <(best qpdf "$work/one.pdf" "$work/qpdf1.pdf")
"$bin" run "$work/in.pdf" "$work/ours.pdf"

awk -v p="$pages" -v s="$size" -v ot="$ours_t" -v om="$ours_m" -v qt="$qpdf_t" -v qm="$qpdf_m" \
    -v ob="$ours_base" -v qb="$qpdf_base" 'BEGIN{
  printf "file: %d pages, %.1f MiB\n", p, s/1048576
  printf "morvena open+normalize+tobytes: %.2f s, peak %.1f MiB (%.1fx file size)\n", ot, om/1024, om*1024/s
  printf "qpdf IN OUT:                    %.2f s, peak %.1f MiB (%.1fx file size)\n", qt, qm/1024, qm*1024/s
  printf "peak above a one-page run: morvena %.1f MiB (%.1fx file size), qpdf %.1f MiB (%.1fx)\n", (om-ob)/1024, (om-ob)*1024/s, (qm-qb)/1024, (qm-qb)*1024/s
  r = (qt > 0) ? ot/qt : 0
  printf "time ratio morvena/qpdf: %.2f (goal <= 1.5) %s\n", r, (r <= 1.5) ? "OK" : "OVER"
}'
