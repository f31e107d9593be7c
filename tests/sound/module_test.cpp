// The module player tick by tick: modules built in code, the engine stepped
// one output frame at a time through the mixer, its state checked per tick.
#include <gtest/gtest.h>

#include "sound/yss_tables.h"
#include "tests/sound/yss_fixtures.h"

namespace module_test {

// Builds a sample of bytes copies of one signed level; only its data is set.
ModSample Constant(int8_t level, size_t bytes = 2000) {
  ModSample s;
  s.data.assign(bytes, level);
  return s;
}

struct Loaded {
  // Copies the image into its own bytes and loads from that copy with the flag false, which keeps
  // a pointer into the buffer instead of copying. Because bytes is declared first, it outlives
  // music.
  explicit Loaded(const Bytes& image, bool loop = false) : bytes(image) {
    EXPECT_EQ(0, music.load(bytes.data(), uint32_t(bytes.size()), false));
    music.loop(loop);
  }
  Bytes bytes;
  yssMusic music;
};

// A module loaded and started on a fresh speaker.
struct Playing {
  // loaded is declared before speaker, so the module exists before the speaker plays it and is
  // destroyed after it; the music must start on channel 0.
  Playing(const Bytes& image, unsigned rate) : loaded(image), speaker(rate) {
    EXPECT_EQ(0, speaker->playMusic(&loaded.music, YSS_FIRST_FREE));
  }
  Loaded loaded;
  PullSpeaker speaker;
};

struct Visit {
  uint32_t order, row;
  bool operator==(const Visit& o) const { return order == o.order && row == o.row; }
};
std::ostream& operator<<(std::ostream& os, const Visit& v) { return os << v.order << ":" << v.row; }

// The rows the engine reads, in order, until it stops or maxRows are read.
// The row time at which a finished song stops reads no row.
std::vector<Visit> PlayRows(PullSpeaker& s, size_t maxRows) {
  std::vector<Visit> visits;
  yssMusicChannel& ch = s.music();
  // The frame cap ends the walk for a song that never stops or reads fewer rows than maxRows.
  for (size_t frames = 0; visits.size() < maxRows && frames < 2000000 && ch.playing(); ++frames) {
    // A row is read on the coming frame when the tick counter equals ticksPerRow and no pattern
    // delay remains, so the visit is recorded before the frame that reads it.
    const bool reads = ch.tick() == ch.ticksPerRow() && ch.patternDelay() == 0;
    if (reads) visits.push_back({ch.orderPosition(), ch.row()});
    s.mix(1);
    // Undoes the visit pushed above when that frame ended the song instead.
    if (reads && !ch.playing()) visits.pop_back();
  }
  return visits;
}

// Frames until the engine next stands at tick t of a row (after its boundary).
void RunToTick(PullSpeaker& s, uint32_t t) {
  yssMusicChannel& ch = s.music();
  // A sampleCounter() of 0 marks the first frame of tick t; the loop gives up after a million
  // frames.
  for (int i = 0; i < 1000000 && !(ch.tick() == t && ch.sampleCounter() == 0); ++i) s.mix(1);
}

TEST(ModuleFormat, Signatures) {
  struct Case {
    const char* sig;
    int voices;
  } cases[] = {{"M.K.", 4}, {"M!K!", 4}, {"6CHN", 6}, {"8CHN", 8}, {"16CH", 16}, {"32CH", 32},
               {"99CH", 99}, {"FLT4", 0}, {"OCTA", 0}, {"m.k.", 0}, {"xCHN", 0}};
  // The four-character tag decides the voice count: M.K. and M!K! mean 4, nCHN and nnCH give their
  // digits, and any other tag, lowercase included, gives 0.
  for (const Case& c : cases)
    EXPECT_EQ(c.voices, yssMusic::translatePTSign(reinterpret_cast<const signed char*>(c.sig))) << c.sig;
}

TEST(ModuleFormat, CopyTakesTheImageAsItsHeaderDescribesIt) {
  ModSample s = Constant(10, 100);
  // Two patterns of 4 voices * 64 rows * 4 bytes = 1024 each follow the 1084-byte header, then the
  // samples' 100 and 50 bytes.
  Bytes image = ModBuilder(4).sample(1, s).sample(3, Constant(5, 50)).orders({0, 1, 0}).build();
  image.resize(image.size() + 77, 0xAB);  // trailing bytes are not part of the module
  yssMusic m;
  // The flag true copies the image: m.data() differs from image.data(), and size() covers only
  // what the header describes, not the 77 extra bytes.
  ASSERT_EQ(0, m.load(image.data(), uint32_t(image.size()), true));
  EXPECT_EQ(1084u + 2048u + 150u, m.size());
  EXPECT_NE(image.data(), m.data());
  // The order table {0, 1, 0} names patterns 0 and 1, so the pattern count is 2.
  EXPECT_EQ(2u, yssMusic::getNumPattern(m.data()));
  // A loaded module starts at 44100 Hz and pan 255; its volume is clamped to 64, and
  // frequency(22050) returns speed 64 as for sounds.
  EXPECT_EQ(44100u, m.baseFrequency());
  EXPECT_EQ(255u, m.pan());
  m.volume(100);
  EXPECT_EQ(64u, m.volume());
  EXPECT_EQ(64u, m.frequency(22050));
}

TEST(ModuleFormat, DamagedModulesReturnTheirCodes) {
  const Bytes good = SimpleModule();
  yssMusic m;
  // The error codes are -10 for a null image, -300 for an image shorter than its header, patterns
  // or samples need, and -100 for an unknown signature or an empty order list.
  EXPECT_EQ(-10, m.load(nullptr, 5000, false));
  EXPECT_EQ(-300, m.load(good.data(), 1000, false)) << "shorter than the header";
  EXPECT_EQ(-300, m.load(good.data(), uint32_t(good.size() - 1), true)) << "sample data cut short";
  EXPECT_EQ(-300, m.load(good.data(), 1084 + 1000, false)) << "pattern cut short";
  const Bytes flt = ModBuilder(4).signature("FLT4").build();
  EXPECT_EQ(-100, m.load(flt.data(), uint32_t(flt.size()), false));
  const Bytes empty = ModBuilder(4).orders({}).build();
  EXPECT_EQ(-100, m.load(empty.data(), uint32_t(empty.size()), false)) << "song length 0";
  // After the failed loads no data is held; a good load with the flag false then points at the
  // caller's buffer.
  EXPECT_EQ(nullptr, m.data());
  EXPECT_EQ(0, m.load(good.data(), uint32_t(good.size()), false));
  EXPECT_EQ(good.data(), m.data());
}

TEST(ModuleFormat, SongLengthAbove128ReadsOnlyTheOrderTable) {
  std::vector<uint8_t> orders(128, 0);
  orders[127] = 2;
  // songLength 200 is past the 128-entry order table; the highest entry, 2, gives 3 patterns.
  const Bytes image = ModBuilder(4).orders(orders).songLength(200).sample(1, Constant(1)).build();
  EXPECT_EQ(3u, yssMusic::getNumPattern(image.data()));
  EXPECT_EQ(1084u + 3 * 1024 + 2000, image.size());
  Loaded l(image);
  PullSpeaker s(2000);
  ASSERT_EQ(0, s->playMusic(&l.music, YSS_FIRST_FREE));
  // length() counts rows: only the 128 table entries are played, 128 * 64 = 8192 rows.
  EXPECT_EQ(128u * 64, s.music().length());
}

TEST(ModuleFormat, PlayMusicRefusesMoreThan32Voices) {
  // 33 voices load but cannot play; 32 voices is the most playMusic accepts.
  const Bytes image = ModBuilder(33).build();
  Loaded l(image);
  PullSpeaker s;
  EXPECT_EQ(YSS_CANNOT_PLAY, s->playMusic(&l.music, YSS_FIRST_FREE));
  const Bytes ok = ModBuilder(32).build();
  Loaded l32(ok);
  EXPECT_EQ(0, s->playMusic(&l32.music, YSS_FIRST_FREE));
  // The default speaker has two music channels, 0 and 1, so a named channel 2 is outside the music
  // pool.
  EXPECT_EQ(1, s->playMusic(&l32.music, YSS_FIRST_FREE));
  EXPECT_EQ(YSS_CANNOT_PLAY, s->playMusic(&l32.music, YSS_FIRST_FREE)) << "both music channels busy";
  s->stopMusics();
  EXPECT_EQ(YSS_CANNOT_PLAY, s->playMusic(&l32.music, 2));
  EXPECT_EQ(1, s->playMusic(&l32.music, 1));
}

TEST(ModuleTables, PeriodTableRows) {
  // The table holds sixteen rows of 84 periods, one row per finetune; row 0 starts at 1712 and
  // halves every 12 notes (856 at index 12).
  EXPECT_EQ(1712, yssPeriodTable[0]);
  EXPECT_EQ(856, yssPeriodTable[12]);
  EXPECT_EQ(113, yssPeriodTable[47]);
  EXPECT_EQ(13, yssPeriodTable[83]);
  EXPECT_EQ(1813, yssPeriodTable[8 * 84]);
  EXPECT_EQ(960, yssPeriodTable[8 * 84 + 11]);
  EXPECT_EQ(1724, yssPeriodTable[15 * 84]);
  EXPECT_EQ(913, yssPeriodTable[15 * 84 + 11]);
  for (int row = 0; row < 16; ++row) {
    const int last = yssPeriodTable[row * 84 + 83];
    EXPECT_TRUE(last == 13 || last == 12) << row;
    // Each row strictly decreases and ends at 12 or 13.
    for (int n = 1; n < 84; ++n) EXPECT_LT(yssPeriodTable[row * 84 + n], yssPeriodTable[row * 84 + n - 1]);
  }
}

TEST(ModuleTables, StepAndNoteTables) {
  yssSpeaker s;
  // createTables fills a step table indexed by period and a note table, for the given output rate.
  s.createTables(44100);
  // The step for period 428: 7159090 / 856 = 8363 Hz, and (8363 << 12) / 44100 = 776 in 12-bit
  // fixed point.
  EXPECT_EQ(776u, s.stepTable()[428]) << "8363 Hz";
  EXPECT_EQ(0u, s.stepTable()[0]);
  EXPECT_EQ(((uint64_t(7159090 / 2) << 12) / 44100), s.stepTable()[1]);
  EXPECT_EQ(((uint64_t(7159090 / 3424) << 12) / 44100), s.stepTable()[1712]);
  // noteTable maps a period to the nearest index in finetune row 0: 428 is note 24, periods 0 and
  // 1 fall to note 83, and 1712 is note 0.
  EXPECT_EQ(24u, s.noteTable()[428]);
  EXPECT_EQ(83u, s.noteTable()[0]);
  EXPECT_EQ(83u, s.noteTable()[1]);
  EXPECT_EQ(0u, s.noteTable()[1712]);
  EXPECT_EQ(12u, s.noteTable()[832]) << "856 and 808 are 24 away: the lower note";
  EXPECT_EQ(13u, s.noteTable()[831]);
  EXPECT_EQ(12u, yssSpeaker::findBestNoteIndex(850));
  // At half the rate each step doubles: (8363 << 12) / 22050 = 1553.
  s.createTables(22050);
  EXPECT_EQ(1553u, s.stepTable()[428]);
}

TEST(ModuleTiming, SamplesPerTickAndRowLength) {
  Loaded l(SimpleModule());
  PullSpeaker s(44100);
  ASSERT_EQ(0, s->playMusic(&l.music, YSS_FIRST_FREE));
  yssMusicChannel& ch = s.music();
  EXPECT_EQ(0u, ch.row());
  s.mix(1);
  // At 50 ticks a second and 44100 Hz a tick is 882 frames.
  EXPECT_EQ(882u, ch.samplesPerTick());
  EXPECT_EQ(1u, ch.row()) << "row 0 read on the first frame";
  s.mix(5298);
  EXPECT_EQ(1u, ch.row());
  s.mix(1);
  // A row of 6 ticks lasts 6 * (882 + 1) + 1 = 5299 frames, the same count rowFrames uses below.
  EXPECT_EQ(2u, ch.row()) << "the second row 5299 frames later";

  // The music's frequency scales the tempo.
  Loaded fast(SimpleModule());
  // Music frequency 88200 is twice the base 44100, so ticks come twice as often: 441 frames.
  fast.music.frequency(88200);
  PullSpeaker f(44100);
  f->playMusic(&fast.music, YSS_FIRST_FREE);
  f.mix(1);
  EXPECT_EQ(441u, f.music().samplesPerTick());
  Loaded slow(SimpleModule());
  slow.music.frequency(100);  // tempo factor 0: held at the slowest tick
  PullSpeaker w(44100);
  w->playMusic(&slow.music, YSS_FIRST_FREE);
  w.mix(2);
  EXPECT_EQ((uint64_t(44100) << 16) >> 8, w.music().samplesPerTick());
}

TEST(ModuleEffects, SpeedAndTempo) {
  struct Case {
    int param;
    // These are effect 15 parameters. Below 0x20 a parameter sets ticks per row (0x00 leaves the
    // default 6); from 0x20 up it sets the tempo, with tick rate tempo * 2 / 5. So 0x21 = 33 gives
    // 13, 0x7D = 125 gives 50, and 0xFF = 255 gives 102.
    uint32_t ticksPerRow, tickRate;
  } cases[] = {{0x1F, 31, 50}, {0x21, 6, 13}, {0x7D, 6, 50}, {0x00, 6, 50}, {0x01, 1, 50}, {0xFF, 6, 102}};
  for (const Case& c : cases) {
    Loaded l(ModBuilder(4).sample(1, Constant(1)).cell(0, 0, 1, 0, 0, 15, c.param).build());
    PullSpeaker s(44100);
    s->playMusic(&l.music, YSS_FIRST_FREE);
    s.mix(1);
    EXPECT_EQ(c.ticksPerRow, s.music().ticksPerRow()) << c.param;
    EXPECT_EQ(c.tickRate, s.music().tickRate()) << c.param;
    if (c.param == 0x21) {
      // This is the tick length at 13 ticks a second, in the same shifted form as the slow case
      // above.
      EXPECT_EQ((uint64_t(44100) << 16) / (13 * 256) >> 8, s.music().samplesPerTick());
    }
  }
}

// One row per order: a break on row 0 of every pattern but the one tested.
Bytes OrderWalk(int lastPattern, int effect, int param, std::vector<uint8_t> orders) {
  // Every pattern up to lastPattern opens with a note and D00 on voice 0, so each order plays one
  // row; the last pattern's cell is then given the effect under test instead.
  ModBuilder b(4);
  b.sample(1, Constant(1)).orders(orders);
  for (int p = 0; p <= lastPattern; ++p) b.cell(p, 0, 0, 1, 428, 13, 0);
  b.cell(lastPattern, 0, 0, 1, 428, effect, param);
  return b.build();
}

TEST(ModuleEffects, PositionJumpBackEndsOrLoops) {
  // Pattern 3 holds B00, a jump back to order 0, so the fifth order is never reached.
  const Bytes image = OrderWalk(3, 11, 0x00, {0, 1, 2, 3, 1});
  // A rate of 2000 Hz keeps the number of frames per row small.
  Playing once(image, 2000);
  PullSpeaker& s = once.speaker;
  EXPECT_EQ(std::vector<Visit>({{0, 0}, {1, 0}, {2, 0}, {3, 0}}), PlayRows(s, 10));
  EXPECT_FALSE(s.music().playing()) << "B00 on order 3 ends a module that does not loop";

  Loaded looped(image, true);
  PullSpeaker t(2000);
  t->playMusic(&looped.music, YSS_FIRST_FREE);
  EXPECT_EQ(std::vector<Visit>({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 0}, {1, 0}}), PlayRows(t, 6));

