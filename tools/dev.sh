#!/usr/bin/env bash
# One entry point for newcomers:
#   tools/dev.sh run [FILE]   set up, build and start Morvena
#   tools/dev.sh test         set up, build and run every test (headless)
#   tools/dev.sh build        set up and build only
#   tools/dev.sh sanitize     set up, build with AddressSanitizer and UndefinedBehaviorSanitizer
#                             in build-sanitize/ and run every test there
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"
build="${MORVENA_BUILD_DIR:-$top/build}"
cmd="${1:-run}"
shift || true

"$here/setup.sh"
if [ "$cmd" = test ] || [ "$cmd" = sanitize ]; then
  "$here/setup_test_python.sh"
fi
if [ "$cmd" = sanitize ]; then
  build="${MORVENA_BUILD_DIR:-$top/build-sanitize}"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVENA_SANITIZE=ON >/dev/null
  cmake --build "$build" --parallel "$(nproc)"
  cd "$build"
  # Qt and PDFium are not instrumented; leaks inside them at exit are not ours to report.
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 1200 "$@"
  exit $?
fi
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${MORVENA_BUILD_TYPE:-Release}" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

case "$cmd" in
  build) ;;
  run) exec "$build/morvena" "$@" ;;
  test)
    cd "$build"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
    ;;
  *) echo "usage: tools/dev.sh run [FILE] | test | build | sanitize" >&2; exit 2 ;;
esac
