#!/usr/bin/env bash
# Installs the Debian 12 packages of scripts/packages that are missing:
#   install-deps.sh run     what building and running the program need
#   install-deps.sh test    that and what the tests need
#   install-deps.sh --list run|test   prints the packages instead
set -euo pipefail
here=$(dirname "$0")
list_only=0
if [ "${1:-}" = "--list" ]; then
    list_only=1
    shift
fi
case "${1:-}" in
    run)  lists=(run) ;;
    test) lists=(run test) ;;
    *)    echo "usage: $0 [--list] run|test" >&2; exit 2 ;;
esac
packages=()
for list in "${lists[@]}"; do
    while read -r p; do
        packages+=("$p")
    done < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$here/packages/$list.txt")
done
if [ "$list_only" -eq 1 ]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
