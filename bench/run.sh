#!/usr/bin/env bash
# Benchmark of snabber-cli against the system's own tools.
#
#   bench/run.sh [SIZE] [RUNS]
#
# SIZE is the size of the test file: bytes, or a number with K, M or G
# (powers of 1024); default 1G. RUNS is how often each row runs, at least 5
# (default 5). Builds snabber-cli in Release mode in build-bench when needed,
# then runs the rows of bench/cases.py interleaved (the window program's
# rows drive the real main window offscreen) and prints median wall and
# CPU times and the ratios ours/theirs. Scratch files live in a temporary
# folder inside the repository (on the repository's own disk) and are deleted
# afterwards.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
size=${1:-1G}
runs=${2:-5}
build="$repo/build-bench"

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" --target snabber_cli snabber_window_bench >/dev/null

exec python3 "$repo/bench/cases.py" --cli "$build/src/cli/snabber-cli" \
    --window "$build/bench/snabber-window-bench" --repo "$repo" \
    --size "$size" --runs "$runs"
