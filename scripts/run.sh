#!/usr/bin/env bash
# Sets up and builds if needed, then runs varnox with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARNOX_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh" "$build"
exec "$build/varnox" "$@"
