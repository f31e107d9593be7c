// The entity model: "entinfo.dat" read through an independent writer, slot
// allocation, creation with its type and script rules, transformation, the
// animation frame, the off-view rule, and the bounds that keep damaged
// types, scripts and params from indexing outside their tables.
#include <gtest/gtest.h>

#include "foundation/ymod_file.h"
#include "tests/foundation/pack_fixture.h"
#include "tests/game/entity_rig.h"
#include "tests/support/temp_dir.h"

namespace {

// --- "entinfo.dat" ---------------------------------------------------------------

TEST(EntityInfo, AnEmptyFileLeavesThePresetTable) {
  // The table starts zeroed, so the 16 x 16 sizes checked below can only come from
  // EntityInfo_Parse writing the preset itself before it reads a count of 0.
  MAINDATA* data = new MAINDATA{};
  const std::string file = InfoFile(0, {});
  EXPECT_EQ(0u, EntityInfo_Parse(data->entityInfo, reinterpret_cast<const uint8_t*>(file.data()),
                                 static_cast<uint32_t>(file.size())));
  for (const ENTITYINFO& r : data->entityInfo) {
    EXPECT_EQ(16, r.width);
    EXPECT_EQ(16, r.height);
    EXPECT_EQ(0, r.script);
    EXPECT_EQ(0, r.insetTop);
  }
  delete data;
}

// Stored sizes are in units of 4 pixels, so each is multiplied by 4 and then cut to its field's
// width: insetTop 1 gives 4, width 8 gives 32, sheetY 12 gives 48. The stored effect code is
// turned into a flag value instead of being copied.
TEST(EntityInfo, RecordsAreScaledAndEffectCodesBecomeFlags) {
  InfoRecord a;
  a.insetTop = 1;
  a.insetBottom = 70;  // 280 wraps to 24 in eight bits
  a.insetLeft = 2;
  a.insetRight = 3;
  a.sheetX = 20000;  // 80000 wraps to 14464 in sixteen bits
  a.sheetY = 12;
  a.width = 8;
  a.height = 6;
  a.value0 = 0xDEADBEEF;
  a.value3 = 7;
  a.frames = 4;
  a.frameMs = 90;
  a.script = 11;
  a.flags = 0x1234;
  a.transform = 77;
  a.effect = 2;
  a.collision = 0x1F;
  a.createSound = 5;
  a.transformSound = 9;
  InfoRecord b;
  b.effect = 4;  // kept
  InfoRecord c;
  // Effect code 3 is expected to come out as 32, and code 2 in record a as 16.
  c.effect = 3;
  // The count matches the three records, so record 3 and every later entry must keep the preset.
  const std::string file = InfoFile(3, {a, b, c});
  MAINDATA* data = new MAINDATA{};
  ASSERT_EQ(3u, EntityInfo_Parse(data->entityInfo, reinterpret_cast<const uint8_t*>(file.data()),
                                 static_cast<uint32_t>(file.size())));
  const ENTITYINFO& r = data->entityInfo[0];
  EXPECT_EQ(4, r.insetTop);
  EXPECT_EQ(24, r.insetBottom);
  EXPECT_EQ(8, r.insetLeft);
  EXPECT_EQ(12, r.insetRight);
  EXPECT_EQ(14464, r.sheetX);
  EXPECT_EQ(48, r.sheetY);
  EXPECT_EQ(32, r.width);
  EXPECT_EQ(24, r.height);
  EXPECT_EQ(0xDEADBEEFu, r.value0);
  EXPECT_EQ(7u, r.value3);
  EXPECT_EQ(4, r.frameCount);
  EXPECT_EQ(90, r.frameTime);
  EXPECT_EQ(11, r.script);
  EXPECT_EQ(0x1234, r.flags);
  EXPECT_EQ(77, r.transformType);
  EXPECT_EQ(16, r.effect);
  EXPECT_EQ(0x1F, r.collision);
  EXPECT_EQ(5, r.createSound);
  EXPECT_EQ(9, r.transformSound);
  EXPECT_EQ(4, data->entityInfo[1].effect);
  EXPECT_EQ(32, data->entityInfo[2].effect);
  EXPECT_EQ(16, data->entityInfo[3].width);  // beyond the count: preset
  delete data;
}

// Each record written by InfoBytes is 44 bytes (4 + 4 + 16 + 14 + 6), so 43 extra bytes is one
// byte short of a record. The number taken is the smallest of the stored count, the whole records
// present and the table's 300 entries.
TEST(EntityInfo, TheCountIsBoundedByTheDataAndTheTable) {
  InfoRecord marked;
  marked.script = 7;
  const struct {
    uint16_t count;
    uint32_t records;
    uint32_t extraBytes;
    uint32_t taken;
  } cases[] = {
      {5, 2, 0, 2},       // a count larger than the file
      {3, 3, 43, 3},      // a partial record after the last is not read
      {2, 2, 43, 2},
      {400, 301, 0, 300}, // more than the table
      {1, 0, 43, 0},      // not one whole record
  };
  for (const auto& c : cases) {
    // The count is written on its own, so it can disagree with the number of records that follow
    // it.
    std::string file = InfoFile(c.count, std::vector<InfoRecord>(c.records, marked)) + std::string(c.extraBytes, '\x05');
    MAINDATA* data = new MAINDATA{};
    EXPECT_EQ(c.taken, EntityInfo_Parse(data->entityInfo, reinterpret_cast<const uint8_t*>(file.data()),
                                        static_cast<uint32_t>(file.size())))
        << c.count;
    // Every record carries script 7, so a 7 marks an entry that was read and a 0 an entry left at
    // the preset.
    for (uint32_t i = 0; i < kEntityInfoCount; ++i)
      ASSERT_EQ(i < c.taken ? 7 : 0, data->entityInfo[i].script) << c.count << " record " << i;
    delete data;
  }
  MAINDATA* data = new MAINDATA{};
  // One byte cannot hold the two-byte count.
  const uint8_t one = 1;
  EXPECT_EQ(0u, EntityInfo_Parse(data->entityInfo, &one, 1));
  // A null buffer gives 0 even when its stated length is 100.
  EXPECT_EQ(0u, EntityInfo_Parse(data->entityInfo, nullptr, 100));
  delete data;
}

TEST(EntityInfo, LoadsFromAReadOnlyPackAndFallsBackSilently) {
  TempDir dir;
  InfoRecord r;
  r.script = 6;
  const std::string pack = dir.file("misc.ypk");
  // The pack holds another entry before "ENTINFO.DAT", so the loader has to pick its record by
  // name and not by position.
  WriteFile(pack, fixture::Ypk2({fixture::Stored("other.bin", "x"), fixture::Stored("ENTINFO.DAT", InfoFile(1, {r}))}));
  chmod(pack.c_str(), 0444);  // the game only reads its packs
  MAINDATA* data = new MAINDATA{};
  {
    AsNobody nobody(dir.path());
    // Loading runs while AsNobody may have dropped root, so the read-only pack has to be opened
    // for reading only.
    EXPECT_EQ(1u, EntityInfo_Load(data->entityInfo, pack.c_str()));
  }
  EXPECT_EQ(6, data->entityInfo[0].script);
  // Entry 5 is marked so the failed load below shows that the table was reset to the preset, not
  // left as it was.
  data->entityInfo[5].script = 9;
  // A missing pack and a pack without the record both return 0 without failing the test.
  EXPECT_EQ(0u, EntityInfo_Load(data->entityInfo, dir.file("none.ypk").c_str()));
  EXPECT_EQ(0, data->entityInfo[5].script);
  EXPECT_EQ(16, data->entityInfo[5].width);
  const std::string empty = dir.file("empty.ypk");
  WriteFile(empty, fixture::Ypk2({fixture::Stored("other.bin", "x")}));
  EXPECT_EQ(0u, EntityInfo_Load(data->entityInfo, empty.c_str()));
  delete data;
}

// --- Slots and creation -----------------------------------------------------------

TEST(EntitySlots, LowSlotTypesStayBelow192) {
  // Type 41 has no flags and fills slots 0 to 190. Type 40 is low-slot, so it takes 191 and then
  // finds no slot at all, even though 192 to 255 are free.
  EntityRig rig;
  rig.Type(40).flags = ENTITY_LOWSLOT;
  for (uint32_t i = 0; i < 191; ++i) rig.Make(41, 10, 10);
  EXPECT_EQ(191, rig.Make(40, 10, 10));
  EXPECT_EQ(kNoSlot, rig.Make(40, 10, 10));  // slots 192-255 stay free for the others
  EXPECT_EQ(192, rig.Make(41, 10, 10));
  // Type 300 is one past the information table, so no slot is searched for it.
  EXPECT_EQ(kNoSlot, rig[0].SearchAvailable(kEntityInfoCount));
  while (rig.Make(41, 0, 0) != kNoSlot) {
  }
  EXPECT_EQ(256u, rig.Live());
  // With all 256 slots taken, Spawn reports no slot as well.
  EXPECT_EQ(kNoSlot, rig[0].Spawn(41, 0, 0, 0, 1, 1, 0, 0));
}

TEST(EntityCreate, TheCommonPartTakesTheRecordAndTheCentre) {
  EntityRig rig;
  ENTITYINFO& t = rig.Type(42);
  t.width = 24;
  t.height = 10;
  t.sheetX = 320;
  t.sheetY = 48;
  t.value0 = 1;
  t.value1 = 2;
  t.value2 = 3;
  t.value3 = 4;
  t.frameCount = 3;
  t.frameTime = 50;
  t.effect = 16;
  t.flags = 0x0104;
  t.collision = 0x1F;
  t.script = 6;
  rig[9].work1 = 99;
  rig[9].frameBase = 5;
  // The arguments are centre x, centre y, type, param, tilesX, tilesY, transform type and param2,
  // the same order Make passes them in. Work fields set beforehand, such as work1 and frameBase,
  // must be cleared.
  rig[9].OnCreate(100, 50, 42, 7, 2, 3, 44, -5);
  const ClassEntity& e = rig[9];
  // Positions are kept in 1/256 pixel. The top left is the centre less half the record's size:
  // (100 - 12) * 256 = 22528.
  EXPECT_EQ((100 - 12) * 256, e.x);
  EXPECT_EQ((50 - 5) * 256, e.y);
  for (int32_t v : {e.newX, e.probeX, e.homeX, e.targetX}) EXPECT_EQ(e.x, v);
  for (int32_t v : {e.newY, e.probeY, e.homeY, e.targetY}) EXPECT_EQ(e.y, v);
  EXPECT_EQ(100, e.CentreX());
  EXPECT_EQ(50, e.CentreY());
  EXPECT_EQ(42, e.type);
  EXPECT_EQ(7, e.param);
  // param2 is unsigned, so -5 is stored as 0xFFFFFFFB.
  EXPECT_EQ(0xFFFFFFFBu, e.param2);
  EXPECT_EQ(44, e.transformType);
  EXPECT_EQ(2, e.tilesX);
  EXPECT_EQ(3, e.tilesY);
  EXPECT_EQ(0, e.work1);
  EXPECT_EQ(0u, e.frameBase);
  EXPECT_EQ(1, e.fresh);
  EXPECT_EQ(320, e.sheetX);
  EXPECT_EQ(48, e.sheetY);
  EXPECT_EQ(4u, e.value3);
  EXPECT_EQ(16, e.effectFlags);
  EXPECT_EQ(0x0104, e.flags);
  EXPECT_EQ(0x1F, e.collision);
  EXPECT_EQ(rig.data->entityScripts[6], e.script);
  EXPECT_EQ(9, e.slot);

  // Destroy has to clear the script and collision as well as the type, or a freed slot would still
  // be run or hit.
  rig[9].Destroy();
  EXPECT_EQ(0, rig[9].type);
  EXPECT_EQ(nullptr, rig[9].script);
  EXPECT_EQ(0, rig[9].collision);
}

TEST(EntityCreate, TypesScriptsAndTransformTypesOutsideTheirTablesAreRefused) {
  EntityRig rig;
  // Script numbers run up to the table's size, so 64 and 0xFFFF must leave the slot with no
  // behaviour, while the type itself is still created.
  rig.Type(43).script = 64;  // past the behaviour table
  rig.Type(44).script = 0xFFFF;
  rig.Type(45).transformType = 300;  // past the information table
  // Record 0 is given a script and collision, so any leak of record 0's fields into a freed or
  // refused slot would show in the checks below.
  rig.data->entityScripts[0] = Recorder;  // record 0's script never reaches a free slot
  rig.Type(0).collision = 0x1F;
  EXPECT_EQ(0, rig.Make(43, 20, 20));
  EXPECT_EQ(nullptr, rig[0].script);
  EXPECT_EQ(1, rig.Make(44, 20, 20));
  EXPECT_EQ(nullptr, rig[1].script);
  // Types 300 and 0xFFFF are refused outright: the slot stays free, with no script and no
  // collision.
  rig[2].OnCreate(20, 20, 300, 0, 1, 1, 0, 0);
  EXPECT_EQ(0, rig[2].type);
  EXPECT_EQ(nullptr, rig[2].script);
  EXPECT_EQ(0, rig[2].collision);
  rig[2].OnCreate(20, 20, 0xFFFF, 0, 1, 1, 0, 0);
  EXPECT_EQ(0, rig[2].type);
  // A transform type given past the table is stored as 0.
  EXPECT_EQ(2, rig.Make(46, 20, 20, 0, 300));
  EXPECT_EQ(0, rig[2].transformType);
  EXPECT_EQ(3, rig.Make(45, 20, 20, 0, 46, 8));
  rig[3].TransForm();  // makes 46, then the record's 300 frees the slot
  EXPECT_EQ(0, rig[3].type);
  // Slot 3 is still taken while TransForm makes type 46, so the new entity lands in slot 4 and
  // takes the 8 given as param2 as its param. Slot 2 keeps the 46 made earlier.
  EXPECT_EQ(std::vector<uint16_t>({2, 4}), rig.Holding(46));
  EXPECT_EQ(8, rig[4].param);
}

TEST(EntityCreate, ACycleOfTransformsInTheTableEnds) {
  EntityRig rig;
  rig.Type(3).transformType = 5;  // 3 becomes 5, 5 becomes 3, ...
  rig.Type(5).transformType = 3;
  // A type that transforms into itself must also end.
  rig.Type(6).transformType = 6;
  EXPECT_EQ(0, rig.Make(3, 50, 50));
  EXPECT_EQ(0, rig[0].type);  // the chain ends in a free slot
  const uint16_t s = rig.Make(6, 50, 50);
  ASSERT_NE(kNoSlot, s);
  EXPECT_EQ(0, rig[s].type);
  // Neither chain may leave runaway entities behind.
  EXPECT_LE(rig.Live(), 256u);
}

TEST(EntityCreate, AScoreChainGivesTypes229To235AndWraps) {
  EntityRig rig;
  for (uint32_t n = 0; n < 8; ++n) {
    const uint16_t s = rig.Make(3, 60, 60);
    // The eight pick-ups each take slot 0, make their score entity in the next free slot and then
    // free slot 0, so the scores fill slots 1 to 8.
    EXPECT_EQ(0, rig[s].type) << "the pick-up becomes its record's transform type 0";
  }
  // First to seventh: 229 .. 235; the eighth starts again at 229. Each
  // pick-up held slot 0 while it made its score.
  std::vector<uint16_t> types;
  for (uint32_t i = 1; i <= 8; ++i) types.push_back(rig[i].type);
  EXPECT_EQ(std::vector<uint16_t>({229, 230, 231, 232, 233, 234, 235, 229}), types);
  EXPECT_EQ(1000u, rig.player.powerTimers[0]);
  EXPECT_EQ(1, rig.player.powerUps[0]);
  // The score values are 10, 25, 50, 100, 250, 500 and 1000, and the eighth wraps to 10: 1945 in
  // all.
  EXPECT_EQ(10u + 25 + 50 + 100 + 250 + 500 + 1000 + 10, rig.player.score);
  EXPECT_EQ(0, rig.player.cards[2]);  // counted only in an instant game

  EntityRig instant;
  instant.player.gameType = GAME_INSTANT;
  // Seven pick-ups in an instant game are expected to give one card.
  for (uint32_t n = 0; n < 7; ++n) instant.Make(3, 0, 0);
  EXPECT_EQ(1, instant.player.cards[2]);
}

TEST(EntityCreate, TheSecondAndThirdPowerChains) {
  EntityRig rig;
  rig.player.gameType = GAME_INSTANT;
  rig.player.letter = INSTANT_ENDURANCE;
  rig.Make(5, 0, 0);
  // One pick-up is below the threshold of 2, so the card count drops back to 0.
  EXPECT_EQ(0, rig.player.cards[1]);  // below 2: back to 0
  rig.Make(5, 0, 0);
  rig.Make(5, 0, 0);
  rig.Make(5, 0, 0);
  EXPECT_EQ(3, rig.player.powerUps[1]);
  EXPECT_EQ(400u, rig.player.powerTimers[1]);
  EXPECT_EQ(3, rig.player.cards[1]);
  EXPECT_EQ(std::vector<uint16_t>({229, 230, 231, 232}),
            std::vector<uint16_t>({rig[1].type, rig[2].type, rig[3].type, rig[4].type}));
  // Type 15 is the third chain, in slots 5 to 9. The fourth and fifth pick-ups both give 233, so
  // this chain stops at 233 instead of wrapping.
  for (int i = 0; i < 5; ++i) rig.Make(15, 0, 0);
  EXPECT_EQ(3, rig.player.powerUps[2]);
  EXPECT_EQ(232, rig[7].type);
  EXPECT_EQ(233, rig[8].type);
  EXPECT_EQ(233, rig[9].type);
}

TEST(EntityCreate, Type12MakesARowOfStarsAndFreesItself) {
  EntityRig rig;
  // Type 12 makes param stars of type 51 in a row and then frees its own slot. Their params fall
  // by 96 each: 4192, 4096, 4000.
  const uint16_t s = rig.Make(12, 100, 100, 3);
  EXPECT_EQ(0, rig[s].type);
  const std::vector<uint16_t> stars = rig.Holding(51);
  ASSERT_EQ(3u, stars.size());
  EXPECT_EQ(4192, rig[stars[0]].param);
  EXPECT_EQ(4096, rig[stars[1]].param);
  EXPECT_EQ(4000, rig[stars[2]].param);
  EXPECT_EQ(100, rig[stars[0]].CentreX());

  EntityRig huge;  // a damaged count fills the slots and stops
  // Slot 0 is held by type 12 while it makes stars, so at most 255 stars fit before creation
  // stops.
  huge.Make(12, 0, 0, 0x7FFFFFFF);
  EXPECT_EQ(255u, huge.Holding(51).size());
  EntityRig negative;
  // A negative count makes nothing, and type 12 still frees itself.
  negative.Make(12, 0, 0, -4);
  EXPECT_EQ(0u, negative.Live());
}

TEST(EntityCreate, ParamsIndexOnlyWithinTheirTables) {
  EntityRig rig;
  std::memset(rig.player.cells, 9, sizeof rig.player.cells);
  // Type 7 clears cells[param] and frees itself. Params outside the cell table must write nothing.
  rig.Make(7, 0, 0, 5);
  EXPECT_EQ(0, rig.player.cells[5]);
  for (int32_t p : {-1, 60, -60, 0x7FFFFFFF}) rig.Make(7, 0, 0, p);
  for (uint32_t i = 0; i < ClassPlayer::kCells; ++i)
    EXPECT_EQ(i == 5 ? 0 : 9, rig.player.cells[i]) << i;
  EXPECT_EQ(0u, rig.Live());

  // Bonus cards unlock their cheat; other indexes write nothing.
  for (int32_t p : {-1, -627, 6, 13}) rig.Make(8, 0, 0, p);
  // Only index 2 is in range here, so the only config byte expected to be set is
  // CFG_CHEAT_UNLOCKED + 2.
  rig.Make(8, 0, 0, 2);
  for (uint32_t i = 0; i < kGameCfgSize; ++i) EXPECT_EQ(i == CFG_CHEAT_UNLOCKED + 2 ? 1 : 0, rig.config[i]) << i;

  // A card shows only for a locked cheat within the table, and never for a cheater.
  EXPECT_EQ(0, rig.Make(55, 0, 0, 3));
  // A shown card takes type 8 as its transform and keeps the cheat index in param2, so it can
  // unlock that cheat when it turns into type 8.
  EXPECT_EQ(8, rig[0].transformType);
  EXPECT_EQ(3u, rig[0].param2);
  // Indexes -1 and 6 are out of range, and cheat 2 was unlocked above, so each of these cards
  // frees itself.
  for (int32_t p : {-1, 6, 2}) {
    const uint16_t s = rig.Make(55, 0, 0, p);
    EXPECT_EQ(0, rig[s].type) << p;
  }
  rig.player.cheater = 1;
  EXPECT_EQ(0, rig[rig.Make(55, 0, 0, 4)].type);

  // Weapons that follow a slot take it only within the array.
  rig[20].OnCreate(0, 0, 41, 0, 1, 1, 0, 0);
  rig[20].value1 = 1234;
  for (uint16_t t : {78, 228})
    for (int32_t p : {-1, 256, 0x7FFFFFFF}) EXPECT_EQ(0, rig[rig.Make(t, 0, 0, p)].type) << t << " " << p;
  // The followed slot goes into value3. The sword copies that slot's value1 into param, while the
  // gun sets frameBase 1 and leaves param at 0.
  const uint16_t sword = rig.Make(78, 0, 0, 20);
  EXPECT_EQ(20u, rig[sword].value3);
  EXPECT_EQ(1234, rig[sword].param);
  const uint16_t gun = rig.Make(228, 0, 0, 20);
  EXPECT_EQ(20u, rig[gun].value3);
  EXPECT_EQ(1u, rig[gun].frameBase);
  EXPECT_EQ(0, rig[gun].param);
}

TEST(EntityCreate, TransformTypeIsMadeBesideAndTheSlotTakesTheRecordType) {
  EntityRig rig;
  rig.Type(47).transformSound = 3;
  // The given transform type is 48 and param2 is 66. The record's own transform type stays 0.
  const uint16_t s = rig.Make(47, 80, 40, 11, 48, 66);
  // TransForm makes 48 beside the entity with param2 as its param and at the same centre. The
  // record's transform type of 0 then frees the original slot.
  rig[s].TransForm();
  EXPECT_EQ(0, rig[s].type);  // record transform type 0: freed
  ASSERT_EQ(1u, rig.Holding(48).size());
  const ClassEntity& made = rig[rig.Holding(48)[0]];
  EXPECT_EQ(66, made.param);
  EXPECT_EQ(80, made.CentreX());
  EXPECT_EQ(40, made.CentreY());

  rig.Type(49).transformType = 50;
  rig.Type(50).width = 32;
  const uint16_t t = rig.Make(49, 80, 40, 13, 0, 0, 3, 2);
  // With no transform type given, the slot itself becomes the record's type 50 and keeps its param
  // and tiles. Its top left is worked out again from the new width of 32, so the centre stays at
  // 80.
  rig[t].TransForm();
  EXPECT_EQ(50, rig[t].type);
  EXPECT_EQ(13, rig[t].param);
  EXPECT_EQ(3, rig[t].tilesX);
  EXPECT_EQ(2, rig[t].tilesY);
  EXPECT_EQ(80, rig[t].CentreX());
}

TEST(EntityCreate, RandomRulesDrawInOrder) {
  // The fan of type 16 and the chance of items, against a second generator
  // on the same seed.
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 77u, 1000u}) {
    EntityRig rig(seed);
    ClassYMath expect;
    // The second generator repeats the rig's draws in the same order. One draw more or fewer in
    // creation would put every later check out of step on some seed.
    expect.SetRandSeed(seed);
    rig.Make(16, 0, 0);
    std::vector<int32_t> params;
    for (uint16_t s : rig.Holding(256)) params.push_back(rig[s].param);
    // The first draw, if even, gives three type-256 entities 512 apart around 4096. Otherwise a
    // second draw, if odd, gives four entities 256 apart, and if even gives two.
    if (expect.Rand() % 2 == 0)
      EXPECT_EQ(std::vector<int32_t>({3584, 4096, 4608}), params) << seed;
    else if (expect.Rand() % 2 == 1)
      EXPECT_EQ(std::vector<int32_t>({3712, 3968, 4224, 4480}), params) << seed;
    else
      EXPECT_EQ(std::vector<int32_t>({3840, 4352}), params) << seed;

    const int32_t chance = 50;
    const uint16_t item = rig.Make(60, 0, 0, chance);
    // Type 60 draws once more and is kept when that draw mod 100 is below the chance in param.
    // Param is cleared once the item is kept.
    const bool shown = static_cast<int32_t>(expect.Rand() % 100) < chance;
    EXPECT_EQ(shown ? 60 : 0, rig[item].type);
    if (shown) {
      EXPECT_EQ(0, rig[item].param);
    }
  }
  EntityRig rig;
  EXPECT_EQ(0, rig[rig.Make(57, 0, 0, 0)].type);  // 0 %: never
  // A chance of 150 is over 100, so the item always stays, and value0 is set to 1.
  const uint16_t always = rig.Make(65, 0, 0, 150);
  EXPECT_EQ(65, rig[always].type);
  EXPECT_EQ(1u, rig[always].value0);
  EXPECT_EQ(0, rig[rig.Make(58, 0, 0, -3)].type);
}

