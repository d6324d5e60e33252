#!/usr/bin/env python3
"""The check file's cost in every shape of work, against the peers' plain copies.

Started by bench/shapes.sh with one --place LABEL=FOLDER per filesystem.
The rows, each with the check file on (the default a user has):

- a split of a pipe (cat of the big file into `split -`) into 1,457,664-byte
  and 104,857,600-byte pieces, against `split -b N -` fed the same way;
- a verified join of 1,457,664-byte pieces into a pipe (`join --output - |
  cat`), against cat of the pieces into cat;
- a verified join of 1,457,664-byte pieces into a file, against cat;
- a checked split into 32,760 one-byte pieces and into 32,760 pieces of
  3,052 bytes, against `split -b`;
- on two processors (every command under taskset -c 0,1): a checked split
  into 1,457,664-byte pieces against the slower of `split -b` and `openssl
  dgst -sha256` of the big file, and a verified join of those pieces
  against cat.

Every series lives in a folder of its own (a join lists its pieces' folder);
the big file is hard-linked into each. All places' rows run in each round.
With --busy, half of the processors spin during the rounds. With
--compare CLI, every row also times that other build of snabber-cli (an
earlier one) in the same rounds, and its ratios are shown beside ours.
"""

import os
import shutil
import subprocess
import sys
import tempfile
from typing import Callable, List

from benchlib import (BUFFER_LIMIT, ENDING, Command, Row, Scratch, Target, busy_note,
                      common_arguments, fail, fresh_and_warm, make_scratch, pin_to, report,
                      report_targets, run_rounds, warm)
from verifiedjoin import Series, report_spread

DISKETTE = 1457664
HUNDRED_MIB = 104857600
TINY_COUNT = 32760
TINY_SIZES = [1, 3052]
TWO_PROCESSORS = "0,1"


