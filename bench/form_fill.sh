#!/usr/bin/env bash
# Filling a large form: `morvena-cli fill --values` against pdftk's `fill_form` on the same
# document and the same text values, and `morvena-cli fields` against `pdftk
# dump_data_fields`, in one run (medians of RUNS).
#
#   bench/form_fill.sh [BUILD_DIR] [RUNS]
#
# The document: the unencrypted forms of ../shared/corpus/forms merged again and again
# (morvena-cli merge keeps every form and renames repeated field names) until it has at least
# 100 pages. Every text field gets a value; pdftk gets the same values through an FDF made
# from its own generate_fdf template. pdftk is a benchmark-only tool (Debian's pdftk-java):
# the script installs it when it can, and says how otherwise.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../build}"
runs="${2:-3}"
cli="$build/morvena-cli"
corpus="$here/../../shared/corpus/forms"
[ -x "$cli" ] || { echo "no $cli: build first (tools/dev.sh build)" >&2; exit 2; }
[ -d "$corpus" ] || { echo "no corpus at $corpus" >&2; exit 2; }
if ! command -v pdftk >/dev/null; then
  if [ "$(id -u)" = 0 ]; then apt-get install -y pdftk-java >/dev/null;
  elif sudo -n true 2>/dev/null; then sudo apt-get install -y pdftk-java >/dev/null; fi
fi
command -v pdftk >/dev/null || { echo "pdftk missing: sudo apt-get install pdftk-java" >&2; exit 2; }
py=/usr/bin/python3

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

inputs=()
for f in "$corpus"/*.pdf; do
  case "$f" in *aes128*) continue ;; esac
  inputs+=("$f")
done
list=()
pages=0
while [ "$pages" -lt 100 ]; do
  for f in "${inputs[@]}"; do
    list+=("$f")
    pages=$((pages + $(qpdf --show-npages "$f")))
  done
done
"$cli" merge -o "$tmp/form.pdf" "${list[@]}" >/dev/null
"$cli" fields "$tmp/form.pdf" >"$tmp/fields.json"
pdftk "$tmp/form.pdf" generate_fdf output "$tmp/template.fdf"
"$py" - "$tmp" <<'EOF'
import json, re, sys
tmp = sys.argv[1]
fields = json.load(open(f"{tmp}/fields.json"))
texts = [f["name"] for f in fields if f["type"] == "text" and not f["readonly"]]
json.dump({n: f"Valore {i}" for i, n in enumerate(texts)}, open(f"{tmp}/values.json", "w"))
# pdftk's own template, each empty text value filled (buttons keep theirs).
fdf = open(f"{tmp}/template.fdf", "rb").read()
count = [0]
def fill(m):
    count[0] += 1
    return b"/V (Valore %d)" % count[0]
open(f"{tmp}/values.fdf", "wb").write(re.sub(rb"/V \(\)", fill, fdf))
print(f"document: {len(fields)} fields, {len(texts)} text fields filled; pdftk FDF values: {count[0]}")
EOF
echo "pages: $(qpdf --show-npages "$tmp/form.pdf")"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
time_ms() { # command... → milliseconds of one run
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}
ours_fill=() peer_fill=() ours_fields=() peer_fields=()
for _ in $(seq "$runs"); do # interleaved, so both see the same machine
  ours_fill+=("$(time_ms "$cli" fill "$tmp/form.pdf" --values "$tmp/values.json" -o "$tmp/ours.pdf")")
  peer_fill+=("$(time_ms pdftk "$tmp/form.pdf" fill_form "$tmp/values.fdf" output "$tmp/peer.pdf")")
  ours_fields+=("$(time_ms "$cli" fields "$tmp/form.pdf")")
  peer_fields+=("$(time_ms pdftk "$tmp/form.pdf" dump_data_fields)")
done
of=$(printf '%s\n' "${ours_fill[@]}" | median)
pf=$(printf '%s\n' "${peer_fill[@]}" | median)
od=$(printf '%s\n' "${ours_fields[@]}" | median)
pd=$(printf '%s\n' "${peer_fields[@]}" | median)
printf '%-8s %12s %12s %8s\n' operation "morvena ms" "pdftk ms" ratio
printf '%-8s %12s %12s %8s\n' fill "$of" "$pf" "$(awk -v a="$of" -v b="$pf" 'BEGIN{printf "%.2f", a/b}')"
printf '%-8s %12s %12s %8s\n' fields "$od" "$pd" "$(awk -v a="$od" -v b="$pd" 'BEGIN{printf "%.2f", a/b}')"
echo "goal: fill <= 0.5 x pdftk"
