#!/usr/bin/env bash
# Installs what the project needs, builds the release preset and runs the main program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-packages.sh
cmake --preset release
cmake --build --preset release
./build/release/tools/demo/foundation-demo
