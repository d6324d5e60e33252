#!/usr/bin/env bash
# Starts the real program headless with a fresh settings folder and checks that
# it comes up and quits cleanly when asked to.
set -euo pipefail
program=${1:?path of the program}
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
XDG_CONFIG_HOME=$config QT_QPA_PLATFORM=offscreen SNABBER_QUIT_AFTER_START=1 \
    timeout 60 "$program"
echo "smoke: the program started headless and quit cleanly"
