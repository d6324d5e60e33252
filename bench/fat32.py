#!/usr/bin/env python3
"""A sparse file of 9 GiB into FAT32-sized pieces and back, against split -b and cat.

Started by bench/fat32.sh. The big file is sparse: holes with islands of
random bytes at its start, around both piece boundaries, within each piece
and at its end. Rows: our split into 4,294,967,295-byte pieces without and
with the check file against `split -b 4294967295`; our join without heed to
the check file and checked by it against `cat` of the pieces; the main
window's split, its base size entered in its own base-size editor, without
and with the check file, and its restore of a series without and with one.
Every command's disk space is measured (statvfs before and after), every
series is compared with the big file and every rebuilt file with `cmp`
(untimed). The dense outputs of split -b and cat are removed as soon as they
are checked, so that the disk holds at most one of them.
"""

import os
import shutil
import subprocess
import sys
from typing import List

import benchlib
from benchlib import (ENDING, MIB, Command, Row, Scratch, Target, cat_into, check_pieces,
                      check_rebuilt, cli_join, cli_split, cli_supports, common_arguments, fail,
                      fresh_and_warm, our_pieces, parse_size, remove, report, report_targets, run_rounds,
                      store_setting, system_pieces, system_split, then)

PIECE_SIZE = 4294967295
ISLAND = MIB
SPLIT_ROW = f"split into {PIECE_SIZE:,}-byte pieces"
JOIN_ROW = "join the pieces"
WINDOW_SPLIT_ROW = "split from the main window (base size entered in its editor)"
WINDOW_RESTORE_ROW = "restore from the main window"


def check_file(scratch: Scratch) -> str:
    return scratch.big + ENDING.rstrip("_") + ".sha256"


def aside(scratch: Scratch) -> str:
    """Where the check file waits while a row times a series without it."""
    return check_file(scratch) + ".aside"