TEST(EntityCreate, SeedShotsCostSeedsAndTheSpecialFiresThree) {
  EntityRig rig;
  rig.player.seeds = 0;
  // With no seeds the shot frees itself. With seeds, one is taken for the shot.
  EXPECT_EQ(0, rig[rig.Make(79, 100, 100)].type);
  rig.player.seeds = 5;
  const uint16_t shot = rig.Make(79, 100, 100);
  EXPECT_EQ(79, rig[shot].type);
  EXPECT_EQ(4, rig.player.seeds);
  // The shot starts 2048 (8 pixels) below the position it moves to next.
  EXPECT_EQ((100 - 8) * 256 + 2048, rig[shot].y);
  EXPECT_EQ((100 - 8) * 256, rig[shot].newY);

  rig.config[CFG_CHEAT_ON + 5] = 1;  // Vo-Special
  rig.Type(79).sheetY = 64;
  for (ClassEntity& e : rig.level->slots) e.Destroy();
  rig.Make(79, 100, 100);
  const std::vector<uint16_t> three = rig.Holding(79);
  ASSERT_EQ(3u, three.size());
  // The seeds were 4 after the first shot, and the special's three shots take three more.
  EXPECT_EQ(1, rig.player.seeds);  // three shots, three seeds
  EXPECT_EQ(48, rig[three[0]].sheetY);
  EXPECT_EQ(128, rig[three[1]].param);
  EXPECT_EQ(32, rig[three[1]].sheetY);
  EXPECT_EQ(3968, rig[three[2]].param);
  rig.config[CFG_CHEAT_ON + 2] = 1;  // unlimited seeds
  rig.player.seeds = 0;
  for (ClassEntity& e : rig.level->slots) e.Destroy();
  rig.Make(79, 100, 100);
  // With unlimited seeds on, all three shots are made and the count of 0 is left as it is.
  EXPECT_EQ(3u, rig.Holding(79).size());
  EXPECT_EQ(0, rig.player.seeds);
}

