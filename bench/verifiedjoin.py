#!/usr/bin/env python3
"""The verified join against cat of the same pieces, on several places in one run.

Started by bench/verifiedjoin.sh with one --place LABEL=FOLDER per
filesystem. On each, three series made by our own split with its check file
(what a user has by default): 32,760 one-byte pieces of a 32,760-byte file,
and the big file in 104,857,600-byte and in 1,457,664-byte pieces. Each is
joined by us checking every piece against the check file, by us paying no
heed to it (--no-check-file), by `cat` of the pieces in series order (the
order `ls -v` gives) and by `sha256sum -c` of the pieces' lines followed by
that `cat`. Every command starts with its output removed, the filesystem
flushed and the pieces read once (in the page cache); the rebuilt file is
compared with the original afterwards. All places' rows run in each round,
so that every filesystem sees the same load of the machine. Besides the
medians, the lowest and highest time of each command are shown.
"""

import os
import shutil
import subprocess
import sys
from typing import Callable, List

from benchlib import (BUFFER_LIMIT, ENDING, Command, Row, Scratch, Target, common_arguments,
                      fail, fresh_and_warm, make_scratch, median, ratio, report, report_targets,
                      run_rounds)

ONE_BYTE_COUNT = 32760


class Series:
    """One series of our pieces, with its check file, in a folder of its own
    within the scratch folder: a join lists its pieces' folder, so each
    series is timed without the others' names beside it."""

    def __init__(self, name: str, piece_size: int, title: str):
        self.name = name
        self.piece_size = piece_size
        self.title = title

    def path(self, scratch: Scratch, name: str) -> str:
        return os.path.join(scratch.path(self.name), name)

    def original(self, scratch: Scratch) -> str:
        return self.path(scratch, self.name)

    def pieces(self, scratch: Scratch) -> List[str]:
        pieces = []
        base = self.original(scratch) + ENDING
        while os.path.exists(base + str(len(pieces) + 1)):
            pieces.append(base + str(len(pieces) + 1))
        return pieces

    def relative_pieces(self, scratch: Scratch) -> List[str]:
        """Names within the scratch folder (the commands' working folder), to
        stay within the length of a command line for 32,760 pieces."""
        return [os.path.relpath(path, scratch.folder) for path in self.pieces(scratch)]

    def check_file(self, scratch: Scratch) -> str:
        return self.original(scratch) + ENDING.rstrip("_") + ".sha256"

    def peer_sums(self, scratch: Scratch) -> str:
        return self.path(scratch, "pieces.sha256")

    def make(self, scratch: Scratch) -> None:
        """Our split with the check file, untimed, once; the peer's sums are
        the check file's lines of the pieces."""
        subprocess.run([scratch.cli, "split", self.original(scratch), "--size", str(self.piece_size),
                        "--buffer", str(BUFFER_LIMIT), "--pause", "never", "--check-file"],
                       cwd=scratch.folder, env=scratch.env, check=True, stdout=subprocess.DEVNULL)
        size = os.path.getsize(self.original(scratch))
        if len(self.pieces(scratch)) != -(-size // self.piece_size):
            raise RuntimeError(f"{self.name}: {len(self.pieces(scratch))} pieces")
        if not os.path.exists(self.check_file(scratch)):
            raise RuntimeError(f"{self.name}: no check file beside the pieces")
        with open(self.check_file(scratch)) as stream, open(self.peer_sums(scratch), "w") as peer:
            peer.writelines(line for line in stream if ENDING in line)

    def before(self, output: str) -> Callable[[Scratch], None]:
        return fresh_and_warm(lambda s: [s.path(output)],
                              lambda s: self.pieces(s) + [self.check_file(s)])

    def check(self, output: str) -> Callable[[Scratch], None]:
        def check(scratch: Scratch) -> None:
            path = scratch.path(output)
            if subprocess.run(["cmp", "-s", path, self.original(scratch)]).returncode != 0:
                raise RuntimeError(f"{output} differs from {self.name}")
            os.remove(path)
        return check

    def row(self) -> Row:
        def ours(*options: str):
            return lambda s: [s.cli, "join", self.pieces(s)[0], "--output", s.path("ours.out"),
                              "--buffer", str(BUFFER_LIMIT), "--pause", "never", *options]
        # sha256sum reads the names of its list from the series' folder.
        checked_cat = ('cd "$0" && sha256sum -c --quiet pieces.sha256 && cd "$1" && '
                       'shift && cat "$@" > theirs.out')
        return Row(self.title, [
            Command("snabber-cli join (verified)", ours(), before=self.before("ours.out"),
                    check=self.check("ours.out")),
            Command("snabber-cli join --no-check-file", ours("--no-check-file"),
                    before=self.before("ours.out"), check=self.check("ours.out")),
            Command("cat", lambda s: ["sh", "-c", 'cat "$@" > "$0"', "theirs.out"]
                    + self.relative_pieces(s),
                    before=self.before("theirs.out"), check=self.check("theirs.out")),
            Command("sha256sum -c + cat",
                    lambda s: ["sh", "-c", checked_cat, s.path(self.name), s.folder]
                    + self.relative_pieces(s),
                    before=self.before("theirs.out"), check=self.check("theirs.out")),
        ])


def all_series() -> List[Series]:
    return [
        Series("small.bin", 1, f"verified join of {ONE_BYTE_COUNT:,} one-byte pieces"),
        Series("hundred.bin", 104857600, "verified join of 104,857,600-byte pieces"),
        Series("floppy.bin", 1457664, "verified join of 1,457,664-byte pieces"),
    ]


def prepare(scratch: Scratch, series: List[Series]) -> None:
    """The originals, each in its series' folder: a small file of random
    bytes, and the big file under the other series' names (hard links: no
    second GiB), then the series."""
    for one in series:
        os.mkdir(scratch.path(one.name))
    with open(series[0].original(scratch), "wb") as stream:
        stream.write(os.urandom(ONE_BYTE_COUNT))
    for one in series[1:]:
        os.link(scratch.big, one.original(scratch))
    for one in series:
        one.make(scratch)


def targets(place: str) -> List[Target]:
    found = []
    for limit, one in zip((1.30, 1.10, 1.10), all_series()):
        ours = (one.title, "snabber-cli join (verified)", place)
        found += [
            Target(f"[{place}] {one.title} / cat", ours, (one.title, "cat", place), limit),
            Target(f"[{place}] {one.title} / sha256sum -c + cat", ours,
                   (one.title, "sha256sum -c + cat", place)),
            Target(f"[{place}] {one.title} / join --no-check-file (cost)", ours,
                   (one.title, "snabber-cli join --no-check-file", place)),
        ]
    return found


def report_spread(rows: List[Row]) -> None:
    """Each command's lowest, median and highest wall time, and the spread of
    the rounds as (highest - lowest) / median."""
    print("\nspread of the rounds (wall s)")
    print(f"  {'command':50} {'lowest':>8} {'median':>8} {'highest':>8} {'spread':>7}")
    for row in rows:
        print(f"{row.title}")
        for command in row.commands:
            if not command.wall:
                continue
            low, middle, high = min(command.wall), median(command.wall), max(command.wall)
            print(f"  {command.label:50} {low:8.3f} {middle:8.3f} {high:8.3f}"
                  f" {ratio(high - low, middle):7.0%}")


def main() -> int:
    parser = common_arguments(__doc__.splitlines()[0])
    parser.add_argument("--place", action="append", required=True, metavar="LABEL=FOLDER")
    arguments = parser.parse_args()
    if arguments.runs < 5:
        parser.error("at least 5 runs each")

    scratches = []
    try:
        rows = []
        found = []
        for given in arguments.place:
            label, _, folder = given.partition("=")
            # The big file, two series of it and one rebuilt file at a time.
            scratch = make_scratch(folder, arguments, place=label, needed_factor=5)
            scratches.append(scratch)
            print(f"{label}: scratch folder {scratch.folder}", flush=True)
            series = all_series()
            prepare(scratch, series)
            for one in series:
                row = one.row()
                row.scratch = scratch
                rows.append(row)
            found += targets(label)
        run_rounds(rows, arguments.runs, not arguments.keep_page_reporting, arguments.busy)
        report(rows, f"big file {arguments.size:,} bytes, {arguments.runs} runs each, medians")
        report_targets(rows, found)
        report_spread(rows)
        return 0
    except (RuntimeError, subprocess.CalledProcessError) as error:
        return fail(str(error))
    finally:
        for scratch in scratches:
            shutil.rmtree(scratch.folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
