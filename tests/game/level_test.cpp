// Levels: the built-in level 0, records read from packs written by an
// independent writer (entry order, the instant pack, heroes, short and
// damaged entries, read-only packs), the level start with a wave level, the
// Marathon and Hot-tour stage generators, the background origin, the sound
// and picture requests, and a fixed-seed replay of a level's first seconds.
#include <sys/stat.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "tests/foundation/pack_fixture.h"
#include "tests/game/entity_rig.h"
#include "tests/game/gfx_rig.h"
#include "tests/game/sound_rig.h"
#include "tests/support/temp_dir.h"

namespace {

struct LevelRig : EntityRig {
  TempDir dir;
  std::string levels, instant;
  explicit LevelRig(uint32_t seed = 4242) : EntityRig(seed) {
    levels = dir.file("levels.ypk");
    instant = dir.file("instant.ypk");
    level->levelPackName = levels.c_str();
    level->instantPackName = instant.c_str();
  }
  void WriteLevels(const std::vector<LevelRecord>& records, bool instantPack = false) {
    std::vector<fixture::Entry> entries;
    for (size_t i = 0; i < records.size(); ++i)
      entries.push_back(fixture::Stored("level" + std::to_string(i + 1) + ".lvl", LevelBytes(records[i])));
    WriteFile(instantPack ? instant : levels, fixture::Ypk2(entries));
  }
  void WriteRaw(const std::vector<std::string>& entries) {
    std::vector<fixture::Entry> e;
    for (size_t i = 0; i < entries.size(); ++i) e.push_back(fixture::Stored("e" + std::to_string(i), entries[i]));
    WriteFile(levels, fixture::Ypk2(e));
  }
  ClassLevel& L() { return *level; }
};

TEST(LevelLoad, LevelZeroIsBuiltInAndOpensNoPack) {
  LevelRig rig;
  rig.player.gameType = GAME_ADVENTURE;
  rig.player.switchState = 1;
  rig.L().levelPackName = rig.L().instantPackName = nullptr;  // would fail if opened
  rig.L().Load(0);
  const LEVELHEADER& h = rig.L().header;
  EXPECT_EQ(15, h.width);
  EXPECT_EQ(20, h.height);
  EXPECT_EQ(3, h.background);
  EXPECT_EQ(1, h.music);
  EXPECT_EQ(0, h.goalKind);
  EXPECT_EQ(180u, h.time);
  EXPECT_EQ(50, h.parallax);
  EXPECT_EQ(0, h.flags);
  EXPECT_EQ(0, rig.player.switchState);
  EXPECT_EQ(180000u, rig.player.timeLeft);
  EXPECT_EQ(15, rig.player.levelWidth);
  EXPECT_EQ(20, rig.player.levelHeight);
  EXPECT_EQ(0, rig.L().levelNumber);
  EXPECT_EQ(320, rig.L().backgroundY);
  const struct {
    uint32_t slot;
    uint16_t type;
    int32_t cx, cy, param;
    uint8_t tilesX;
  } expected[] = {{0, 100, 120, 268, 32, 1}, {1, 191, 0, 304, 0, 1}, {2, 193, 240, 304, 0, 1}, {3, 192, 24, 304, 0, 7}};
  for (const auto& e : expected) {
    const ClassEntity& s = rig[e.slot];
    EXPECT_EQ(e.type, s.type) << e.slot;
    EXPECT_EQ(e.cx, s.CentreX()) << e.slot;
    EXPECT_EQ(e.cy, s.CentreY()) << e.slot;
    EXPECT_EQ(e.param, s.param) << e.slot;
    EXPECT_EQ(e.tilesX, s.tilesX) << e.slot;
    EXPECT_EQ(1, s.tilesY);
  }
  EXPECT_EQ(4u, rig.Live());
  const LEVELENTITY& r = rig.L().restart;
  EXPECT_EQ(120, r.x);
  EXPECT_EQ(268, r.y);
  EXPECT_EQ(32, r.param);
  EXPECT_EQ(100, r.type);
}

TEST(LevelLoad, BackgroundOriginFollowsHeightAndParallax) {
  const struct {
    uint32_t height, parallax;
    int32_t y;
  } cases[] = {{20, 50, 320}, {10, 50, 360}, {30, 50, 240}, {15, 0, 320}, {0, 100, 400}, {255, 65535, -2463792}};
  for (const auto& c : cases) EXPECT_EQ(c.y, Level_BackgroundY(c.height, c.parallax)) << c.height << " " << c.parallax;
}

TEST(LevelLoad, LevelNReadsEntryNMinus1WithItsHeaderAndEntities) {
  LevelRig rig;
  rig.player.gameType = GAME_ADVENTURE;
  std::vector<LevelRecord> records(6);
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].width = static_cast<uint8_t>(21 + i);
    records[i].entities = std::vector<LevelEntityRecord>{Entity(100, 40, 50, 32), Entity(60 + static_cast<uint16_t>(i), 80, 90, 100, 7, 3, 2, 3)};
  }
  records[4].flags = LEVEL_SWITCHES | LEVEL_RAIN;
  records[4].goalKind = 3;
  rig.WriteLevels(records);
  rig.player.switchState = 0;
  rig.L().Load(5);
  const LEVELHEADER& h = rig.L().header;
  EXPECT_EQ(25, h.width);
  EXPECT_EQ(25, h.height);
  EXPECT_EQ(2, h.background);
  EXPECT_EQ(40, h.parallax);
  EXPECT_EQ(2, h.music);
  EXPECT_EQ(2, h.count);
  EXPECT_EQ(500, h.targetScore);
  EXPECT_EQ(3, h.goalKind);
  EXPECT_EQ(90u, h.time);
  EXPECT_EQ(7u, h.goalCount);
  EXPECT_EQ(LEVEL_SWITCHES | LEVEL_RAIN, h.flags);
  EXPECT_EQ(0x4444, h.reserved18);
  EXPECT_EQ(0x77, rig.L().block1[39]);
  EXPECT_EQ(0x78, rig.L().block2[0]);
  EXPECT_EQ(1, rig.player.switchState);
  EXPECT_EQ(5, rig.L().levelNumber);
  EXPECT_EQ(90000u, rig.player.timeLeft);
  EXPECT_EQ(25, rig.player.levelWidth);
  EXPECT_EQ(320 - 16 * ((40 * 5) / 100), rig.L().backgroundY);
  ASSERT_EQ(64, rig[1].type);
  EXPECT_EQ(0, rig[1].param);  // a 100 % item: shown, param 0
  EXPECT_EQ(7, rig[1].transformType);
  EXPECT_EQ(3u, rig[1].param2);
  EXPECT_EQ(2, rig[1].tilesX);
  EXPECT_EQ(3, rig[1].tilesY);
  EXPECT_EQ(80, rig[1].CentreX());
  EXPECT_EQ(40, rig.L().restart.x);

  rig.player.gameType = GAME_INSTANT;  // the instant pack
  records.resize(2);
  records[1].width = 99;
  rig.WriteLevels(records, true);
  rig.L().Load(2);
  EXPECT_EQ(99, rig.L().header.width);
}

