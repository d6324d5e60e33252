#!/usr/bin/env bash
# Split of a pipe (split -) against split -b N - fed by the same pipe, and a
# join into a pipe (join --output -) against cat of the pieces.
#
#   bench/pipes.sh [SIZE] [RUNS] [OPTIONS]
#
# OPTIONS go on to the Python part: --keep-page-reporting leaves a virtual
# machine's free page reporting on during the rounds (see the README).
#
# SIZE and RUNS as for bench/run.sh (default 1G, 5). Scratch files live in a
# temporary folder inside the repository and are deleted afterwards.
set -euo pipefail
source "$(dirname "$0")/common.sh"

exec python3 "$repo/bench/pipes.py" --cli "$cli" --window "$window" --repo "$repo" \
    --size "${1:-1G}" --runs "${2:-5}" "${@:3}"
