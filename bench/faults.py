#!/usr/bin/env python3
"""Fault run of snabber-cli: one row per case, with what the program said,
its exit status, how long it took and whether the user's data is intact.

Started by bench/faults.sh. Each case gets a fresh folder with a big file of
random bytes (a kept copy of it stays outside the case's reach) and runs its
commands under `timeout`, so that a command that never ends shows as "hang"
instead of blocking the run. "Data intact" means, per case, either that every
file the user had before is unchanged (a refused or failed command), or that
every byte of the original still exists: in the big file, in the pieces, or
in a partial rebuilt file followed by the pieces that remain. Cases that need
a small tmpfs are skipped when not run as root.
"""

import argparse
import dataclasses
import hashlib
import os
import pty
import random
import re
import shutil
import signal
import select
import subprocess
import sys
import tempfile
import time
from typing import Callable, Dict, List, Optional

from benchlib import ENDING, MIB, cli_supports, make_big_file, same_bytes

BIG_SIZE = 8 * MIB
PIECE = MIB
SMALL_TMPFS = "2m"
# Below the size of a piece, so that a split meets it too.
FILE_LIMIT_KIB = 512
RACING_SIZE = 64 * MIB


@dataclasses.dataclass
class Result:
    outcome: str
    status: str
    intact: bool
    seconds: float


@dataclasses.dataclass
class Case:
    """The folder of one case and the program it runs."""
    folder: str
    cli: str
    env: dict
    limit: float
    kept: str
    force: List[str]
    mounts: List[str]

    def path(self, *names: str) -> str:
        return os.path.join(self.folder, *names)

    @property
    def big(self) -> str:
        return self.path("big.bin")

    def pieces(self, folder: Optional[str] = None, name: str = "big.bin") -> List[str]:
        """The pieces of a series that exist, in number order (gaps skipped)."""
        folder = folder or self.folder
        pattern = re.compile(re.escape(name + ENDING) + r"(\d+)$")
        numbered = []
        for entry in os.listdir(folder):
            match = pattern.match(entry)
            if match:
                numbered.append((int(match.group(1)), os.path.join(folder, entry)))
        return [path for _, path in sorted(numbered)]

    def make_pieces(self, size: int = PIECE) -> None:
        done = subprocess.run([self.cli, "split", self.big, "--size", str(size),
                               "--pause", "never"], env=self.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if done.returncode != 0:
            raise RuntimeError("making the pieces failed: " + done.stderr.decode(errors="replace"))

    def small_tmpfs(self, name: str) -> str:
        folder = self.path(name)
        os.mkdir(folder)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + SMALL_TMPFS, "tmpfs", folder],
                       check=True)
        self.mounts.append(folder)
        return folder

    def start(self, argv: List[str], file_limit_kib: int = 0,
              ignore_xfsz: bool = False) -> subprocess.Popen:
        """Starts a command under timeout (and under a file-size limit when
        given, as a shell's ulimit -f sets it), in its own process group."""
        command = ["timeout", "-k", "2", str(self.limit)] + argv
        if file_limit_kib:
            ignore = "trap '' XFSZ; " if ignore_xfsz else ""
            command = ["bash", "-c", f'{ignore}ulimit -f {file_limit_kib}; exec "$@"',
                       "bash"] + command
        return subprocess.Popen(command, cwd=self.folder, env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                start_new_session=True)


def said(output: bytes) -> str:
    lines = [line.strip() for line in output.decode(errors="replace").splitlines()]
    return " / ".join(line for line in lines if line)


def finish(process: subprocess.Popen) -> (str, str):
    output, _ = process.communicate()
    code = process.returncode
    if code == 124:
        return "hang (killed by timeout)", "hang"
    if code == -signal.SIGKILL:
        return said(output) or "(killed)", "killed"
    if code < 0:
        return said(output), signal.Signals(-code).name
    if code >= 128:
        return said(output), signal.Signals(code - 128).name
    return said(output), str(code)


def run_one(case: Case, argv: List[str], file_limit_kib: int = 0,
            ignore_xfsz: bool = False) -> (str, str, float):
    start = time.perf_counter()
    outcome, status = finish(case.start(argv, file_limit_kib, ignore_xfsz))
    return outcome, status, time.perf_counter() - start