  // B03 on order 1 jumps forward over order 2 to order 3.
  const Bytes forward = OrderWalk(1, 11, 0x03, {0, 1, 0, 0});
  Playing f(forward, 2000);
  PullSpeaker& u = f.speaker;
  EXPECT_EQ(std::vector<Visit>({{0, 0}, {1, 0}, {3, 0}}), PlayRows(u, 3));
}

TEST(ModuleEffects, PatternBreakRowsAndDamagedRows) {
  ModBuilder b(6);
  b.sample(1, Constant(1)).orders({0, 1, 0, 1});
  // D12 on order 0 breaks to row 12 of the next order: the parameter reads as decimal digits.
  b.cell(0, 0, 5, 0, 0, 13, 0x12);
  b.cell(1, 12, 0, 0, 0, 13, 0x99);  // row 99: no such row, the next order starts at its top
  b.cell(0, 0, 4, 0, 0, 0, 0);
  Playing l(b.build(), 2000);
  PullSpeaker& s = l.speaker;
  // Pattern 1 row 12 holds D99. Row 99 does not exist, so order 2 starts at row 0, and its D12
  // sends order 3 to row 12.
  EXPECT_EQ(std::vector<Visit>({{0, 0}, {1, 12}, {2, 0}, {3, 12}}), PlayRows(s, 4));
  EXPECT_EQ(3u * 64 + 12, s.music().position()) << "order 3 stands at row 12, about to be read";

  ModBuilder last(4);
  // DFF on the only order is a break past the last order, which ends a song that does not loop;
  // PlayRows keeps only the first row.
  last.sample(1, Constant(1)).orders({0}).cell(0, 0, 0, 0, 0, 13, 0xFF);
  Playing end(last.build(), 2000);
  PullSpeaker& t = end.speaker;
  EXPECT_EQ(1u, PlayRows(t, 5).size());
  EXPECT_FALSE(t.music().playing()) << "a break on the last order ends the song";
}