TEST(LevelLoad, TwoHeroesAreBothMadeAndTheSecondIsTheRestart) {
  LevelRig rig;
  rig.player.gameType = GAME_ADVENTURE;
  LevelRecord r;
  r.entities = std::vector<LevelEntityRecord>{Entity(100, 40, 50, 32), Entity(0, 1, 1), Entity(100, 200, 60, 33, 4, 0, 1, 1)};
  rig.WriteLevels({r});
  rig.L().Load(1);
  EXPECT_EQ(std::vector<uint16_t>({0, 1}), rig.Holding(100));
  EXPECT_EQ(200, rig.L().restart.x);
  EXPECT_EQ(60, rig.L().restart.y);
  EXPECT_EQ(33, rig.L().restart.param);
  EXPECT_EQ(4, rig.L().restart.transformType);
}

TEST(LevelLoad, ShortAndDamagedEntriesReadOnlyWhatTheyHold) {
  LevelRig rig;
  rig.player.gameType = GAME_ADVENTURE;
  LevelRecord many;
  many.count = 10;  // says 10, holds 2 and a half
  many.entities = std::vector<LevelEntityRecord>{Entity(60, 10, 10, 100), Entity(61, 30, 10, 100)};
  std::string bytes = LevelBytes(many) + std::string(12, '\x01');
  LevelRecord damaged;  // types past the table, huge counts and positions
  damaged.count = 0xFFFF;
  damaged.entities = std::vector<LevelEntityRecord>{Entity(300, 10, 10), Entity(0xFFFF, 10, 10), Entity(62, 0x7FFFFFFF, -0x7FFFFFFF, 100, 0xFFFF),
                      Entity(17, 0, 0, -5)};
  rig.WriteRaw({bytes, LevelBytes(many).substr(0, 315), LevelBytes(damaged), LevelBytes(many).substr(0, 316)});

  rig.L().Load(1);
  EXPECT_EQ(2u, rig.Live());
  EXPECT_EQ(60, rig[0].type);
  EXPECT_EQ(61, rig[1].type);

  rig.L().Load(2);  // shorter than the header and blocks: the default level
  EXPECT_EQ(20, rig.L().header.width);
  EXPECT_EQ(60000u, rig.player.timeLeft);
  EXPECT_EQ(1u, rig.Live());
  EXPECT_EQ(100, rig[0].type);
  EXPECT_EQ(160, rig[0].CentreX());
  EXPECT_EQ(160, rig[0].CentreY());

  rig.L().Load(3);
  EXPECT_EQ(std::vector<uint16_t>({0}), rig.Holding(62));
  EXPECT_EQ(0, rig[0].transformType);
  EXPECT_EQ(1u, rig.Live());
  rig.L().Load(4);  // the header and blocks alone: no entities
  EXPECT_EQ(0u, rig.Live());
  rig.L().Load(9);  // no such entry: the default level
  EXPECT_EQ(100, rig[0].type);
}