TEST(EntityCreate, TheWaveChooserWritesSelectorsAndPreviewsAtItsMarkers) {
  EntityRig rig;
  rig.Type(128).sheetX = 640;
  rig.Type(128).sheetY = 96;
  rig.Type(128).width = 32;
  rig.Type(128).height = 24;
  // Type 11 entities are markers, grouped by their param.
  rig.Make(11, 40, 60, 0);
  rig.Make(11, 200, 60, 1);
  rig.Make(11, 120, 80, 0);
  // The chooser writes param + 1 to its cell and puts one type-257 preview at each marker of its
  // group. Each preview uses record 128's sheet and size.
  rig.Make(17, 10, 10, 0);  // first chooser: cells[0], previews at markers of param 0
  EXPECT_EQ(1, rig.player.cells[0]);
  const std::vector<uint16_t> previews = rig.Holding(257);
  ASSERT_EQ(2u, previews.size());
  const ClassEntity& p = rig[previews[0]];
  EXPECT_EQ(640, p.sheetX);
  EXPECT_EQ(96, p.sheetY);
  EXPECT_EQ(32, p.width);
  EXPECT_EQ(40, p.CentreX());
  EXPECT_EQ(60, p.CentreY());
  EXPECT_EQ(p.x, p.newX);
  EXPECT_EQ(0, p.transformType);
  EXPECT_EQ(120, rig[previews[1]].CentreX());
  rig.Make(17, 10, 10, 2);  // second: cells[1] = 3, markers of param 1
  EXPECT_EQ(3, rig.player.cells[1]);
  EXPECT_EQ(3u, rig.Holding(257).size());
  // Each chooser frees its own slot after writing.
  EXPECT_EQ(0u, rig.Holding(17).size());
}