TEST(ModuleEffects, PatternLoopPlaysRowsFourToEightThreeTimes) {
  // E60 on row 4 marks the loop start and E62 on row 8 jumps back twice, so rows 4 to 8 play three
  // times before row 9.
  Playing l(ModBuilder(4).sample(1, Constant(1)).cell(0, 4, 2, 0, 0, 14, 0x60).cell(0, 8, 2, 0, 0, 14, 0x62).build(), 2000);
  PullSpeaker& s = l.speaker;
  std::vector<uint32_t> rows;
  for (const Visit& v : PlayRows(s, 21)) rows.push_back(v.row);
  EXPECT_EQ(std::vector<uint32_t>({0, 1, 2, 3, 4, 5, 6, 7, 8, 4, 5, 6, 7, 8, 4, 5, 6, 7, 8, 9, 10}), rows);
}

TEST(ModuleEffects, PatternDelayRepeatsTheRowTime) {
  Playing l(ModBuilder(4).sample(1, Constant(1)).cell(0, 0, 0, 0, 0, 14, 0xE2).build(), 2000);
  PullSpeaker& s = l.speaker;
  s.mix(1);
  // One row time is 6 ticks of samplesPerTick + 1 frames; after the first frame, row() already
  // names the next row to read.
  const uint32_t row = 6 * (s.music().samplesPerTick() + 1);
  s.mix(row);
  EXPECT_EQ(1u, s.music().row());
  // EE2 leaves two extra row times before row 1 is read.
  EXPECT_EQ(2u, s.music().patternDelay());
  // Two more row times of row + 1 frames pass with row 1 still pending; the next frame reads it.
  s.mix(2 * (row + 1));
  EXPECT_EQ(1u, s.music().row()) << "two delayed row times";
  s.mix(1);
  EXPECT_EQ(2u, s.music().row());
}

