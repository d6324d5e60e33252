#!/usr/bin/env bash
# Installs what is missing, builds The File Snabber and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build build-run --target snabber snabber_cli
exec build-run/src/app/the-file-snabber "$@"
