#!/usr/bin/env python3
"""Rows of the snabber-cli benchmark, and the loop that times them.

Started by bench/run.sh. Every row pairs one of our commands with the
system's tool for the same job (or with nothing). All rows run once per
round, in list order, for the given number of rounds; within a row the order
of ours and theirs alternates from round to round. Each command is timed
alone: its preparation (removing old output, syncing the disk) and its check
(byte-for-byte comparison with cmp) are not part of the figures.

To add a row, write a Row with two Commands (or theirs=None) and append it to
ROWS in make_rows(); rows after the split rows may use their pieces.

Rows marked "window" drive the real main window offscreen through
snabber-window-bench, which reports the time of the window's command alone
(its own start-up, which no user waits for twice, is left out); the figures
of the other commands are those of the whole process.
"""

import argparse
import dataclasses
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from typing import Callable, List, Optional

PIECE_SIZE = 1457664
BUFFER_LIMIT = 100000
ENDING = ".Snabbed_"


@dataclasses.dataclass
class Scratch:
    """The folder of one benchmark and what lives in it."""
    folder: str
    cli: str
    size: int
    env: dict
    window: str = ""

    def path(self, name: str) -> str:
        return os.path.join(self.folder, name)

    @property
    def big(self) -> str:
        return self.path("big.bin")


@dataclasses.dataclass
class Command:
    label: str
    argv: Callable[[Scratch], List[str]]
    before: Callable[[Scratch], None] = lambda scratch: None
    check: Callable[[Scratch], None] = lambda scratch: None
    wall: List[float] = dataclasses.field(default_factory=list)
    cpu: List[float] = dataclasses.field(default_factory=list)
    # The command prints "<what> <wall s> <cpu s> <pieces>" of its own work.
    internal: bool = False


@dataclasses.dataclass
class Row:
    name: str
    ours: Command
    theirs: Optional[Command] = None


# --- helpers for the rows ---------------------------------------------------

def remove(paths):
    for path in paths:
        if os.path.lexists(path):
            os.remove(path)


def our_pieces(scratch: Scratch) -> List[str]:
    """Our pieces in series order: counted from 1 up to the first gap."""
    pieces = []
    while os.path.exists(scratch.big + ENDING + str(len(pieces) + 1)):
        pieces.append(scratch.big + ENDING + str(len(pieces) + 1))
    return pieces


def system_pieces(scratch: Scratch) -> List[str]:
    names = sorted(n for n in os.listdir(scratch.folder) if n.startswith("sys."))
    return [scratch.path(n) for n in names]


def fresh(paths_of: Callable[[Scratch], List[str]]) -> Callable[[Scratch], None]:
    def before(scratch: Scratch) -> None:
        remove(paths_of(scratch))
        subprocess.run(["sync"], check=True)
    return before


def fresh_and_warm(outputs_of: Callable[[Scratch], List[str]],
                   inputs_of: Callable[[Scratch], List[str]]) -> Callable[[Scratch], None]:
    """Removes the outputs, flushes, then reads every input once, so that each
    command of a row starts with its inputs in the page cache: the machine
    may evict older files between commands, which would favour whichever
    command happens to read the newer files."""
    def before(scratch: Scratch) -> None:
        fresh(outputs_of)(scratch)
        for path in inputs_of(scratch):
            with open(path, "rb") as stream:
                while stream.read(1 << 20):
                    pass
    return before


