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
goal its line names after "frame", or else beside the console's budget for
one. A job name printed again (one a frame) reports its costliest run.

With --plugin, qemu runs the program with our counting plugin
(insn_plugin.cpp, built for the host) in place of the log: the same counts,
at the emulator's own speed, for programs that mark thousands of frames.
--profile N (with --plugin) also lists the functions that ran most in the
program's N-th job (from 0), by the symbols nm finds in the program.

    count_insns.py [--plugin SO [--profile N] [--nm NM]] PROGRAM [QEMU]
"""
import argparse
import bisect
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


def symbols(program, nm):
    """(address, name) of the program's functions, by address."""
    out = subprocess.run([nm, "-C", "-n", "--defined-only", program], check=True,
                         capture_output=True, text=True).stdout
    table = []
    for line in out.splitlines():
        fields = line.split(None, 2)
        if len(fields) == 3 and fields[1] in "tTwW":
            table.append((int(fields[0], 16), fields[2]))
    return table


def count_with_plugin(program, qemu, plugin, nm, profile):
    """Jobs and counts through the plugin; the profile of one job if asked."""
    table = symbols(program, nm)
    marks = {name: address for address, name in table if name in ("InsnBegin", "InsnEnd")}
    if len(marks) != 2:
        sys.exit(f"{program} has no InsnBegin and InsnEnd")
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "counts")
        spec = f"{os.path.abspath(plugin)},begin={marks['InsnBegin']:#x},end={marks['InsnEnd']:#x},out={out}"
        if profile is not None:
            spec += ",profile=1"
        proc = subprocess.run([qemu, "-plugin", spec, program], stdout=subprocess.PIPE, text=True)
        if proc.returncode != 0:
            sys.exit(f"{program} failed with {proc.returncode}")
        counts, blocks = [], []
        with open(out, encoding="ascii") as f:
            for line in f:
                fields = line.split()
                if fields[0] == "count":
                    counts.append(int(fields[1]))
                elif fields[0] == "block" and len(counts) == profile + 1:  # after its count
                    blocks.append((int(fields[1], 16), int(fields[2])))
    jobs = [line.split() for line in proc.stdout.splitlines() if line.startswith("job ")]
    if len(jobs) != len(counts):
        sys.exit(f"{len(jobs)} jobs named but {len(counts)} counted")
    if profile is not None:
        print_profile(table, blocks, profile, jobs)
    return jobs, counts


def print_profile(table, blocks, index, jobs):
    starts = [address for address, _ in table]
    by_function = {}
    for address, n in blocks:
        i = bisect.bisect_right(starts, address) - 1
        name = table[i][1] if i >= 0 else f"{address:#x}"
        by_function[name] = by_function.get(name, 0) + n
    total = sum(by_function.values()) or 1
    name = jobs[index][1] if index < len(jobs) else str(index)
    print(f"profile of job {index} ({name}): {total:,} instructions")
    for function, n in sorted(by_function.items(), key=lambda item: -item[1])[:40]:
        print(f"{n:>13,} {100 * n / total:6.1f}%  {function[:110]}")


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("program")
    parser.add_argument("qemu", nargs="?", default="qemu-arm")
    parser.add_argument("--plugin")
    parser.add_argument("--profile", type=int)
    parser.add_argument("--nm", default="arm-linux-gnueabi-nm")
    args = parser.parse_args()
    if args.plugin:
        jobs, counts = count_with_plugin(args.program, args.qemu, args.plugin, args.nm, args.profile)
    else:
        jobs, counts = count(args.program, args.qemu)
    # A name that comes again (one job per frame of a replay) keeps its
    # costliest run: the worst frame, and which of them it was.
    table, runs = {}, {}
    for job, n in zip(jobs, counts):
        name = job[1]
        runs[name] = runs.get(name, 0) + 1
        if name not in table or n > table[name][0]:
            table[name] = (n, int(job[2]), job[3] if len(job) > 3 else None,
                           int(job[4]) if len(job) > 4 else None, runs[name] - 1)
    empty = table.pop("empty", (0, 1, None, None, 0))[0]
    net = {name: max(0, n - empty * units) for name, (n, units, *_) in table.items()}
    print(f"{'job':<26}{'instructions':>13}{'per unit':>11}  {'beside':<20}{'instructions':>13}"
          f"{'ratio':>8}{'frame':>8}")
    peers = {row[2] for row in table.values()}
    for name, (n, units, peer, goal, worst) in table.items():
        if name in peers:
            continue
        ours = net[name]
        if peer == "frame":
            # Whole frames, beside their goal where the job names one, else
            # beside the console's budget for a frame.
            each = ours // units
            label, beside = ("goal", goal) if goal else ("frame budget", FRAME)
            print(f"{name:<26}{ours:>13,}{each:>11,}  {label:<20}{beside:>13,}"
                  f"{each / beside:>7.2f}x{100 * each / FRAME:>7.1f}%")
            if runs[name] > 1:
                print(f"{'':<26}the worst of {runs[name]:,} runs: run {worst:,}")
            continue
        theirs = net.get(peer, 0)
        ratio = f"{ours / theirs:.1f}x" if theirs else "-"
        print(f"{name:<26}{ours:>13,}{ours // units:>11,}  {peer or '-':<20}{theirs:>13,}{ratio:>8}"
              f"{100 * ours / FRAME:>7.1f}%")

if __name__ == "__main__":
    main()
