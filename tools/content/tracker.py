"""Music: the tracker notation of content/bgm/*.trk to 4-channel MOD files
("M.K.", 31 samples), using only effects the game's player knows:
0 arpeggio, 4 vibrato, C volume, D pattern break, EC note cut, F speed.

    title NAME
    speed 6                    ticks per row
    tempo 125                  beats a minute (the player's tick rate)
    instrument N NAME WAVE key=value ...
        WAVE square, saw, tri, sine, organ: one looped cycle of cycle=N
        samples (32: C-2 sounds as middle C; 64 an octave lower), duty=N
        percent for square (levels set so the cycle averages to zero),
        vol=N (0..64, the default volume)
        WAVE kick, snare, hat: a drum of len=N samples at 8363 Hz, played
        at C-2; vol=N
    alias NAME = @N NOTE       a name for an instrument and a note (drums)
    pattern NAME ROWS          then one or more lines per channel:
      1: @1 v40 C3/4 E3/2 r/2 ...
    order NAME NAME ...        the song; it loops to its start

Channel lines hold tokens: @N selects instrument N; vNN sets the volume of
the notes that follow (v- goes back to the instrument's); a note is a
letter, an optional # or b and an octave 1..3 (C-1 to B-3), or an alias,
with /N for its length in rows (the last length when left out), ~ for
vibrato and ^XY for an arpeggio of X and Y semitones; r/N rests, -/N cuts
the sounding note and rests; '|' is ignored (bar lines). Each channel of
a pattern must fill its rows exactly.
"""
import re
import struct

from sfx import SINE, SINE_STEPS
from sprites import SourceError, read_lines

PERIODS = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
           428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
           214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113]
NOTE_INDEX = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
CYCLE_WAVES = ("square", "saw", "tri", "sine", "organ")
DRUMS = ("kick", "snare", "hat")
EFFECTS_USED = {0x0, 0x4, 0xC, 0xD, 0xE, 0xF}


def note_number(text):
    """0..35 for C-1..B-3, or None."""
    m = re.fullmatch(r"([A-G])([#b]?)([1-3])", text)
    if not m:
        return None
    n = NOTE_INDEX[m.group(1)] + {"#": 1, "b": -1, "": 0}[m.group(2)] + 12 * (int(m.group(3)) - 1)
    return n if 0 <= n < 36 else None


