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
The layers are synthesised at 22,050 Hz (the rate their square and saw
edges are softened for), then interpolated to the mixer's 44,100 Hz by a
half-band filter: the mixer steps an effect by the nearest sample, so a
22,050 Hz effect would play each sample twice and mirror its spectrum
about 11,025 Hz. The interpolation keeps the sound below 10 kHz as it is
and puts nothing above 12 kHz. Where the interpolation rings past the
-2 dBFS ceiling, a gain that dips for a few milliseconds brings those
samples down; a slow bump, zero at both ends, then takes out what is left
of the mean. Everything after the filter's coefficients
is integer arithmetic; the WAV is 16-bit mono at 44,100 Hz with the "fmt "
chunk first.
"""
import math
import struct

from sprites import SourceError, read_lines

SYNTH_RATE = 22050
RATE = 44100  # the mixer's rate: one stored sample an output frame
WAVES = ("square", "saw", "tri", "sine", "noise")
SINE_STEPS = 1024
OVERSAMPLE = 4
HALF_TAPS = 32  # taps on each side of an interpolated sample
FILTER_BITS = 20
PEAK = 26000  # -2 dBFS: room for the mixer to add effects and music
LIMIT_REACH = 88  # 2 ms each side: how far a peak's gain reduction spreads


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
        n = self.ms * SYNTH_RATE // 1000
        start = self.at * SYNTH_RATE // 1000
        phase = 0
        noise, held, hold_phase = _clock(self.seed & 0x7FFF or 1, 60), 0, 0  # past the seed's run of zeros
        amp = self.vol * 32767 // 100
        wide = max(self.duty, 100 - self.duty)
        hi, lo = 32767 * (100 - self.duty) // wide, -32767 * self.duty // wide
        edge = self.duty * 1024 // 100
        for i in range(n):
            t = i * 1000 // SYNTH_RATE
            if self.arp:
                f = self.arp[(t // self.step) % len(self.arp)]
            else:
                f = self.f0 + (self.f1 - self.f0) * i // n
            if self.vib_depth:
                f += self.vib_depth * SINE[(self.vib_rate * i * SINE_STEPS // SYNTH_RATE) % SINE_STEPS] // 32767
            step = max(f, 1) * (1 << 32) // SYNTH_RATE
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


def _half_band():
    """The odd taps c[k] (at distance 2k + 1 from the new sample, 44,100 Hz
    steps) of a half-band low-pass: a sinc cut at 11,025 Hz under a Kaiser
    window (beta 10), in FILTER_BITS fixed point, the two sides summing to
    exactly one. Only +, -, *, / and sqrt, which IEEE arithmetic rounds
    the same everywhere."""
    def i0(x):
        term, total, k = 1.0, 1.0, 1
        while term > 1e-18 * total:
            half = x / (2 * k)
            term *= half * half
            total += term
            k += 1
        return total

    beta, n = 10.0, HALF_TAPS
    taps = []
    for k in range(n):
        t = (2 * k + 1) / (2 * n)
        taps.append((-1) ** k / (math.pi * (k + 0.5)) * i0(beta * math.sqrt(1 - t * t)) / i0(beta))
    total = 2 * sum(taps)
    out = [round(v / total * (1 << FILTER_BITS)) for v in taps]
    out[0] += ((1 << FILTER_BITS) - 2 * sum(out)) // 2  # the sum exact (the rounding error is even)
    return out


HALF_BAND = _half_band()


def upsample(samples):
    """Twice the rate: the samples as they are at even places, between
    them the half-band interpolation."""
    n, taps = len(samples), len(HALF_BAND)
    padded = [0] * taps + samples + [0] * taps
    between = [0] * n
    for k, c in enumerate(HALF_BAND):
        before = padded[taps - k:taps - k + n]  # sample i - k
        after = padded[taps + 1 + k:taps + 1 + k + n]  # sample i + 1 + k
        between = [acc + c * (a + b) for acc, a, b in zip(between, before, after)]
    half = 1 << (FILTER_BITS - 1)
    out = []
    for v, w in zip(samples, between):
        out += [v, (w + half) >> FILTER_BITS]
    return out


def limit(samples, ceiling=PEAK, reach=LIMIT_REACH):
    """Brings the few samples above the ceiling (the interpolation rings
    past a sharp edge by up to a tenth) down to it with a gain that falls
    and rises again over 2 ms each side: the rest keeps its level, and a
    change of gain that slow adds nothing high. Each sample's gain is the
    mean, over the reach, of the lowest gain any sample within the reach
    needs, so it never exceeds what the sample itself needs."""
    one = 1 << 16
    n = len(samples)
    low = [one] * n
    for i, v in enumerate(samples):
        if abs(v) > ceiling:
            need = ceiling * one // abs(v)
            for j in range(max(0, i - reach), min(n, i + reach + 1)):
                low[j] = min(low[j], need)
    if n == 0 or min(low) == one:
        return list(samples)
    sums = [0]
    for g in [one] * reach + low + [one] * reach:
        sums.append(sums[-1] + g)
    width = 2 * reach + 1
    out = []
    for i, v in enumerate(samples):
        gain = (sums[i + width] - sums[i]) // width
        out.append(abs(v) * gain >> 16 if v >= 0 else -(abs(v) * gain >> 16))
    return out


def remove_mean(samples):
    """Subtracts the mean shaped as a bump 4t(1 - t) over the whole
    effect: well below hearing, and zero at both ends (no click)."""
    n = len(samples)
    if n < 3:
        return list(samples)
    bump = [4 * i * (n - 1 - i) for i in range(n)]
    weight = sum(bump)
    total = sum(samples)
    return [v - (total * b * 2 + weight) // (2 * weight) for v, b in zip(samples, bump)]


def render(layers):
    length = max((l.at + l.ms) * SYNTH_RATE // 1000 for l in layers)
    mixed = [0] * length
    for l in layers:
        l.render(mixed)
    mixed = [max(-32767, min(32767, v)) for v in mixed]
    return [max(-32767, min(32767, v)) for v in remove_mean(limit(upsample(mixed)))]


def wav(samples, rate=RATE):
    """Canonical WAV: RIFF, "fmt " (16 bytes, PCM, mono, 16-bit), "data"."""
    data = struct.pack("<%dh" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE"
            + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)
