#!/usr/bin/env python3
"""A split onto a slow device against split -b followed by sync -f.

Started by bench/throttled.sh with --folder on an ext4 filesystem whose
device takes writes at --rate bytes per second. First the device's speed
is measured once (dd of 100 MiB with conv=fsync). Then, interleaved, each
round times our split of the big file into 1,457,664-byte pieces (the
check file on, the pause off) from start to exit, and `sync -f` of the
mount right after it; and the same for `split -b` of the same size. Done
must mean on the device: the `sync -f` after ours finds next to nothing
left to write. The goals: our split at most 1.10 × `split -b` + `sync -f`,
and `sync -f` after ours under 0.5 s. Last, one untimed split runs with
its messages on a terminal of its own, and its progress line is set beside
what the device has written by then (the loop device's write count).

`split -b` alone is not quick here either: it empties each piece it opens
(ftruncate to 0), and ext4 then starts writing the piece back when it is
closed, so that the block layer's writeback throttling holds split -b back
at the device's speed for most of its bytes.
"""

import fcntl
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import termios
import time
from typing import Callable, Dict, List, Optional, Tuple

from benchlib import (ENDING, Command, Row, Scratch, check_pieces, cli_split, common_arguments,
                      fail, flush, make_scratch, median, our_pieces, remove, run_rounds,
                      system_pieces, system_split, warm)

PIECE_SIZE = 1457664
ROW = f"split into {PIECE_SIZE:,}-byte pieces"
SYNC_LIMIT = 0.5
RATIO_LIMIT = 1.10
CALIBRATION_MIB = 100
DONE_MESSAGE = "The file has been split!"


def check_file(scratch: Scratch) -> str:
    return scratch.big + ENDING.rstrip("_") + ".sha256"


def ours_outputs(scratch: Scratch) -> List[str]:
    return our_pieces(scratch) + [check_file(scratch)]


def timed_sync(into: List[float], check: Callable[[Scratch], None]) -> Callable[[Scratch], None]:
    """Times sync -f of the mount at once after the command (before anything
    else looks at its output), then checks the output."""
    def after(scratch: Scratch) -> None:
        start = time.perf_counter()
        flush(scratch.folder)
        into.append(time.perf_counter() - start)
        check(scratch)
    return after


def clean_and_warm(outputs_of: Callable[[Scratch], List[str]]) -> Callable[[Scratch], None]:
    """Before each command: the last one's output gone and its writes on the
    device (sync -f), the page cache dropped, then the big file read into
    it, so that every command meets the same memory and an idle device."""
    def before(scratch: Scratch) -> None:
        remove(outputs_of(scratch))
        flush(scratch.folder)
        with open("/proc/sys/vm/drop_caches", "w") as caches:
            caches.write("1")
        warm([scratch.big])
    return before


def rows_for(syncs: Dict[str, List[float]]) -> List[Row]:
    ours_check = check_pieces(our_pieces, PIECE_SIZE)

    def ours_checked(scratch: Scratch) -> None:
        ours_check(scratch)
        if not os.path.exists(check_file(scratch)):
            raise RuntimeError("no check file beside the pieces")

    return [Row(ROW, [
        Command("snabber-cli split", cli_split(PIECE_SIZE, "--check-file"),
                before=clean_and_warm(ours_outputs),
                check=timed_sync(syncs["snabber-cli split"], ours_checked)),
        Command("split -b", system_split(PIECE_SIZE),
                before=clean_and_warm(system_pieces),
                check=timed_sync(syncs["split -b"], check_pieces(system_pieces, PIECE_SIZE))),
    ])]


def device_written(device: str) -> int:
    """Bytes the block device has written since it was set up (its stat's
    sectors written, in 512-byte units)."""
    with open(f"/sys/block/{os.path.basename(device)}/stat") as stat:
        return int(stat.read().split()[6]) * 512


def calibrate(folder: str, rate: float) -> None:
    """dd of 100 MiB with conv=fsync: the device's own speed."""
    target = os.path.join(folder, "calibration.bin")
    start = time.perf_counter()
    subprocess.run(["dd", "if=/dev/zero", f"of={target}", "bs=1M", f"count={CALIBRATION_MIB}",
                    "conv=fsync"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    taken = time.perf_counter() - start
    os.remove(target)
    flush(folder)
    speed = (CALIBRATION_MIB << 20) / taken
    print(f"device: dd of {CALIBRATION_MIB} MiB with conv=fsync took {taken:.2f} s, "
          f"{speed / 1e6:.1f} MB/s (throttle set to {rate / 1e6:.1f} MB/s)", flush=True)


def progress_trace(scratch: Scratch, device: str) -> List[Tuple[float, int, int, str]]:
    """One untimed split with its messages on a terminal of its own: each
    progress figure the line shows, the time it showed first and what the
    device had written by then; the done message likewise."""
    clean_and_warm(ours_outputs)(scratch)
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 120, 0, 0))
    written_before = device_written(device)
    start = time.perf_counter()
    process = subprocess.Popen(cli_split(PIECE_SIZE, "--check-file")(scratch), cwd=scratch.folder,
                               env=scratch.env, stdin=slave, stdout=slave, stderr=slave)
    os.close(slave)
    points: List[Tuple[float, int, int, str]] = []
    shown = -1
    text = ""
    pending = ""   # the line being written, after the last \r or \n
    said_done = False
    while True:
        ready, _, _ = select.select([master], [], [], 0.05)
        if not ready:
            if process.poll() is not None:
                break
            continue
        try:
            chunk = os.read(master, 4096).decode(errors="replace")
        except OSError:
            break   # the terminal is closed: the program has ended
        if not chunk:
            break
        at = time.perf_counter() - start
        written = device_written(device) - written_before
        text += chunk
        # The line starts with its figure; one read may end inside it.
        lines = re.split(r"[\r\n]", pending + chunk)
        pending = lines[-1]
        for line in lines:
            figure = re.match(r"\s*(\d+)%", line)
            if figure and int(figure.group(1)) != shown:
                shown = int(figure.group(1))
                points.append((at, shown, written, "progress"))
        if DONE_MESSAGE in text and not said_done:
            said_done = True
            points.append((at, shown, written, "done message"))
    process.wait()
    os.close(master)
    points.append((time.perf_counter() - start, shown, device_written(device) - written_before,
                   "exit"))
    if process.returncode != 0:
        raise RuntimeError(f"the traced split failed ({process.returncode}): {text}")
    sync_start = time.perf_counter()
    flush(scratch.folder)
    points.append((time.perf_counter() - start, shown, device_written(device) - written_before,
                   f"sync -f after it ({time.perf_counter() - sync_start:.2f} s)"))
    check_pieces(our_pieces, PIECE_SIZE)(scratch)
    return points