# --- what "intact" means ---------------------------------------------------

def snapshot(folder: str) -> Dict[str, str]:
    hashes = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as stream:
                hashes[path] = hashlib.sha256(stream.read()).hexdigest()
    return hashes


def unchanged(before: Dict[str, str], folder: str) -> bool:
    """Every file that was there before is there with the same bytes."""
    after = snapshot(folder)
    return all(after.get(path) == digest for path, digest in before.items())


def read(path: str) -> bytes:
    with open(path, "rb") as stream:
        return stream.read()


def recoverable(case: Case, folders: List[str], kept: str) -> bool:
    """Every byte of the original still exists: in the big file, in the
    pieces that remain, or in a partial rebuilt file (any other file in the
    folders that holds the start of the original) followed by the pieces
    that remain, which must hold all the rest."""
    return holds(case, folders, read(kept), kept)


def holds(case: Case, folders: List[str], original: bytes, kept: str = "") -> bool:
    if os.path.exists(case.big) and read(case.big) == original:
        return True
    pieces = [p for folder in folders for p in case.pieces(folder)]
    rest = b"".join(read(p) for p in pieces)
    if not original.endswith(rest):
        return False
    start = len(original) - len(rest)
    if start == 0:
        return True
    for folder in folders:
        for name in os.listdir(folder):
            path = os.path.join(folder, name)
            if os.path.isfile(path) and path not in pieces and path != kept:
                partial = read(path)
                if len(partial) >= start and original.startswith(partial):
                    return True
    return False


# --- the cases --------------------------------------------------------------

def join_refused_bytes(target: str, delete: bool, piece: int = PIECE) -> Callable[[Case], Result]:
    """A join whose target refuses bytes: a full tmpfs ("tmpfs") or a
    file-size limit ("ulimit", or "ulimit-ignored" with SIGXFSZ ignored, so
    that writes fail with EFBIG instead of the signal ending the program).
    The pieces have their check file; small ones go into the rebuilt file
    many to a write."""
    def run(case: Case) -> Result:
        case.make_pieces(piece)
        folder = case.small_tmpfs("small") if target == "tmpfs" else case.path("out")
        if target != "tmpfs":
            os.mkdir(folder)
        os.remove(case.big)
        argv = [case.cli, "join", case.pieces()[0], "--output", os.path.join(folder, "big.bin"),
                "--pause", "never"] + (["--delete-pieces"] if delete else [])
        outcome, status, seconds = run_one(case, argv, FILE_LIMIT_KIB if target != "tmpfs" else 0,
                                           target == "ulimit-ignored")
        return Result(outcome, status, recoverable(case, [case.folder, folder], case.kept), seconds)
    return run


def split_refused_bytes(target: str) -> Callable[[Case], Result]:
    """A split whose pieces' folder refuses bytes, targets as for a join."""
    def run(case: Case) -> Result:
        folder = case.small_tmpfs("small") if target == "tmpfs" else case.path("out")
        if target != "tmpfs":
            os.mkdir(folder)
        argv = [case.cli, "split", case.big, "--size", str(PIECE), "--dir", folder,
                "--pause", "never", "--delete-big"]
        outcome, status, seconds = run_one(case, argv, FILE_LIMIT_KIB if target != "tmpfs" else 0,
                                           target == "ulimit-ignored")
        return Result(outcome, status, recoverable(case, [folder], case.kept), seconds)
    return run


def join_with_gap(options: List[str]) -> Callable[[Case], Result]:
    return lambda case: gap_case(case, options)


def gap_case(case: Case, options: List[str]) -> Result:
    case.make_pieces()
    os.remove(case.big)
    os.remove(case.big + ENDING + "3")
    with open(case.big, "wb") as stream:
        stream.write(b"an older file of the same name that nobody asked to replace\n")
    before = snapshot(case.folder)
    argv = [case.cli, "join", case.big + ENDING + "1", "--pause", "never", "--delete-pieces"] + options
    outcome, status, seconds = run_one(case, argv)
    return Result(outcome, status, unchanged(before, case.folder), seconds)


