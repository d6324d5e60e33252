#!/usr/bin/env bash
# Recovery files (--recovery N): the split that writes them against the split
# with the check file alone, on all processors and on two; par2 create of
# the same recovery data against ours; a join that rebuilds a lost piece
# against cat of the pieces.
#
#   bench/recovery.sh [SIZE] [RUNS] [OPTIONS]
#
# OPTIONS go on to the Python part: --keep-page-reporting leaves a virtual
# machine's free page reporting on during the rounds (see the README).
#
# SIZE and RUNS as for bench/run.sh (default 1G, 5). Needs par2. Scratch
# files live in a temporary folder inside the repository and are deleted
# afterwards.
set -euo pipefail
source "$(dirname "$0")/common.sh"

exec python3 "$repo/bench/recovery.py" --cli "$cli" --window "$window" --repo "$repo" \
    --size "${1:-1G}" --runs "${2:-5}" "${@:3}"