TEST(EntityCreate, TypeRulesOfTheHeadAndOthers) {
  EntityRig rig;
  rig.Type(122).value0 = 300;  // kept in eight bits
  rig.Type(124).width = 64;
  rig.Type(124).height = 48;
  rig.Make(124, 160, 100);
  const std::vector<uint16_t> sides = rig.Holding(123), boss = rig.Holding(122);
  ASSERT_EQ(2u, sides.size());
  ASSERT_EQ(1u, boss.size());
  // Type 124 is 64 x 48 with centre (160, 100), so its top left is (128, 76). The two sides and
  // the boss are placed from that point.
  const int32_t px = 160 - 32, py = 100 - 24;
  EXPECT_EQ(px + 4 - 64 + 32, rig[sides[0]].CentreX());
  EXPECT_EQ(py - 32 + 24, rig[sides[0]].CentreY());
  EXPECT_EQ(16, rig[sides[0]].sheetY);  // param 1: the next row
  EXPECT_EQ(px + 64 - 4 + 32, rig[sides[1]].CentreX());
  EXPECT_EQ(0, rig[sides[1]].sheetY);
  EXPECT_EQ(px - 2 + 32, rig[boss[0]].CentreX());
  EXPECT_EQ(py - 44 + 24, rig[boss[0]].CentreY());
  // value0 300 kept in eight bits is 300 - 256 = 44, which becomes both the boss health and its
  // maximum.
  EXPECT_EQ(44, rig.player.bossHealth);
  EXPECT_EQ(44, rig.player.bossHealthMax);

  rig.Make(80, 0, 0, 0);
  std::vector<uint32_t> bases;
  // Eight type-80 entities are expected, with frame bases 0 to 7 in slot order.
  for (uint16_t s : rig.Holding(80)) bases.push_back(rig[s].frameBase);
  EXPECT_EQ(std::vector<uint32_t>({0, 1, 2, 3, 4, 5, 6, 7}), bases);

  rig.player.switchState = 1;
  rig.Type(183).flags = 0x0008 | 0x0004;
  const uint16_t sw = rig.Make(183, 0, 0);
  // With the switch state at 1, type 183 gets the opacity effect and loses flag 0x0008. Type 184
  // is expected to show frame 0 and type 185 frame 1.
  EXPECT_EQ(EFFECT_OPACITY, rig[sw].effectFlags);
  EXPECT_EQ(0x0004, rig[sw].flags);
  EXPECT_EQ(0u, rig[rig.Make(184, 0, 0)].frameBase);
  EXPECT_EQ(1u, rig[rig.Make(185, 0, 0)].frameBase);
  // Type 127 picks its frame from the sign of param: frame 1 for 3, frame 0 for -3.
  EXPECT_EQ(1u, rig[rig.Make(127, 0, 0, 3)].frameBase);
  EXPECT_EQ(0u, rig[rig.Make(127, 0, 0, -3)].frameBase);
  rig.Type(100).value1 = 1;
  // With value1 1, param 31 gives frame base 31, while 32 gives 0.
  EXPECT_EQ(31u, rig[rig.Make(100, 0, 0, 32 - 1)].frameBase);
  EXPECT_EQ(0u, rig[rig.Make(100, 0, 0, 32)].frameBase);
  EXPECT_EQ(2u, rig[rig.Make(250, 0, 0, 8192)].frameBase);
  EXPECT_EQ(1, rig[rig.Make(252, 0, 0, 7)].param);
  // Type 1 moves its param into value0 and sets param to -1.
  const uint16_t delayed = rig.Make(1, 0, 0, 700);
  EXPECT_EQ(700u, rig[delayed].value0);
  EXPECT_EQ(-1, rig[delayed].param);
  rig.Make(4, 0, 0);
  EXPECT_EQ(1, rig.player.heroLost);
  rig.player.powerHarpoon = 1;
  rig.Type(76).value2 = 5;
  rig.Type(76).value0 = 7;
  const uint16_t harpoon = rig.Make(75, 0, 0);
  // The harpoon keeps the slot of its rope in value3. The rope keeps the harpoon's slot in param.
  ASSERT_NE(kNoSlot, static_cast<uint16_t>(rig[harpoon].value3));
  const ClassEntity& rope = rig[rig[harpoon].value3];
  EXPECT_EQ(76, rope.type);
  EXPECT_EQ(harpoon, rope.param);
  // The rope's record values are scaled: value2 5 gives 60 and value0 7 gives 21.
  EXPECT_EQ(60u, rope.value2);
  EXPECT_EQ(21u, rope.value0);
  const uint16_t stagger = rig.Make(51, 10, 20);
  // The clock is staggered by position: centre (10, 20) gives a top left of (2, 12) pixels, so (2
  // + 12) * 4 = 56.
  EXPECT_EQ(static_cast<uint32_t>((rig[stagger].x + rig[stagger].y) / 256 * 4), rig[stagger].aniClock);
}

