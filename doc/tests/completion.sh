#!/usr/bin/env bash
# Drives the bash completion of snabber-cli as bash does on Tab, in a folder
# of its own, and compares what it offers.
set -u
completion=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir 'a folder' other
touch Setup.exe 'Big file.iso' Setup.exe.Snabbed_1
. "$completion"

failures=0
offers()
{
    local expected=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _snabber_cli
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|')
    if [[ $got != "$expected" ]]; then
        echo "FAIL: [$*] offers '$got', expected '$expected'"
        failures=$((failures + 1))
    else
        echo "ok: [$*] -> '$got'"
    fi
}

offers '--help|--version|batch|catalogue|join|repair|split|verify' snabber-cli ''
offers 'split' snabber-cli sp
offers '--delete-big' snabber-cli split Setup.exe --dele
offers '--delete-pieces' snabber-cli join Setup.exe.Snabbed_1 --dele
offers '--pause' snabber-cli split Setup.exe --pa
offers 'always|never|removable' snabber-cli split Setup.exe --pause ''
offers 'removable' snabber-cli join Setup.exe.Snabbed_1 --pause r
offers 'never' snabber-cli split Setup.exe --pause = n
offers 'a folder|other' snabber-cli split Setup.exe --dir ''
offers 'Big file.iso' snabber-cli split Bi
offers 'Setup.exe|Setup.exe.Snabbed_1' snabber-cli join Set
offers 'Setup.exe|Setup.exe.Snabbed_1' snabber-cli --buffer 5 split Setup.exe --output S
offers '' snabber-cli split Setup.exe --size ''
offers '' snabber-cli join Setup.exe.Snabbed_1 --count ''
offers '--count' snabber-cli join Setup.exe.Snabbed_1 --cou
offers 'Setup.exe|Setup.exe.Snabbed_1' snabber-cli join --count 3 Se
offers '--ending|--help|--quiet' snabber-cli verify -
offers '--ending|--help|--quiet' snabber-cli repair x -
offers '' snabber-cli split Setup.exe --recovery ''
offers '--recovery' snabber-cli split Setup.exe --reco
offers '--delete-pieces|--ending|--help|--output|--quiet|--shell' snabber-cli batch x -
offers '--help' snabber-cli catalogue -
offers '--verbose' snabber-cli split Setup.exe --size 5 --verb
complete -p snabber-cli | grep -q -- '-F _snabber_cli' || { echo "FAIL: not registered"; failures=$((failures + 1)); }

exit $((failures > 0))
