#!/usr/bin/env bash
# Starts the real program twice on a virtual X display with a fresh settings
# folder: each start must show its main window, which must quit cleanly on
# Ctrl+Q and store its position, so that the second start opens where the
# first one ended. Then a headless start (offscreen) must come up and stay up.
set -euo pipefail
if [ "${1:-}" = "--on-display" ]; then
    on_display=1
    shift
fi
program=$(realpath "${1:?path of the program}")

start_and_quit() {
    "$program" &
    local pid=$! window=""
    for _ in $(seq 1 100); do
        window=$(xdotool search --onlyvisible --name "^The File Snabber$" 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && break
        sleep 0.1
    done
    if [ -z "$window" ]; then
        kill "$pid" 2>/dev/null || true
        echo "smoke: no window titled 'The File Snabber' appeared" >&2
        return 1
    fi
    if [ -n "${1:-}" ]; then
        xdotool windowmove "$window" "$1" "$2"
        sleep 0.3
    fi
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers ctrl+q
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        echo "smoke: the program did not quit on Ctrl+Q" >&2
        return 1
    fi
    wait "$pid"
}

run_on_display() {
    start_and_quit 240 180
    grep -q '^Position\\mainLeft=' "$settings" || { echo "smoke: no position stored" >&2; return 1; }
    local left top
    left=$(sed -n 's/^Position\\mainLeft=//p' "$settings")
    top=$(sed -n 's/^Position\\mainTop=//p' "$settings")
    start_and_quit
    [ "$(sed -n 's/^Position\\mainLeft=//p' "$settings")" = "$left" ] \
        && [ "$(sed -n 's/^Position\\mainTop=//p' "$settings")" = "$top" ] \
        || { echo "smoke: the second start did not open where the first ended" >&2; return 1; }
    echo "smoke: started on X twice, quit on Ctrl+Q, reopened at $left,$top"
}
if [ -n "${on_display:-}" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    export XDG_CONFIG_HOME=$work/config
    settings="$XDG_CONFIG_HOME/Tovrik Data HB/The File Snabber.conf"
    run_on_display
    exit 0
fi

xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --on-display "$program"

# Headless: the program must come up and keep running until it is stopped.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen "$program" &
pid=$!
sleep 3
kill -0 "$pid" || { echo "smoke: the headless start ended by itself" >&2; exit 1; }
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "smoke: started headless"