TEST(EntityCreate, GoldPiecesCountAndTimeTheGoldMine) {
  EntityRig rig(99);
  ClassYMath expect;
  expect.SetRandSeed(99);
  rig.player.letter = INSTANT_GOLDMINE;
  rig.player.instantCounter = 99;
  // In the gold mine, each piece raises instantCounter and draws once. The first piece is expected
  // to bring the counter to 100 and set cells[0].
  rig.Make(9, 0, 0);
  expect.Rand();
  EXPECT_EQ(100u, rig.player.instantCounter);
  EXPECT_EQ(1, rig.player.cells[0]);
  EXPECT_EQ(0u, rig.Live());
  for (uint32_t i = 0; i < 300; ++i) {
    rig.Make(9, 0, 0);
    // cells[6] is set by the piece whose draw mod 100 is 0. The equal seeds afterwards show that
    // each piece drew exactly once.
    if (expect.Rand() % 100 == 0) break;
  }
  EXPECT_EQ(1, rig.player.cells[6]);
  EXPECT_EQ(rig.math.GetRandSeed(), expect.GetRandSeed());
  rig.player.letter = INSTANT_SKYSCRAPER;  // other games draw nothing
  const uint32_t before = rig.math.GetRandSeed();
  rig.Make(9, 0, 0);
  // Other instant games must not draw at all.
  EXPECT_EQ(before, rig.math.GetRandSeed());
}

