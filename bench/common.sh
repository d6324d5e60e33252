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