TEST(ModuleEffects, VolumesAboveAndWithinRange) {
  ModBuilder b(4);
  // C40 sets 64 and C7F sets 127: a volume command above 64 is kept as given.
  b.sample(1, Constant(1)).cell(0, 0, 0, 1, 428, 12, 0x40).cell(0, 0, 1, 1, 428, 12, 0x7F);
  // The EA9 fine slide up ends at 64, the top of the range, and EB5 takes 5 off to 59.
  b.cell(0, 0, 2, 1, 428, 14, 0xA9).cell(0, 0, 3, 1, 428, 14, 0xB5);
  b.cell(0, 1, 1, 0, 0, 14, 0xAF);  // fine volume up stops at 64, even from 127
  Playing l(b.build(), 2000);
  PullSpeaker& s = l.speaker;
  s.mix(1);
  EXPECT_EQ(64u, s.music().voice(0).noteVolume);
  EXPECT_EQ(127u, s.music().voice(1).noteVolume);
  EXPECT_EQ(127u, s.music().voice(1).voiceVolume);
  EXPECT_EQ(64u, s.music().voice(2).noteVolume);
  EXPECT_EQ(59u, s.music().voice(3).noteVolume);
  // PlayRows stops with row 1 due, and the following frame reads it.
  PlayRows(s, 1);
  s.mix(1);
  EXPECT_EQ(64u, s.music().voice(1).noteVolume);
}

TEST(ModuleEffects, VolumeSlideKeepsTheRange) {
  ModBuilder b(4);
  // A F0 slides the volume up 15 per tick and A 0F slides it down 15 per tick.
  b.sample(1, Constant(1)).cell(0, 0, 0, 1, 428, 10, 0xF0).cell(0, 0, 1, 1, 428, 10, 0x0F);
  Playing l(b.build(), 2000);
  PullSpeaker& s = l.speaker;
  s.mix(1);
  RunToTick(s, 1);
  EXPECT_EQ(64u, s.music().voice(0).noteVolume);
  // One tick down gives 64 - 15 = 49.
  EXPECT_EQ(49u, s.music().voice(1).noteVolume);
  RunToTick(s, 5);
  // Four ticks leave 4; the fifth would go to -11 and stops at 0.
  EXPECT_EQ(0u, s.music().voice(1).noteVolume);
}

