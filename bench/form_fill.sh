#!/usr/bin/env bash
# Forms at scale, against pdftk in one run (medians of RUNS): filling a large form (`fill
# --values` against `pdftk fill_form` on the same document and text values), listing it
# (`fields` against `pdftk dump_data_fields`), flattening the filled form (`flatten` against
# `pdftk … flatten`); and, with no peer, 40 new fields on each of 50 pages (`stamp`).
#
#   bench/form_fill.sh [BUILD_DIR] [RUNS]
#
# The document: the unencrypted forms of ../shared/corpus/forms merged again and again
# (morvena-cli merge keeps every form and renames repeated field names) until it has at least
# 100 pages. Every text field gets a value; pdftk gets the same values through an FDF made
# from its own generate_fdf template. One more row fills a single multi-line field of a new
# one-page form with a value of 200 000 characters (`fill` against `pdftk fill_form`; goal
# under half a second). pdftk is a benchmark-only tool (Debian's pdftk-java):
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
# 50 pages with 40 new text fields each, as overlay records for stamp.
"$py" - "$tmp" <<'EOF'
import json, sys
tmp = sys.argv[1]
records = {}
for page in range(1, 51):
    records[str(page)] = [
        {"type": "field", "ft": "text", "name": f"p{page}_f{i}",
         "rect": [40 + (i % 4) * 130, 40 + (i // 4) * 70, 160 + (i % 4) * 130,
                  60 + (i // 4) * 70]}
        for i in range(40)]
json.dump(records, open(f"{tmp}/fields50.json", "w"))
EOF
qpdf --empty --pages "$tmp/form.pdf" 1-50 -- "$tmp/fifty.pdf"
"$cli" fill "$tmp/form.pdf" --values "$tmp/values.json" -o "$tmp/filled.pdf" >/dev/null
# One multi-line field of 300 x 120 points, and a value of 200 000 characters for it.
qpdf --empty --pages "$tmp/form.pdf" 1 -- "$tmp/one.pdf"
"$py" - "$tmp" <<'EOF'
import json, sys
tmp = sys.argv[1]
json.dump({"1": [{"type": "field", "ft": "text", "name": "lungo", "multiline": True,
                  "rect": [40, 40, 340, 160]}]}, open(f"{tmp}/long_field.json", "w"))
value = "0123456789" * 20000  # no blank: broken between characters, the costly case
json.dump({"lungo": value}, open(f"{tmp}/long_values.json", "w"))
open(f"{tmp}/long_values.fdf", "w").write(
    "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [<< /T (lungo) /V (" + value + ") >>] >> >>\n"
    "endobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n")
EOF
"$cli" stamp "$tmp/one.pdf" --overlays "$tmp/long_field.json" -o "$tmp/long.pdf" >/dev/null

ours_fill=() peer_fill=() ours_fields=() peer_fields=() ours_flat=() peer_flat=() ours_new=() ours_long=() peer_long=()
for _ in $(seq "$runs"); do # interleaved, so both see the same machine
  ours_fill+=("$(time_ms "$cli" fill "$tmp/form.pdf" --values "$tmp/values.json" -o "$tmp/ours.pdf")")
  peer_fill+=("$(time_ms pdftk "$tmp/form.pdf" fill_form "$tmp/values.fdf" output "$tmp/peer.pdf")")
  ours_fields+=("$(time_ms "$cli" fields "$tmp/form.pdf")")
  peer_fields+=("$(time_ms pdftk "$tmp/form.pdf" dump_data_fields)")
  ours_flat+=("$(time_ms "$cli" flatten "$tmp/filled.pdf" -o "$tmp/flat_ours.pdf")")
  peer_flat+=("$(time_ms pdftk "$tmp/filled.pdf" output "$tmp/flat_peer.pdf" flatten)")
  ours_new+=("$(time_ms "$cli" stamp "$tmp/fifty.pdf" --overlays "$tmp/fields50.json" -o "$tmp/new.pdf")")
  ours_long+=("$(time_ms "$cli" fill "$tmp/long.pdf" --values "$tmp/long_values.json" -o "$tmp/long_ours.pdf")")
  peer_long+=("$(time_ms pdftk "$tmp/long.pdf" fill_form "$tmp/long_values.fdf" output "$tmp/long_peer.pdf")")
done
row() { # name ours peer
  printf '%-10s %12s %12s %8s\n' "$1" "$2" "$3" \
    "$(awk -v a="$2" -v b="$3" 'BEGIN{ if (b > 0) printf "%.2f", a/b; else print "-" }')"
}
printf '%-10s %12s %12s %8s\n' operation "morvena ms" "pdftk ms" ratio
row fill "$(printf '%s\n' "${ours_fill[@]}" | median)" "$(printf '%s\n' "${peer_fill[@]}" | median)"
row fields "$(printf '%s\n' "${ours_fields[@]}" | median)" "$(printf '%s\n' "${peer_fields[@]}" | median)"
row flatten "$(printf '%s\n' "${ours_flat[@]}" | median)" "$(printf '%s\n' "${peer_flat[@]}" | median)"
row new-2000 "$(printf '%s\n' "${ours_new[@]}" | median)" 0
row fill-200k "$(printf '%s\n' "${ours_long[@]}" | median)" "$(printf '%s\n' "${peer_long[@]}" | median)"
echo "fields written by stamp on 50 pages: $("$cli" fields "$tmp/new.pdf" | "$py" -c 'import json,sys; print(len(json.load(sys.stdin)))')"
echo "goal: fill and flatten <= 0.5 x pdftk; fill-200k under 500 ms"
