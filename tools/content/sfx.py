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
Square, saw, triangle and sine are drawn at the mixer's 44,100 Hz (it
steps an effect by the nearest sample: one stored sample an output frame)
and band-limited: each jump of a square or saw, and each corner of a
triangle, is drawn as the jump (or corner) of a wave low-passed at
11,025 Hz, placed at its exact time between samples. Their spectrum is
their harmonics up to 10 kHz as they are, fading out by 12 kHz, and
nothing else: what the bare wave holds above half the rate, which would
fold back below it as tones off the harmonics, is never drawn.
The envelope moves sample by sample. Noise is drawn at 22,050 Hz and
interpolated to 44,100 Hz by a half-band filter, which keeps it below
10 kHz as it is and puts nothing above 12 kHz; an effect's length is
therefore a whole number of 22,050 Hz samples. Where a sharp edge rings
past the -2 dBFS ceiling, a gain that dips for a few milliseconds brings
those samples down; a slow bump, zero at both ends, then takes out what
is left of the mean. Everything after the filters' coefficients is
integer arithmetic; the WAV is 16-bit mono at 44,100 Hz with the "fmt "
chunk first.
"""
import math
import struct

from sprites import SourceError, read_lines

NOISE_RATE = 22050  # noise is drawn at half the rate, then interpolated
RATE = 44100  # the mixer's rate: one stored sample an output frame
WAVES = ("square", "saw", "tri", "sine", "noise")
SINE_STEPS = 1024
HALF_TAPS = 32  # taps on each side of an interpolated sample
FILTER_BITS = 20
EDGE_REACH = 96  # samples each side of a jump that its band-limited shape reaches
EDGE_STEPS = 64  # table points a sample
EDGE_BITS = 20
KAISER_BETA = 10.0
ENV_ONE = 1 << 16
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

    def level(self, i, rate):
        """Envelope level 0..ENV_ONE at sample i of the layer, drawn at rate."""
        t = i * 1000  # ms, in 1/rate steps
        attack, decay, release = self.a * rate, self.d * rate, self.r * rate
        if t < attack:
            level = ENV_ONE * t // attack
        elif t < attack + decay:
            level = ENV_ONE - (ENV_ONE - self.s * ENV_ONE // 100) * (t - attack) // decay
        else:
            level = self.s * ENV_ONE // 100
        left = self.ms * rate - t
        if left < release:
            level = level * left // release
        return level

    def render(self, out, rate):
        """Adds the layer into out, drawn at rate (NOISE_RATE or a whole
        multiple of it: the layer starts and ends on whole 22,050 Hz
        samples, so that layers at either rate line up)."""
        per = rate // NOISE_RATE
        n = self.ms * NOISE_RATE // 1000 * per
        start = self.at * NOISE_RATE // 1000 * per
        wave = [0] * n
        phase = 0
        noise, held, hold_phase = _clock(self.seed & 0x7FFF or 1, 60), 0, 0  # past the seed's run of zeros
        amp = self.vol * 32767 // 100
        wide = max(self.duty, 100 - self.duty)
        hi, lo = 32767 * (100 - self.duty) // wide, -32767 * self.duty // wide  # averaging zero at any duty
        fall = (self.duty << 32) // 100
        jumps, corners = [], []  # (sample, how far the phase has run past the edge, step, size)
        for i in range(n):
            if self.arp:
                f = self.arp[(i * 1000 // rate // self.step) % len(self.arp)]
            else:
                f = self.f0 + (self.f1 - self.f0) * i // n
            if self.vib_depth:
                f += self.vib_depth * SINE[(self.vib_rate * i * SINE_STEPS // rate) % SINE_STEPS] // 32767
            step = (max(f, 1) << 32) // rate
            run = phase + step
            phase = run & 0xFFFFFFFF
            wrapped = run >> 32
            # Square, saw and triangle: the bare wave, and where between the
            # last sample and this one it jumped or turned.
            if self.wave == "square":
                v = hi if phase < fall else lo
                if wrapped:
                    jumps.append((i, phase, step, hi - lo))
                for edge in (fall, fall + (1 << 32)):  # the fall, this turn or (past a wrap) the next
                    if run - step < edge <= run:
                        jumps.append((i, run - edge, step, lo - hi))
            elif self.wave == "saw":
                v = (phase >> 16) - 32768
                if wrapped:
                    jumps.append((i, phase, step, -65536))
            elif self.wave == "tri":  # slopes of +-step / 2 ** 15 a sample: its corners turn by 2 * step
                v = (phase >> 15) - 32768 if phase < 1 << 31 else (((1 << 32) - phase) >> 15) - 32768
                if wrapped:
                    corners.append((i, phase, step, 2 * step))
                if run - step < 1 << 31 <= run:
                    corners.append((i, run - (1 << 31), step, -2 * step))
            elif self.wave == "sine":  # between two points of the table: no steps to sound above 11 kHz
                at, frac = phase >> 22, (phase >> 6) & 0xFFFF
                v = SINE[at] + ((SINE[(at + 1) % SINE_STEPS] - SINE[at]) * frac >> 16)
            else:
                hold_phase += step
                while hold_phase >= 1 << 32:
                    hold_phase -= 1 << 32
                    noise = _clock(noise, 8)  # eight fresh bits a value
                    held = (noise & 0xFF) * 257 - 32767
                v = held
            wave[i] = v
        for i, past, step, size in jumps:
            _band_limit(wave, i, past, step, size, EDGE_STEP, 0, True)
        for i, past, step, size in corners:
            _band_limit(wave, i, past, step, size, EDGE_RAMP, 15, False)
        for i, v in enumerate(wave):
            j = start + i
            if j < len(out):
                out[j] += v * amp // 32767 * self.level(i, rate) >> 16


def _band_limit(wave, i, past, step, size, table, shift, jump):
    """Swaps the bare jump (or corner) of size (in 2 ** shift units) that
    the wave made past / step of a sample before sample i for the
    band-limited one: adds the table's difference at each sample within
    EDGE_REACH, interpolated between its points."""
    reach, steps = EDGE_REACH, EDGE_STEPS
    fine = past * steps * 256 // step  # the edge's distance before sample i, in 1/256 points
    at, frac = fine >> 8, fine & 255
    before = table[at:at + 2 * reach * steps:steps]  # x = k + past / step, k = -reach..reach - 1
    after = table[at + 1:at + 1 + 2 * reach * steps:steps]
    bits = EDGE_BITS + 8 + shift
    half = 1 << (bits - 1)
    bare = 256 << EDGE_BITS if jump else 0  # the bare step's 1 from the edge on
    for k in range(-reach, reach):
        j = i + k
        if 0 <= j < len(wave):
            v = before[k + reach] * (256 - frac) + after[k + reach] * frac - (bare if k >= 0 else 0)
            wave[j] += (size * v + half) >> bits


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


def _i0(x):
    """The modified Bessel function I0, by its series."""
    term, total, k = 1.0, 1.0, 1
    while term > 1e-18 * total:
        half = x / (2 * k)
        term *= half * half
        total += term
        k += 1
    return total


def _half_band():
    """The odd taps c[k] (at distance 2k + 1 from the new sample, 44,100 Hz
    steps) of a half-band low-pass: a sinc cut at 11,025 Hz under a Kaiser
    window (beta 10), in FILTER_BITS fixed point, the two sides summing to
    exactly one. Only +, -, *, / and sqrt, which IEEE arithmetic rounds
    the same everywhere."""
    n = HALF_TAPS
    taps = []
    for k in range(n):
        t = (2 * k + 1) / (2 * n)
        taps.append((-1) ** k / (math.pi * (k + 0.5)) * _i0(KAISER_BETA * math.sqrt(1 - t * t)) / _i0(KAISER_BETA))
    total = 2 * sum(taps)
    out = [round(v / total * (1 << FILTER_BITS)) for v in taps]
    out[0] += ((1 << FILTER_BITS) - 2 * sum(out)) // 2  # the sum exact (the rounding error is even)
    return out


HALF_BAND = _half_band()


def _quarter_sin(q, quarter):
    """sin(pi/2 * q / quarter) for a whole q, folded into the first quarter
    turn and summed by its Taylor series: only +, -, * and /."""
    q %= 4 * quarter
    sign = 1.0
    if q >= 2 * quarter:
        q, sign = q - 2 * quarter, -1.0
    if q > quarter:
        q = 2 * quarter - q
    x = math.pi / 2 * q / quarter
    term, total, n = x, x, 1
    while abs(term) > 1e-20:
        term = -term * x * x / ((n + 1) * (n + 2))
        total += term
        n += 2
    return sign * total


def _edge_tables():
    """A jump and a corner of a wave low-passed at 11,025 Hz (a sinc under a
    Kaiser window, beta 10, of EDGE_REACH samples each side),
    for x from -EDGE_REACH to EDGE_REACH samples, EDGE_STEPS points a
    sample: the unit step filtered (0 before, 1 after), and what the unit
    ramp filtered adds to the bare ramp (0 at both ends). EDGE_BITS fixed
    point; a point of padding at the end lets a lookup read the point after
    the last."""
    reach, steps = EDGE_REACH, EDGE_STEPS
    count = 2 * reach * steps
    pulse = []
    for m in range(-reach * steps, reach * steps + 1):
        x = m / steps
        t = x / reach
        sinc = 0.5 if m == 0 else _quarter_sin(m, steps) / (math.pi * x)  # sin(pi x / 2) / (pi x)
        pulse.append(sinc * _i0(KAISER_BETA * math.sqrt(max(0.0, 1 - t * t))) / _i0(KAISER_BETA))
    rising, total = [0.0], 0.0  # by the trapezoid rule
    for a, b in zip(pulse, pulse[1:]):
        total += (a + b) / 2
        rising.append(total)
    step = [v / total for v in rising]
    ramp, area = [0.0], 0.0
    for m in range(count):
        area += (step[m] + step[m + 1]) / 2 / steps
        ramp.append(area - max(0, m + 1 - reach * steps) / steps)
    # The filtered step less the bare one is odd about x = 0, so the ramp's
    # difference ends at zero; the little rounding left is spread evenly.
    ramp = [v - ramp[-1] * m / count for m, v in enumerate(ramp)]
    one = 1 << EDGE_BITS
    return [round(v * one) for v in step] + [one], [round(v * one) for v in ramp] + [0]


EDGE_STEP, EDGE_RAMP = _edge_tables()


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
    length = max((l.at + l.ms) * NOISE_RATE // 1000 for l in layers)
    noise = [0] * length
    tones = [0] * (2 * length)
    for l in layers:
        if l.wave == "noise":
            l.render(noise, NOISE_RATE)
        else:
            l.render(tones, RATE)
    noise = [max(-32767, min(32767, v)) for v in noise]
    mixed = [a + b for a, b in zip(upsample(noise), tones)]
    return [max(-32767, min(32767, v)) for v in remove_mean(limit(mixed))]


def wav(samples, rate=RATE):
    """Canonical WAV: RIFF, "fmt " (16 bytes, PCM, mono, 16-bit), "data"."""
    data = struct.pack("<%dh" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE"
            + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)
