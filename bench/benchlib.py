"""What every timed benchmark of snabber-cli shares: the scratch folder, the
rows of commands, the interleaved loop that times them, and the tables.

A Row holds commands doing the same job: the first is ours, the others are
what it is compared with (the system's tools, or ourselves with other
options). All rows run once per round, in list order; within a row the
commands take turns at going first from round to round. Each command is
timed alone: its preparation (removing old output, flushing, reading its
inputs into the page cache) and its check (cmp against the original) are not
part of the figures. Figures are medians over the rounds.
"""

import argparse
import contextlib
import dataclasses
import mmap
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from typing import Callable, List, Optional, Tuple

ENDING = ".Snabbed_"
BUFFER_LIMIT = 100000
MIB = 1 << 20


@dataclasses.dataclass
class Scratch:
    """The folder of one benchmark place (one filesystem) and what lives in it."""
    folder: str
    cli: str
    size: int
    env: dict
    window: str = ""
    place: str = ""

    def path(self, name: str) -> str:
        return os.path.join(self.folder, name)

    @property
    def big(self) -> str:
        return self.path("big.bin")

    @property
    def original(self) -> str:
        """The bytes every result is compared with: a kept copy when a row
        may delete the big file, else the big file itself."""
        kept = self.path("kept.bin")
        return kept if os.path.exists(kept) else self.big


@dataclasses.dataclass
class Command:
    label: str
    argv: Callable[[Scratch], List[str]]
    before: Callable[[Scratch], None] = lambda scratch: None
    check: Callable[[Scratch], None] = lambda scratch: None
    # The command prints "<what> <wall s> <cpu s> ..." of its own work.
    internal: bool = False
    # Measure the disk space the command takes (statvfs before and after,
    # each after flushing the filesystem).
    space: bool = False
    wall: List[float] = dataclasses.field(default_factory=list)
    cpu: List[float] = dataclasses.field(default_factory=list)
    used: List[int] = dataclasses.field(default_factory=list)


@dataclasses.dataclass
class Row:
    name: str
    commands: List[Command]
    scratch: Optional[Scratch] = None

    @property
    def title(self) -> str:
        if self.scratch is not None and self.scratch.place:
            return f"[{self.scratch.place}] {self.name}"
        return self.name


# --- helpers for the rows ---------------------------------------------------

def remove(paths) -> None:
    for path in paths:
        if os.path.lexists(path):
            os.remove(path)


def flush(folder: str) -> None:
    """Writes back the filesystem that holds folder (syncfs), not every disk
    of the machine."""
    subprocess.run(["sync", "-f", folder], check=True)


def our_pieces(scratch: Scratch, name: str = "big.bin") -> List[str]:
    """Our pieces in series order: counted from 1 up to the first gap."""
    pieces = []
    base = scratch.path(name) + ENDING
    while os.path.exists(base + str(len(pieces) + 1)):
        pieces.append(base + str(len(pieces) + 1))
    return pieces


def system_pieces(scratch: Scratch) -> List[str]:
    names = sorted(n for n in os.listdir(scratch.folder)
                   if n.startswith("sys.") and not n.endswith(".sha256"))
    return [scratch.path(n) for n in names]


def warm(paths: List[str]) -> None:
    for path in paths:
        with open(path, "rb") as stream:
            while stream.read(MIB):
                pass


def fresh(outputs_of: Callable[[Scratch], List[str]]) -> Callable[[Scratch], None]:
    def before(scratch: Scratch) -> None:
        remove(outputs_of(scratch))
        flush(scratch.folder)
    return before


def fresh_and_warm(outputs_of: Callable[[Scratch], List[str]],
                   inputs_of: Callable[[Scratch], List[str]]) -> Callable[[Scratch], None]:
    """Removes the outputs, flushes, then reads every input once, so that each
    command of a row starts with its inputs in the page cache: the machine
    may evict older files between commands, which would favour whichever
    command happens to read the newer files."""
    def before(scratch: Scratch) -> None:
        fresh(outputs_of)(scratch)
        warm(inputs_of(scratch))
    return before


def then(*steps: Callable[[Scratch], None]) -> Callable[[Scratch], None]:
    """One preparation made of several, run in order."""
    def before(scratch: Scratch) -> None:
        for step in steps:
            step(scratch)
    return before


def same_bytes(paths: List[str], original: str) -> bool:
    """Whether the files one after another hold exactly the original's bytes."""
    cat = subprocess.Popen(["cat"] + paths, stdout=subprocess.PIPE)
    same = subprocess.run(["cmp", "-s", "-", original], stdin=cat.stdout)
    cat.stdout.close()
    return cat.wait() == 0 and same.returncode == 0


