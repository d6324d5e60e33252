#!/usr/bin/env python3
"""Split and join of 100 MiB pieces on several filesystems in one run.

Started by bench/cow.sh with one --place LABEL=FOLDER per filesystem. On
each: split of the big file into 104,857,600-byte pieces against `split -b`,
join against `cat` (both with the disk space each takes, statvfs before and
after), and a join of 32,760 one-byte pieces against `cat` of them. All
places' rows run in each round, so every filesystem sees the same load of
the machine.
"""

import shutil
import subprocess
import sys
from typing import List

from benchlib import Target, cli_split, common_arguments, fail, make_scratch, report, report_space, \
    report_targets, run_rounds
from cases import one_byte_rows, split_rows

PIECE_SIZE = 104857600
SPLIT_ROW = f"split into {PIECE_SIZE:,}-byte pieces"
JOIN_ROW = "join the pieces"
ONE_BYTE_ROW = "join 32,760 one-byte pieces"


def filesystem_type(folder: str) -> str:
    done = subprocess.run(["findmnt", "-no", "FSTYPE", "-T", folder],
                          stdout=subprocess.PIPE, text=True)
    return done.stdout.strip() or "unknown"


def targets(place: str, fstype: str) -> List[Target]:
    split = ((SPLIT_ROW, "snabber-cli split", place), (SPLIT_ROW, "split -b", place))
    join = ((JOIN_ROW, "snabber-cli join", place), (JOIN_ROW, "cat", place))
    one = ((ONE_BYTE_ROW, "snabber-cli join", place), (ONE_BYTE_ROW, "cat", place))
    sha = (JOIN_ROW, "openssl dgst -sha256", place)
    found = []
    # The check file is on (the default): its sums are read beside the
    # kernel's copy, so on a block-sharing filesystem they are the cost.
    if fstype in ("xfs", "btrfs"):
        found += [Target(f"[{place}] split with check file / openssl dgst -sha256", split[0], sha, 1.20),
                  Target(f"[{place}] verified join / openssl dgst -sha256", join[0], sha, 1.00)]
    else:
        found += [Target(f"[{place}] split / split -b", *split, 1.10),
                  Target(f"[{place}] split / openssl dgst -sha256", split[0], sha, 1.10),
                  Target(f"[{place}] verified join / cat", *join, 1.10)]
    found.append(Target(f"[{place}] one-byte pieces: join / cat", *one, 1.30))
    return found


def main() -> int:
    parser = common_arguments(__doc__.splitlines()[0])
    parser.add_argument("--place", action="append", required=True, metavar="LABEL=FOLDER")
    arguments = parser.parse_args()
    if arguments.runs < 5:
        parser.error("at least 5 runs each")

    scratches = []
    try:
        rows = []
        for given in arguments.place:
            label, _, folder = given.partition("=")
            scratch = make_scratch(folder, arguments, place=label)
            scratches.append(scratch)
            print(f"{label}: {filesystem_type(folder)}, scratch folder {scratch.folder}")
            place_rows = split_rows(PIECE_SIZE) + one_byte_rows()
            for row in place_rows:
                row.scratch = scratch
                # Our split writes the check file (the default a user has),
                # so that the join after it verifies every piece.
                for command in row.commands:
                    if command.label == "snabber-cli split":
                        command.argv = cli_split(PIECE_SIZE, "--check-file")
                if row.name in (SPLIT_ROW, JOIN_ROW):
                    for command in row.commands:
                        command.space = True
            rows += place_rows
        run_rounds(rows, arguments.runs, not arguments.keep_page_reporting)
        report(rows, f"big file {arguments.size:,} bytes, {arguments.runs} runs each, medians;"
                     " new MiB: disk space the command took (df before and after)")
        found, space = [], []
        for scratch in scratches:
            fstype = filesystem_type(scratch.folder)
            found += targets(scratch.place, fstype)
            if fstype in ("xfs", "btrfs"):
                space += [(SPLIT_ROW, "snabber-cli split", scratch.place, 8),
                          (JOIN_ROW, "snabber-cli join", scratch.place, 8)]
        report_targets(rows, found)
        report_space(rows, space)
        return 0
    except RuntimeError as error:
        return fail(str(error))
    finally:
        for scratch in scratches:
            shutil.rmtree(scratch.folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
