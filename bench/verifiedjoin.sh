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

work=$(mktemp -d "$build/verifiedjoin-XXXXXX")
mounted=""
loop=""
cleanup() {
    set +e
    if [ -n "$mounted" ]; then
        umount "$mounted" 2>/dev/null || umount -l "$mounted"
    fi
    if [ -n "$loop" ]; then
        losetup -d "$loop"
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

places=()
mkdir "$work/disk"
disk_type=$(findmnt -no FSTYPE -T "$work/disk")
places+=(--place "$disk_type (repository's disk)=$work/disk")
if [ "$(id -u)" -eq 0 ]; then
    truncate -s 6G "$work/ext4.img"
    loop=$(losetup -f --show "$work/ext4.img")
    mkfs.ext4 -q -F "$loop"
    mkdir "$work/ext4"
    mount "$loop" "$work/ext4"
    mounted="$work/ext4"
    places+=(--place "ext4 (loop)=$work/ext4")
else
    echo "Not run as root: no loop image; the repository's disk only."
fi

python3 "$repo/bench/verifiedjoin.py" --cli "$cli" --window "$window" --size "${1:-1G}" \
    --runs "${2:-5}" "${places[@]}" "${@:3}"