def report_trace(points: List[Tuple[float, int, int, str]], size: int) -> None:
    print("\nprogress of one untimed split beside the device "
          "(every 10 %, and the end; MB = 10^6 bytes)")
    print(f"  {'time s':>7} {'shown':>6} {'shown MB':>9} {'device MB':>10}  event")
    last_step = -1
    for at, percent, written, event in points:
        step = percent // 10
        if event == "progress" and step == last_step and percent != 100:
            continue
        last_step = step if event == "progress" else last_step
        counted = size * max(percent, 0) / 100
        print(f"  {at:7.2f} {percent:5d}% {counted / 1e6:9.1f} {written / 1e6:10.1f}  {event}")


def report_rows(command_walls: Dict[str, List[float]], syncs: Dict[str, List[float]],
                cpus: Dict[str, List[float]], runs: int, size: int, rate: float) -> None:
    print(f"\nbig file {size:,} bytes, {runs} runs each, medians; device {rate / 1e6:.1f} MB/s")
    print(f"\n{ROW} on the slow device")
    print(f"  {'command':20} {'wall s':>8} {'cpu s':>8} {'sync -f after s':>16} "
          f"{'wall + sync s':>14}")
    for label, walls in command_walls.items():
        totals = [a + b for a, b in zip(walls, syncs[label])]
        print(f"  {label:20} {median(walls):8.3f} {median(cpus[label]):8.3f} "
              f"{median(syncs[label]):16.3f} {median(totals):14.3f}")


def report_goals(command_walls: Dict[str, List[float]], syncs: Dict[str, List[float]]) -> None:
    ours = median(command_walls["snabber-cli split"])
    theirs = median([a + b for a, b in zip(command_walls["split -b"], syncs["split -b"])])
    after = median(syncs["snabber-cli split"])
    worst = max(syncs["snabber-cli split"])
    value = ours / theirs if theirs > 0 else float("inf")
    print("\ntargets (medians of this run)")
    text = "split / (split -b + sync -f)"
    print(f"  {text:64} {value:7.3f} (limit {RATIO_LIMIT:.2f}) "
          f"{'met' if value <= RATIO_LIMIT else 'NOT met'}")
    text = "sync -f right after our split, s"
    print(f"  {text:64} {after:7.3f} (limit {SYNC_LIMIT:.2f}, slowest {worst:.3f}) "
          f"{'met' if worst < SYNC_LIMIT else 'NOT met'}")


def main() -> int:
    parser = common_arguments(__doc__.splitlines()[0])
    parser.add_argument("--folder", required=True, help="a folder on the slow device's filesystem")
    parser.add_argument("--device", required=True, help="the slow block device, e.g. /dev/loop0")
    parser.add_argument("--rate", type=float, required=True, help="its write speed, bytes/s")
    arguments = parser.parse_args()
    if arguments.runs < 5:
        parser.error("at least 5 runs each")

    scratch: Optional[Scratch] = None
    try:
        calibrate(arguments.folder, arguments.rate)
        print("writing the big file onto the slow device ...", flush=True)
        scratch = make_scratch(arguments.folder, arguments)
        print(f"scratch folder {scratch.folder}", flush=True)
        syncs: Dict[str, List[float]] = {"snabber-cli split": [], "split -b": []}
        rows = rows_for(syncs)
        for row in rows:
            row.scratch = scratch
        run_rounds(rows, arguments.runs, not arguments.keep_page_reporting)
        # The warm-up round's syncs are not counted either.
        walls = {c.label: c.wall for c in rows[0].commands}
        cpus = {c.label: c.cpu for c in rows[0].commands}
        for label, values in syncs.items():
            del values[:len(values) - len(walls[label])]
        report_rows(walls, syncs, cpus, arguments.runs, arguments.size, arguments.rate)
        report_goals(walls, syncs)
        report_trace(progress_trace(scratch, arguments.device), arguments.size)
        return 0
    except RuntimeError as error:
        return fail(str(error))
    finally:
        if scratch is not None:
            shutil.rmtree(scratch.folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