// Deliberately saturated: the level clock is the header's time in ms, and a
// time above 4294967 s would wrap the 32-bit clock to a few seconds or none.
TEST(LevelLoad, DeliberateTheLevelClockSaturatesInsteadOfWrapping) {
  const struct {
    uint32_t seconds, ms;
  } cases[] = {{0, 0}, {90, 90000}, {4294967, 4294967000u}, {4294968, 0xFFFFFFFFu}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    LevelRig rig;
    rig.player.gameType = GAME_ADVENTURE;
    LevelRecord r;
    r.time = c.seconds;
    rig.WriteLevels({r});
    rig.L().Load(1);
    EXPECT_EQ(c.seconds, rig.L().header.time);
    EXPECT_EQ(c.ms, rig.player.timeLeft) << c.seconds;
  }
}

TEST(LevelLoad, PacksAreOpenedForReading) {
  LevelRig rig;
  rig.player.gameType = GAME_ADVENTURE;
  LevelRecord r;
  r.width = 33;
  rig.WriteLevels({r});
  chmod(rig.levels.c_str(), 0444);
  {
    AsNobody nobody(rig.dir.path());
    rig.L().Load(1);
  }
  EXPECT_EQ(33, rig.L().header.width);
  struct stat st;
  ASSERT_EQ(0, stat(rig.levels.c_str(), &st));
  EXPECT_EQ(0444u, st.st_mode & 0777);
  rig.L().levelPackName = "no/such/pack.ypk";
  rig.L().Load(1);
  EXPECT_EQ(20, rig.L().header.width);
  EXPECT_EQ(100, rig[0].type);
}

TEST(LevelLoad, TheHeroSlotIsForgottenAndThePlayFieldsReset) {
  LevelRig rig;
  rig.L().heroSlot = 7;
  rig.L().warnClock = 300;
  rig.L().warnCount = 3;
  rig.L().spawnClock = 100;
  rig.L().Load(0);
  EXPECT_EQ(kNoHero, rig.L().heroSlot);
  EXPECT_EQ(0u, rig.L().warnClock);
  EXPECT_EQ(0u, rig.L().warnCount);
  EXPECT_EQ(0u, rig.L().spawnClock);
  EXPECT_EQ(0, rig.L().FindVostrel());
  rig.L().Reset();
  EXPECT_EQ(0u, rig.Live());
  EXPECT_EQ(kNoHero, rig.L().FindVostrel());
  EXPECT_EQ(20, rig.L().header.width);
  EXPECT_EQ(160, rig.L().restart.x);
}

