#!/usr/bin/env bash
# The verified join (the check file beside the pieces, as a split leaves it by
# default) against cat of the same pieces: 32,760 one-byte pieces, and the
# big file in 104,857,600-byte and in 1,457,664-byte pieces.
#
#   bench/verifiedjoin.sh [SIZE] [RUNS] [OPTIONS]
#
# OPTIONS go on to the Python part: --keep-page-reporting leaves a virtual
# machine's free page reporting on during the rounds (see the README).
#
# SIZE and RUNS as for bench/run.sh (default 1G, 5). Runs on the repository's
# own disk and, as root, on a 6 GiB ext4 image mounted through a loop device,
# in one interleaved run. The mount, the loop device and the image are
# removed however the run ends.
set -euo pipefail
source "$(dirname "$0")/common.sh"

make_places verifiedjoin ext4
python3 "$repo/bench/verifiedjoin.py" --cli "$cli" --window "$window" --size "${1:-1G}" \
    --runs "${2:-5}" "${places[@]}" "${@:3}"
