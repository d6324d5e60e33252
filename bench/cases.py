#!/usr/bin/env python3
"""Speed of snabber-cli and of the main window against the system's tools.

Started by bench/run.sh. Rows: split into 1,457,664-byte pieces against
`split -b`, join against `cat`, a join of 32,760 one-byte pieces against
`cat` of them, and (with --window) the main window's split and restore
against the CLI's, its planning of 32,760 pieces and its counting of a series
of 32,760 pieces against `stat` of each piece. The loop and the tables are in
benchlib.py.

Rows marked "window" drive the real main window offscreen through
snabber-window-bench, which reports the time of the window's command alone
(its own start-up, which no user waits for twice, is left out); the figures
of the other commands are those of the whole process.
"""

import os
import shutil
import sys
from typing import List

from benchlib import (warm, Command, ENDING, Row, Scratch, Target, cat_into, check_pieces, check_rebuilt,
                      cli_join, cli_split, common_arguments, fail, flush, fresh_and_warm,
                      make_scratch, our_pieces, run_suite, system_pieces, system_split)

PIECE_SIZE = 1457664
SERIES_COUNT = 32760
PLAN_BASE = 32768


def split_command(piece_size: int = PIECE_SIZE) -> Command:
    return Command("snabber-cli split", cli_split(piece_size),
                   before=fresh_and_warm(our_pieces, lambda s: [s.big]),
                   check=check_pieces(our_pieces, piece_size))


def join_command() -> Command:
    return Command("snabber-cli join", cli_join("ours.out"),
                   before=fresh_and_warm(lambda s: [s.path("ours.out")], our_pieces),
                   check=check_rebuilt("ours.out"))


def split_rows(piece_size: int = PIECE_SIZE) -> List[Row]:
    """Split and join, ours against split -b and cat; rows after these may
    use our pieces."""
    return [
        Row(f"split into {piece_size:,}-byte pieces", [
            split_command(piece_size),
            Command("split -b", system_split(piece_size),
                    before=fresh_and_warm(system_pieces, lambda s: [s.big]),
                    check=check_pieces(system_pieces, piece_size))]),
        # Both read the same pieces, warmed the same way; one SHA-256 pass
        # over the big file is what the check file's sums cost at least.
        Row("join the pieces", [
            join_command(),
            Command("openssl dgst -sha256", lambda s: ["openssl", "dgst", "-sha256", s.big],
                    before=lambda s: warm([s.big])),
            Command("cat", cat_into("theirs.out", our_pieces),
                    before=fresh_and_warm(lambda s: [s.path("theirs.out")], our_pieces),
                    check=check_rebuilt("theirs.out"))]),
    ]


# --- a series of 32,760 one-byte pieces ---------------------------------------

def series_folder(scratch: Scratch) -> str:
    return scratch.path("series")


def series_names() -> List[str]:
    return ["s" + ENDING + str(j) for j in range(1, SERIES_COUNT + 1)]


def series_pieces(scratch: Scratch) -> List[str]:
    return [os.path.join(series_folder(scratch), name) for name in series_names()]


def make_series(scratch: Scratch) -> None:
    """A series of 32,760 one-byte pieces holding "x" each, made once."""
    folder = series_folder(scratch)
    if os.path.isdir(folder):
        return
    os.mkdir(folder)
    for path in series_pieces(scratch):
        with open(path, "wb") as stream:
            stream.write(b"x")
    flush(folder)


def check_series_output(name: str):
    def check(scratch: Scratch) -> None:
        path = scratch.path(name)
        with open(path, "rb") as stream:
            if stream.read() != b"x" * SERIES_COUNT:
                raise RuntimeError(f"{name} does not hold the 32,760 pieces")
        os.remove(path)
    return check


def one_byte_rows() -> List[Row]:
    def before(output: str):
        def prepare(scratch: Scratch) -> None:
            make_series(scratch)
            fresh_and_warm(lambda s: [s.path(output)], series_pieces)(scratch)
        return prepare

    return [Row("join 32,760 one-byte pieces", [
        Command("snabber-cli join",
                lambda s: [s.cli, "join", series_pieces(s)[0], "--output", s.path("series.out"),
                           "--pause", "never"],
                before=before("series.out"), check=check_series_output("series.out")),
        # Paths relative to the scratch folder, to stay within the length of
        # a command line.
        Command("cat", lambda s: ["sh", "-c", 'cat "$@" > "$0"', "series-cat.out"]
                + [os.path.join("series", name) for name in series_names()],
                before=before("series-cat.out"), check=check_series_output("series-cat.out")),
    ])]


# --- the main window -----------------------------------------------------------

def make_plan_file(scratch: Scratch) -> None:
    """A sparse file that plans into exactly 32,760 pieces of PLAN_BASE bytes."""
    path = scratch.path("plan.bin")
    if not os.path.exists(path):
        with open(path, "wb") as stream:
            stream.truncate(SERIES_COUNT * PLAN_BASE)


def window_rows() -> List[Row]:
    return [
        Row("split from the main window", [
            Command("window split", lambda s: [s.window, "split", s.big],
                    before=fresh_and_warm(our_pieces, lambda s: [s.big]),
                    check=check_pieces(our_pieces, PIECE_SIZE), internal=True),
            split_command()]),
        Row("restore from the main window", [
            Command("window restore",
                    lambda s: [s.window, "join", s.big + ENDING + "1", s.path("window.out")],
                    before=fresh_and_warm(lambda s: [s.path("window.out")], our_pieces),
                    check=check_rebuilt("window.out"), internal=True),
            join_command()]),
        Row("plan 32,760 pieces and list them", [
            Command("window planning",
                    lambda s: [s.window, "plan", s.path("plan.bin"), str(PLAN_BASE)],
                    before=make_plan_file, internal=True)]),
        Row("count a series of 32,760 pieces", [
            Command("window counting", lambda s: [s.window, "count", series_pieces(s)[6]],
                    before=make_series, internal=True),
            Command("stat of each piece",
                    lambda s: ["stat", "--format=%s"]
                    + [os.path.join("series", name) for name in series_names()],
                    before=make_series)]),
    ]


def targets() -> List[Target]:
    split = f"split into {PIECE_SIZE:,}-byte pieces"
    return [
        Target("split / split -b (at most 0.80; never above 1.00)",
               (split, "snabber-cli split", ""), (split, "split -b", ""), 0.80),
        Target("join / cat (at most 0.95; never above 1.00)",
               ("join the pieces", "snabber-cli join", ""), ("join the pieces", "cat", ""), 0.95),
        Target("join of 32,760 one-byte pieces / cat of them",
               ("join 32,760 one-byte pieces", "snabber-cli join", ""),
               ("join 32,760 one-byte pieces", "cat", ""), 1.30),
        Target("window split / CLI split",
               ("split from the main window", "window split", ""),
               ("split from the main window", "snabber-cli split", ""), 1.05),
        Target("window restore / CLI join",
               ("restore from the main window", "window restore", ""),
               ("restore from the main window", "snabber-cli join", ""), 1.05),
    ]


def main() -> int:
    parser = common_arguments(__doc__.splitlines()[0])
    parser.add_argument("--repo", required=True)
    arguments = parser.parse_args()
    if arguments.runs < 5:
        parser.error("at least 5 runs each")
    try:
        scratch = make_scratch(os.path.join(arguments.repo, "build-bench"), arguments)
    except RuntimeError as error:
        return fail(str(error))
    try:
        rows = split_rows() + one_byte_rows()
        if arguments.window:
            rows += window_rows()
        return run_suite(rows, scratch, arguments, targets())
    finally:
        shutil.rmtree(scratch.folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