TEST(EntityCreate, ScriptRulesRunForTheTypeTheSlotEndsAs) {
  EntityRig rig(5);
  ClassYMath expect;
  expect.SetRandSeed(5);
  rig.Type(60).script = 23;
  const uint16_t item = rig.Make(60, 0, 0, 100);  // the chance rule draws first
  expect.Rand();
  // The chance rule draws first, and then script 23 sets param to -1 less the low two bits of the
  // next draw. It also sets the blink flag and clears fresh.
  EXPECT_EQ(-1 - static_cast<int32_t>(expect.Rand() & 3), rig[item].param);
  EXPECT_EQ(ENTITY_BLINK, rig[item].flags & ENTITY_BLINK);
  EXPECT_EQ(0, rig[item].fresh);
  rig.Type(144).script = 23;
  // For type 144 the expected params are 10 from 9 and 8 from 8, and no draw is made: the seeds
  // still match.
  EXPECT_EQ(10, rig[rig.Make(144, 0, 0, 9)].param);
  EXPECT_EQ(8, rig[rig.Make(144, 0, 0, 8)].param);
  EXPECT_EQ(rig.math.GetRandSeed(), expect.GetRandSeed());

  rig.Type(140).script = 38;
  const uint16_t bouncer = rig.Make(140, 0, 0, 7);
  const ClassEntity& b = rig[bouncer];
  EXPECT_EQ(0, b.collision);
  EXPECT_EQ(EFFECT_OPACITY, b.effectFlags);
  EXPECT_EQ(1, b.work1);
  EXPECT_EQ(1u, b.value1);
  EXPECT_EQ(16, b.param);
  // Script 38 with param 7 clears collision and sets param to 16. With param 16 and record
  // collision 0x1F, the collision is kept.
  EXPECT_EQ(-240, b.work2);
  EXPECT_EQ(0, b.homeX);
  rig.Type(140).collision = 0x1F;
  const uint16_t big = rig.Make(140, 0, 0, 16);
  EXPECT_EQ(16, rig[big].param);
  EXPECT_EQ(0x1F, rig[big].collision);

  rig.Type(141).script = 44;
  const uint16_t rope = rig.Make(141, 0, 0, 21);
  EXPECT_EQ(21u, rig[rope].value3);
  // Script 44 moves param into value3 and sets homeY 9216 (36 pixels) below y.
  EXPECT_EQ(rig[rope].y + 9216, rig[rope].homeY);
  EXPECT_EQ(0, rig[rope].param);

  rig.Type(142).script = 8;
  rig.Type(142).value0 = 1;
  rig.Type(142).frameTime = 25;
  rig.Type(142).sheetY = 40;
  const uint16_t part = rig.Make(142, 0, 0, 2);
  // Script 8 with frameTime 25 and param 2 is expected to set the clock to 100, sheetY from 40 to
  // 48 and work1 to -300. Type 261 gets -225, and type 143 gets 0 for param 2 and -300 for param
  // 1.
  EXPECT_EQ(100u, rig[part].aniClock);
  EXPECT_EQ(48, rig[part].sheetY);
  EXPECT_EQ(-300, rig[part].work1);
  rig.Type(261).script = 8;
  EXPECT_EQ(-225, rig[rig.Make(261, 0, 0)].work1);
  rig.Type(143).script = 8;
  EXPECT_EQ(0, rig[rig.Make(143, 0, 0, 2)].work1);
  EXPECT_EQ(-300, rig[rig.Make(143, 0, 0, 1)].work1);

  // A pick-up that turns into a script-8 type at creation: the script rule
  // ran in the nested creation and runs once more for the new type.
  rig.Type(6).transformType = 142;
  rig.player.seeds = 0;
  const uint16_t seed = rig.Make(6, 0, 0);
  EXPECT_EQ(142, rig[seed].type);
  // The rule added 100 in the nested creation and adds 100 again for type 142, so the clock is
  // 200.
  EXPECT_EQ(200u, rig[seed].aniClock);
  EXPECT_EQ(1, rig.player.seeds);
}

