#!/usr/bin/env bash
# Creates the test-only Python environment .cache/test-venv with the pinned packages of
# tools/test-python.txt (pyHanko validates our signatures beside pdfsig). Safe to run again:
# it does nothing while the environment matches the list.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"
venv="$top/.cache/test-venv"
list="$here/test-python.txt"
want="$(sha256sum "$list" | cut -d' ' -f1)"
if [ -x "$venv/bin/python" ] && [ "$(cat "$venv/.requirements-sha256" 2>/dev/null)" = "$want" ]; then
  exit 0
fi
echo "setup: creating the test-only Python environment in .cache/test-venv"
rm -rf "$venv"
# The system's interpreter, the one the tests run their other Python checks with.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -m venv "$venv"
PIP_DISABLE_PIP_VERSION_CHECK=1 "$venv/bin/python" -m pip install --quiet -r "$list"
echo "$want" > "$venv/.requirements-sha256"
