#!/usr/bin/env python3
"""Split and join of a sparse file: a large file holding little data.

Started by bench/sparse.sh. The big file (20 GiB by default) holds 200
extents of 1 MiB of random bytes at random places (seeded, the same in every
run) and holes everywhere else, as a virtual machine's disk image does. The
split rows time our split into 2 GiB pieces with the check file and
without it against `split -b` (which writes every zero); the join rows our
join verifying each piece against the check file and our join paying no
heed to it. One SHA-256 pass over the big file (`openssl dgst -sha256`,
which reads the holes as zeros) shows what the check file's whole-file sum
costs at least. Our commands' disk space is measured (statvfs before and
after, which other writers of the disk disturb, and the blocks their
outputs hold). `split -b`'s pieces are removed right after their sizes are
checked, so that the disk holds them only once per round.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
from typing import Callable, Dict, List, Tuple

from benchlib import (ENDING, MIB, Command, Row, Scratch, Target, cli_join, cli_split, fail,
                      flush, fresh, median, our_pieces, parse_size, remove, report, report_targets,
                      run_rounds, system_pieces)

EXTENT = MIB
LIMIT = 0.10          # each of ours at most this times split -b
SPACE_FACTOR = 3      # pieces and rebuilt file at most this times the data


def check_file(scratch: Scratch) -> str:
    return scratch.big + ENDING.rstrip("_") + ".sha256"


def data_extents(path: str) -> List[Tuple[int, int]]:
    """The file's data as (offset, length), found with SEEK_DATA/SEEK_HOLE."""
    extents = []
    with open(path, "rb") as stream:
        fd = stream.fileno()
        size = os.fstat(fd).st_size
        at = 0
        while at < size:
            try:
                start = os.lseek(fd, at, os.SEEK_DATA)
            except OSError:
                break   # ENXIO: no data after at
            end = os.lseek(fd, start, os.SEEK_HOLE)
            extents.append((start, end - start))
            at = end
    return extents


def read_at(path: str, offset: int, length: int) -> bytes:
    with open(path, "rb") as stream:
        stream.seek(offset)
        return stream.read(length)


def same_sparse(pieces: List[str], original: str) -> bool:
    """Whether the pieces one after another hold the original's bytes: they
    are compared wherever either side holds data; elsewhere both are holes,
    which read as zeros."""
    offset = 0
    source = data_extents(original)
    for piece in pieces:
        size = os.path.getsize(piece)
        ranges = [(start - offset, length) for start, length in source
                  if start < offset + size and start + length > offset]
        ranges += data_extents(piece)
        for start, length in ranges:
            start = max(start, 0)
            length = min(length, size - start)
            step = 8 * MIB
            for at in range(start, start + length, step):
                wanted = min(step, start + length - at)
                if read_at(piece, at, wanted) != read_at(original, offset + at, wanted):
                    return False
        offset += size
    return offset == os.path.getsize(original)


def warm_data(paths: List[str]) -> None:
    """Reads the data of each file into the page cache (its holes hold none)."""
    for path in paths:
        for start, length in data_extents(path):
            read_at(path, start, length)


# The disk blocks our outputs hold, per command label: the pieces after a
# split, the rebuilt file after a join (st_blocks, so that other writers of
# the same disk do not count, as they would in df's figures).
ALLOCATED: Dict[str, List[int]] = {}


def allocated(paths: List[str]) -> int:
    return sum(os.stat(path).st_blocks * 512 for path in paths)


