#!/usr/bin/env bash
# The cost of durability: split --delete-big and join --delete-pieces against
# the same without the delete options, and against split -b and cat.
#
#   bench/durability.sh [SIZE] [RUNS] [OPTIONS]
#
# OPTIONS go on to the Python part: --keep-page-reporting leaves a virtual
# machine's free page reporting on during the rounds (see the README).
#
# SIZE and RUNS as for bench/run.sh (default 1G, 5). Scratch files live in a
# temporary folder inside the repository and are deleted afterwards.
set -euo pipefail
source "$(dirname "$0")/common.sh"

exec python3 "$repo/bench/durability.py" --cli "$cli" --window "$window" --repo "$repo" \
    --size "${1:-1G}" --runs "${2:-5}" "${@:3}"
