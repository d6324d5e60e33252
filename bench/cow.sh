#!/usr/bin/env bash
# Split and join of 100 MiB pieces on copy-on-write filesystems and on ext4
# (there also of 1,457,664-byte pieces), with the check file.
#
#   bench/cow.sh [SIZE] [RUNS] [OPTIONS]
#
# OPTIONS go on to the Python part: --keep-page-reporting leaves a virtual
# machine's free page reporting on during the rounds (see the README);
# --taskset CPUS runs every command under taskset -c CPUS, as on a machine
# of that many processors (--taskset 0,1: two).
#
# Run as root, makes three 6 GiB images in a temporary folder on the
# repository's disk, an XFS one with reflink (mkfs.xfs -m reflink=1), a btrfs
# one and an ext4 one, mounts each through a loop device, and runs the rows
# of bench/cow.py on each of them and on the repository's own disk in one
# interleaved run. Without root only the repository's disk is measured. The
# mounts, loop devices and images are removed however the run ends.
set -euo pipefail
source "$(dirname "$0")/common.sh"

work=$(mktemp -d "$build/cow-XXXXXX")
mounts=()
loops=()
cleanup() {
    set +e
    for mount in "${mounts[@]}"; do
        umount "$mount" 2>/dev/null || umount -l "$mount"
    done
    for loop in "${loops[@]}"; do
        losetup -d "$loop"
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

places=()
if [ "$(id -u)" -eq 0 ]; then
    for fs in xfs btrfs ext4; do
        truncate -s 6G "$work/$fs.img"
        loop=$(losetup -f --show "$work/$fs.img")
        loops+=("$loop")
        case $fs in
            xfs) mkfs.xfs -q -m reflink=1 "$loop" ;;
            btrfs) mkfs.btrfs -q "$loop" >/dev/null ;;
            ext4) mkfs.ext4 -q -F "$loop" ;;
        esac
        mkdir "$work/$fs"
        mount "$loop" "$work/$fs"
        mounts+=("$work/$fs")
        places+=(--place "$fs (loop)=$work/$fs")
    done
else
    echo "Not run as root: no loop images, so no XFS or btrfs rows; the repository's disk only."
fi
mkdir "$work/disk"
disk_type=$(findmnt -no FSTYPE -T "$work/disk")
places+=(--place "$disk_type (repository's disk)=$work/disk")

python3 "$repo/bench/cow.py" --cli "$cli" --window "$window" --size "${1:-1G}" --runs "${2:-5}" "${places[@]}" "${@:3}"
