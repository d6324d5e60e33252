#!/usr/bin/env bash
# A sparse file of 9 GiB split into FAT32-sized pieces (4,294,967,295 bytes)
# and joined back, by snabber-cli and by the main window, against split -b and
# cat, with and without the check file.
#
#   bench/fat32.sh [SIZE] [RUNS] [OPTIONS]
#
# OPTIONS go on to the Python part: --keep-page-reporting leaves a virtual
# machine's free page reporting on during the rounds (see the README).
#
# SIZE (default 9G) must exceed one piece; RUNS at least 5 (default 5).
# split -b and cat write their copies dense: the disk needs twice SIZE free.
# Scratch files live in a temporary folder inside the repository and are
# deleted afterwards.
set -euo pipefail
source "$(dirname "$0")/common.sh"

exec python3 "$repo/bench/fat32.py" --cli "$cli" --window "$window" --repo "$repo" \
    --size "${1:-9G}" --runs "${2:-5}" "${@:3}"