// --- Animation, drawing position, leaving the view --------------------------------

TEST(EntityAnimation, FramesRunAlongTheSheetOrBackWhenMirrored) {
  EntityRig rig;
  rig.Type(42).sheetX = 400;
  rig.Type(42).width = 20;
  rig.Type(42).frameCount = 4;
  rig.Type(42).frameTime = 100;
  const uint16_t s = rig.Make(42, 0, 0);
  ClassEntity& e = rig[s];
  const struct {
    uint32_t clock;
    uint16_t flags;
    uint32_t base;
    uint32_t pos;
  } cases[] = {
      {0, 0, 0, 400},   {99, 0, 0, 400},   {100, 0, 0, 420},  {350, 0, 0, 460},
      {400, 0, 0, 400}, {150, 1, 0, 380},  {350, 1, 0, 340},  {150, 0, 2, 460},
  };
  for (const auto& c : cases) {
    e.aniClock = c.clock;
    e.flags = c.flags;
    e.frameBase = c.base;
    EXPECT_EQ(c.pos, e.GetAniSheetX()) << c.clock << " " << c.flags;
  }
  // A frameTime of 0 gives frame 0 and no division by it.
  e.frameTime = 0;
  e.aniClock = 350;
  e.frameBase = 0;
  EXPECT_EQ(400u, e.GetAniSheetX());
  e.sheetX = 0;
  e.sheetY = 0;
  EXPECT_EQ(0u, e.GetAniSheetX());
  e.Destroy();
  EXPECT_EQ(0u, e.GetAniSheetX());
}

