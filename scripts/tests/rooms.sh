#!/usr/bin/env bash
# Checks the rooms of the source tree: every include of a project header
# names its room from src/ ("transfer/Engine.h"), and the front ends
# (src/app, src/cli) reach the engine, the series and the check file only
# through the jobs, with the engine's event interface as the one exception.
#   rooms.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
failed=0
fail() { echo "rooms: $*" >&2; failed=1; }

cd "$source_dir"
for header in src/*/*.h; do
    name=$(basename "$header")
    # A bare name of a project header hides which room it comes from.
    while IFS= read -r hit; do
        fail "an include without its room: $hit"
    done < <(grep -rn --include='*.cpp' --include='*.h' "#include \"$name\"" src tests bench desktop || true)
done
while IFS= read -r hit; do
    fail "a front end goes around the jobs: $hit"
done < <(grep -rnE '#include "(transfer|join|check)/' src/app src/cli | grep -v '"transfer/TransferUi.h"' || true)
exit $failed
