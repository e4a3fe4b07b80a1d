#!/usr/bin/env bash
# One entry point for newcomers:
#   tools/dev.sh run [FILE]   set up, build and start Morvena
#   tools/dev.sh test         set up, build and run every test (headless)
#   tools/dev.sh build        set up and build only
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"
build="${MORVENA_BUILD_DIR:-$top/build}"
cmd="${1:-run}"
shift || true

"$here/setup.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${MORVENA_BUILD_TYPE:-Release}" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

case "$cmd" in
  build) ;;
  run) exec "$build/morvena" "$@" ;;
  test)
    cd "$build"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
    ;;
  *) echo "usage: tools/dev.sh run [FILE] | test | build" >&2; exit 2 ;;
esac
