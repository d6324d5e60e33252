#!/usr/bin/env bash
# Speed of snabber-cli and of the main window against the system's tools.
#
#   bench/run.sh [SIZE] [RUNS] [OPTIONS]
#
# OPTIONS go on to the Python part: --keep-page-reporting leaves a virtual
# machine's free page reporting on during the rounds (see the README).
#
# SIZE is the size of the test file: bytes, or a number with K, M or G
# (powers of 1024); default 1G. RUNS is how often each row runs, at least 5
# (default 5). Builds snabber-cli in Release mode in build-bench when needed,
# then runs the rows of bench/cases.py interleaved (the window program's
# rows drive the real main window offscreen) and prints median wall and
# CPU times, the ratios ours/theirs and the goals met or not. Scratch files
# live in a temporary folder inside the repository (on the repository's own
# disk) and are deleted afterwards.
set -euo pipefail
source "$(dirname "$0")/common.sh"

exec python3 "$repo/bench/cases.py" --cli "$cli" --window "$window" --repo "$repo" \
    --size "${1:-1G}" --runs "${2:-5}" "${@:3}"