def check_pieces(pieces_of: Callable[[Scratch], List[str]],
                 piece_size: int) -> Callable[[Scratch], None]:
    def check(scratch: Scratch) -> None:
        pieces = pieces_of(scratch)
        expected = -(-scratch.size // piece_size)
        if len(pieces) != expected:
            raise RuntimeError(f"{len(pieces)} pieces instead of {expected}")
        for piece in pieces[:-1]:
            if os.path.getsize(piece) != piece_size:
                raise RuntimeError(f"{piece} has {os.path.getsize(piece)} bytes")
        if not same_bytes(pieces, scratch.original):
            raise RuntimeError("the pieces do not rebuild the big file")
    return check


def check_rebuilt(name: str) -> Callable[[Scratch], None]:
    def check(scratch: Scratch) -> None:
        if subprocess.run(["cmp", "-s", scratch.path(name), scratch.original]).returncode != 0:
            raise RuntimeError(f"{name} differs from the big file")
        os.remove(scratch.path(name))
    return check


def cli_split(piece_size: int, *options: str) -> Callable[[Scratch], List[str]]:
    return lambda s: [s.cli, "split", s.big, "--size", str(piece_size),
                      "--buffer", str(BUFFER_LIMIT), "--pause", "never", *options]


def cli_join(output: str, *options: str) -> Callable[[Scratch], List[str]]:
    return lambda s: [s.cli, "join", s.big + ENDING + "1", "--output", s.path(output),
                      "--buffer", str(BUFFER_LIMIT), "--pause", "never", *options]


def system_split(piece_size: int) -> Callable[[Scratch], List[str]]:
    return lambda s: ["split", "-b", str(piece_size), "-d", "-a", "6", s.big, s.path("sys.")]


def cat_into(output: str, pieces_of: Callable[[Scratch], List[str]]) -> Callable[[Scratch], List[str]]:
    return lambda s: ["sh", "-c", 'cat "$@" > "$0"', s.path(output)] + pieces_of(s)


def cli_supports(cli: str, option: str) -> bool:
    """Whether this build of snabber-cli knows an option (its --help names it)."""
    done = subprocess.run([cli, "--help"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return re.search(re.escape(option) + r"\b", done.stdout.decode(errors="replace")) is not None


def pin_to(rows: List[Row], cpus: str) -> None:
    """Runs every command of the rows under taskset -c cpus (a machine of
    that many processors); their preparations and checks stay as they are."""
    for command in (c for row in rows for c in row.commands):
        command.argv = (lambda argv: lambda s: ["taskset", "-c", cpus] + argv(s))(command.argv)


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
    with open(path, "wb") as out:
        left = size
        while left > 0:
            out.write(os.urandom(min(MIB, left)))
            left -= MIB


def used_bytes(folder: str) -> int:
    flush(folder)
    info = os.statvfs(folder)
    return (info.f_blocks - info.f_bfree) * info.f_frsize


def timed(command: Command, scratch: Scratch) -> None:
    command.before(scratch)
    argv = command.argv(scratch)
    used_before = used_bytes(scratch.folder) if command.space else 0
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
    if command.space:
        command.used.append(used_bytes(scratch.folder) - used_before)
    command.wall.append(wall)
    command.cpu.append(cpu)
    command.check(scratch)


PAGE_REPORTING_ORDER = "/sys/module/page_reporting/parameters/page_reporting_order"
UNREPORTABLE_ORDER = "11"   # above the largest block the kernel's buddy allocator keeps


@contextlib.contextmanager
def memory_kept_from_host(wanted: bool, size: int):
    """On a virtual machine whose kernel hands freed memory back to the host
    at once (free page reporting), a file written after another was deleted
    lands in memory the host must first hand out again, page by page: on one
    machine a 1 GiB join took 2.2 s instead of 0.4 s and split -b 2.3 s
    instead of 0.8 s, the copy's memcpy running at 0.7 GB/s, depending only
    on which command happened to be given such memory. So that every command
    meets the same memory, the rounds run, where the bench may (as root),
    with the reporting held back: no free block is large enough to be
    reported. The memory the host took back before is touched once, so that
    it is the guest's again. The machine's setting is put back afterwards."""
    previous = None
    if wanted and os.geteuid() == 0 and os.path.exists(PAGE_REPORTING_ORDER):
        try:
            with open(PAGE_REPORTING_ORDER) as knob:
                previous = knob.read().strip()
            with open(PAGE_REPORTING_ORDER, "w") as knob:
                knob.write(UNREPORTABLE_ORDER)
            print(f"free page reporting held back for the run (order {previous} -> "
                  f"{UNREPORTABLE_ORDER}; --keep-page-reporting leaves it)", flush=True)
            touch_free_memory(size)
        except OSError as error:
            print(f"free page reporting left as it is: {error}", flush=True)
            previous = None
    try:
        yield
    finally:
        if previous is not None:
            with open(PAGE_REPORTING_ORDER, "w") as knob:
                knob.write(previous)


def touch_free_memory(size: int) -> None:
    """Writes once to as much free memory as the rounds' files may take
    (four times the big file and 4 GiB), leaving 2 GiB, and lets it go again."""
    with open("/proc/meminfo") as info:
        fields = dict(line.split(":", 1) for line in info)
    free = min(int(fields["MemFree"].split()[0]) * 1024 - (2 << 30), 4 * size + (4 << 30))
    if free <= 0:
        return
    start = time.perf_counter()
    chunk = b"\1" * (64 * MIB)
    with mmap.mmap(-1, free) as area:
        while area.tell() + len(chunk) <= free:
            area.write(chunk)
    print(f"free memory touched once: {free / (1 << 30):.1f} GiB in "
          f"{time.perf_counter() - start:.1f} s", flush=True)


@contextlib.contextmanager
def processors_kept_busy(wanted: bool):
    """With wanted, half of the processors this benchmark may use (at least
    one) each run a process that only spins, for as long as the rounds run:
    a machine busy with other work, where the sums must wait for a processor
    while a single-threaded peer need not."""
    spinners = []
    if wanted:
        count = max(1, len(os.sched_getaffinity(0)) // 2)
        spinners = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
                    for _ in range(count)]
        print(f"{count} of {len(os.sched_getaffinity(0))} processors kept busy during the rounds",
              flush=True)
    try:
        yield
    finally:
        for spinner in spinners:
            spinner.kill()
            spinner.wait()


def run_rounds(rows: List[Row], runs: int, hold_page_reporting: bool = True,
               busy: bool = False) -> None:
    """One round that is not counted, then the timed ones. In the first round
    every command meets the machine as the scratch folder's making left it
    (memory the files have not been in yet, a disk still writing the big
    file); as the first command of each row is ours, that round would fall on
    ours every time. With busy, half of the processors spin meanwhile."""
    size = max((row.scratch.size for row in rows if row.scratch), default=0)
    with memory_kept_from_host(hold_page_reporting, size), processors_kept_busy(busy):
        run_round(rows, 0)
        for command in (c for row in rows for c in row.commands):
            command.wall.clear()
            command.cpu.clear()
            command.used.clear()
        print("warm-up round done (not counted)", flush=True)
        for round_number in range(runs):
            run_round(rows, round_number)
            print(f"round {round_number + 1} of {runs} done", flush=True)


def run_round(rows: List[Row], round_number: int) -> None:
    for row in rows:
        turn = round_number % len(row.commands)
        for command in row.commands[turn:] + row.commands[:turn]:
            timed(command, row.scratch)


def median(values: List[float]) -> float:
    return statistics.median(values) if values else float("nan")


def ratio(a: float, b: float) -> float:
    return a / b if b > 0 else float("inf")


def report(rows: List[Row], title: str) -> None:
    """One block per row: each command's medians (and the range of its wall
    times over the rounds), and for every command after the first the ratio
    first/that command (below 1: ours is faster)."""
    spaces = any(c.space for row in rows for c in row.commands)
    print(f"\n{title}")
    head = f"{'command':34} {'wall s':>9} {'wall range s':>13} {'cpu s':>9}"
    if spaces:
        head += f" {'new MiB':>9}"
    head += f" {'wall ours/this':>15} {'cpu ours/this':>14}"
    for row in rows:
        print(f"\n{row.title}")
        print(f"  {head}")
        ours = row.commands[0]
        for command in row.commands:
            spread = f"{min(command.wall):.3f}-{max(command.wall):.3f}" if command.wall else ""
            line = (f"  {command.label:34} {median(command.wall):9.3f} {spread:>13}"
                    f" {median(command.cpu):9.3f}")
            if spaces:
                line += f" {median(command.used) / MIB:9.1f}" if command.used else f" {'':9}"
            if command is not ours:
                line += (f" {ratio(median(ours.wall), median(command.wall)):15.2f}"
                         f" {ratio(median(ours.cpu), median(command.cpu)):14.2f}")
            print(line)


def find(rows: List[Row], row_name: str, label: str, place: str = "") -> Optional[Command]:
    for row in rows:
        if row.name == row_name and (row.scratch.place if row.scratch else "") == place:
            for command in row.commands:
                if command.label == label:
                    return command
    return None


@dataclasses.dataclass
class Target:
    """A goal as a ratio of two measured medians: a at most limit * b, give
    or take slack seconds (for goals met "within noise" of a tiny time).
    With b_also, b is the largest of the medians of b and those commands
    (a goal against the slower of two peers). Without a limit the ratio is
    only shown."""
    text: str
    a: Tuple[str, str, str]   # (row name, command label, place)
    b: Tuple[str, str, str]
    limit: Optional[float] = None
    slack: float = 0.0
    b_also: Tuple[Tuple[str, str, str], ...] = ()


def report_targets(rows: List[Row], targets: List[Target]) -> None:
    print("\ntargets (medians of this run)")
    for target in targets:
        a = find(rows, *target.a)
        peers = [find(rows, *b) for b in (target.b,) + tuple(target.b_also)]
        if a is None or not a.wall or any(b is None or not b.wall for b in peers):
            print(f"  {target.text:64} not measured")
            continue
        b_wall = max(median(b.wall) for b in peers)
        value = ratio(median(a.wall), b_wall)
        if target.limit is None:
            print(f"  {target.text:64} {value:7.3f}")
            continue
        met = median(a.wall) <= target.limit * b_wall + target.slack
        limit = f"limit {target.limit:.2f}"
        if target.slack:
            limit += f" + {target.slack:.2f} s"
        print(f"  {target.text:64} {value:7.3f} ({limit}) {'met' if met else 'NOT met'}")


def report_space(rows: List[Row], targets: List[Tuple[str, str, str, float]]) -> None:
    """Space goals: (row name, command label, place, at most MiB)."""
    for row_name, label, place, limit in targets:
        command = find(rows, row_name, label, place)
        text = f"[{place}] {label}: new space" if place else f"{label}: new space"
        if command is None or not command.used:
            print(f"  {text:64} not measured")
            continue
        value = median(command.used) / MIB
        verdict = "met" if value <= limit else "NOT met"
        print(f"  {text:64} {value:7.1f} MiB (limit {limit:.0f} MiB) {verdict}")


def run_suite(rows: List[Row], scratch: Scratch, arguments, targets: List[Target]) -> int:
    """Runs every row in the one scratch folder, interleaved, and prints the
    medians and the verdict on each target."""
    print(f"scratch folder {scratch.folder}")
    for row in rows:
        row.scratch = scratch
    run_rounds(rows, arguments.runs, not arguments.keep_page_reporting, arguments.busy)
    report(rows, f"big file {arguments.size:,} bytes, {arguments.runs} runs each, medians"
                 f"{busy_note(arguments)}")
    report_targets(rows, targets)
    return 0


def busy_note(arguments) -> str:
    return "; half of the processors kept busy" if arguments.busy else ""


def common_arguments(description: str) -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--window", default="")
    parser.add_argument("--size", type=parse_size, default=parse_size("1G"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--keep-page-reporting", action="store_true",
                        help="leave a virtual machine's free page reporting on during the rounds")
    parser.add_argument("--busy", action="store_true",
                        help="keep half of the processors busy with other work during the rounds")
    return parser


def store_setting(window: str, env: dict, group: str, name: str, value: int) -> None:
    subprocess.run([window, "store", group, name, str(value)], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_scratch(parent: str, arguments, place: str = "", needed_factor: int = 4, *,
                 needed: int = 0, fill=None, check_file_off: bool = True) -> Scratch:
    """A fresh scratch folder under parent with its own config folder and a big
    file of random bytes; raises when the disk lacks room. The stored
    settings turn the check file off (when the window bench is there to store
    them), so that the window and the CLI copy just as split and cat do; rows
    that time the check file ask for it. needed (bytes) replaces the room
    needed_factor asks for; fill(path, size) makes another kind of big file;
    check_file_off=False leaves the stored settings as they are."""
    os.makedirs(parent, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="scratch-", dir=parent)
    needed = needed or needed_factor * arguments.size + (64 << 20)
    free = shutil.disk_usage(folder).free
    if free < needed:
        shutil.rmtree(folder, ignore_errors=True)
        raise RuntimeError(f"needs {needed:,} bytes free in {folder}, has {free:,}")
    try:
        config = os.path.join(folder, "config")
        os.mkdir(config)
        env = dict(os.environ, XDG_CONFIG_HOME=config)
        if arguments.window and check_file_off:
            store_setting(arguments.window, env, "CheckFile", "WriteCheckFile", 0)
        scratch = Scratch(folder, arguments.cli, arguments.size, env, arguments.window, place)
        (fill or make_big_file)(scratch.big, arguments.size)
        flush(folder)
        return scratch
    except BaseException:
        shutil.rmtree(folder, ignore_errors=True)
        raise


def fail(text: str) -> int:
    print(text, file=sys.stderr)
    return 1