def hard_link_alias(case: Case) -> Result:
    """Piece 2 is a hard link to piece 1 before a split with --delete-big."""
    with open(case.big + ENDING + "1", "wb") as stream:
        stream.write(b"old piece\n")
    os.link(case.big + ENDING + "1", case.big + ENDING + "2")
    argv = [case.cli, "split", case.big, "--size", str(3 * MIB), "--pause", "never",
            "--delete-big"] + case.force
    outcome, status, seconds = run_one(case, argv)
    return Result(outcome, status, recoverable(case, [case.folder], case.kept), seconds)


def concurrent(first: List[str], second: List[str], delay: float) -> Callable[[Case], Result]:
    """Two commands on one big file or series at once, the second started up
    to delay seconds after the first. BIG stands for the big file, PIECE1 for
    its first piece, FORCE for --force where the program has it (so that
    replacing pieces already there is not what stops a command)."""
    def argv(words: List[str], case: Case) -> List[str]:
        named = {"BIG": [case.big], "PIECE1": [case.big + ENDING + "1"], "FORCE": case.force}
        return [case.cli] + [part for word in words for part in named.get(word, [word])]

    def run(case: Case) -> Result:
        if "join" in second:
            case.make_pieces()
        start = time.perf_counter()
        one = case.start(argv(first, case))
        time.sleep(random.uniform(0, delay))
        two = case.start(argv(second, case))
        (said1, status1), (said2, status2) = finish(one), finish(two)
        seconds = time.perf_counter() - start
        first_line = lambda text: text.split(" / ")[0]
        return Result(f"1st: {first_line(said1)} | 2nd: {first_line(said2)}", f"{status1}/{status2}",
                      recoverable(case, [case.folder], case.kept), seconds)
    return run


