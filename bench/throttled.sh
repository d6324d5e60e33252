#!/usr/bin/env bash
# A split onto a slow device: done must mean on the device, at the device's
# own speed.
#
#   bench/throttled.sh [SIZE] [RUNS] [BYTES_PER_SECOND] [OPTIONS]
#
# OPTIONS go on to the Python part: --keep-page-reporting leaves a virtual
# machine's free page reporting on during the rounds (see the README).
#
# SIZE (default 200000000) and RUNS (default 5) as for bench/run.sh;
# BYTES_PER_SECOND is the device's write speed (default 20000000, a USB
# stick's). Needs root, and libfuse3 to build the throttle (Debian: fuse3
# libfuse3-dev). The slow device: a 2 GiB ext4 image in a temporary folder on
# the repository's disk, shown by bench/throttlefs (a FUSE filesystem whose
# writes pass a token bucket of that rate, with no writeback cache), a loop
# device on it, and ext4 on the loop device, mounted. The rows of
# bench/throttled.py run there. The mount, loop device, FUSE mount and image
# are removed however the run ends.
set -euo pipefail
source "$(dirname "$0")/common.sh"

if [ "$(id -u)" -ne 0 ]; then
    echo "Needs root: the slow device is a FUSE mount, a loop device and an ext4 mount." >&2
    exit 1
fi
if ! pkg-config --exists fuse3; then
    echo "Needs libfuse3 to build the throttle (Debian: apt-get install fuse3 libfuse3-dev)." >&2
    exit 1
fi
throttle="$build/bench/throttlefs"
if [ ! -x "$throttle" ] || [ "$repo/bench/throttlefs.c" -nt "$throttle" ]; then
    mkdir -p "$build/bench"
    # shellcheck disable=SC2046
    cc -O2 -Wall -Wextra -o "$throttle" "$repo/bench/throttlefs.c" $(pkg-config --cflags --libs fuse3)
fi

rate=${3:-20000000}
work=$(mktemp -d "$build/throttled-XXXXXX")
daemon=""
loop=""
mounted=""
cleanup() {
    set +e
    if [ -n "$mounted" ]; then
        umount "$work/ext4" 2>/dev/null || umount -l "$work/ext4"
    fi
    [ -n "$loop" ] && losetup -d "$loop"
    if [ -n "$daemon" ]; then
        fusermount3 -u "$work/fuse" 2>/dev/null || umount -l "$work/fuse"
        kill "$daemon" 2>/dev/null
        wait "$daemon" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The image's filesystem is made before the throttle, in full (no inode
# tables or journal left to be written later, behind the rounds' backs).
truncate -s 2G "$work/backing.img"
mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0,nodiscard "$work/backing.img"
mkdir "$work/fuse" "$work/ext4"
"$throttle" "$work/backing.img" "$rate" "$work/fuse" -f -o max_idle_threads=4 &
daemon=$!
for _ in $(seq 100); do
    [ -e "$work/fuse/disk.img" ] && break
    sleep 0.05
done
[ -e "$work/fuse/disk.img" ] || { echo "The throttle did not come up." >&2; exit 1; }
loop=$(losetup -f --show "$work/fuse/disk.img")
mount -t ext4 "$loop" "$work/ext4"
mounted=yes

python3 "$repo/bench/throttled.py" --cli "$cli" --window "$window" --folder "$work/ext4" \
    --device "$loop" --rate "$rate" --size "${1:-200000000}" --runs "${2:-5}" "${@:4}"