TEST(ModuleEffects, ShortLoopWordIsNoLoop) {
  ModSample one = Constant(1, 100), two = Constant(1, 100);
  // A loop of one word is treated as no loop, while two words make a loop.
  one.loopStartWords = 10, one.loopLengthWords = 1;
  two.loopStartWords = 10, two.loopLengthWords = 2;
  Playing l(ModBuilder(4).sample(1, one).sample(2, two).build(), 2000);
  PullSpeaker& s = l.speaker;
  EXPECT_EQ(0u, s.music().sampleInfo(1).loopLength);
  // Loop lengths and starts are stored in 12-bit fixed-point bytes: words << 13 and byte counts <<
  // 12.
  EXPECT_EQ(2u << 13, s.music().sampleInfo(2).loopLength);
  EXPECT_EQ(10u << 13, s.music().sampleInfo(2).loopStart);
  EXPECT_EQ(100u << 12, s.music().sampleInfo(2).sampleLength);
  // Sample 3 was never given, so it has no data.
  EXPECT_EQ(nullptr, s.music().sampleInfo(3).sampleData);
}

// Period of voice 0 on ticks 1..5 of row 1, with 428 on row 0 and 214 with
// the given note delay on row 1.
std::vector<uint32_t> DelayedPeriods(int param) {
  ModBuilder b(4);
  // Row 0 plays period 428; row 1 gives period 214, with no sample, and an ED note delay of the
  // given ticks.
  b.sample(1, Constant(1)).cell(0, 0, 0, 1, 428).cell(0, 1, 0, 0, 214, 14, param);
  Playing l(b.build(), 2000);
  PullSpeaker& s = l.speaker;
  PlayRows(s, 2);
  s.mix(1);  // row 1 read
  std::vector<uint32_t> periods;
  for (uint32_t t = 1; t <= 5; ++t) {
    RunToTick(s, t);
    periods.push_back(s.music().voice(0).period);
  }
  return periods;
}

TEST(ModuleEffects, NoteDelay) {
  // ED3 keeps 428 through tick 3 as RunToTick reports it and switches to 214 from tick 4. ED6 is
  // never reached in a six-tick row, and ED0 takes 214 at once.
  EXPECT_EQ(std::vector<uint32_t>({428, 428, 428, 214, 214}), DelayedPeriods(0xD3));
  EXPECT_EQ(std::vector<uint32_t>({428, 428, 428, 428, 428}), DelayedPeriods(0xD6));
  EXPECT_EQ(std::vector<uint32_t>({214, 214, 214, 214, 214}), DelayedPeriods(0xD0));
}

TEST(ModuleEffects, NoteCut) {
  ModBuilder b(4);
  // EC2 cuts voice 0 at tick 2, and EC0 cuts voice 1 from tick 1.
  b.sample(1, Constant(1)).cell(0, 0, 0, 1, 428, 14, 0xC2).cell(0, 0, 1, 1, 428, 14, 0xC0);
  Playing l(b.build(), 2000);
  PullSpeaker& s = l.speaker;
  s.mix(1);
  RunToTick(s, 1);
  EXPECT_EQ(64u, s.music().voice(0).voiceVolume);
  EXPECT_EQ(0u, s.music().voice(1).voiceVolume) << "C0 cuts from tick 1";
  RunToTick(s, 2);
  EXPECT_EQ(0u, s.music().voice(0).voiceVolume);
}

TEST(ModuleEffects, VibratoDefaultsApplyWithoutAnEarlierVibrato) {
  // Effect 6 with parameter 0 on a new note, so the vibrato runs with the speed and depth used
  // when none was given.
  Playing l(ModBuilder(4).sample(1, Constant(1)).cell(0, 0, 0, 1, 428, 6, 0).build(), 44100);
  PullSpeaker& s = l.speaker;
  s.mix(1);
  RunToTick(s, 1);
  EXPECT_EQ(s->stepTable()[428], s.music().voice(0).step);
  // The vibrato position already reads 9 on tick 1 while the step is still that of period 428; the
  // offset shows from tick 2.
  EXPECT_EQ(9u, s.music().voice(0).vibratoPosition);
  RunToTick(s, 2);
  EXPECT_EQ(s->stepTable()[428 + 3], s.music().voice(0).step) << "depth 2 * sine[9] >> 7";
  // The vibrato changes only the step, and the stored period stays 428.
  EXPECT_EQ(428u, s.music().voice(0).period);
}

