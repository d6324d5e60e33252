#!/usr/bin/env python3
"""Split of a pipe and join into a pipe, against split -b N - and cat.

Started by bench/pipes.sh. Every split row is fed by the same pipe: cat of
the big file (read into the page cache first) into our `split -` (without
and with the check file) and into `split -b N -`. The join rows write the
rebuilt file through a pipe: our `join --output -` into cat, and cat of the
pieces into cat. Every result is compared with the big file (untimed).
"""

import os
import shutil
import subprocess
import sys
from typing import List

from benchlib import (BUFFER_LIMIT, ENDING, Command, Row, Target, check_pieces, check_rebuilt,
                      common_arguments, fail, fresh_and_warm, make_scratch,
                      our_pieces, run_suite, system_pieces, then)

PIECE_SIZES = [1048576, 104857600]


def cli_split_of_pipe(piece_size: int, *options: str):
    return lambda s: ["sh", "-c", 'cat "$0" | "$@"', s.big, s.cli, "split", "-", "--name", "big.bin",
                      "--size", str(piece_size), "--buffer", str(BUFFER_LIMIT), "--pause", "never",
                      *options]


def system_split_of_pipe(piece_size: int):
    return lambda s: ["sh", "-c", 'cat "$0" | "$@"', s.big, "split", "-b", str(piece_size), "-d",
                      "-a", "6", "-", s.path("sys.")]


def series_of(piece_size: int):
    """Our pieces of this size (untimed)."""
    def ensure(scratch) -> None:
        pieces = our_pieces(scratch)
        if len(pieces) != -(-scratch.size // piece_size):
            for piece in pieces:
                os.remove(piece)
            os.system(f'"{scratch.cli}" split "{scratch.big}" --size {piece_size} --no-check-file '
                      f'--pause never > /dev/null')
    return ensure


def rows_for(piece_size: int) -> List[Row]:
    split_before = fresh_and_warm(lambda s: our_pieces(s) + [s.big + ENDING.rstrip("_") + ".sha256"],
                                  lambda s: [s.big])
    system_before = fresh_and_warm(system_pieces, lambda s: [s.big])
    join_before = lambda output: then(series_of(piece_size),
                                      fresh_and_warm(lambda s: [s.path(output)], our_pieces))
    return [
        Row(f"split of a pipe into {piece_size:,}-byte pieces", [
            Command("cat | snabber-cli split -", cli_split_of_pipe(piece_size, "--no-check-file"),
                    before=split_before, check=check_pieces(our_pieces, piece_size)),
            Command("cat | snabber-cli split - --check-file",
                    cli_split_of_pipe(piece_size, "--check-file"),
                    before=split_before, check=check_pieces(our_pieces, piece_size)),
            Command("cat | split -b N -", system_split_of_pipe(piece_size), before=system_before,
                    check=check_pieces(system_pieces, piece_size))]),
        Row(f"join {piece_size:,}-byte pieces into a pipe", [
            Command("snabber-cli join --output - | cat",
                    lambda s: ["sh", "-c", '"$@" | cat > ours.out', "sh", s.cli, "join",
                               s.big + ENDING + "1", "--output", "-", "--buffer", str(BUFFER_LIMIT),
                               "--pause", "never", "--no-check-file"],
                    before=join_before("ours.out"), check=check_rebuilt("ours.out")),
            Command("cat pieces | cat",
                    lambda s: ["sh", "-c", 'cat "$@" | cat > theirs.out', "sh"] + our_pieces(s),
                    before=join_before("theirs.out"), check=check_rebuilt("theirs.out"))]),
    ]


def targets() -> List[Target]:
    found = []
    for size in PIECE_SIZES:
        split = f"split of a pipe into {size:,}-byte pieces"
        join = f"join {size:,}-byte pieces into a pipe"
        found += [
            Target(f"{size:,}: split - / split -b N - (same pipe)",
                   (split, "cat | snabber-cli split -", ""), (split, "cat | split -b N -", ""), 1.10),
            Target(f"{size:,}: split - with check file / split -b N -",
                   (split, "cat | snabber-cli split - --check-file", ""),
                   (split, "cat | split -b N -", "")),
            Target(f"{size:,}: join --output - / cat (both into a pipe)",
                   (join, "snabber-cli join --output - | cat", ""), (join, "cat pieces | cat", "")),
        ]
    return found


def takes_pipes(cli: str) -> bool:
    """Whether this build of snabber-cli writes to standard output (its --help
    names --output -)."""
    done = subprocess.run([cli, "--help"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return b"--output -" in done.stdout


def main() -> int:
    parser = common_arguments(__doc__.splitlines()[0])
    parser.add_argument("--repo", required=True)
    arguments = parser.parse_args()
    if arguments.runs < 5:
        parser.error("at least 5 runs each")
    if not takes_pipes(arguments.cli):
        return fail("This snabber-cli takes no pipes (its --help names no --output -).")
    try:
        scratch = make_scratch(os.path.join(arguments.repo, "build-bench"), arguments)
    except RuntimeError as error:
        return fail(str(error))
    try:
        rows = [row for size in PIECE_SIZES for row in rows_for(size)]
        return run_suite(rows, scratch, arguments, targets())
    finally:
        shutil.rmtree(scratch.folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
