#!/usr/bin/env python3
"""Recovery files: their cost in a split, par2 create of the same recovery
data, and a join that rebuilds a lost piece from them.

Started by bench/recovery.sh. The big file goes into 10 pieces. The split
rows time our split with the check file and --recovery 1, with the check
file and --recovery 0, and with the check file alone (the stored choice,
none), on all processors and again under `taskset -c 0,1`. The par2 row
times `par2 create` making the recovery data our split made (the slice size
and the count read from our index file) against our whole split with
--recovery 1. The join row times our join of the series with one piece
missing (rebuilt from the recovery files, then checked against the check
file) against `cat` of the ten pieces. Every result is compared with the big
file; par2's set is checked to hold our recovery slices byte for byte.
"""

import glob
import os
import re
import shutil
import struct
import subprocess
import sys
from typing import List, Tuple

from benchlib import (Command, ENDING, Row, Scratch, Target, cat_into, check_pieces, check_rebuilt,
                      cli_join, cli_split, cli_supports, common_arguments, fail, fresh_and_warm,
                      make_scratch, our_pieces, pin_to, remove, run_suite, then, warm)

PIECES = 10
LOST_PIECE = 5


def piece_size(scratch: Scratch) -> int:
    return -(-scratch.size // PIECES)


def recovery_files(scratch: Scratch) -> List[str]:
    return sorted(glob.glob(scratch.big + ENDING.rstrip("_") + "*.par2"))


def index_file(scratch: Scratch) -> str:
    return scratch.big + ENDING.rstrip("_") + ".par2"


def our_outputs(scratch: Scratch) -> List[str]:
    return our_pieces(scratch) + recovery_files(scratch) + [scratch.big + ENDING.rstrip("_") + ".sha256"]


def split_with(*options: str):
    return lambda s: cli_split(piece_size(s), "--check-file", *options)(s)


def layout_of(scratch: Scratch) -> Tuple[int, int]:
    """Our set's slice size (from the main packet) and recovery slice count
    (from the volume files' names)."""
    with open(index_file(scratch), "rb") as stream:
        data = stream.read()
    at = data.index(b"PAR 2.0\0Main\0\0\0\0") + 16
    slice_size = struct.unpack_from("<Q", data, at)[0]
    count = 0
    for path in recovery_files(scratch):
        match = re.search(r"\.vol(\d+)\+(\d+)\.par2$", path)
        if match:
            count += int(match.group(2))
    return slice_size, count


def recovered_set(scratch: Scratch) -> None:
    """Our pieces with the check file and recovery files for one piece."""
    if len(our_pieces(scratch)) != PIECES or not os.path.exists(index_file(scratch)):
        remove(our_outputs(scratch))
        subprocess.run(split_with("--recovery", "1")(scratch), cwd=scratch.folder, env=scratch.env,
                       check=True, stdout=subprocess.DEVNULL)
        shutil.copy(scratch.big + ENDING + str(LOST_PIECE), scratch.path("lost.piece"))


def recovery_slices(paths: List[str]) -> dict:
    """Exponent -> the recovery slice's data, from every packet of a set."""
    found = {}
    for path in paths:
        with open(path, "rb") as stream:
            data = stream.read()
        at = data.find(b"PAR2\0PKT")
        while at >= 0:
            length = struct.unpack_from("<Q", data, at + 8)[0]
            if data[at + 48:at + 64] == b"PAR 2.0\0RecvSlic":
                exponent = struct.unpack_from("<I", data, at + 64)[0]
                found[exponent] = data[at + 68:at + length]
            at = data.find(b"PAR2\0PKT", at + max(length, 8))
    return found


def par2_create(scratch: Scratch) -> List[str]:
    slice_size, count = layout_of(scratch)
    names = [os.path.basename(p) for p in our_pieces(scratch)]
    return ["par2", "create", "-q", "-q", f"-s{slice_size}", f"-c{count}", "-n1",
            scratch.path("theirs.par2")] + [scratch.path(n) for n in names]


def par2_before(scratch: Scratch) -> None:
    recovered_set(scratch)
    remove(glob.glob(scratch.path("theirs*.par2")))
    subprocess.run(["sync", "-f", scratch.folder], check=True)
    warm(our_pieces(scratch))


def par2_check(scratch: Scratch) -> None:
    theirs = recovery_slices(glob.glob(scratch.path("theirs*.par2")))
    ours = recovery_slices(recovery_files(scratch))
    if not theirs or theirs != ours:
        raise RuntimeError("par2's recovery slices are not ours")
    remove(glob.glob(scratch.path("theirs*.par2")))


def lose_a_piece(scratch: Scratch) -> None:
    recovered_set(scratch)
    remove([scratch.big + ENDING + str(LOST_PIECE)])


def all_pieces(scratch: Scratch) -> None:
    recovered_set(scratch)
    lost = scratch.big + ENDING + str(LOST_PIECE)
    if not os.path.exists(lost):
        shutil.copy(scratch.path("lost.piece"), lost)


def rows() -> List[Row]:
    split_before = fresh_and_warm(our_outputs, lambda s: [s.big])
    splits = lambda: [
        Command("split --check-file --recovery 1", split_with("--recovery", "1"), before=split_before,
                check=lambda s: check_pieces(our_pieces, piece_size(s))(s)),
        Command("split --check-file --recovery 0", split_with("--recovery", "0"), before=split_before,
                check=lambda s: check_pieces(our_pieces, piece_size(s))(s)),
        Command("split --check-file", split_with(), before=split_before,
                check=lambda s: check_pieces(our_pieces, piece_size(s))(s)),
    ]
    pinned = Row("split into 10 pieces, taskset -c 0,1", splits())
    pin_to([pinned], "0,1")
    join_before = lambda output, step: then(step, fresh_and_warm(lambda s: [s.path(output)], our_pieces))
    return [
        Row("split into 10 pieces", splits()),
        pinned,
        Row("recovery data for one piece", [
            Command("snabber-cli split --recovery 1", split_with("--recovery", "1"), before=split_before,
                    check=lambda s: check_pieces(our_pieces, piece_size(s))(s)),
            Command("par2 create (same slices)", par2_create, before=par2_before, check=par2_check),
        ]),
        Row("join with one piece lost", [
            Command("snabber-cli join (rebuilds it)", cli_join("ours.out"),
                    before=join_before("ours.out", lose_a_piece), check=check_rebuilt("ours.out")),
            Command("cat of the 10 pieces", cat_into("theirs.out", our_pieces),
                    before=join_before("theirs.out", all_pieces), check=check_rebuilt("theirs.out")),
        ]),
    ]


def targets() -> List[Target]:
    split, pinned = "split into 10 pieces", "split into 10 pieces, taskset -c 0,1"
    return [
        Target("split --recovery 1 / split with check file alone", (split, "split --check-file --recovery 1", ""),
               (split, "split --check-file", ""), 1.5),
        Target("on 2 processors: split --recovery 1 / split with check file alone",
               (pinned, "split --check-file --recovery 1", ""), (pinned, "split --check-file", ""), 2.5),
        Target("split --recovery 0 / split with check file alone (costs nothing)",
               (split, "split --check-file --recovery 0", ""), (split, "split --check-file", ""), 1.05),
        Target("par2 create / our split --recovery 1", ("recovery data for one piece", "par2 create (same slices)", ""),
               ("recovery data for one piece", "snabber-cli split --recovery 1", "")),
        Target("our split --recovery 1 / par2 create (goal: at most 0.2, par2 5 times ours)",
               ("recovery data for one piece", "snabber-cli split --recovery 1", ""),
               ("recovery data for one piece", "par2 create (same slices)", ""), 0.2),
        Target("join rebuilding a lost piece / cat", ("join with one piece lost", "snabber-cli join (rebuilds it)", ""),
               ("join with one piece lost", "cat of the 10 pieces", ""), 3.0),
    ]


def main() -> int:
    parser = common_arguments(__doc__.splitlines()[0])
    parser.add_argument("--repo", required=True)
    arguments = parser.parse_args()
    if arguments.runs < 5:
        parser.error("at least 5 runs each")
    if not cli_supports(arguments.cli, "--recovery"):
        return fail("This snabber-cli writes no recovery files (it has no --recovery).")
    if shutil.which("par2") is None:
        return fail("par2 is not installed (Debian: apt-get install par2).")
    try:
        scratch = make_scratch(os.path.join(arguments.repo, "build-bench"), arguments)
    except RuntimeError as error:
        return fail(str(error))
    try:
        return run_suite(rows(), scratch, arguments, targets())
    finally:
        shutil.rmtree(scratch.folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