TEST(ModuleEffects, SlidesPortamentoAndArpeggio) {
  ModBuilder b(4);
  b.sample(1, Constant(1));
  // Effect 1 lowers the period by 0x10 per tick and effect 2 raises it; a lower period is a higher
  // pitch.
  b.cell(0, 0, 0, 1, 428, 1, 0x10).cell(0, 0, 1, 1, 428, 2, 0x10);
  // Voice 2 plays 428 on row 0 and, on row 1, a tone portamento towards 214 at 0x40 per tick.
  b.cell(0, 0, 2, 1, 428).cell(0, 1, 2, 0, 214, 3, 0x40);
  // Arpeggio 0x47 cycles through note + 4, note + 7 and the note itself on successive ticks.
  b.cell(0, 0, 3, 1, 428, 0, 0x47);
  Playing l(b.build(), 2000);
  PullSpeaker& s = l.speaker;
  s.mix(1);
  const yssMusicChannel& ch = s.music();
  RunToTick(s, 1);
  // After one tick the periods are 428 - 16 = 412 and 428 + 16 = 444.
  EXPECT_EQ(412u, ch.voice(0).period);
  EXPECT_EQ(444u, ch.voice(1).period);
  EXPECT_EQ(s->stepTable()[339], ch.voice(3).step) << "note + 4";
  RunToTick(s, 2);
  EXPECT_EQ(s->stepTable()[285], ch.voice(3).step) << "note + 7";
  RunToTick(s, 3);
  EXPECT_EQ(s->stepTable()[428], ch.voice(3).step);
  PlayRows(s, 1);
  s.mix(1);
  EXPECT_EQ(214u, ch.voice(2).portaTarget);
  RunToTick(s, 1);
  // After one tick the period is 428 - 64 = 364. By the fourth tick a step to 172 would pass 214,
  // so the period stops at the target.
  EXPECT_EQ(428u - 64, ch.voice(2).period);
  RunToTick(s, 5);
  EXPECT_EQ(214u, ch.voice(2).period) << "stops at the target";
}

TEST(ModuleEffects, SampleOffset) {
  ModBuilder b(4);
  // Effect 9 with parameter 2 starts the sample 2 * 256 = 512 bytes in; on row 1, parameter 0
  // reuses 512.
  b.sample(1, Constant(1, 4000)).cell(0, 0, 0, 1, 428, 9, 0x02).cell(0, 1, 0, 1, 428, 9, 0);
  Playing l(b.build(), 2000);
  PullSpeaker& s = l.speaker;
  s.mix(1);
  // The position is in 12-bit fixed point: the offset plus one frame's step, since one frame has
  // been mixed.
  EXPECT_EQ((512u << 12) + s->stepTable()[428], s.music().voice(0).samplePosition);
  PlayRows(s, 1);
  EXPECT_EQ((512u << 12) + s->stepTable()[428], s.music().voice(0).samplePosition) << "the offset is remembered";
}

TEST(ModuleMixing, VoiceSumsByHand) {
  Loaded l(SimpleModule(64));
  PullSpeaker mono(44100, 16, false);
  mono->playMusic(&l.music, YSS_FIRST_FREE);
  EXPECT_EQ(4096, mono.mix16(1)[0]);
  PullSpeaker stereo(44100, 16, true);
  stereo->playMusic(&l.music, YSS_FIRST_FREE);
  const auto out = stereo.mix16(1);
  EXPECT_EQ(6144, out[0]) << "voice 0 sits at pan 64";
  EXPECT_EQ(2048, out[1]);
  yssChannel* ch = stereo->channel(0);
  ch->pan(0);  // voices gathered at 127 and 129
  EXPECT_EQ(127u, stereo.music().voice(0).voicePan);
  EXPECT_EQ(129u, stereo.music().voice(1).voicePan);
  // Channel volume 32 scales the voice volumes, and a global music volume of 32 halves them again:
  // 32 * 32 >> 6 = 16.
  ch->volume(32);
  EXPECT_EQ(32u, stereo.music().voice(0).voiceVolume);
  stereo->volumeMusics(32);
  EXPECT_EQ(16u, stereo.music().voice(0).voiceVolume);
}

TEST(ModuleMixing, LoopingSampleWrapsAndShortSampleFallsSilent) {
  ModSample looped;
  for (int i = 0; i < 8; ++i) looped.data.push_back(int8_t(10 * (i + 1)));
  looped.loopStartWords = 2, looped.loopLengthWords = 2;  // bytes 4..7
  Loaded l(ModBuilder(4).sample(1, looped).cell(0, 0, 0, 1, 428).build());
  PullSpeaker s(8363 * 4, 16, false);  // step 1/4 byte... use the step the table gives
  s->playMusic(&l.music, YSS_FIRST_FREE);
  // The step is taken from the table, and the position is modelled by hand in 12-bit fixed-point
  // bytes, going back by the 4-byte loop length once past byte 8.
  const uint32_t step = s->stepTable()[428];
  const auto out = s.mix16(40);
  uint32_t pos = 0;
  for (int i = 0; i < 40; ++i) {
    if (pos >= (8u << 12)) pos -= 4u << 12;
    // Each output is the byte at the integer position times 64.
    EXPECT_EQ(10 * int((pos >> 12) + 1) * 64, out[i]) << i;
    pos += step;
  }
  Loaded once(ModBuilder(4).sample(1, Constant(5, 4)).cell(0, 0, 0, 1, 428).build());
  PullSpeaker t(8363, 16, false);
  t->playMusic(&once.music, YSS_FIRST_FREE);
  // At 8363 Hz the step for 428 is exactly 4096, one byte per frame: four frames of 5 * 64 = 320,
  // then silence as the unlooped sample ends.
  EXPECT_EQ(std::vector<int16_t>({320, 320, 320, 320, 0, 0}), t.mix16(6));
}