def killed(command: str) -> Callable[[Case], Result]:
    """SIGKILL once the transfer is under way: after its second piece exists
    (split) or its first piece is gone (join with --delete-pieces)."""
    def run(case: Case) -> Result:
        if command == "join":
            case.make_pieces(PIECE // 8)
            with open(case.big, "wb") as stream:
                stream.write(b"the file that was there before the join\n")
            old = snapshot(case.folder)[case.big]
            argv = [case.cli, "join", case.big + ENDING + "1", "--output", case.big,
                    "--pause", "never", "--buffer", "4096", "--delete-pieces"] + case.force
            sign = case.big + ENDING + "1"
            under_way = lambda: not os.path.exists(sign)
        else:
            argv = [case.cli, "split", case.big, "--size", str(PIECE // 8), "--pause", "never",
                    "--buffer", "4096", "--delete-big"]
            under_way = lambda: os.path.exists(case.big + ENDING + "2")
        start = time.perf_counter()
        process = case.start(argv)
        while process.poll() is None and not under_way() and time.perf_counter() - start < case.limit:
            time.sleep(0.0005)
        time.sleep(random.uniform(0, 0.005))
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
        outcome, status = finish(process)
        seconds = time.perf_counter() - start
        if status != "killed":
            outcome = "ended before the kill: " + outcome
        intact = recoverable(case, [case.folder], case.kept)
        if command == "join" and os.path.exists(case.big):
            # The old file at the target is either untouched or replaced by
            # the whole rebuilt file.
            intact = intact and (snapshot(case.folder).get(case.big) == old
                                 or same_bytes([case.big], case.kept))
        return Result(outcome, status, intact, seconds)
    return run


def killed_then_joined_again(delete: bool) -> Callable[[Case], Result]:
    """SIGKILL at a random moment of a join (once its partly rebuilt file has
    bytes), then the same join run again: it must go on from what the first
    one left and rebuild the file whole."""
    def run(case: Case) -> Result:
        case.make_pieces(PIECE // 8)
        os.remove(case.big)
        options = ["--pause", "never"] + (["--delete-pieces"] if delete else [])
        partial = case.big + ".partial"
        start = time.perf_counter()
        process = case.start([case.cli, "join", case.big + ENDING + "1", "--buffer", "4096"] + options)
        stop_at = random.uniform(0, 0.9) * RACING_SIZE
        while (process.poll() is None and time.perf_counter() - start < case.limit
               and (not os.path.exists(partial) or os.path.getsize(partial) < stop_at)):
            time.sleep(0.0002)
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
        first, status = finish(process)
        left = os.path.getsize(partial) if os.path.exists(partial) else 0
        remaining = case.pieces()
        if not remaining:
            return Result("ended before the kill: " + first, status,
                          same_bytes([case.big], case.kept), time.perf_counter() - start)
        again, status2, _ = run_one(case, [case.cli, "join", remaining[0]] + options)
        seconds = time.perf_counter() - start
        whole = os.path.exists(case.big) and same_bytes([case.big], case.kept)
        pieces_as_asked = not case.pieces() if delete else len(case.pieces()) == RACING_SIZE // (PIECE // 8)
        said_again = [line for line in again.split(" / ") if "Goes on" in line or "restored" in line]
        outcome = (f"killed with {left:,} B partial, {len(remaining)} pieces left; again: "
                   + " / ".join(said_again or [again]))
        return Result(outcome, f"{status}/{status2}", whole and pieces_as_asked and status2 == "0", seconds)
    return run


def unfinished_split_over_original(options: List[str]) -> Callable[[Case], Result]:
    """A series cut short (pieces 3 on never written) joined over the file it
    came from: refused, whatever the options, and the original untouched."""
    def run(case: Case) -> Result:
        case.make_pieces()
        for piece in case.pieces()[2:]:
            os.remove(piece)
        before = snapshot(case.folder)
        argv = [case.cli, "join", case.big + ENDING + "1", "--pause", "never"] + options
        outcome, status, seconds = run_one(case, argv)
        return Result(outcome, status, unchanged(before, case.folder) and status == "1", seconds)
    return run


def join_cancelled_over_old_file(case: Case) -> Result:
    """--pause always with no terminal: the question for piece 1 is answered No."""
    case.make_pieces()
    os.remove(case.big)
    with open(case.big, "wb") as stream:
        stream.write(b"the original, kept where the join rebuilds it\n")
    before = snapshot(case.folder)
    argv = [case.cli, "join", case.big + ENDING + "1", "--pause", "always"] + case.force
    outcome, status, seconds = run_one(case, argv)
    return Result(outcome, status, unchanged(before, case.folder), seconds)


def join_damaged_piece(case: Case) -> Result:
    """One byte of piece 2 flipped after the split wrote its check file: the
    join must name the piece and put no file in place, and every byte of the
    series must still be there (pieces before the damaged one may have gone
    into a kept partial file, as --delete-pieces allows)."""
    case.make_pieces()
    os.remove(case.big)
    with open(case.big + ENDING + "2", "r+b") as stream:
        stream.seek(1000)
        byte = stream.read(1)
        stream.seek(1000)
        stream.write(bytes([byte[0] ^ 0xFF]))
    series = b"".join(read(piece) for piece in case.pieces())
    argv = [case.cli, "join", case.big + ENDING + "1", "--pause", "never", "--delete-pieces"]
    outcome, status, seconds = run_one(case, argv)
    intact = not os.path.exists(case.big) and holds(case, [case.folder], series)
    return Result(outcome, status, intact, seconds)


def join_over_unrelated_file(case: Case) -> Result:
    """Pieces from another folder rebuilt onto an unrelated file of the same name."""
    other = case.path("other")
    os.mkdir(other)
    os.rename(case.big, os.path.join(other, "big.bin"))
    shutil.copy(case.kept, case.big)
    subprocess.run([case.cli, "split", os.path.join(other, "big.bin"), "--size", str(PIECE),
                    "--pause", "never"], env=case.env, check=True, stdout=subprocess.DEVNULL)
    os.remove(os.path.join(other, "big.bin"))
    with open(case.big, "wb") as stream:
        stream.write(b"an unrelated file of the same name\n")
    before = snapshot(case.folder)
    argv = [case.cli, "join", os.path.join(other, "big.bin" + ENDING + "1"), "--output", case.big,
            "--pause", "never"]
    outcome, status, seconds = run_one(case, argv)
    return Result(outcome, status, unchanged(before, case.folder), seconds)


def check_file_fits(case: Case) -> bool:
    """A check file beside the pieces, if any, names exactly their sums."""
    path = case.big + ".Snabbed.sha256"
    if not os.path.exists(path):
        return True
    with open(path, encoding="utf-8", errors="replace") as stream:
        lines = [line.rstrip("\n") for line in stream if line.strip()]
    for line in lines:
        digest, _, name = line.partition("  ")
        target = os.path.join(case.folder, name.lstrip("*"))
        if target == case.big and not os.path.exists(target):
            continue
        if not os.path.exists(target) or hashlib.sha256(read(target)).hexdigest() != digest:
            return False
    return True


def killed_around_check_file(over_earlier: bool) -> Callable[[Case], Result]:
    """split --delete-big with its check file, killed at a random moment once
    the last piece exists (while the check file is written and the big file
    deleted). Intact: the big file is whole, or the pieces are whole with a
    check file that names their sums; never a check file of other pieces."""
    def run(case: Case) -> Result:
        size = PIECE // 8
        force = []
        if over_earlier:
            original = read(case.big)
            with open(case.big, "wb") as stream:
                stream.write(os.urandom(len(original)))
            case.make_pieces(size)
            with open(case.big, "wb") as stream:
                stream.write(original)
            force = case.force
        last = case.big + ENDING + str((os.path.getsize(case.big) + size - 1) // size)
        argv = [case.cli, "split", case.big, "--size", str(size), "--pause", "never",
                "--delete-big", "--check-file"] + force
        before = os.path.getmtime(last) if os.path.exists(last) else None
        start = time.perf_counter()
        process = case.start(argv)
        while (process.poll() is None and time.perf_counter() - start < case.limit
               and not (os.path.exists(last) and os.path.getmtime(last) != before)):
            time.sleep(0.0005)
        time.sleep(random.uniform(0, 0.3))
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
        outcome, status = finish(process)
        if status != "killed":
            outcome = "ended before the kill: " + outcome
        whole = os.path.exists(case.big) and same_bytes([case.big], case.kept)
        pieces = same_bytes(case.pieces(), case.kept) and os.path.exists(case.big + ".Snabbed.sha256")
        intact = (whole or pieces) and check_file_fits(case)
        return Result(outcome, status, intact, time.perf_counter() - start)
    return run


MEDIUM_FILE = 3000000
MEDIUM_PIECE = 1457664


def run_on_terminal(case: Case, argv: List[str], at_prompt: Callable[[int], str]) -> (str, str, float):
    """Runs a command on a terminal of its own and answers each of its
    [y/n] prompts with y, after at_prompt(number) has done what a user does
    then (change the medium); what at_prompt returns is added to the outcome."""
    start = time.perf_counter()
    pid, terminal = pty.fork()
    if pid == 0:
        os.chdir(case.folder)
        os.execvpe("timeout", ["timeout", "-k", "2", str(case.limit)] + argv, case.env)
    output = b""
    notes = []
    prompts = 0
    while True:
        ready, _, _ = select.select([terminal], [], [], case.limit + 5)
        if not ready:
            break
        try:
            block = os.read(terminal, 4096)
        except OSError:
            break
        if not block:
            break
        output += block
        while output.count(b"[y/n] ") > prompts:
            prompts += 1
            note = at_prompt(prompts)
            if note:
                notes.append(note)
            os.write(terminal, b"y\n")
    _, code = os.waitpid(pid, 0)
    os.close(terminal)
    status = str(os.waitstatus_to_exitcode(code))
    if status == "124":
        status = "hang"
    # The percentages of the progress line are left out.
    text = said(re.sub(rb"(?m)^\s*\d+%\s*$", b"", output.replace(b"\r", b"\n")))
    return text + ("; " + "; ".join(notes) if notes else ""), status, time.perf_counter() - start


def media_change(splitting: bool) -> Callable[[Case], Result]:
    """A 2 MiB tmpfs as the medium, unmounted and mounted again (empty) at
    every prompt, as a user changes diskettes: it must never be busy, and
    the pieces (moved to a shelf) must rebuild the file."""
    def run(case: Case) -> Result:
        medium = case.small_tmpfs("medium")
        shelf = case.path("shelf")
        os.mkdir(shelf)
        source = case.path("setup.bin")
        with open(case.kept, "rb") as kept, open(source, "wb") as out:
            out.write(kept.read(MEDIUM_FILE))
        original = read(source)
        names = [f"setup.bin{ENDING}{j}" for j in (1, 2, 3)]
        busy = []

        def change(number: int) -> str:
            for name in os.listdir(medium):
                shutil.move(os.path.join(medium, name), os.path.join(shelf, name))
            if subprocess.run(["umount", medium], stderr=subprocess.DEVNULL).returncode != 0:
                busy.append(number)
                return f"medium busy at prompt {number}"
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + SMALL_TMPFS, "tmpfs", medium],
                           check=True)
            if not splitting:
                shutil.move(os.path.join(shelf, names[number - 1]), os.path.join(medium, names[number - 1]))
            return ""

        if splitting:
            argv = [case.cli, "split", source, "--size", str(MEDIUM_PIECE), "--dir", medium,
                    "--pause", "always", "--no-check-file"]
        else:
            subprocess.run([case.cli, "split", source, "--size", str(MEDIUM_PIECE), "--dir", shelf,
                            "--pause", "never", "--no-check-file"], env=case.env, check=True,
                           stdout=subprocess.DEVNULL)
            shutil.move(os.path.join(shelf, names[0]), os.path.join(medium, names[0]))
            argv = [case.cli, "join", os.path.join(medium, names[0]), "--count", "3", "--pause",
                    "always", "--output", case.path("rebuilt.bin")]
        outcome, status, seconds = run_on_terminal(case, argv, change)
        if splitting:
            for name in os.listdir(medium):
                shutil.move(os.path.join(medium, name), os.path.join(shelf, name))
            pieces = [os.path.join(shelf, name) for name in names]
            rebuilt = b"".join(read(piece) for piece in pieces if os.path.exists(piece))
        else:
            target = case.path("rebuilt.bin")
            rebuilt = read(target) if os.path.exists(target) else b""
        return Result(outcome, status, not busy and rebuilt == original, seconds)
    return run


CASES = [
    ("join into a full tmpfs", join_refused_bytes("tmpfs", False), True),
    ("join into a full tmpfs, --delete-pieces", join_refused_bytes("tmpfs", True), True),
    (f"join under ulimit -f {FILE_LIMIT_KIB}", join_refused_bytes("ulimit", False), False),
    (f"join under ulimit -f {FILE_LIMIT_KIB}, --delete-pieces", join_refused_bytes("ulimit", True), False),
    (f"join under ulimit -f {FILE_LIMIT_KIB}, SIGXFSZ ignored", join_refused_bytes("ulimit-ignored", False),
     False),
    ("join of 4,096-byte pieces into a full tmpfs", join_refused_bytes("tmpfs", False, 4096), True),
    (f"join of 4,096-byte pieces under ulimit -f {FILE_LIMIT_KIB}, --delete-pieces",
     join_refused_bytes("ulimit", True, 4096), False),
    ("split into a full tmpfs, --delete-big", split_refused_bytes("tmpfs"), True),
    (f"split under ulimit -f {FILE_LIMIT_KIB}, --delete-big", split_refused_bytes("ulimit"), False),
    (f"split under ulimit -f {FILE_LIMIT_KIB}, SIGXFSZ ignored, --delete-big",
     split_refused_bytes("ulimit-ignored"), False),
    ("join with piece 3 missing, --delete-pieces", join_with_gap([]), False),
    ("split, piece 2 a hard link to piece 1, --delete-big", hard_link_alias, False),
    ("two splits at once, the first --delete-big",
     concurrent(["split", "BIG", "--size", str(PIECE // 16), "--pause", "never", "--delete-big",
                 "FORCE"],
                ["split", "BIG", "--size", str(PIECE // 16), "--pause", "never", "FORCE"], 0.02),
     False),
    ("join --delete-pieces during split --delete-big",
     concurrent(["split", "BIG", "--size", str(PIECE // 16), "--pause", "never", "--delete-big",
                 "--buffer", "4096", "FORCE"],
                ["join", "PIECE1", "--output", "joined.bin", "--pause", "never", "--delete-pieces"],
                0.01), False),
    ("split --delete-big killed mid-transfer", killed("split"), False),
    ("join --delete-pieces killed mid-transfer", killed("join"), False),
    ("join killed at a random moment, then joined again", killed_then_joined_again(False), False),
    ("join --delete-pieces killed at a random moment, then joined again",
     killed_then_joined_again(True), False),
    ("unfinished split joined over its file, --force", unfinished_split_over_original(["--force", "--no-check-file"]), False),
    ("unfinished split joined over its file, --force --yes --accept-gap",
     unfinished_split_over_original(["--force", "--yes", "--accept-gap", "--no-check-file"]), False),
    ("join with piece 3 missing, --delete-pieces --yes --no-check-file",
     join_with_gap(["--yes", "--no-check-file"]), False),
    ("join cancelled at the first question over an old file", join_cancelled_over_old_file, False),
    ("join onto an unrelated file of the same name", join_over_unrelated_file, False),
    ("split onto a tmpfs unmounted at every prompt", media_change(True), True),
    ("join --count 3 from a tmpfs unmounted at every prompt", media_change(False), True),
]
CHECK_FILE_CASES = [
    ("join with piece 3 missing, --delete-pieces --no-check-file", join_with_gap(["--no-check-file"]),
     False),
    ("join --delete-pieces, piece 2 damaged (check file)", join_damaged_piece, False),
    ("split --delete-big killed around its check file", killed_around_check_file(False), False),
    ("split --delete-big --force over an earlier series killed around its check file",
     killed_around_check_file(True), False),
]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--repo", required=True)
    parser.add_argument("--limit", type=float, default=20, help="seconds before a case is a hang")
    parser.add_argument("--tries", type=int, default=3, help="tries of the racing cases")
    parser.add_argument("--only", default="", help="run only the cases whose name holds this text")
    arguments = parser.parse_args()

    root = os.geteuid() == 0
    parent = os.path.join(arguments.repo, "build-bench")
    os.makedirs(parent, exist_ok=True)
    work = tempfile.mkdtemp(prefix="faults-", dir=parent)
    mounts: List[str] = []
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(130))
    force = ["--force"] if cli_supports(arguments.cli, "--force") else []
    cases = CASES + (CHECK_FILE_CASES if cli_supports(arguments.cli, "--check-file") else [])
    try:
        kept = os.path.join(work, "kept.bin")
        make_big_file(kept, BIG_SIZE)
        kept_racing = os.path.join(work, "kept-racing.bin")
        make_big_file(kept_racing, RACING_SIZE)
        config = os.path.join(work, "config")
        os.mkdir(config)
        env = dict(os.environ, XDG_CONFIG_HOME=config)
        print(f"big file {BIG_SIZE:,} bytes in {PIECE:,}-byte pieces ({RACING_SIZE:,} bytes in"
              " smaller pieces for the racing cases); a case that takes more than "
              f"{arguments.limit:g} s is a hang; racing cases tried {arguments.tries} times")
        if not root:
            print("Not run as root: the cases with a small tmpfs are skipped.")
        print(f"\n{'case':56} {'exit':>7} {'s':>6} {'intact':>7}  outcome")
        counts = {"intact": 0, "lost": 0}
        for number, (name, run, needs_root) in enumerate(cases):
            if arguments.only not in name:
                continue
            racing = "at once" in name or "during" in name or "killed" in name
            for attempt in range(arguments.tries if racing else 1):
                label = f"{name} (try {attempt + 1})" if racing else name
                if needs_root and not root:
                    print(f"{label:56} {'':>7} {'':>6} {'':>7}  skipped (needs root)")
                    continue
                folder = os.path.join(work, f"case-{number}-{attempt}")
                os.mkdir(folder)
                original = kept_racing if racing else kept
                shutil.copy(original, os.path.join(folder, "big.bin"))
                case = Case(folder, arguments.cli, env, arguments.limit, original, force, mounts)
                try:
                    result = run(case)
                finally:
                    while mounts:
                        subprocess.run(["umount", mounts.pop()])
                counts["intact" if result.intact else "lost"] += 1
                intact = "yes" if result.intact else "NO"
                outcome = result.outcome.replace(folder + os.sep, "")
                outcome = outcome if len(outcome) <= 200 else outcome[:197] + "..."
                print(f"{label:56} {result.status:>7} {result.seconds:6.2f} {intact:>7}  {outcome}",
                      flush=True)
        print(f"\ndata intact in {counts['intact']} of {counts['intact'] + counts['lost']} cases")
        return 0
    finally:
        while mounts:
            subprocess.run(["umount", mounts.pop()])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
