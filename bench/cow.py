#!/usr/bin/env python3
"""Split and join of 100 MiB pieces on several filesystems in one run.

Started by bench/cow.sh with one --place LABEL=FOLDER per filesystem. On
each: split of the big file into 104,857,600-byte pieces against `split -b`,
join against `cat` (both with the disk space each takes, statvfs before and
after), one SHA-256 pass over the big file (`openssl dgst -sha256`, what
the check file's sums cost at least), and a join of 32,760 one-byte pieces
against `cat` of them. Where the copy is the kernel's own work (not shared
blocks, so ext4), the split and join run with 1,457,664-byte pieces too.
All places' rows run in each round, so every filesystem sees the same load
of the machine. With --taskset CPUS every command runs under
`taskset -c CPUS` (a machine of that many processors).
"""

import shutil
import subprocess
import sys
from typing import List

from benchlib import Target, cli_split, common_arguments, fail, make_scratch, pin_to, report, \
    report_space, report_targets, run_rounds
from cases import one_byte_rows, split_rows

PIECE_SIZE = 104857600
SMALL_PIECE_SIZE = 1457664
ONE_BYTE_ROW = "join 32,760 one-byte pieces"
# Under taskset every row has this limit.
PINNED_LIMIT = 1.30


def split_row(piece_size: int) -> str:
    return f"split into {piece_size:,}-byte pieces"


def join_row(piece_size: int) -> str:
    return "join the pieces" if piece_size == PIECE_SIZE else f"join the {piece_size:,}-byte pieces"


def filesystem_type(folder: str) -> str:
    done = subprocess.run(["findmnt", "-no", "FSTYPE", "-T", folder],
                          stdout=subprocess.PIPE, text=True)
    return done.stdout.strip() or "unknown"


def shares_blocks(fstype: str) -> bool:
    return fstype in ("xfs", "btrfs")


def piece_sizes(fstype: str) -> List[int]:
    return [PIECE_SIZE] if shares_blocks(fstype) else [PIECE_SIZE, SMALL_PIECE_SIZE]


def targets(place: str, fstype: str, pinned: bool) -> List[Target]:
    def limit(value: float) -> float:
        return PINNED_LIMIT if pinned else value

    found = []
    for size in piece_sizes(fstype):
        split = (split_row(size), "snabber-cli split", place)
        system = (split_row(size), "split -b", place)
        join = (join_row(size), "snabber-cli join", place)
        cat = (join_row(size), "cat", place)
        sha = (join_row(size), "openssl dgst -sha256", place)
        pieces = f"{size:,}-byte pieces"
        # The check file is on (the default): its sums are read beside the
        # kernel's copy, so on a block-sharing filesystem they are the cost,
        # elsewhere the slower of the copy and one SHA-256 pass.
        if shares_blocks(fstype):
            found += [Target(f"[{place}] {pieces}: split with check file / openssl", split, sha, limit(1.20)),
                      Target(f"[{place}] {pieces}: verified join / openssl", join, sha, limit(1.00))]
        else:
            found += [Target(f"[{place}] {pieces}: split / max(split -b, openssl)", split, system,
                             limit(1.10), b_also=(sha,)),
                      Target(f"[{place}] {pieces}: split / split -b", split, system),
                      Target(f"[{place}] {pieces}: split / openssl dgst -sha256", split, sha),
                      Target(f"[{place}] {pieces}: verified join / cat", join, cat, limit(1.10))]
    found.append(Target(f"[{place}] one-byte pieces: join / cat", (ONE_BYTE_ROW, "snabber-cli join", place),
                        (ONE_BYTE_ROW, "cat", place), limit(1.30)))
    return found


def main() -> int:
    parser = common_arguments(__doc__.splitlines()[0])
    parser.add_argument("--place", action="append", required=True, metavar="LABEL=FOLDER")
    parser.add_argument("--taskset", metavar="CPUS", default="",
                        help="run every command under taskset -c CPUS")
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
            fstype = filesystem_type(folder)
            print(f"{label}: {fstype}, scratch folder {scratch.folder}")
            for size in piece_sizes(fstype):
                for row in split_rows(size):
                    row.scratch = scratch
                    if row.name != split_row(size):
                        row.name = join_row(size)
                    for command in row.commands:
                        # Our split writes the check file (the default a
                        # user has), so that the join after it verifies
                        # every piece.
                        if command.label == "snabber-cli split":
                            command.argv = cli_split(size, "--check-file")
                        command.space = size == PIECE_SIZE
                    rows.append(row)
            for row in one_byte_rows():
                row.scratch = scratch
                rows.append(row)
        if arguments.taskset:
            pin_to(rows, arguments.taskset)
        run_rounds(rows, arguments.runs, not arguments.keep_page_reporting, arguments.busy)
        pinned = f"; every command under taskset -c {arguments.taskset}" if arguments.taskset else ""
        report(rows, f"big file {arguments.size:,} bytes, {arguments.runs} runs each, medians;"
                     f" new MiB: disk space the command took (df before and after){pinned}")
        found, space = [], []
        for scratch in scratches:
            fstype = filesystem_type(scratch.folder)
            found += targets(scratch.place, fstype, bool(arguments.taskset))
            if shares_blocks(fstype):
                space += [(split_row(PIECE_SIZE), "snabber-cli split", scratch.place, 8),
                          (join_row(PIECE_SIZE), "snabber-cli join", scratch.place, 8)]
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