class Instrument:
    def __init__(self, number, name, wave, opts, where):
        if wave not in CYCLE_WAVES + DRUMS:
            raise SourceError(where + ": unknown wave " + wave)
        self.number, self.name, self.wave = number, name, wave
        self.volume = int(opts.get("vol", 48))
        self.cycle = int(opts.get("cycle", 32))
        self.duty = int(opts.get("duty", 50))
        self.length = int(opts.get("len", 2000))
        self.seed = int(opts.get("seed", 7))
        if not 0 <= self.volume <= 64 or self.cycle % 2 or self.length % 2:
            raise SourceError(where + ": vol 0..64, even cycle and len")

    def sample(self):
        """(signed 8-bit bytes, loop start, loop length) in bytes."""
        if self.wave in CYCLE_WAVES:
            n = self.cycle
            out = []
            for i in range(n):
                p = i * SINE_STEPS // n
                if self.wave == "square":  # two levels that average to zero
                    wide = max(self.duty, 100 - self.duty)
                    v = 96 * (100 - self.duty) // wide if i * 100 < self.duty * n else -96 * self.duty // wide
                elif self.wave == "saw":
                    v = (2 * i + 1) * 96 // n - 96  # -93..93 on 32 samples: a mean of zero
                elif self.wave == "tri":
                    v = (i * 384 // n - 96) if i < n // 2 else (96 - (i - n // 2) * 384 // n)
                elif self.wave == "sine":
                    v = SINE[p] * 100 // 32767
                else:  # organ: the tone and its octave
                    v = (SINE[p] * 70 + SINE[(2 * p) % SINE_STEPS] * 35) // 32767
                out.append(max(-127, min(127, v)))
            return bytes(v & 255 for v in out), 0, n
        out = []
        noise = self.seed
        phase = 0
        for i in range(self.length):
            decay = (self.length - i) * 256 // self.length
            noise = (noise * 1103515245 + 12345) & 0x7FFFFFFF
            rnd = (noise >> 16) % 256 - 128
            if self.wave == "kick":
                # a falling sine: 180 Hz to 45 Hz at 8363 samples a second
                f = 45 + 135 * (self.length - i) // self.length
                phase = (phase + f * SINE_STEPS * 256 // 8363) % (SINE_STEPS * 256)
                v = SINE[phase // 256] * 120 // 32767 * decay * decay // 65536
            elif self.wave == "snare":
                phase = (phase + 190 * SINE_STEPS * 256 // 8363) % (SINE_STEPS * 256)
                tone = SINE[phase // 256] * 50 // 32767
                v = (rnd * 80 // 128 + tone) * decay * decay // 65536
            else:
                d = max(decay * 4 - 768, 0)
                v = rnd * 90 // 128 * d // 256
            out.append(max(-127, min(127, v)))
        return bytes(v & 255 for v in out), 0, 0


class Song:
    def __init__(self, where):
        self.where = where
        self.title, self.speed, self.tempo = "", 6, 125
        self.instruments = {}
        self.aliases = {}
        self.patterns = {}  # name -> (rows, {channel: [cells]})
        self.order = []


def parse(path):
    song = Song(path)
    current = None
    for n, line in read_lines(path):
        where = "%s:%d" % (path, n)
        words = line.split()
        if not words:
            continue
        key = words[0]
        try:
            if key == "title":
                song.title = line.split(None, 1)[1].strip()
            elif key in ("speed", "tempo"):
                setattr(song, key, int(words[1]))
            elif key == "instrument":
                opts = dict(w.split("=", 1) for w in words[4:])
                ins = Instrument(int(words[1]), words[2], words[3], opts, where)
                if not 1 <= ins.number <= 31:
                    raise SourceError(where + ": instruments are numbered 1..31")
                song.instruments[ins.number] = ins
            elif key == "alias":
                if words[2] != "=" or not words[3].startswith("@"):
                    raise SourceError(where + ": alias NAME = @N NOTE")
                song.aliases[words[1]] = (int(words[3][1:]), words[4])
            elif key == "pattern":
                current = words[1]
                song.patterns[current] = (int(words[2]), {1: [], 2: [], 3: [], 4: []}, where)
            elif re.fullmatch(r"[1-4]:", key) and current:
                song.patterns[current][1][int(key[0])].append((words[1:], where))
            elif key == "order":
                song.order += words[1:]
            else:
                raise SourceError(where + ": unknown line " + key)
        except (IndexError, ValueError) as e:
            raise SourceError("%s: bad %s line (%s)" % (where, key, e)) from None
    return song


def channel_cells(song, tokens, rows, where):
    """The cells (sample, period index or None, effect, param) of one channel."""
    cells = []
    ins, vol, length = 0, None, 1
    for tok in tokens:
        if tok == "|":
            continue
        if tok.startswith("@"):
            ins = int(tok[1:])
            if ins not in song.instruments:
                raise SourceError("%s: no instrument %d" % (where, ins))
            continue
        if re.fullmatch(r"v(\d+|-)", tok):
            vol = None if tok == "v-" else int(tok[1:])
            if vol is not None and vol > 64:
                raise SourceError(where + ": volume above 64")
            continue
        m = re.fullmatch(r"([^/~^]+)(?:/(\d+))?(~?)(?:\^([0-9A-Fa-f]{2}))?", tok)
        if not m:
            raise SourceError("%s: bad token %s" % (where, tok))
        name, ln, vib, arp = m.groups()
        length = int(ln) if ln else length
        if length < 1:
            raise SourceError(where + ": a length of at least one row")
        if name == "r":
            cells += [(0, None, 0, 0)] * length
            continue
        if name == "-":
            cells += [(0, None, 0xE, 0xC0)] + [(0, None, 0, 0)] * (length - 1)
            continue
        sample = ins
        if name in song.aliases:
            sample, name = song.aliases[name]
        note = note_number(name)
        if note is None:
            raise SourceError("%s: bad note %s" % (where, name))
        if sample == 0:
            raise SourceError(where + ": a note before any instrument")
        effect, param = 0, 0
        if vib:
            effect, param = 0x4, 0x42
        elif arp:
            effect, param = 0x0, int(arp, 16)
        elif vol is not None:
            effect, param = 0xC, vol
        first = (sample, note, effect, param)
        rest = [(0, None, effect, param) if effect in (0x0, 0x4) and param else (0, None, 0, 0)] * (length - 1)
        cells += [first] + rest
    if len(cells) != rows:
        raise SourceError("%s: the channel fills %d rows of %d" % (where, len(cells), rows))
    return cells


def compile_song(song):
    """The MOD file's bytes."""
    if not song.order:
        raise SourceError(song.where + ": no order")
    names = [p for p in song.order if p not in song.patterns]
    if names:
        raise SourceError(song.where + ": order names no pattern " + names[0])
    used = list(dict.fromkeys(song.order))
    if len(used) > 64 or len(song.order) > 128:
        raise SourceError(song.where + ": at most 64 patterns and 128 orders")
    pattern_bytes = []
    for index, name in enumerate(used):
        rows, channels, where = song.patterns[name]
        if not 1 <= rows <= 64:
            raise SourceError(where + ": a pattern has 1..64 rows")
        grid = [channel_cells(song, [t for toks, _ in channels[c] for t in toks], rows,
                              channels[c][0][1] if channels[c] else where) for c in (1, 2, 3, 4)]
        extra = []
        if index == 0 and song.order[0] == name:
            extra += [(0, 0xF, song.speed), (0, 0xF, song.tempo)]
        if rows < 64:
            extra.append((rows - 1, 0xD, 0))
        for row, eff, param in extra:
            free = [c for c in range(4) if grid[c][row][2] == 0 and grid[c][row][3] == 0]
            if not free:
                raise SourceError("%s: row %d has no channel free for effect %X" % (where, row, eff))
            s, note, _, _ = grid[free[0]][row]
            grid[free[0]][row] = (s, note, eff, param)
        data = bytearray()
        for r in range(64):
            for c in range(4):
                s, note, eff, param = grid[c][r] if r < rows else (0, None, 0, 0)
                period = PERIODS[note] if note is not None else 0
                data += bytes([(s & 0xF0) | (period >> 8), period & 0xFF, ((s & 0x0F) << 4) | eff, param])
        pattern_bytes.append(bytes(data))
    out = bytearray(song.title.encode("ascii")[:20].ljust(20, b"\0"))
    samples = []
    for n in range(1, 32):
        ins = song.instruments.get(n)
        if ins is None:
            out += bytes(30)
            samples.append(b"")
            continue
        data, loop_start, loop_len = ins.sample()
        out += ins.name.encode("ascii")[:22].ljust(22, b"\0")
        out += struct.pack(">HBBHH", len(data) // 2, 0, ins.volume, loop_start // 2, loop_len // 2 if loop_len else 1)
        samples.append(data)
    out += bytes([len(song.order), 127])
    order = [used.index(p) for p in song.order]
    out += bytes(order + [0] * (128 - len(order)))
    out += b"M.K."
    for p in pattern_bytes:
        out += p
    for s in samples:
        out += s
    return bytes(out)


def effects_of(mod):
    """The set of effect numbers a MOD's patterns use (linter and tests)."""
    count = max(mod[952:952 + mod[950]]) + 1
    used = set()
    for i in range(count * 64 * 4):
        cell = mod[1084 + 4 * i:1088 + 4 * i]
        if cell[2] & 0x0F or cell[3]:
            used.add(cell[2] & 0x0F)
    return used