// A wave level: goal kind 5, a chooser (type 17) and its markers.
// Deliberate: the level start resets the player before it reads the level,
// so the selectors the chooser writes as it is made stay. The plain order,
// the reset after the load, clears them: a wave level without its waves.
TEST(LevelStart, DeliberateAWaveLevelKeepsItsWaveSelectors) {
  LevelRig rig;
  rig.player.gameType = GAME_ADVENTURE;
  LevelRecord wave;
  wave.goalKind = GOAL_WAVES;
  wave.entities = std::vector<LevelEntityRecord>{Entity(100, 40, 200, 32), Entity(11, 100, 100, 0), Entity(17, 0, 0, 1), Entity(17, 0, 0, 2)};
  rig.WriteLevels({wave});
  std::memset(rig.player.cells, 5, sizeof rig.player.cells);  // from the level before
  rig.player.score = 999;
  rig.L().StartLevel(1);
  EXPECT_EQ(GOAL_WAVES, rig.L().header.goalKind);
  EXPECT_EQ(2, rig.player.cells[0]);  // wave 1 ...
  EXPECT_EQ(3, rig.player.cells[1]);  // ... with its second selector
  for (uint32_t i = 2; i < ClassPlayer::kCells; ++i) EXPECT_EQ(0, rig.player.cells[i]) << i;
  EXPECT_EQ(0u, rig.player.score);
  EXPECT_EQ(2000u, rig.player.protectTimer);
  EXPECT_EQ(1u, rig.Holding(257).size());  // the preview at the marker of selector 0
  EXPECT_EQ(0, rig[0].slot);
  EXPECT_EQ(rig.Slots(), rig[200].slots);

  // The other order (load, then reset) would lose them.
  rig.L().Load(1);
  rig.player.LevelReset(rig.data);
  EXPECT_EQ(0, rig.player.cells[0]);
}

TEST(LevelStart, InstantStagesCarryTheScore) {
  LevelRig rig;
  rig.player.gameType = GAME_INSTANT;
  rig.player.letter = INSTANT_GOLDMINE;
  rig.player.carryScore = 1234;
  rig.WriteLevels({LevelRecord()}, true);
  rig.L().StartLevel(1);
  EXPECT_EQ(1234u, rig.player.score);
  EXPECT_EQ(0u, rig.player.carryScore);
}

// --- The stage generators --------------------------------------------------------

TEST(Stages, TablesAndSpeedBonus) {
  uint16_t t[4];
  Level_MarathonTypes(3, 2, t);
  EXPECT_EQ(std::vector<uint16_t>({134, 0, 0, 0}), std::vector<uint16_t>(t, t + 4));
  Level_MarathonTypes(7, 18, t);
  EXPECT_EQ(std::vector<uint16_t>({134, 136, 134, 136}), std::vector<uint16_t>(t, t + 4));
  Level_MarathonTypes(5, 0, t);  // not listed: four zeros
  EXPECT_EQ(std::vector<uint16_t>({0, 0, 0, 0}), std::vector<uint16_t>(t, t + 4));
  Level_MarathonTypes(8, 0, t);
  EXPECT_EQ(std::vector<uint16_t>({136, 135, 134, 146}), std::vector<uint16_t>(t, t + 4));
  Level_HotTourTypes(10, 15, t);
  EXPECT_EQ(std::vector<uint16_t>({143, 0, 144, 143}), std::vector<uint16_t>(t, t + 4));
  Level_HotTourTypes(2, 7, t);
  EXPECT_EQ(std::vector<uint16_t>({143, 143, 143, 143}), std::vector<uint16_t>(t, t + 4));
  Level_HotTourTypes(13, 3, t);
  EXPECT_EQ(std::vector<uint16_t>({0, 0, 0, 0}), std::vector<uint16_t>(t, t + 4));
  const struct {
    uint32_t counter;
    int32_t bonus;
  } bonus[] = {{0, 0}, {19, 0}, {20, 8}, {22, 8}, {39, 8}, {40, 12}, {255, 12}, {256, 0}, {276, 8}};
  for (const auto& b : bonus) EXPECT_EQ(b.bonus, Level_StageSpeedBonus(b.counter)) << b.counter;
}

// The drop a stage's markers draw, as the generator draws it.
struct Drop {
  uint32_t marker;  // index among the markers, or 99 for none
  uint16_t type;
  uint32_t param2;
};

Drop ExpectedDrop(ClassYMath& m, uint32_t markers, uint32_t d1, uint32_t d2, uint32_t d3) {
  for (uint32_t i = 0; i < markers; ++i) {
    if (m.Rand() % 100 <= d1) return {i, 12, (m.Rand() & 3) + 2};
    if (m.Rand() % 100 < d2) return {i, 61, 10};
    if (m.Rand() % 100 < d3) {
      const uint32_t t = 57 + m.Rand() % 9;
      if (t != 61) return {i, static_cast<uint16_t>(t), 100};
    }
  }
  return {99, 0, 0};
}