TEST(EntityBounds, TheBoxComesFromTheInsetsAndTiles) {
  EntityRig rig;
  rig.Type(42).insetLeft = 4;
  rig.Type(42).insetTop = 8;
  rig.Type(42).insetRight = 12;
  rig.Type(42).insetBottom = 2;
  // Tiles 3 x 2 stretch the 16 x 16 type to 48 x 32, and the insets are taken off each side.
  const uint16_t s = rig.Make(42, 0, 0, 0, 0, 0, 3, 2);
  rig[s].SetBoundingRect();
  // The box is relative to the entity's top left: the entity sits at (-8, -8), yet left is 4.
  EXPECT_EQ(4, rig[s].bounds.left);
  EXPECT_EQ(8, rig[s].bounds.top);
  EXPECT_EQ(48 - 12, rig[s].bounds.right);
  EXPECT_EQ(32 - 2, rig[s].bounds.bottom);
}

TEST(EntityBounds, LeavingTheViewBy16PixelsFreesFlaggedEntities) {
  // The view at (1000, 500) pixels; a 16 x 16 box with no insets.
  const int32_t vx = 1000 * 256, vy = 500 * 256;
  const struct {
    int32_t left, top;  // top left of the entity, pixels
    bool kept;
  } cases[] = {
      {1000 - 32, 600, true},   // right side at viewX - 16
      {1000 - 33, 600, false},  // one pixel further
      {1000 + 336, 600, true},  // left side at viewX + 336
      {1000 + 337, 600, false},
      {1100, 500 - 32, true},
      {1100, 500 - 33, false},
      {1100, 500 + 256, true},
      {1100, 500 + 257, false},
  };
  for (const auto& c : cases) {
    EntityRig rig;
    rig.Type(42).flags = ENTITY_OFFVIEW;
    // A 16 x 16 entity's centre is its top left plus 8.
    const uint16_t s = rig.Make(42, c.left + 8, c.top + 8);
    rig[s].SetBoundingRect();
    rig[s].CheckBoundaries(vx, vy);
    EXPECT_EQ(c.kept ? 42 : 0, rig[s].type) << c.left << ", " << c.top;
    // The same position must never free a type without ENTITY_OFFVIEW.
    rig.Type(43).flags = 0;
    const uint16_t t = rig.Make(43, c.left + 8, c.top + 8);
    rig[t].SetBoundingRect();
    rig[t].CheckBoundaries(vx, vy);
    EXPECT_EQ(43, rig[t].type);  // unflagged entities stay
  }
}

}  // namespace
