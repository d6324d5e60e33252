#!/usr/bin/env bash
# Checks the split of scripts/packages: what scripts/run.sh installs (the run
# list and what its packages depend on) holds every file that configuring,
# building and running the built programs used, and no package of the test
# list; run.sh installs the run list alone, test.sh both.
#   packages.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
failed=0
fail() { echo "packages: $*" >&2; failed=1; }

mapfile -t run_list < <("$source_dir/scripts/install-deps.sh" --list run)
mapfile -t test_list < <("$source_dir/scripts/install-deps.sh" --list test)
[ ${#run_list[@]} -gt 0 ] || fail "the run list is empty"

grep -qx 'scripts/install-deps.sh run' "$source_dir/scripts/run.sh" || fail "run.sh does not install the run list"
grep -qx 'scripts/install-deps.sh test' "$source_dir/scripts/test.sh" || fail "test.sh does not install the test list"
# Looked up in tables, not through grep -q in a pipe: grep leaving at its
# first match makes printf's pipe fail, and pipefail then counts it as missing.
declare -A in_test_list=() in_run_list=()
for p in "${test_list[@]}"; do in_test_list[$p]=1; done
for p in "${run_list[@]}"; do in_run_list[$p]=1; done
for p in "${run_list[@]}"; do
    [ -n "${in_test_list[$p]:-}" ] || fail "the test list leaves out $p of the run list"
done
test_only=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$source_dir/scripts/packages/test.txt")
for p in $test_only; do
    [ -z "${in_run_list[$p]:-}" ] || fail "the run list installs the test tool $p"
done

# Every package the run list brings in, through Depends and Pre-Depends.
declare -A installed=() depends_of=()
while IFS=$'\t' read -r name status depends; do
    [[ $status == *' installed' ]] || continue
    installed[$name]=1
    depends_of[$name]=$depends
done < <(dpkg-query -W -f='${Package}\t${Status}\t${Pre-Depends}, ${Depends}\n')
declare -A reached=()
queue=("${run_list[@]}")
while [ ${#queue[@]} -gt 0 ]; do
    p=${queue[0]%%:*}
    queue=("${queue[@]:1}")
    [ -n "${reached[$p]:-}" ] && continue
    [ -n "${installed[$p]:-}" ] || { fail "$p is not installed"; continue; }
    reached[$p]=1
    IFS=',' read -ra groups <<<"${depends_of[$p]}"
    for group in "${groups[@]}"; do
        IFS='|' read -ra choices <<<"$group"
        for choice in "${choices[@]}"; do
            name=${choice%%(*}
            name=${name//[[:space:]]/}
            name=${name%%:*}
            if [ -n "$name" ] && [ -n "${installed[$name]:-}" ]; then
                queue+=("$name")
                break
            fi
        done
    done
done

owner() {
    local path=$1 tried
    for tried in "$path" "$(readlink -f "$path")" "${path#/usr}" "/usr$path"; do
        dpkg-query -S "$tried" 2>/dev/null | head -n 1 | sed 's/: .*//; s/:[a-z0-9]*$//; s/, .*//' && return 0
    done
    return 1
}
needs() {
    local path=$1 package
    package=$(owner "$path") || { fail "no package holds $path"; return; }
    [ -n "${reached[$package]:-}" ] || fail "$path is in $package, which the run list does not install"
}

cache="$build_dir/CMakeCache.txt"
value() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
for dir in $(sed -n 's/^Qt6[A-Za-z]*_DIR:PATH=//p' "$cache"); do
    needs "$(ls "$dir"/*Config.cmake | head -n 1)"
done
needs "$(value OPENSSL_INCLUDE_DIR)/openssl/sha.h"
needs "$(value CMAKE_COMMAND)"
needs "$(value CMAKE_MAKE_PROGRAM)"
needs "$(readlink -f "$(value CMAKE_CXX_COMPILER)")"
for program in "$build_dir/src/app/the-file-snabber" "$build_dir/src/cli/snabber-cli"; do
    for library in $(ldd "$program" | sed -n 's/.*=> \(\/[^ ]*\).*/\1/p'); do
        case $library in *libasan*|*libubsan*) continue ;; esac
        needs "$library"
    done
done
qt_plugins=$(value Qt6_DIR)/../../qt6/plugins
needs "$qt_plugins/iconengines/libqsvgicon.so"
needs "$qt_plugins/platforms/libqxcb.so"
needs "/usr/share/qt6/translations/qtbase_de.qm"
exit "$failed"
