#!/usr/bin/env bash
# Sets up and builds, then runs the whole test suite (window tests under Xvfb).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARNOX_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh" "$build"
cd "$build"
exec xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure --timeout 300 -j "$(nproc)" "$@"
