# Sourced by the benchmark scripts: builds what they run, in Release mode in
# build-bench, and sets $repo, $build, $cli and $window.
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$repo/build-bench"
if [ ! -f "$build/build.ninja" ] || ! grep -q "SNABBER_BENCH:BOOL=ON" "$build/CMakeCache.txt"; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSNABBER_BENCH=ON >/dev/null
fi
cmake --build "$build" -j6 --target snabber_cli snabber_window_bench >/dev/null
cli="$build/src/cli/snabber-cli"
window="$build/bench/snabber-window-bench"

# A temporary folder $work inside build-bench and the places a run measures,
# as --place options in $places: the repository's own disk and, as root, a
# fresh 6 GiB image of each filesystem type given (ext4, xfs, ...) mounted
# through a loop device. Everything is removed however the script ends.
# SNABBER_BENCH_CLI names another snabber-cli to time (an earlier build).
cli="${SNABBER_BENCH_CLI:-$cli}"
make_places() {
    local prefix=$1 fs loop
    shift
    work=$(mktemp -d "$build/$prefix-XXXXXX")
    bench_mounts=()
    bench_loops=()
    trap remove_places EXIT
    trap 'exit 130' INT TERM
    places=()
    mkdir "$work/disk"
    places+=(--place "$(findmnt -no FSTYPE -T "$work/disk") (repository's disk)=$work/disk")
    if [ "$(id -u)" -ne 0 ]; then
        echo "Not run as root: no loop images; the repository's disk only."
        return
    fi
    for fs in "$@"; do
        truncate -s 6G "$work/$fs.img"
        loop=$(losetup -f --show "$work/$fs.img")
        bench_loops+=("$loop")
        case $fs in
            xfs) mkfs.xfs -q -m reflink=1 "$loop" ;;
            btrfs) mkfs.btrfs -q "$loop" >/dev/null ;;
            *) "mkfs.$fs" -q -F "$loop" ;;
        esac
        mkdir "$work/$fs"
        mount "$loop" "$work/$fs"
        bench_mounts+=("$work/$fs")
        places+=(--place "$fs (loop)=$work/$fs")
    done
}
remove_places() {
    set +e
    for mount in "${bench_mounts[@]}"; do
        umount "$mount" 2>/dev/null || umount -l "$mount"
    done
    for loop in "${bench_loops[@]}"; do
        losetup -d "$loop"
    done
    rm -rf "$work"
}
