#!/usr/bin/env python3
"""Counts the ARM instructions that each job of insn_bench executes.

Runs the program under qemu-arm without block chaining, so that qemu's
"exec" log has one line per executed translation block, naming its guest
address and function; the "in_asm" log lists each block's instructions once,
when it is translated (again if it is translated again). A block runs whole
(it ends at the first branch), so the sum of the lengths of the blocks run
after the program's InsnBegin and before its InsnEnd is one job's count; the
program names its jobs, in the same order, on standard output.

A job whose peer is "frame" is whole frames: each is printed beside the
console's budget for one.

    count_insns.py PROGRAM [QEMU]
"""
import os
import subprocess
import sys
import tempfile

FRAME = 3_300_000  # instructions in a 16.7 ms frame of the console's 200 MHz ARM920T


def count(program, qemu):
    # The log goes through a named pipe, which qemu writes in large blocks.
    with tempfile.TemporaryDirectory() as folder:
        fifo = os.path.join(folder, "log")
        os.mkfifo(fifo)
        proc = subprocess.Popen([qemu, "-d", "nochain,in_asm,exec", "-D", fifo, program],
                                stdout=subprocess.PIPE, text=True)
        counts, running, n = [], False, 0
        length = {}  # guest address of a block -> its instructions
        block, size = None, 0
        with open(fifo, encoding="ascii", errors="replace") as log:
            for line in log:
                if line.startswith("Trace "):
                    # Trace 0: 0x<host> [<flags>/<guest pc>/<...>/<...>] <function>
                    fields = line.split(None, 4)
                    name = fields[4].rstrip("\n") if len(fields) > 4 else ""
                    if name == "InsnBegin":
                        running, n = True, 0
                    elif name == "InsnEnd":
                        if running:
                            counts.append(n)
                        running = False
                    elif running:
                        n += length[fields[3].split("/")[1]]
                elif line.startswith("0x"):
                    if block is None:
                        block, size = line[2:10], 0
                    size += 1
                elif block is not None and not line.strip():
                    length[block] = size
                    block = None
        out = proc.stdout.read()
    if proc.wait() != 0:
        sys.exit(f"{program} failed with {proc.returncode}")
    jobs = [line.split() for line in out.splitlines() if line.startswith("job ")]
    if len(jobs) != len(counts):
        sys.exit(f"{len(jobs)} jobs named but {len(counts)} counted")
    return jobs, counts


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    jobs, counts = count(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "qemu-arm")
    table = {}
    for job, n in zip(jobs, counts):
        table[job[1]] = (n, int(job[2]), job[3] if len(job) > 3 else None)
    empty = table.pop("empty", (0, 1, None))[0]
    net = {name: max(0, n - empty * units) for name, (n, units, _) in table.items()}
    print(f"{'job':<26}{'instructions':>13}{'per unit':>11}  {'beside':<20}{'instructions':>13}"
          f"{'ratio':>8}{'frame':>8}")
    peers = {peer for _, _, peer in table.values()}
    for name, (n, units, peer) in table.items():
        if name in peers:
            continue
        ours = net[name]
        if peer == "frame":
            # A whole frame per unit, beside the console's budget for one.
            each = ours // units
            print(f"{name:<26}{ours:>13,}{each:>11,}  {'frame budget':<20}{FRAME:>13,}"
                  f"{each / FRAME:>7.2f}x{100 * each / FRAME:>7.1f}%")
            continue
        theirs = net.get(peer, 0)
        ratio = f"{ours / theirs:.1f}x" if theirs else "-"
        print(f"{name:<26}{ours:>13,}{ours // units:>11,}  {peer or '-':<20}{theirs:>13,}{ratio:>8}"
              f"{100 * ours / FRAME:>7.1f}%")


if __name__ == "__main__":
    main()