TEST(Stages, MarathonCounter22OnLevel3) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    LevelRig rig(seed);
    rig.player.gameType = GAME_INSTANT;
    rig.player.letter = INSTANT_MARATHON;
    rig.player.instantCounter = 22;  // m = 2, speed bonus 8
    LevelRecord stage;
    stage.entities = std::vector<LevelEntityRecord>{Entity(100, 40, 200, 32), Entity(11, 60, 50, 0, 0, 20), Entity(11, 120, 50, 1, 0, 20),
                      Entity(11, 180, 50, 2), Entity(11, 240, 50, 3)};
    rig.WriteLevels({LevelRecord(), LevelRecord(), stage}, true);
    ClassYMath expect;
    expect.SetRandSeed(seed);
    const Drop drop = ExpectedDrop(expect, 4, 9, 5, 25);
    rig.L().Load(3);
    EXPECT_TRUE(rig.Holding(kMarkerType).empty());
    const std::vector<uint16_t> bouncers = rig.Holding(134);
    ASSERT_EQ(1u, bouncers.size());
    const ClassEntity& b = rig[bouncers[0]];
    EXPECT_EQ(28, b.param);  // the marker's param2 20 + 8
    EXPECT_EQ(60, b.CentreX());
    EXPECT_EQ(50, b.CentreY());
    EXPECT_EQ(drop.marker == 0 ? drop.type : 0, b.transformType) << seed;
    EXPECT_EQ(drop.marker == 0 ? drop.param2 : 0, b.param2) << seed;
    EXPECT_EQ(2u, rig.Live());  // the hero and the one bouncer
    EXPECT_EQ(expect.GetRandSeed(), rig.math.GetRandSeed());
  }
}

TEST(Stages, HotTourGivesEveryMarkerABouncerAndOneADrop) {
  uint32_t dropsSeen = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    LevelRig rig(seed);
    rig.player.gameType = GAME_INSTANT;
    rig.player.letter = INSTANT_HOTTOUR;
    rig.player.instantCounter = 45;  // m = 5, speed bonus 12
    LevelRecord stage;
    stage.entities = std::vector<LevelEntityRecord>{Entity(11, 60, 50, 0), Entity(11, 120, 50, 1), Entity(11, 180, 50, 2), Entity(11, 240, 50, 7)};
    std::vector<LevelRecord> records(9);
    records[8] = stage;
    rig.WriteLevels(records, true);
    ClassYMath expect;
    expect.SetRandSeed(seed);
    const Drop drop = ExpectedDrop(expect, 4, 11, 7, 30);
    rig.L().Load(9);  // level 9, m 5: 144, 144, 144, 0
    const std::vector<uint16_t> bouncers = rig.Holding(144);
    ASSERT_EQ(3u, bouncers.size());
    std::vector<int32_t> places;
    for (uint16_t slot : bouncers) {
      const ClassEntity& b = rig[slot];
      EXPECT_EQ(12, b.param);
      const uint32_t marker = static_cast<uint32_t>(b.CentreX() / 60 - 1);  // the marker it came from
      places.push_back(b.CentreX());
      EXPECT_EQ(drop.marker == marker ? drop.type : 0, b.transformType) << seed << " " << marker;
    }
    std::sort(places.begin(), places.end());
    EXPECT_EQ(std::vector<int32_t>({60, 120, 180}), places);
    EXPECT_EQ(3u, rig.Live());  // the fourth marker (param 7) only disappears
    dropsSeen += drop.marker < 3 ? 1 : 0;
  }
  EXPECT_GT(dropsSeen, 0u);
}

// --- What Load asks of the services ---------------------------------------------

TEST(LevelServices, BackgroundMusicAndCreationSounds) {
  LevelRig rig;
  rig.player.gameType = GAME_ADVENTURE;
  GfxRig gfx;
  SoundRig sound;
  ASSERT_TRUE(sound.Start());
  rig.data->graphics = &gfx.g;
  rig.data->sound = &sound.sound;
  LevelRecord r;
  r.background = 4;
  r.music = 2;
  LevelRecord noPicture;
  noPicture.background = 6;
  noPicture.music = 1;
  rig.WriteLevels({r, noPicture});
  rig.L().Load(1);
  EXPECT_STREQ("bg4.bmp", gfx.g.backGroundName);
  EXPECT_EQ(2u, sound.sound.MusicPlaying());
  rig.L().Load(2);
  EXPECT_STREQ("bg4.bmp", gfx.g.backGroundName);  // other values keep the picture
  EXPECT_EQ(1u, sound.sound.MusicPlaying());

  // Creation and transform sounds.
  sound.Advance(1000);
  rig.Type(40).createSound = 2;
  rig.Type(41).transformSound = 3;
  const uint32_t before = sound.sound.speaker.playingChannelSounds();
  rig.Make(40, 0, 0);
  EXPECT_EQ(before + 1, sound.sound.speaker.playingChannelSounds());
  rig[rig.Make(41, 0, 0)].TransForm();
  EXPECT_EQ(before + 2, sound.sound.speaker.playingChannelSounds());
  rig.Make(42, 0, 0);  // no sound
  EXPECT_EQ(before + 2, sound.sound.speaker.playingChannelSounds());
}