def island_offsets(size: int) -> List[int]:
    """Where the islands of data begin: the start, across each piece boundary,
    within each piece, and the end."""
    offsets = {0, max(0, size - ISLAND)}
    for boundary in range(PIECE_SIZE, size, PIECE_SIZE):
        offsets.add(boundary - ISLAND // 2)
        offsets.add(boundary - PIECE_SIZE // 2)
    offsets.add(size - (size % PIECE_SIZE) // 2)
    return sorted(o for o in offsets if 0 <= o < size)


def make_sparse_file(path: str, size: int) -> int:
    """The big file: holes, and islands of random bytes; returns the bytes of data."""
    data = 0
    with open(path, "wb") as out:
        out.truncate(size)
        for offset in island_offsets(size):
            length = min(ISLAND, size - offset)
            out.seek(offset)
            out.write(os.urandom(length))
            data += length
    return data


def make_scratch(parent: str, arguments) -> Scratch:
    # At most one dense copy at a time (split -b's pieces or cat's output),
    # and the page cache's share of the next one.
    made = {}

    def fill(path: str, size: int) -> None:
        made["data"] = make_sparse_file(path, size)

    scratch = benchlib.make_scratch(parent, arguments, needed=2 * arguments.size + (1 << 30),
                                    fill=fill, check_file_off=False)
    print(f"big file {arguments.size:,} bytes, {made['data']:,} of them data in "
          f"{len(island_offsets(arguments.size))} islands, "
          f"{os.stat(scratch.big).st_blocks * 512:,} bytes on disk")
    return scratch


def our_outputs(scratch: Scratch) -> List[str]:
    return our_pieces(scratch) + [check_file(scratch), aside(scratch)]


def checked_then_removed(pieces_of):
    """The pieces rebuild the big file; then they go, so that the dense copy
    does not stay on the disk through the round."""
    check = check_pieces(pieces_of, PIECE_SIZE)

    def then_remove(scratch: Scratch) -> None:
        check(scratch)
        remove(pieces_of(scratch))
    return then_remove


def with_check_setting(on: bool):
    def store(scratch: Scratch) -> None:
        store_setting(scratch.window, scratch.env, "CheckFile", "WriteCheckFile", int(on))
    return store


def series(checked: bool):
    """Our series, with its check file beside it when checked (made by our
    split when missing, untimed), else with the check file set aside."""
    def ensure(scratch: Scratch) -> None:
        if checked and not os.path.exists(check_file(scratch)) and os.path.exists(aside(scratch)):
            os.rename(aside(scratch), check_file(scratch))
        pieces = our_pieces(scratch)
        complete = len(pieces) == -(-scratch.size // PIECE_SIZE)
        if not complete or (checked and not os.path.exists(check_file(scratch))):
            remove(our_outputs(scratch))
            subprocess.run(cli_split(PIECE_SIZE, "--check-file" if checked else "--no-check-file")(scratch),
                           cwd=scratch.folder, env=scratch.env, check=True, stdout=subprocess.DEVNULL)
        if not checked and os.path.exists(check_file(scratch)):
            os.rename(check_file(scratch), aside(scratch))
    return ensure


def rows() -> List[Row]:
    split_before = fresh_and_warm(our_outputs, lambda s: [s.big])
    split_check = check_pieces(our_pieces, PIECE_SIZE)

    def join_before(checked: bool, output: str):
        return then(series(checked), fresh_and_warm(lambda s: [s.path(output)], our_pieces))

    found = [
        Row(SPLIT_ROW, [
            Command("snabber-cli split", cli_split(PIECE_SIZE, "--no-check-file"),
                    before=split_before, check=split_check, space=True),
            Command("snabber-cli split --check-file", cli_split(PIECE_SIZE, "--check-file"),
                    before=split_before, check=split_check, space=True),
            Command("split -b", system_split(PIECE_SIZE),
                    before=fresh_and_warm(system_pieces, lambda s: [s.big]),
                    check=checked_then_removed(system_pieces), space=True)]),
        Row(JOIN_ROW, [
            Command("snabber-cli join --no-check-file", cli_join("ours.out", "--no-check-file"),
                    before=join_before(False, "ours.out"), check=check_rebuilt("ours.out"), space=True),
            Command("snabber-cli join (checked)", cli_join("ours.out"),
                    before=join_before(True, "ours.out"), check=check_rebuilt("ours.out"), space=True),
            Command("cat", cat_into("theirs.out", our_pieces),
                    before=join_before(True, "theirs.out"), check=check_rebuilt("theirs.out"),
                    space=True)]),
    ]
    return found


def window_rows() -> List[Row]:
    split_check = check_pieces(our_pieces, PIECE_SIZE)

    def window_split(on: bool) -> Command:
        return Command("window split" + (" with check file" if on else ""),
                       lambda s: [s.window, "split-by", s.big, str(PIECE_SIZE)],
                       before=then(with_check_setting(on), fresh_and_warm(our_outputs, lambda s: [s.big])),
                       check=split_check, internal=True, space=True)

    def window_restore(checked: bool) -> Command:
        return Command("window restore" + (" (checked)" if checked else ""),
                       lambda s: [s.window, "join", s.big + ENDING + "1", s.path("window.out")],
                       before=then(series(checked), fresh_and_warm(lambda s: [s.path("window.out")],
                                                                    our_pieces)),
                       check=check_rebuilt("window.out"), internal=True, space=True)

    return [Row(WINDOW_SPLIT_ROW, [window_split(False), window_split(True)]),
            Row(WINDOW_RESTORE_ROW, [window_restore(False), window_restore(True)])]


def targets(window: bool) -> List[Target]:
    split_b = (SPLIT_ROW, "split -b", "")
    cat = (JOIN_ROW, "cat", "")
    found = [
        Target("split / split -b", (SPLIT_ROW, "snabber-cli split", ""), split_b, 1.05),
        Target("split with check file / split -b", (SPLIT_ROW, "snabber-cli split --check-file", ""),
               split_b, 1.05),
        Target("join / cat", (JOIN_ROW, "snabber-cli join --no-check-file", ""), cat, 1.05),
        Target("checked join / cat", (JOIN_ROW, "snabber-cli join (checked)", ""), cat, 1.05),
    ]
    if window:
        found += [
            Target("window split / split -b", (WINDOW_SPLIT_ROW, "window split", ""), split_b, 1.05),
            Target("window split with check file / split -b",
                   (WINDOW_SPLIT_ROW, "window split with check file", ""), split_b, 1.05),
            Target("window restore / cat", (WINDOW_RESTORE_ROW, "window restore", ""), cat, 1.05),
            Target("window checked restore / cat", (WINDOW_RESTORE_ROW, "window restore (checked)", ""),
                   cat, 1.05),
        ]
    return found


def main() -> int:
    parser = common_arguments(__doc__.splitlines()[0])
    parser.add_argument("--repo", required=True)
    parser.set_defaults(size=parse_size("9G"))
    arguments = parser.parse_args()
    if arguments.runs < 5:
        parser.error("at least 5 runs each")
    if arguments.size <= PIECE_SIZE:
        parser.error(f"the big file must be larger than one piece ({PIECE_SIZE:,} bytes)")
    if not cli_supports(arguments.cli, "--check-file"):
        return fail("This snabber-cli writes no check file (it has no --check-file).")
    try:
        scratch = make_scratch(os.path.join(arguments.repo, "build-bench"), arguments)
    except RuntimeError as error:
        return fail(str(error))
    try:
        found = rows() + (window_rows() if arguments.window else [])
        for row in found:
            row.scratch = scratch
        print(f"scratch folder {scratch.folder}")
        run_rounds(found, arguments.runs, not arguments.keep_page_reporting)
        report(found, f"sparse big file {arguments.size:,} bytes, {arguments.runs} runs each, medians;"
                      " new MiB: disk space the command took (df before and after)")
        report_targets(found, targets(bool(arguments.window)))
        return 0
    except RuntimeError as error:
        return fail(str(error))
    finally:
        shutil.rmtree(scratch.folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
