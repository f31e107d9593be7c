"""Sound effects: content/sfx/effects.txt to canonical WAV files.

Each line is one effect: its number (its place in the pack: the game plays
effects by number), a name, then one or more layers separated by '|':

    9 complete  square f=523 ms=120 vol=50 | square f=659 ms=120 at=120 ...

A layer is a wave (square, saw, tri, sine, noise) and key=value settings:
    ms=N        length in milliseconds (required)
    at=N        start, ms after the effect's start
    f=A[>B]     frequency in Hz, sliding linearly from A to B (for noise:
                how often a new random value is drawn)
    arp=A,B,..  frequencies stepped through, step=N ms each, repeating
    duty=N      pulse width of a square in percent (its two levels are
                set so that the wave averages to zero)
    vib=D,R     vibrato of D Hz at R Hz
    a= d= s= r= envelope: attack ms, decay ms to the sustain level s (%),
                release ms at the end
    vol=N       loudness in percent of full scale
    seed=N      the noise generator's seed
Everything is integer arithmetic; the WAV is 16-bit mono at 22050 Hz with
the "fmt " chunk first.
"""
import struct

from sprites import SourceError, read_lines

RATE = 22050
WAVES = ("square", "saw", "tri", "sine", "noise")
SINE_STEPS = 1024
OVERSAMPLE = 4


def _sine_table():
    """A quarter-exact sine of SINE_STEPS entries in -32767..32767, from the
    Taylor series in 48-bit fixed point (the same numbers everywhere)."""
    one = 1 << 48
    pi = 884279719003555  # pi * 2**48
    out = []
    for i in range(SINE_STEPS):
        x = 2 * pi * i // SINE_STEPS
        if x > pi:
            x -= 2 * pi
        if x > pi // 2:
            x = pi - x
        elif x < -pi // 2:
            x = -pi - x
        term, total, n = x, x, 1
        while term:
            term = -term * x // one * x // one // ((n + 1) * (n + 2))
            total += term
            n += 2
        out.append(total * 32767 // one)
    return out


SINE = _sine_table()


def _clock(noise, n):
    """The 15-bit noise register shifted n times."""
    for _ in range(n):
        bit = (noise ^ (noise >> 1)) & 1
        noise = (noise >> 1) | (bit << 14)
    return noise


class Layer:
    def __init__(self, wave, opts, where):
        if wave not in WAVES:
            raise SourceError(where + ": unknown wave " + wave)
        self.wave = wave
        try:
            self.ms = int(opts["ms"])
            self.at = int(opts.get("at", 0))
            f = opts.get("f", "440").split(">")
            self.f0, self.f1 = int(f[0]), int(f[-1])
            self.arp = [int(v) for v in opts["arp"].split(",")] if "arp" in opts else None
            self.step = int(opts.get("step", 60))
            self.duty = int(opts.get("duty", 50))
            vib = opts.get("vib", "0,0").split(",")
            self.vib_depth, self.vib_rate = int(vib[0]), int(vib[1])
            self.a, self.d = int(opts.get("a", 2)), int(opts.get("d", 0))
            self.s, self.r = int(opts.get("s", 100)), int(opts.get("r", 20))
            self.vol = int(opts.get("vol", 60))
            self.seed = int(opts.get("seed", 1)) or 1
        except (KeyError, ValueError) as e:
            raise SourceError("%s: bad layer setting (%s)" % (where, e)) from None
        if self.ms <= 0 or not 0 < self.duty < 100 or not 0 <= self.vol <= 100:
            raise SourceError(where + ": ms above 0, duty 1..99, vol 0..100")

    def envelope(self, t):
        """Level 0..1024 at ms t."""
        if t < self.a:
            level = 1024 * t // max(self.a, 1)
        elif t < self.a + self.d:
            level = 1024 - (1024 - self.s * 1024 // 100) * (t - self.a) // self.d
        else:
            level = self.s * 1024 // 100
        left = self.ms - t
        if left < self.r:
            level = level * left // max(self.r, 1)
        return level

    def render(self, out):
        n = self.ms * RATE // 1000
        start = self.at * RATE // 1000
        phase = 0
        noise, held, hold_phase = _clock(self.seed & 0x7FFF or 1, 60), 0, 0  # past the seed's run of zeros
        amp = self.vol * 32767 // 100
        wide = max(self.duty, 100 - self.duty)
        hi, lo = 32767 * (100 - self.duty) // wide, -32767 * self.duty // wide
        edge = self.duty * 1024 // 100
        for i in range(n):
            t = i * 1000 // RATE
            if self.arp:
                f = self.arp[(t // self.step) % len(self.arp)]
            else:
                f = self.f0 + (self.f1 - self.f0) * i // n
            if self.vib_depth:
                f += self.vib_depth * SINE[(self.vib_rate * i * SINE_STEPS // RATE) % SINE_STEPS] // 32767
            step = max(f, 1) * (1 << 32) // RATE
            phase = (phase + step) & 0xFFFFFFFF
            p = phase >> 22  # 0..1023
            # Square and saw: the mean of four points across the sample, which
            # softens their edges and keeps most of their overtones above
            # half the rate from folding back as harsh inharmonic tones.
            if self.wave == "square":  # levels that average to zero at any duty
                high = sum(((phase - step * k // OVERSAMPLE) & 0xFFFFFFFF) >> 22 < edge for k in range(OVERSAMPLE))
                v = (hi * high + lo * (OVERSAMPLE - high)) // OVERSAMPLE
            elif self.wave == "saw":
                v = sum((((phase - step * k // OVERSAMPLE) & 0xFFFFFFFF) >> 22) * 64 - 32767
                        for k in range(OVERSAMPLE)) // OVERSAMPLE
            elif self.wave == "tri":
                v = (p * 128 - 32767) if p < 512 else (32767 - (p - 512) * 128)
            elif self.wave == "sine":
                v = SINE[p]
            else:
                hold_phase += step
                while hold_phase >= 1 << 32:
                    hold_phase -= 1 << 32
                    noise = _clock(noise, 8)  # eight fresh bits a value
                    held = (noise & 0xFF) * 257 - 32767
                v = held
            j = start + i
            if j < len(out):
                out[j] += v * amp // 32767 * self.envelope(t) // 1024


def parse(path):
    """[(number, name, [layers])] in the file's order."""
    effects = []
    for n, line in read_lines(path):
        if not line.strip():
            continue
        where = "%s:%d" % (path, n)
        head, _, rest = line.partition(" ")
        words = line.split()
        if len(words) < 3 or not words[0].isdigit():
            raise SourceError(where + ": NUMBER NAME LAYER [| LAYER ...]")
        layers = []
        for text in " ".join(words[2:]).split("|"):
            w = text.split()
            opts = dict(kv.split("=", 1) for kv in w[1:] if "=" in kv)
            layers.append(Layer(w[0], opts, where))
        effects.append((int(words[0]), words[1], layers))
    return effects


def render(layers):
    length = max((l.at + l.ms) * RATE // 1000 for l in layers)
    mixed = [0] * length
    for l in layers:
        l.render(mixed)
    return [max(-32767, min(32767, v)) for v in mixed]


def wav(samples, rate=RATE):
    """Canonical WAV: RIFF, "fmt " (16 bytes, PCM, mono, 16-bit), "data"."""
    data = struct.pack("<%dh" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE"
            + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)
