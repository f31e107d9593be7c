#!/usr/bin/env python3
"""Fails on any instruction newer than ARMv4T in what we compile for the console.

The console's ARM920T runs ARMv4T: no clz, blx, ldrd/strd, pld, saturating or
DSP multiplies, nothing of ARMv6 and later, no VFP or NEON. Disassembles the
given object files, static libraries and folders (every *.o below them that
is not GoogleTest's) and names each function that uses one.

    check_armv4t.py [--objdump PROGRAM] PATH...
    check_armv4t.py --self-test
"""
import os
import re
import subprocess
import sys

CONDITION = r"(?:eq|ne|cs|cc|hs|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?"
NEWER = re.compile(
    r"^(?:clz|blx|ldrd|strd|pld|pldw|pli|bkpt"
    r"|q(?:d?add|d?sub)(?:8|16)?|qasx|qsax|[us]h?(?:add|sub)(?:8|16)|[us]h?(?:asx|sax)"
    r"|smla[bt][bt]|smlaw[bt]|smlal[bt][bt]|smul[bt][bt]|smulw[bt]"
    r"|smla[ls]?d[x]?|smls[l]?d[x]?|smm(?:ul|la|ls)r?|smuad[x]?|smusd[x]?|umaal|mls"
    r"|rev|rev16|revsh|rbit|[su]xt(?:a?b|a?h|a?b16)|sel|[us]sat(?:16)?|pkh(?:bt|tb)|usada?8"
    r"|ldrex[bhd]?|strex[bhd]?|clrex|movw|movt|bfi|bfc|[su]bfx|[su]div"
    r"|dmb|dsb|isb|cps\w*|srs\w*|rfe\w*|setend|yield|wfe|wfi|sev|nop\.w"
    r"|v[a-z]\w*|ldc2\w*|stc2\w*|mcr2\w*|mrc2\w*|mcrr\w*|mrrc\w*|cdp2)" + CONDITION + r"(?:\.\w+)*$")
FUNCTION = re.compile(r"^[0-9a-f]+ <(.+)>:$")
INSTRUCTION = re.compile(r"^\s+[0-9a-f]+:\s+([a-z][\w.]*)")


def findings(lines):
    """(function, mnemonic) for each instruction newer than ARMv4T."""
    function = "?"
    for line in lines:
        m = FUNCTION.match(line)
        if m:
            function = m.group(1)
            continue
        m = INSTRUCTION.match(line)
        if m and NEWER.match(m.group(1)):
            yield function, m.group(1)


def inputs(paths):
    for path in paths:
        if os.path.isdir(path):
            for folder, dirs, files in os.walk(path):
                dirs[:] = sorted(d for d in dirs if "googletest" not in d and "gtest" not in d)
                yield from (os.path.join(folder, f) for f in sorted(files) if f.endswith(".o"))
        else:
            yield path


def self_test():
    sample = """
00000000 <good>:
   0:	add	r0, r0, r1
   4:	ldrh	r2, [r3]
   8:	bx	lr
   c:	.word	0xe16f0f10
00000010 <bad>:
  10:	clz	r0, r1
  14:	blxne	r3
  18:	ldrd	r2, [r0]
  1c:	smulbb	r0, r1, r2
  20:	vmov	s0, r0
  24:	uxth	r0, r0
  28:	movs	r0, #1
  2c:	strh	r0, [r1]
""".splitlines()
    got = list(findings(sample))
    want = [("bad", m) for m in ("clz", "blxne", "ldrd", "smulbb", "vmov", "uxth")]
    if got != want:
        sys.exit(f"self-test: {got} != {want}")
    print("check_armv4t self-test passed")


def main():
    args = sys.argv[1:]
    if args == ["--self-test"]:
        return self_test()
    objdump = "arm-linux-gnueabi-objdump"
    if len(args) >= 2 and args[0] == "--objdump":
        objdump, args = args[1], args[2:]
    if not args:
        sys.exit(__doc__)
    files = list(inputs(args))
    bad = {}
    # A few hundred files per objdump run keeps it to seconds.
    for start in range(0, len(files), 200):
        out = subprocess.run([objdump, "-d", "--no-show-raw-insn", *files[start:start + 200]],
                             check=True, capture_output=True, text=True).stdout
        for function, mnemonic in findings(out.splitlines()):
            bad.setdefault(function, set()).add(mnemonic)
    for function in sorted(bad):
        print(f"newer than ARMv4T in {function}: {', '.join(sorted(bad[function]))}")
    if bad:
        sys.exit(f"{len(bad)} functions use instructions the console does not have")
    print(f"ARMv4T: {len(files)} files checked")


if __name__ == "__main__":
    main()
