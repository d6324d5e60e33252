#!/usr/bin/env bash
# Fault run of snabber-cli: full disks, file-size limits, gaps, aliases,
# concurrent and killed runs, one row per case.
#
#   bench/faults.sh [SECONDS] [TRIES] [TEXT]
#
# SECONDS is the time after which a case counts as a hang (default 20);
# TRIES how often the racing cases (concurrent and killed runs) are tried
# (default 3); TEXT runs only the cases whose name holds it. The cases with a small tmpfs need root and are skipped
# without it. Scratch files live in a temporary folder inside the
# repository and are deleted afterwards, the tmpfs mounts with them.
set -euo pipefail
source "$(dirname "$0")/common.sh"

exec python3 "$repo/bench/faults.py" --cli "$cli" --repo "$repo" \
    --limit "${1:-20}" --tries "${2:-3}" ${3:+--only "$3"}
