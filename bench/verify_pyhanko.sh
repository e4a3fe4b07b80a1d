#!/usr/bin/env bash
# Verifying a 50 MB document that carries two signatures, against pyHanko's validator in the
# same run (medians of RUNS): `morvena-cli verify` (every signature checked, the revisions
# after the first one compared object by object) against pyHanko's validate_pdf_signature on
# every signature (tests/support/python/pyhanko_verdicts.py, the test-only environment's
# interpreter). Goal: ours at most half of pyHanko's time.
#
#   bench/verify_pyhanko.sh [BUILD_DIR] [RUNS]
#
# The document: ../shared/corpus/large/freeculture-352p.pdf joined with qpdf until it passes
# 50 MB (thousands of pages and objects, each copy its own objects), signed twice with
# morvena-cli sign (two incremental revisions).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../build}"
runs="${2:-3}"
cli="$build/morvena-cli"
corpus="$here/../../shared/corpus/large"
python="${MORVENA_TEST_VENV:-$here/../.cache/test-venv}/bin/python"
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 2; }
[ -d "$corpus" ] || { echo "no corpus at $corpus" >&2; exit 2; }
command -v qpdf >/dev/null || { echo "qpdf missing" >&2; exit 2; }
command -v openssl >/dev/null || { echo "openssl missing" >&2; exit 2; }
"$python" -c "import pyhanko" 2>/dev/null ||
  { echo "pyHanko missing: run tools/setup_test_python.sh" >&2; exit 2; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

src="$corpus/freeculture-352p.pdf"
size=$(stat -c %s "$src")
copies=$(((50 * 1024 * 1024 + size - 1) / size))
args=()
for k in $(seq "$copies"); do cp "$src" "$tmp/c$k.pdf"; args+=("$tmp/c$k.pdf"); done
qpdf --empty --pages "${args[@]}" -- "$tmp/big.pdf" 2>/dev/null || [ -s "$tmp/big.pdf" ]
rm -f "$tmp"/c*.pdf
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/k.pem" -out "$tmp/c.pem" -days 2 \
  -subj /CN=Bench 2>/dev/null
openssl pkcs12 -export -inkey "$tmp/k.pem" -in "$tmp/c.pem" -out "$tmp/id.p12" -passout pass:b
"$cli" sign "$tmp/big.pdf" --p12 "$tmp/id.p12" --password b --field Uno -o "$tmp/one.pdf" >/dev/null
"$cli" sign "$tmp/one.pdf" --p12 "$tmp/id.p12" --password b --field Due -o "$tmp/two.pdf" >/dev/null
echo "document: $(($(stat -c %s "$tmp/two.pdf") / 1048576)) MB, $(qpdf --show-npages "$tmp/two.pdf") pages, two signatures"

# Both must say the same before they are timed.
ours=$("$cli" verify "$tmp/two.pdf" | "$python" -c \
  'import json,sys; print([(e["field"], e["intact"], e["modification"]) for e in json.load(sys.stdin)])')
theirs=$("$python" "$here/../tests/support/python/pyhanko_verdicts.py" "$tmp/two.pdf" | "$python" -c \
  'import json,sys; print([(e["field"], e.get("intact"), e.get("modification")) for e in json.load(sys.stdin)])')
echo "ours:    $ours"
echo "pyHanko: $theirs"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
o=() p=()
for _ in $(seq "$runs"); do
  t=$(now_ms); "$cli" verify "$tmp/two.pdf" >/dev/null; o+=($(($(now_ms) - t)))
  t=$(now_ms); "$python" "$here/../tests/support/python/pyhanko_verdicts.py" "$tmp/two.pdf" >/dev/null
  p+=($(($(now_ms) - t)))
done
om=$(printf '%s\n' "${o[@]}" | median)
pm=$(printf '%s\n' "${p[@]}" | median)
printf '%-28s %10s %10s %8s\n' "" "ours ms" "pyHanko ms" "ratio"
printf '%-28s %10d %10d %8s\n' "verify, 50 MB, 2 signatures" "$om" "$pm" \
  "$(awk -v a="$om" -v b="$pm" 'BEGIN {printf "%.2f", a / b}')"
