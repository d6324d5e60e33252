#!/usr/bin/env bash
# The check file's cost in every shape of work: a split of a pipe, a
# verified join into a pipe and into a file of 1,457,664-byte pieces,
# checked splits into 32,760 tiny pieces, and a checked split and a verified
# join on two processors, each against the peers' plain copies.
#
#   bench/shapes.sh [SIZE] [RUNS] [OPTIONS]
#
# OPTIONS go on to the Python part: --busy keeps half of the processors
# busy with other work during the rounds; --keep-page-reporting leaves a
# virtual machine's free page reporting on (see the README).
#
# SIZE and RUNS as for bench/run.sh (default 1G, 5). Runs on the repository's
# own disk and, as root, on a 6 GiB ext4 image mounted through a loop device,
# in one interleaved run; both are removed however the run ends.
# SNABBER_BENCH_CLI=PATH times another build of snabber-cli.
set -euo pipefail
source "$(dirname "$0")/common.sh"

make_places shapes ext4
python3 "$repo/bench/shapes.py" --cli "$cli" --window "$window" --size "${1:-1G}" \
    --runs "${2:-5}" "${places[@]}" "${@:3}"