// A sample offset past a short loop's end folds back into the loop instead of
// running on through the sample data (or past it). Deliberately folded: taking
// one loop length off would leave it past a short loop, playing what follows.
TEST(ModuleMixing, DeliberateSampleOffsetPastAShortLoopFoldsIntoTheLoop) {
  ModSample looped;
  for (int i = 0; i < 1024; ++i) looped.data.push_back(int8_t(i < 8 ? 10 * (i + 1) : 100));
  looped.loopStartWords = 2, looped.loopLengthWords = 2;  // bytes 4..7
  Loaded l(ModBuilder(4).sample(1, looped).cell(0, 0, 0, 1, 428, 9, 0x02).build());  // offset 512
  PullSpeaker s(8363 * 4, 16, false);
  s->playMusic(&l.music, YSS_FIRST_FREE);
  const uint32_t step = s->stepTable()[428];
  const auto out = s.mix16(64);
  // Offset 512 folds to 4 + (512 - 4) % 4 = 4, the loop start, so the model starts there.
  uint32_t pos = 4u << 12;
  for (int i = 0; i < 64; ++i) {
    // The position folds the same way on each frame once past the loop end.
    if (pos >= (8u << 12)) pos = (4u << 12) + (pos - (4u << 12)) % (4u << 12);
    EXPECT_EQ(10 * int((pos >> 12) + 1) * 64, out[i]) << i;
    pos += step;
  }
}

// Voices are mixed two at a time: the output of a module equals, sample for
// sample, the sum of the outputs with each voice playing alone, for an odd
// and an even number of voices, with loops of their own and a voice that
// falls silent halfway.
TEST(ModuleMixing, VoicesTogetherSumToEachAlone) {
  ModSample looped, ramp, shortOne;
  for (int i = 0; i < 600; ++i) looped.data.push_back(int8_t((i * 13) % 200 - 100));
  looped.loopStartWords = 50, looped.loopLengthWords = 37;
  for (int i = 0; i < 900; ++i) ramp.data.push_back(int8_t(i % 256 - 128));
  ramp.loopStartWords = 1, ramp.loopLengthWords = 300;
  shortOne = Constant(-77, 300);
  const int samples[4] = {1, 2, 3, 1}, periods[4] = {428, 254, 339, 190};
  // Builds the module with every voice when only < 0, or with voice only alone, keeping each
  // voice's sample and period.
  auto build = [&](int voices, int only) {
    ModBuilder m(4);
    m.sample(1, looped).sample(2, ramp).sample(3, shortOne);
    for (int v = 0; v < voices; ++v)
      if (only < 0 || only == v) m.cell(0, 0, v, samples[v], periods[v]);
    return m.build();
  };
  for (int voices : {3, 4}) {
    for (bool stereo : {false, true}) {
      Loaded all(build(voices, -1));
      PullSpeaker together(44100, 16, stereo);
      together->playMusic(&all.music, YSS_FIRST_FREE);
      const std::vector<int16_t> sum = together.mix16(3000);
      // The per-voice outputs are added in int32 so the reference sum itself cannot wrap.
      std::vector<int32_t> expected(sum.size(), 0);
      for (int v = 0; v < voices; ++v) {
        Loaded one(build(voices, v));
        PullSpeaker alone(44100, 16, stereo);
        alone->playMusic(&one.music, YSS_FIRST_FREE);
        const std::vector<int16_t> part = alone.mix16(3000);
        for (size_t i = 0; i < part.size(); ++i) expected[i] += part[i];
      }
      // Equality on every frame shows that the voices mixed together give exactly the sum of each
      // voice played alone.
      for (size_t i = 0; i < sum.size(); ++i)
        ASSERT_EQ(expected[i], sum[i]) << voices << " voices, stereo " << stereo << ", sample " << i;
    }
  }
}

TEST(ModuleSong, EndsOrWrapsToTheRestartPosition) {
  ModBuilder b(4);
  // Three orders with restart position 1; each pattern's row 0 breaks to row 62 of the next order.
  b.sample(1, Constant(1)).orders({0, 1, 2}).restart(1);
  for (int p = 0; p < 3; ++p) b.cell(p, 0, 0, 1, 428, 13, 0x62);  // straight to row 62
  Playing once(b.build(), 2000);
  PullSpeaker& s = once.speaker;
  // Order 2's break goes past the last order and ends the song without reading another row.
  EXPECT_EQ(std::vector<Visit>({{0, 0}, {1, 62}, {1, 63}, {2, 0}}), PlayRows(s, 100));
  EXPECT_FALSE(s.music().playing());
  EXPECT_EQ(0u, s->playingChannelMusics());

  Loaded looped(b.build(), true);
  PullSpeaker t(2000);
  t->playMusic(&looped.music, YSS_FIRST_FREE);
  const std::vector<Visit> more = PlayRows(t, 7);
  // The visits are 0:0, 1:62, 1:63 and 2:0, then 1:62 again at the restart position.
  EXPECT_EQ(Visit({1, 62}), more[4]) << "the break on the last order goes to the restart position";
}

