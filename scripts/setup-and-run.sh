#!/usr/bin/env bash
# Installs what the project needs, builds the release preset and starts the main program, ovk,
# interactively; any arguments are passed on to it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-packages.sh
cmake --preset release
cmake --build --preset release
exec ./build/release/tools/query/ovk/ovk "$@"