// --- A replay of a level's first seconds ------------------------------------------

// A level of effects and spawners on a table written as "entinfo.dat": star
// spawners, bouncer spawners, projectiles, fireworks, falling debris and
// blinking items, some leaving the view.
std::string ReplayInfo() {
  std::vector<InfoRecord> t(262);
  for (InfoRecord& r : t) r.width = r.height = 4;
  auto& star = t[51];
  star.script = 7;
  star.flags = ENTITY_OFFVIEW;
  star.collision = COLLIDE_SPRITE | COLLIDE_BOTTOM;
  auto& spawner = t[150];
  spawner.script = 6;
  auto& bncSpawn = t[151];
  bncSpawn.script = 11;
  auto& shot = t[152];
  shot.script = 3;
  shot.value0 = 700;
  shot.value1 = 153;
  shot.value2 = 90;
  shot.flags = ENTITY_OFFVIEW;
  shot.collision = COLLIDE_SIDES;
  auto& spark = t[153];
  spark.script = 1;
  spark.value0 = 150;
  auto& rocket = t[154];
  rocket.script = 12;
  rocket.transform = 155;
  auto& burst = t[155];
  burst.script = 9;
  burst.frames = 4;
  burst.frameMs = 60;
  auto& block = t[156];
  block.script = 8;
  block.flags = ENTITY_OFFVIEW;
  auto& ground = t[157];
  ground.width = 80;
  ground.flags = ENTITY_SOLID;
  ground.collision = COLLIDE_SIDES;
  auto& blinker = t[158];
  blinker.script = 10;
  auto& delayed = t[1];
  delayed.script = 1;
  return InfoFile(static_cast<uint16_t>(t.size()), t);
}

LevelRecord ReplayLevel() {
  LevelRecord r;
  r.width = 40;
  r.height = 15;
  r.entities = std::vector<LevelEntityRecord>{
      Entity(150, 160, 0, 40, 0, 90),         // stars every 90 ms over 320 pixels
      Entity(151, 60, 40, 250, 156, 1),       // a block part every 250 ms
      Entity(151, 260, 40, 333, 152, 1024),   // shots to the right
      Entity(151, 300, 60, 410, 152, 3072),   // and to the left
      Entity(154, 120, 0, 3 * 32 + 5),        // a rocket
      Entity(154, 200, 0, 1 * 32 + 27),
      Entity(157, 160, 200, 0, 0, 0, 4, 1),   // the ground
      Entity(158, 40, 180),
      Entity(1, 0, 0, 700, 154, 2 * 32 + 9),  // a late rocket
  };
  return r;
}

uint32_t ReplayChecksum(uint32_t seed) {
  LevelRig rig(seed);
  rig.player.gameType = GAME_ADVENTURE;
  rig.player.levelHeight = 15;
  const std::string info = ReplayInfo();
  EntityInfo_Parse(rig.data->entityInfo, reinterpret_cast<const uint8_t*>(info.data()),
                   static_cast<uint32_t>(info.size()));
  rig.WriteLevels({ReplayLevel()});
  rig.L().StartLevel(1);
  static const uint32_t kSlices[] = {0, 16, 17, 16, 32, 1, 16};
  for (uint32_t step = 0; step < 180; ++step) rig.Step(kSlices[step % 7], 0, 0);
  return rig.Checksum();
}

TEST(LevelReplay, TheFirstSecondsGiveTheSameSlotTableEveryTime) {
  const uint32_t first = ReplayChecksum(2024);
  EXPECT_EQ(first, ReplayChecksum(2024));
  EXPECT_NE(first, ReplayChecksum(2025));
  // The same on every build and machine (x86 and the ARM console build);
  // a deliberate change of the behaviours stores the new value here.
  EXPECT_EQ(253913185u, first) << "stored checksum";
}

}  // namespace