// A module that does not loop ends after its last row has played whole, its
// pattern delay included, on every path to the end: that row's note is heard
// for its full length and the channel stops at the next row time.
TEST(ModuleSong, TheLastRowPlaysThroughOnEveryEndPath) {
  ModSample held = Constant(50, 200);
  // A loop of 100 words covers all 200 bytes, so the voice stays audible until the song stops it.
  held.loopLengthWords = 100;  // loops: it sounds as long as it is played
  struct Case {
    const char* what;
    int row;            // of the last row: pattern 1, or pattern 0 row 63 for the song's end
    int effect, param;  // its end effect, voice 2
  } cases[] = {
      {"end of the song", 63, 0, 0},
      {"break past the last order", 0, 13, 0x00},
      {"jump past the last order", 0, 11, 0x05},
      {"backward jump without looping", 0, 11, 0x00},
  };
  for (const Case& c : cases) {
    ModBuilder b(4);
    b.sample(1, held);
    // Row 63 means a one-order song ending at its last row. Otherwise order 0 breaks straight to
    // order 1, whose row 0 is the last row.
    const int last = c.row == 63 ? 0 : 1;
    b.orders(last == 0 ? std::vector<uint8_t>{0} : std::vector<uint8_t>{0, 1});
    if (last == 1) b.cell(0, 0, 3, 0, 0, 13, 0x00);  // straight on to order 1
    b.cell(last, c.row, 0, 1, 428);                  // the note of the last row
    b.cell(last, c.row, 1, 0, 0, 14, 0xE2);          // and a pattern delay of 2
    if (c.effect != 0) b.cell(last, c.row, 2, 0, 0, c.effect, c.param);
    Playing p(b.build(), 2000);
    PullSpeaker& s = p.speaker;
    yssMusicChannel& ch = s.music();
    // first is the first frame with output, sounding counts frames with output, and frames counts
    // frames until the channel stops.
    long first = -1, sounding = 0, frames = 0;
    for (; ch.playing() && frames < 100000; ++frames) {
      const std::vector<int16_t> out = s.mix16(1);
      if (out[0] != 0 || out[1] != 0) {
        if (first < 0) first = frames;
        ++sounding;
      }
    }
    // One row time is ticksPerRow ticks of samplesPerTick + 1 frames, plus one frame.
    const long rowFrames = long(ch.ticksPerRow()) * (ch.samplesPerTick() + 1) + 1;
    EXPECT_EQ(3 * rowFrames, sounding) << c.what << ": the row and its two repeats";
    // The frame after the third row time is silent and stops the channel.
    EXPECT_EQ(first + 3 * rowFrames + 1, frames) << c.what << ": silent and stopped at the next row time";
    EXPECT_EQ(0u, s->playingChannelMusics()) << c.what;
  }
}

TEST(ModuleSong, PositionOfTheChannel) {
  Loaded l(ModBuilder(4).sample(1, Constant(1)).orders({0, 0, 0}).build());
  PullSpeaker s(2000);
  // Channel 0 is the music channel, read before anything plays on it.
  yssChannel* ch = s->channel(0);
  EXPECT_EQ(0u, ch->position()) << "a channel that never played";
  EXPECT_EQ(0u, ch->length());
  ch->position(70);  // no module: ignored
  s->playMusic(&l.music, YSS_FIRST_FREE);
  // Three orders of 64 rows give length 192.
  EXPECT_EQ(192u, ch->length());
  // A position is order * 64 + row.
  ch->position(2 * 64 + 5);
  EXPECT_EQ(2u * 64 + 5, ch->position());
  ch->position(3 * 64);
  EXPECT_EQ(2u * 64 + 5, ch->position()) << "past the song: ignored";
}

// Cells and headers a damaged module can hold; the engine must stay inside
// its tables and the image (the sanitizers check), and take sensible values.
TEST(ModuleDamage, OutOfRangeCellsAreClamped) {
  ModSample fine = Constant(3, 200);
  // Finetune 0xFF in the header is read as 15.
  fine.finetune = 0xFF;
  ModBuilder b(10);
  b.sample(1, Constant(1)).sample(2, fine).orders({0, 0});
  // Row 1 names sample 255 with period 214: the period is taken and the sample is not.
  b.cell(0, 0, 0, 1, 428).cell(0, 1, 0, 255, 214);          // sample 255: none
  b.cell(0, 0, 1, 1, 0xFFF);                                 // period 4095
  b.cell(0, 0, 2, 2, 13, 0, 0xFF);                           // finetune 15, arpeggio past the table
  b.cell(0, 0, 3, 1, 1712, 4, 0xFF);                         // vibrato above 1712
  b.cell(0, 0, 4, 1, 13, 4, 0xFF);                           // vibrato below 0
  b.cell(0, 0, 5, 1, 0xFFF, 14, 0xD1);                       // delayed raw period 4095
  b.cell(0, 0, 6, 1, 0xFFF, 3, 0xFF);                        // portamento to 4095
  b.cell(0, 0, 7, 1, 20, 1, 0xFF).cell(0, 0, 8, 1, 1700, 2, 0xFF);  // slides to the ends
  Playing l(b.build(), 44100);
  PullSpeaker& s = l.speaker;
  // 6000 frames pass the 5299 of row 0, so row 1 has been read when the checks run.
  s.mix(6000);
  const yssMusicChannel& ch = s.music();
  EXPECT_EQ(1u, ch.voice(0).sample) << "sample 255 leaves the voice's sample";
  EXPECT_EQ(214u, ch.voice(0).period);
  // Period 4095 is clamped to 1712.
  EXPECT_EQ(1712u, ch.voice(1).period);
  EXPECT_EQ(15u, ch.sampleInfo(2).finetune);
  // The note index lies in the finetune 15 row: period 13 maps to its last note, 83.
  EXPECT_EQ(15u * 84 + 83, ch.voice(2).note);
  EXPECT_EQ(4095u, ch.voice(5).period) << "the raw delayed period, read through the clamped tables";
  // The period slides stop at 13 and at 1712.
  EXPECT_EQ(13u, ch.voice(7).period);
  EXPECT_EQ(1712u, ch.voice(8).period);
  // More frames run with these end-of-table values, so the arpeggio, vibrato and portamento keep
  // stepping at the table ends.
  s.mix(20000);
}

}  // namespace
