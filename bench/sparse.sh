#!/usr/bin/env bash
# Split and join of a sparse file (20 GiB holding 200 MiB of data) into
# 2 GiB pieces, with and without the check file, against split -b.
#
#   bench/sparse.sh [RUNS] [OPTIONS]
#
# OPTIONS go on to the Python part: --size, --data and --piece change the
# file and the pieces (default 20G, 200M, 2G); --keep-page-reporting leaves
# a virtual machine's free page reporting on during the rounds (see the
# README). RUNS at least 3 (default 3): each round's split -b writes the
# whole file out, so the disk needs its size free (and a little more);
# split -b's pieces are removed right after each of its runs. Scratch files
# live in a temporary folder inside the repository and are deleted
# afterwards.
set -euo pipefail
source "$(dirname "$0")/common.sh"

exec python3 "$repo/bench/sparse.py" --cli "$cli" --folder "$build" --runs "${1:-3}" "${@:2}"