def check_ours(label: str, piece_size: int, with_check_file: bool) -> Callable[[Scratch], None]:
    verified = set()

    def check(scratch: Scratch) -> None:
        pieces = our_pieces(scratch)
        ALLOCATED.setdefault(label, []).append(allocated(pieces))
        if len(pieces) != -(-scratch.size // piece_size):
            raise RuntimeError(f"{len(pieces)} pieces")
        if not same_sparse(pieces, scratch.big):
            raise RuntimeError("the pieces do not rebuild the big file")
        if os.path.exists(check_file(scratch)) != with_check_file:
            raise RuntimeError("check file " + ("missing" if with_check_file else "written"))
        if with_check_file and not verified:
            # Once: sha256sum accepts every line (each sums 2 GiB of zeros
            # and data, so it takes a while).
            verdict = subprocess.run(["sha256sum", "-c", "--quiet", os.path.basename(check_file(scratch))],
                                     cwd=scratch.folder)
            if verdict.returncode != 0:
                raise RuntimeError("sha256sum -c refuses the check file")
            verified.add(True)
    return check


def check_system(piece_size: int) -> Callable[[Scratch], None]:
    def check(scratch: Scratch) -> None:
        pieces = system_pieces(scratch)
        expected = -(-scratch.size // piece_size)
        sizes = [os.path.getsize(piece) for piece in pieces]
        remove(pieces)
        if len(sizes) != expected or any(size != piece_size for size in sizes[:-1]) \
                or sum(sizes) != scratch.size:
            raise RuntimeError(f"split -b wrote {len(sizes)} pieces of {sizes}")
    return check


def ensure_series(piece_size: int, with_check_file: bool) -> Callable[[Scratch], None]:
    """Our pieces of the big file, with or without their check file (made
    untimed when the last split left others), their data in the page cache."""
    def before(scratch: Scratch) -> None:
        remove([scratch.path("rebuilt.bin")])
        pieces = our_pieces(scratch)
        if len(pieces) != -(-scratch.size // piece_size) \
                or os.path.exists(check_file(scratch)) != with_check_file:
            remove(pieces + [check_file(scratch)])
            subprocess.run(cli_split(piece_size, "--check-file" if with_check_file else "--no-check-file")(scratch),
                           cwd=scratch.folder, env=scratch.env, check=True, stdout=subprocess.DEVNULL)
        flush(scratch.folder)
        warm_data(our_pieces(scratch))
    return before


def check_rebuilt(label: str) -> Callable[[Scratch], None]:
    def check(scratch: Scratch) -> None:
        rebuilt = scratch.path("rebuilt.bin")
        ALLOCATED.setdefault(label, []).append(allocated([rebuilt]))
        if not same_sparse([rebuilt], scratch.big):
            raise RuntimeError("the rebuilt file differs from the big file")
        os.remove(rebuilt)
    return check


def rows(piece_size: int) -> List[Row]:
    def split_before(scratch: Scratch) -> None:
        fresh(lambda s: our_pieces(s) + [check_file(s)] + system_pieces(s))(scratch)
        warm_data([scratch.big])

    split = f"split into {piece_size:,}-byte pieces"
    return [
        Row(split, [
            Command("snabber-cli split", cli_split(piece_size, "--check-file"), before=split_before,
                    check=check_ours("snabber-cli split", piece_size, True), space=True),
            Command("snabber-cli split --no-check-file", cli_split(piece_size, "--no-check-file"),
                    before=split_before,
                    check=check_ours("snabber-cli split --no-check-file", piece_size, False), space=True),
            Command("split -b", lambda s: ["split", "-b", str(piece_size), "-d", "-a", "6", s.big,
                                           s.path("sys.")],
                    before=split_before, check=check_system(piece_size))]),
        Row("join the pieces with their check file", [
            Command("snabber-cli join", cli_join("rebuilt.bin"),
                    before=ensure_series(piece_size, True), check=check_rebuilt("snabber-cli join"),
                    space=True)]),
        Row("join the pieces, no heed to the check file", [
            Command("snabber-cli join --no-check-file", cli_join("rebuilt.bin", "--no-check-file"),
                    before=ensure_series(piece_size, True),
                    check=check_rebuilt("snabber-cli join --no-check-file"), space=True)]),
        Row("one SHA-256 pass over the big file", [
            Command("openssl dgst -sha256", lambda s: ["openssl", "dgst", "-sha256", s.big],
                    before=lambda s: warm_data([s.big]))]),
    ]


def make_sparse_file(path: str, size: int, data: int) -> None:
    """size bytes, data of them random bytes in extents of 1 MiB at places
    drawn with a fixed seed, the rest holes."""
    chosen = random.Random(20).sample(range(size // EXTENT), data // EXTENT)
    noise = random.Random(21)
    with open(path, "wb") as stream:
        stream.truncate(size)
        for number in sorted(chosen):
            stream.seek(number * EXTENT)
            stream.write(noise.randbytes(EXTENT))


def allocated_mib(label: str) -> float:
    """The median of what the command's outputs held on the disk, in MiB;
    the warm-up round's figure is left out."""
    figures = ALLOCATED.get(label, [])[1:]
    return median(figures) / MIB if figures else float("nan")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--size", type=parse_size, default=parse_size("20G"))
    parser.add_argument("--data", type=parse_size, default=parse_size("200M"))
    parser.add_argument("--piece", type=parse_size, default=parse_size("2G"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--keep-page-reporting", action="store_true",
                        help="leave a virtual machine's free page reporting on during the rounds")
    arguments = parser.parse_args()
    if arguments.runs < 3:
        parser.error("at least 3 runs each")
    if arguments.data % EXTENT or arguments.data > arguments.size:
        parser.error("the data must be whole MiB, and no more than the file")

    os.makedirs(arguments.folder, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="sparse-", dir=arguments.folder)
    try:
        # split -b writes the whole file out: it and a few of our series.
        needed = arguments.size + 8 * arguments.data + (1 << 30)
        free = shutil.disk_usage(folder).free
        if free < needed:
            return fail(f"needs {needed:,} bytes free in {folder}, has {free:,}")
        config = os.path.join(folder, "config")
        os.mkdir(config)
        scratch = Scratch(folder, arguments.cli, arguments.size, dict(os.environ, XDG_CONFIG_HOME=config))
        make_sparse_file(scratch.big, arguments.size, arguments.data)
        flush(folder)
        print(f"scratch folder {folder}: {arguments.size:,} bytes, {arguments.data:,} of them data",
              flush=True)
        found = rows(arguments.piece)
        for row in found:
            row.scratch = scratch
        run_rounds(found, arguments.runs, not arguments.keep_page_reporting)
        report(found, f"sparse big file {arguments.size:,} bytes holding {arguments.data:,} bytes of data,"
                      f" {arguments.runs} runs each, medians; new MiB: disk space the command took")
        split = found[0].name
        peer = (split, "split -b", "")
        report_targets(found, [
            Target("split with check file / split -b", (split, "snabber-cli split", ""), peer, LIMIT),
            Target("split without check file / split -b", (split, "snabber-cli split --no-check-file", ""),
                   peer, LIMIT),
            Target("verified join / split -b", (found[1].name, "snabber-cli join", ""), peer, LIMIT),
            Target("join without check file / split -b", (found[2].name, "snabber-cli join --no-check-file", ""),
                   peer, LIMIT),
            Target("split with check file / openssl dgst -sha256", (split, "snabber-cli split", ""),
                   (found[3].name, "openssl dgst -sha256", "")),
        ])
        limit = SPACE_FACTOR * arguments.data / MIB
        for text, split_label, join_label in (
                ("with check file", "snabber-cli split", "snabber-cli join"),
                ("without check file", "snabber-cli split --no-check-file", "snabber-cli join --no-check-file")):
            pieces, rebuilt = allocated_mib(split_label), allocated_mib(join_label)
            total = pieces + rebuilt
            verdict = "met" if total <= limit else "NOT met"
            print(f"  {'pieces plus rebuilt file on the disk, ' + text:64} {total:7.1f} MiB"
                  f" ({pieces:.1f} + {rebuilt:.1f}; limit {limit:.0f} MiB) {verdict}")
        return 0
    except RuntimeError as error:
        return fail(str(error))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