def check_pieces(pieces_of: Callable[[Scratch], List[str]]) -> Callable[[Scratch], None]:
    def check(scratch: Scratch) -> None:
        pieces = pieces_of(scratch)
        expected = -(-scratch.size // PIECE_SIZE)
        if len(pieces) != expected:
            raise RuntimeError(f"{len(pieces)} pieces instead of {expected}")
        for piece in pieces[:-1]:
            if os.path.getsize(piece) != PIECE_SIZE:
                raise RuntimeError(f"{piece} has {os.path.getsize(piece)} bytes")
        cat = subprocess.Popen(["cat"] + pieces, stdout=subprocess.PIPE)
        same = subprocess.run(["cmp", "-", scratch.big], stdin=cat.stdout)
        cat.stdout.close()
        if cat.wait() != 0 or same.returncode != 0:
            raise RuntimeError("the pieces do not rebuild the big file")
    return check


def check_rebuilt(name: str) -> Callable[[Scratch], None]:
    def check(scratch: Scratch) -> None:
        if subprocess.run(["cmp", scratch.path(name), scratch.big]).returncode != 0:
            raise RuntimeError(f"{name} differs from the big file")
        os.remove(scratch.path(name))
    return check


def make_rows() -> List[Row]:
    rows = [
        Row("split into 1,457,664-byte pieces",
            ours=Command(
                "snabber-cli split",
                lambda s: [s.cli, "split", s.big, "--size", str(PIECE_SIZE),
                           "--buffer", str(BUFFER_LIMIT), "--pause", "never"],
                before=fresh_and_warm(our_pieces, lambda s: [s.big]),
                check=check_pieces(our_pieces)),
            theirs=Command(
                "split -b",
                lambda s: ["split", "-b", str(PIECE_SIZE), "-d", "-a", "6", s.big,
                           s.path("sys.")],
                before=fresh_and_warm(system_pieces, lambda s: [s.big]),
                check=check_pieces(system_pieces))),
        Row("join the pieces",
            ours=Command(
                "snabber-cli join",
                lambda s: [s.cli, "join", s.big + ENDING + "1", "--output",
                           s.path("ours.out"), "--buffer", str(BUFFER_LIMIT),
                           "--pause", "never"],
                before=fresh_and_warm(lambda s: [s.path("ours.out")], our_pieces),
                check=check_rebuilt("ours.out")),
            # Both read the same pieces, warmed the same way.
            theirs=Command(
                "cat",
                lambda s: ["sh", "-c", 'cat "$@" > "$0"', s.path("theirs.out")]
                + our_pieces(s),
                before=fresh_and_warm(lambda s: [s.path("theirs.out")], our_pieces),
                check=check_rebuilt("theirs.out"))),
    ]
    if not os.environ.get("SNABBER_BENCH_WINDOW", "1") == "0":
        rows += window_rows()
    return rows


SERIES_COUNT = 32760
PLAN_BASE = 32768


def series_folder(scratch: Scratch) -> str:
    return scratch.path("series")


def series_pieces(scratch: Scratch) -> List[str]:
    return [os.path.join(series_folder(scratch), "s" + ENDING + str(j))
            for j in range(1, SERIES_COUNT + 1)]


def make_series(scratch: Scratch) -> None:
    """A series of 32,760 one-byte pieces, made once."""
    folder = series_folder(scratch)
    if os.path.isdir(folder):
        return
    os.mkdir(folder)
    for path in series_pieces(scratch):
        with open(path, "wb") as stream:
            stream.write(b"x")
    subprocess.run(["sync"], check=True)


def make_plan_file(scratch: Scratch) -> None:
    """A sparse file that plans into exactly 32,760 pieces of PLAN_BASE bytes."""
    path = scratch.path("plan.bin")
    if not os.path.exists(path):
        with open(path, "wb") as stream:
            stream.truncate(SERIES_COUNT * PLAN_BASE)


def window_rows() -> List[Row]:
    cli_split = Command(
        "snabber-cli split",
        lambda s: [s.cli, "split", s.big, "--size", str(PIECE_SIZE),
                   "--buffer", str(BUFFER_LIMIT), "--pause", "never"],
        before=fresh_and_warm(our_pieces, lambda s: [s.big]),
        check=check_pieces(our_pieces))
    cli_join = Command(
        "snabber-cli join",
        lambda s: [s.cli, "join", s.big + ENDING + "1", "--output", s.path("ours.out"),
                   "--buffer", str(BUFFER_LIMIT), "--pause", "never"],
        before=fresh_and_warm(lambda s: [s.path("ours.out")], our_pieces),
        check=check_rebuilt("ours.out"))
    return [
        Row("split from the main window",
            ours=Command(
                "window split",
                lambda s: [s.window, "split", s.big],
                before=fresh_and_warm(our_pieces, lambda s: [s.big]),
                check=check_pieces(our_pieces), internal=True),
            theirs=cli_split),
        Row("restore from the main window",
            ours=Command(
                "window restore",
                lambda s: [s.window, "join", s.big + ENDING + "1", s.path("window.out")],
                before=fresh_and_warm(lambda s: [s.path("window.out")], our_pieces),
                check=check_rebuilt("window.out"), internal=True),
            theirs=cli_join),
        Row("plan 32,760 pieces and list them",
            ours=Command(
                "window planning",
                lambda s: [s.window, "plan", s.path("plan.bin"), str(PLAN_BASE)],
                before=make_plan_file, internal=True)),
        Row("count a series of 32,760 pieces",
            ours=Command(
                "window counting",
                lambda s: [s.window, "count", series_pieces(s)[6]],
                before=make_series, internal=True),
            theirs=Command(
                "stat of each piece",
                # Paths relative to the scratch folder, to stay within the
                # length of a command line.
                lambda s: ["stat", "--format=%s"]
                + [os.path.relpath(p, s.folder) for p in series_pieces(s)],
                before=make_series)),
    ]


def cross_ratios(rows: List[Row]) -> None:
    """Ratios across rows: the window's commands against the system's tools."""
    by_label = {}
    for row in rows:
        for command in (row.ours, row.theirs):
            if command is not None and command.wall:
                by_label[command.label] = command
    pairs = [("window split", "split -b"), ("window restore", "cat")]
    for ours, theirs in pairs:
        if ours in by_label and theirs in by_label:
            a, b = by_label[ours], by_label[theirs]
            wall = statistics.median(a.wall) / statistics.median(b.wall)
            cpu = statistics.median(a.cpu) / statistics.median(b.cpu)
            print(f"{ours + ' / ' + theirs:57} {wall:17.2f} {cpu:16.2f}")
    return rows


# --- the loop ---------------------------------------------------------------

def parse_size(text: str) -> int:
    match = re.fullmatch(r"(\d+)\s*([KMG]?)(i?B)?", text.strip(), re.IGNORECASE)
    if not match:
        raise argparse.ArgumentTypeError(f"not a size: {text}")
    factor = {"": 1, "K": 1 << 10, "M": 1 << 20, "G": 1 << 30}[match.group(2).upper()]
    size = int(match.group(1)) * factor
    if size < 1:
        raise argparse.ArgumentTypeError("the size must be at least 1 byte")
    return size


def make_big_file(path: str, size: int) -> None:
    """Random bytes: nothing for a file system or a disk to compress away."""
    chunk = 1 << 20
    with open(path, "wb") as out:
        left = size
        while left > 0:
            out.write(os.urandom(min(chunk, left)))
            left -= chunk


def timed(command: Command, scratch: Scratch) -> None:
    command.before(scratch)
    argv = command.argv(scratch)
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(argv, cwd=scratch.folder, env=scratch.env,
                          stdout=subprocess.PIPE if command.internal else subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        raise RuntimeError(f"{command.label} failed ({done.returncode}): "
                           f"{done.stderr.decode(errors='replace')}")
    cpu = (after.ru_utime - usage.ru_utime) + (after.ru_stime - usage.ru_stime)
    if command.internal:
        fields = done.stdout.decode().split()
        wall, cpu = float(fields[1]), float(fields[2])
    command.wall.append(wall)
    command.cpu.append(cpu)
    command.check(scratch)


def report(rows: List[Row], size: int, runs: int) -> None:
    print(f"\nbig file {size:,} bytes, {runs} runs each, medians")
    print(f"{'row':36} {'command':20} {'wall s':>9} {'cpu s':>9}"
          f" {'wall ours/theirs':>17} {'cpu ours/theirs':>16}")
    for row in rows:
        ours_wall = statistics.median(row.ours.wall)
        ours_cpu = statistics.median(row.ours.cpu)
        print(f"{row.name:36} {row.ours.label:20} {ours_wall:9.3f} {ours_cpu:9.3f}", end="")
        if row.theirs is None:
            print()
            continue
        their_wall = statistics.median(row.theirs.wall)
        their_cpu = statistics.median(row.theirs.cpu)
        wall_ratio = ours_wall / their_wall if their_wall > 0 else float("inf")
        cpu_ratio = ours_cpu / their_cpu if their_cpu > 0 else float("inf")
        print(f" {wall_ratio:17.2f} {cpu_ratio:16.2f}")
        print(f"{'':36} {row.theirs.label:20} {their_wall:9.3f} {their_cpu:9.3f}")


def scratch_parent(repo: str) -> str:
    """A folder on the repository's disk for the scratch files."""
    parent = os.path.join(repo, "build-bench")
    os.makedirs(parent, exist_ok=True)
    return parent


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--window", default="")
    parser.add_argument("--repo", required=True)
    parser.add_argument("--size", type=parse_size, default=parse_size("1G"))
    parser.add_argument("--runs", type=int, default=5)
    arguments = parser.parse_args()
    if arguments.runs < 5:
        parser.error("at least 5 runs each")

    folder = tempfile.mkdtemp(prefix="scratch-", dir=scratch_parent(arguments.repo))
    try:
        needed = 4 * arguments.size + (64 << 20)
        free = shutil.disk_usage(folder).free
        if free < needed:
            print(f"needs {needed:,} bytes free in {folder}, has {free:,}", file=sys.stderr)
            return 1
        config = os.path.join(folder, "config")
        os.mkdir(config)
        env = dict(os.environ, XDG_CONFIG_HOME=config)
        scratch = Scratch(folder, arguments.cli, arguments.size, env, arguments.window)
        if not arguments.window:
            os.environ["SNABBER_BENCH_WINDOW"] = "0"
        print(f"scratch folder {folder}")
        make_big_file(scratch.big, arguments.size)

        rows = make_rows()
        for round_number in range(arguments.runs):
            for row in rows:
                commands = [row.ours] + ([row.theirs] if row.theirs else [])
                if round_number % 2:
                    commands.reverse()
                for command in commands:
                    timed(command, scratch)
            print(f"round {round_number + 1} of {arguments.runs} done", flush=True)
        report(rows, arguments.size, arguments.runs)
        cross_ratios(rows)
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
