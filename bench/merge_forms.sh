#!/usr/bin/env bash
# Merging 10 forms that carry outlines: `morvena-cli merge` against
# `qpdf --empty --pages … -- OUT` on the same inputs in the same run. Prints the median
# wall-clock time of RUNS runs of each and their ratio (goal: at most 1.5), then what each
# output kept (fields and outline items, read by pypdf) so that the times compare like with
# like.
#
#   bench/merge_forms.sh [BUILD_DIR] [RUNS]
#
# The inputs: nine of the unencrypted forms of ../shared/corpus/forms (taken in turn) and
# the 117-page book of ../shared/corpus/large with its 35 bookmarks (the corpus forms have no
# outline of their own). Here: 1.34 × qpdf, keeping 503 fields and 35 outline items where
# qpdf keeps no outline.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../build}"
runs="${2:-5}"
cli="$build/morvena-cli"
corpus="$here/../../shared/corpus/forms"
py=/usr/bin/python3
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 2; }
[ -d "$corpus" ] || { echo "no corpus at $corpus" >&2; exit 2; }
command -v qpdf >/dev/null || { echo "qpdf missing" >&2; exit 2; }
"$py" -c 'import pypdf' 2>/dev/null || { echo "python3-pypdf missing" >&2; exit 2; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

sources=()
for f in "$corpus"/*.pdf; do
  case "$f" in *aes128*) continue ;; esac
  sources+=("$f")
done
inputs=()
for i in $(seq 0 8); do
  inputs+=("${sources[$((i % ${#sources[@]}))]}")
done
# The tenth carries the outline: a 117-page book with 35 bookmarks (Debian 12's pypdf is too
# old to add outlines to the forms themselves).
inputs+=("$here/../../shared/corpus/large/geotopo-117p.pdf")

# median wall seconds of $runs runs of a command
median() {
  local times=()
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e" -o "$tmp/t" "$@" >/dev/null 2>&1
    times+=("$(cat "$tmp/t")")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END{print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'
}

ours=$(median "$cli" merge -o "$tmp/ours.pdf" "${inputs[@]}")
theirs=$(median qpdf --empty --pages "${inputs[@]}" -- "$tmp/qpdf.pdf")

kept() {
  "$py" - "$1" <<'EOF'
import sys, pypdf
r = pypdf.PdfReader(sys.argv[1])
def count(items):
    return sum(count(i) if isinstance(i, list) else 1 for i in items)
print(f"{len(r.pages)} pages, {len(r.get_fields() or {})} fields, {count(r.outline)} outline items")
EOF
}
pages=0
for f in "${inputs[@]}"; do pages=$((pages + $(qpdf --show-npages "$f"))); done

echo "inputs: 10 forms with outlines, $pages pages"
echo "morvena-cli merge:          ${ours} s (median of $runs) -> $(kept "$tmp/ours.pdf")"
echo "qpdf --empty --pages … --:  ${theirs} s (median of $runs) -> $(kept "$tmp/qpdf.pdf")"
awk -v o="$ours" -v q="$theirs" 'BEGIN{
  r = (q > 0) ? o/q : 0
  printf "time ratio morvena/qpdf: %.2f (goal <= 1.5) %s\n", r, (r <= 1.5) ? "OK" : "OVER"
}'