class Splits:
    """The pieces one split row makes, in a folder of its own, of a big file
    there under the folder's name."""

    def __init__(self, name: str, piece_size: int, size: int = 0):
        self.name = name
        self.piece_size = piece_size
        self.size = size     # 0: the big file

    def path(self, scratch: Scratch, name: str) -> str:
        return os.path.join(scratch.path(self.name), name)

    def original(self, scratch: Scratch) -> str:
        return self.path(scratch, "big.bin")

    def ours(self, scratch: Scratch) -> List[str]:
        folder = scratch.path(self.name)
        return [os.path.join(folder, n) for n in os.listdir(folder) if n.startswith("big.bin" + ENDING)]

    def theirs(self, scratch: Scratch) -> List[str]:
        folder = scratch.path(self.name)
        return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.startswith("sys."))

    def prepare(self, scratch: Scratch) -> None:
        os.mkdir(scratch.path(self.name))
        if self.size:
            with open(self.original(scratch), "wb") as stream:
                stream.write(os.urandom(self.size))
        else:
            os.link(scratch.big, self.original(scratch))

    def outputs(self, scratch: Scratch) -> List[str]:
        folder = scratch.path(self.name)
        return [os.path.join(folder, n) for n in os.listdir(folder) if n != "big.bin"]

    def before(self) -> Callable[[Scratch], None]:
        return fresh_and_warm(self.outputs, lambda s: [self.original(s)])

    def check(self, pieces: Callable[[Scratch], List[str]], numbered) -> Callable[[Scratch], None]:
        def check(scratch: Scratch) -> None:
            """Every piece holds its bytes of the big file; the outputs go
            afterwards, so that only one row's pieces take room at a time."""
            found = sorted(pieces(scratch), key=numbered)
            size = os.path.getsize(self.original(scratch))
            if len(found) != -(-size // self.piece_size):
                raise RuntimeError(f"{self.name}: {len(found)} pieces")
            with open(self.original(scratch), "rb") as original:
                for piece in found:
                    with open(piece, "rb") as stream:
                        if stream.read() != original.read(self.piece_size):
                            raise RuntimeError(f"{piece} differs from the big file's bytes")
            if numbered is our_number and not os.path.exists(check_file(self, scratch)):
                raise RuntimeError(f"{self.name}: no check file")
            for path in self.outputs(scratch):
                os.remove(path)
        return check


def our_number(path: str) -> int:
    return int(path.rsplit("_", 1)[1])


def their_number(path: str) -> int:
    return int(path.rsplit(".", 1)[1])


def check_file(splits: Splits, scratch: Scratch) -> str:
    return splits.original(scratch) + ENDING.rstrip("_") + ".sha256"


def split_row(title: str, splits: Splits, of_pipe: bool, peers: List[Command]) -> Row:
    options = ["--size", str(splits.piece_size), "--buffer", str(BUFFER_LIMIT), "--pause", "never",
               "--check-file", "--dir", "."]
    if of_pipe:
        argv = lambda s: ["sh", "-c", 'cd "$0" && cat big.bin | "$@"', s.path(splits.name), s.cli,
                          "split", "-", "--name", "big.bin"] + options
        label = "cat | snabber-cli split - --check-file"
    else:
        argv = lambda s: ["sh", "-c", 'cd "$0" && "$@"', s.path(splits.name), s.cli, "split",
                          "big.bin"] + options
        label = "snabber-cli split --check-file"
    return Row(title, [Command(label, argv, before=splits.before(), check=splits.check(splits.ours, our_number))]
               + peers)


def system_split(splits: Splits, of_pipe: bool) -> Command:
    source = "-" if of_pipe else "big.bin"
    feed = "cat big.bin | " if of_pipe else ""
    return Command("cat | split -b N -" if of_pipe else "split -b",
                   lambda s: ["sh", "-c", f'cd "$0" && {feed}split -b {splits.piece_size} -d -a 6 '
                              f'{source} sys.', s.path(splits.name)],
                   before=splits.before(),
                   check=splits.check(splits.theirs, their_number))


def openssl_sum(splits: Splits) -> Command:
    return Command("openssl dgst -sha256", lambda s: ["openssl", "dgst", "-sha256", splits.original(s)],
                   before=lambda s: warm([splits.original(s)]))


def join_into_pipe_row(series: Series) -> Row:
    title = f"verified join of {series.piece_size:,}-byte pieces into a pipe"
    return Row(title, [
        Command("snabber-cli join --output - | cat",
                lambda s: ["sh", "-c", '"$@" | cat > ours.out', "sh", s.cli, "join",
                           series.pieces(s)[0], "--output", "-", "--buffer", str(BUFFER_LIMIT),
                           "--pause", "never"],
                before=series.before("ours.out"), check=series.check("ours.out")),
        Command("cat pieces | cat",
                lambda s: ["sh", "-c", 'cat "$@" | cat > theirs.out', "sh"] + series.relative_pieces(s),
                before=series.before("theirs.out"), check=series.check("theirs.out"))])


def join_row(series: Series, title: str) -> Row:
    """The verified join against cat (the first two commands of the
    verified join's own row)."""
    row = series.row()
    row.name = title
    row.commands = [row.commands[0], row.commands[2]]
    return row


PIPE_SPLITS = [Splits("pipe-diskette", DISKETTE), Splits("pipe-hundred", HUNDRED_MIB)]
TINY_SPLITS = [Splits(f"tiny-{size}", size, TINY_COUNT * size) for size in TINY_SIZES]
TWO_SPLITS = Splits("two-diskette", DISKETTE)
JOINED = Series("joined.bin", DISKETTE, "")


def rows() -> List[Row]:
    found = []
    for splits in PIPE_SPLITS:
        found.append(split_row(f"split of a pipe into {splits.piece_size:,}-byte pieces", splits, True,
                               [system_split(splits, True)]))
    found.append(join_into_pipe_row(JOINED))
    found.append(join_row(JOINED, f"verified join of {DISKETTE:,}-byte pieces"))
    for splits in TINY_SPLITS:
        found.append(split_row(f"checked split into {TINY_COUNT:,} pieces of {splits.piece_size:,} "
                               f"bytes", splits, False, [system_split(splits, False)]))
    two = [split_row(f"two processors: checked split into {DISKETTE:,}-byte pieces", TWO_SPLITS, False,
                     [system_split(TWO_SPLITS, False), openssl_sum(TWO_SPLITS)]),
           join_row(JOINED, f"two processors: verified join of {DISKETTE:,}-byte pieces")]
    pin_to(two, TWO_PROCESSORS)
    return found + two


EARLIER = " (earlier build)"


def compare_with(rows_found: List[Row], cli: str) -> None:
    """Adds to each row our first command run with another snabber-cli."""
    for row in rows_found:
        ours = row.commands[0]
        row.commands.insert(1, Command(
            ours.label + EARLIER,
            (lambda argv: lambda s: [cli if part == s.cli else part for part in argv(s)])(ours.argv),
            before=ours.before, check=ours.check))


def targets(place: str, label_ending: str = "") -> List[Target]:
    def of(row: str, label: str):
        ours = label in ("cat | snabber-cli split - --check-file", "snabber-cli join --output - | cat",
                         "snabber-cli join (verified)", "snabber-cli split --check-file")
        return (row, label + label_ending if ours else label, place)

    found = []
    for splits in PIPE_SPLITS:
        row = f"split of a pipe into {splits.piece_size:,}-byte pieces"
        found.append(Target(f"[{place}]{label_ending} {row} / split -b N -", of(row, "cat | snabber-cli split - --check-file"),
                            of(row, "cat | split -b N -"), 1.10))
    row = f"verified join of {DISKETTE:,}-byte pieces into a pipe"
    found.append(Target(f"[{place}]{label_ending} {row} / cat", of(row, "snabber-cli join --output - | cat"),
                        of(row, "cat pieces | cat"), 1.10))
    row = f"verified join of {DISKETTE:,}-byte pieces"
    found.append(Target(f"[{place}]{label_ending} {row} / cat", of(row, "snabber-cli join (verified)"),
                        of(row, "cat"), 1.10))
    for splits in TINY_SPLITS:
        row = f"checked split into {TINY_COUNT:,} pieces of {splits.piece_size:,} bytes"
        found.append(Target(f"[{place}]{label_ending} {row} / split -b", of(row, "snabber-cli split --check-file"),
                            of(row, "split -b"), 1.10))
    row = f"two processors: checked split into {DISKETTE:,}-byte pieces"
    found.append(Target(f"[{place}]{label_ending} {row} / max(split -b, openssl)",
                        of(row, "snabber-cli split --check-file"), of(row, "split -b"), 1.30,
                        b_also=(of(row, "openssl dgst -sha256"),)))
    row = f"two processors: verified join of {DISKETTE:,}-byte pieces"
    found.append(Target(f"[{place}]{label_ending} {row} / cat", of(row, "snabber-cli join (verified)"),
                        of(row, "cat"), 1.30))
    return found


MEMORY_LIMIT_KB = 32 * 1024


def report_memory(rows_found: List[Row]) -> None:
    """Our commands once more, untimed, under GNU time: the peak memory of
    the snabber-cli process (the largest of a pipeline's processes)."""
    print("\npeak memory of ours (one more run each, untimed)")
    with tempfile.NamedTemporaryFile(mode="r") as measured:
        for row in rows_found:
            for command in row.commands:
                if not command.label.startswith(("snabber-cli", "cat | snabber-cli")):
                    continue
                command.before(row.scratch)
                subprocess.run(["/usr/bin/time", "-f", "%M", "-o", measured.name] + command.argv(row.scratch),
                               cwd=row.scratch.folder, env=row.scratch.env, check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                command.check(row.scratch)
                measured.seek(0)
                peak = int(measured.read().split()[-1])
                verdict = "met" if peak <= MEMORY_LIMIT_KB else "NOT met"
                print(f"  {row.title}: {command.label:40} {peak / 1024:6.1f} MiB (limit 32 MiB) {verdict}")


def main() -> int:
    parser = common_arguments(__doc__.splitlines()[0])
    parser.add_argument("--place", action="append", required=True, metavar="LABEL=FOLDER")
    parser.add_argument("--compare", metavar="CLI", default="",
                        help="also time this other snabber-cli in every row")
    arguments = parser.parse_args()
    if arguments.runs < 5:
        parser.error("at least 5 runs each")
    scratches = []
    try:
        all_rows, found = [], []
        for given in arguments.place:
            label, _, folder = given.partition("=")
            # The big file, one series of it at a time, one rebuilt file.
            scratch = make_scratch(folder, arguments, place=label, needed_factor=4)
            scratches.append(scratch)
            print(f"{label}: scratch folder {scratch.folder}", flush=True)
            for splits in PIPE_SPLITS + TINY_SPLITS + [TWO_SPLITS]:
                splits.prepare(scratch)
            os.mkdir(scratch.path(JOINED.name))
            os.link(scratch.big, JOINED.original(scratch))
            JOINED.make(scratch)
            place_rows = rows()
            if arguments.compare:
                compare_with(place_rows, arguments.compare)
            for row in place_rows:
                row.scratch = scratch
                all_rows.append(row)
            found += targets(label)
            if arguments.compare:
                found += targets(label, EARLIER)
        run_rounds(all_rows, arguments.runs, not arguments.keep_page_reporting, arguments.busy)
        report(all_rows, f"big file {arguments.size:,} bytes, {arguments.runs} runs each, medians"
                         f"{busy_note(arguments)}")
        report_targets(all_rows, found)
        report_spread(all_rows)
        if shutil.which("/usr/bin/time"):
            report_memory(all_rows)
        else:
            print("\nno /usr/bin/time (Debian's package time): peak memory not measured")
        return 0
    except (RuntimeError, subprocess.CalledProcessError) as error:
        return fail(str(error))
    finally:
        for scratch in scratches:
            shutil.rmtree(scratch.folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
