/*
 * Fills the fixed entity slots with a level. Level 0 is built in code; any other level is read
 * from a YPK pack entry that holds a header, two raw blocks and entity records; when the read
 * fails, only the hero is left. Load empties the slots and resets header defaults first, then
 * fills the slots, turns stage markers into entities for instant games, and sets background, size,
 * music and time. The stage tables map the level and the instant counter to four types per stage,
 * and PrepareStage draws at most one drop among the markers.
 */
#include "game/level.h"

#include <cstdio>
#include <cstring>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_file.h"
#include "foundation/ymod_math.h"
#include "foundation/ymod_memory.h"
#include "game/graphics.h"
#include "game/le_bytes.h"
#include "game/player.h"
#include "game/report.h"
#include "game/sound.h"

namespace {

using gamebytes::Le16;
using gamebytes::Le32;

// Reads a 36-byte header at fixed little-endian offsets, so p must hold all 36 bytes.
void ReadHeader(LEVELHEADER& h, const uint8_t* p) {
  std::memcpy(h.reserved0, p, sizeof h.reserved0);
  h.background = p[8];
  h.reserved9 = p[9];
  h.parallax = Le16(p + 10);
  h.width = p[12];
  h.height = p[13];
  h.music = p[14];
  h.reserved15 = p[15];
  h.count = Le16(p + 16);
  h.reserved18 = Le16(p + 18);
  h.targetScore = Le16(p + 20);
  h.goalKind = p[22];
  h.reserved23 = p[23];
  h.time = Le32(p + 24);
  h.goalCount = Le32(p + 28);
  h.flags = Le16(p + 32);
  h.reserved34 = Le16(p + 34);
}

void ReadEntity(LEVELENTITY& e, const uint8_t* p) {
  e.x = static_cast<int32_t>(Le32(p));
  e.y = static_cast<int32_t>(Le32(p + 4));
  e.param = static_cast<int32_t>(Le32(p + 8));
  e.param2 = static_cast<int32_t>(Le32(p + 12));
  e.type = Le16(p + 16);
  e.transformType = Le16(p + 18);
  e.tilesX = p[20];
  e.tilesY = p[21];
  e.reserved[0] = p[22];
  e.reserved[1] = p[23];
}

// Builds a 1 x 1 hero record with param 32; it seeds restart and the default level's hero.
LEVELENTITY HeroAt(int32_t x, int32_t y) {
  LEVELENTITY e{};
  e.x = x;
  e.y = y;
  e.param = 32;
  e.type = kHeroType;
  e.tilesX = e.tilesY = 1;
  return e;
}

// One stage row: level L, stage m, the types for marker params 0-3.
struct STAGEROW {
  uint8_t level, stage;
  uint16_t types[4];
};

// Each stage from 0 to 18 appears once, under one level from 3 to 7; any unlisted level and stage
// pair in that range gets four zeros from StageTypes.
const STAGEROW kMarathonRows[] = {
    {3, 0, {135, 0, 0, 0}},         {3, 2, {134, 0, 0, 0}},         {3, 5, {146, 0, 0, 0}},
    {3, 9, {136, 136, 136, 136}},   {3, 14, {135, 136, 135, 136}},  {4, 1, {134, 136, 136, 0}},
    {4, 3, {135, 0, 135, 135}},     {4, 6, {135, 134, 136, 136}},   {4, 10, {134, 136, 135, 135}},
    {4, 15, {146, 146, 0, 0}},      {5, 4, {136, 136, 135, 135}},   {5, 7, {134, 135, 136, 135}},
    {5, 11, {0, 0, 134, 134}},      {5, 16, {135, 0, 134, 135}},    {6, 8, {146, 135, 0, 0}},
    {6, 12, {136, 136, 134, 0}},    {6, 17, {134, 134, 136, 0}},    {7, 13, {135, 0, 135, 135}},
    {7, 18, {134, 136, 134, 136}},
};
const uint16_t kMarathonElsewhere[4] = {136, 135, 134, 146};

const STAGEROW kHotTourRows[] = {
    {9, 0, {0, 144, 144, 0}},       {9, 2, {143, 145, 145, 0}},     {9, 5, {144, 144, 144, 0}},
    {9, 9, {145, 143, 144, 0}},     {9, 14, {0, 143, 143, 0}},      {10, 1, {145, 145, 145, 144}},
    {10, 3, {143, 144, 145, 145}},  {10, 6, {0, 143, 143, 0}},      {10, 10, {144, 144, 144, 144}},
    {10, 15, {143, 0, 144, 143}},   {11, 4, {145, 0, 143, 143}},    {11, 7, {143, 145, 144, 144}},
    {11, 11, {143, 144, 145, 145}}, {11, 16, {144, 144, 144, 144}}, {12, 8, {143, 144, 145, 0}},
    {12, 12, {144, 143, 144, 0}},   {12, 17, {143, 143, 144, 0}},   {13, 13, {145, 143, 145, 0}},
    {13, 18, {143, 144, 143, 0}},
};
const uint16_t kHotTourElsewhere[4] = {143, 143, 143, 143};

// Levels outside first..last take elsewhere whatever the stage; inside, a matching row's types are
// copied, and zeros are used when no row matches. In the marathon, level 4 stage 3 gives 135, 0,
// 135, 135, and level 2 gives 136, 135, 134, 146.
template <size_t N>
void StageTypes(const STAGEROW (&rows)[N], uint8_t first, uint8_t last, const uint16_t (&elsewhere)[4], uint8_t level,
                uint32_t stage, uint16_t out[4]) {
  const uint16_t* found = nullptr;
  if (level < first || level > last) {
    found = elsewhere;
  } else {
    for (const STAGEROW& row : rows)
      if (row.level == level && row.stage == stage) found = row.types;
  }
  for (uint32_t i = 0; i < 4; ++i) out[i] = found != nullptr ? found[i] : 0;
}

}  // namespace

ClassLevel::ClassLevel()
    : mainData(nullptr),
      header{},
      block1{},
      block2{},
      restart{},
      bannerY(0),
      bannerSpeed(0),
      bannerPhase(0),
      playClock(0),
      bouncers(0),
      spawnClock(0),
      warnClock(0),
      warnCount(0),
      heroSlot(kNoHero),
      playState(0),
      tallyClock(0),
      blinkClock(0),
      timeBonus(0),
      scoreBonus(0),
      levelNumber(0),
      backgroundY(0),
      levelPackName("res\\levels.ypk"),
      instantPackName("res\\instant.ypk") {
  SetHeaderDefaults();
}

void ClassLevel::LinkSlots() {
  for (uint32_t i = 0; i < kEntitySlots; ++i) slots[i].LinkData(mainData, slots, static_cast<uint16_t>(i));
}

void ClassLevel::StartLevel(uint8_t level) {
  LinkSlots();
  // Before Load: the level's entities write into the player as they are made
  // (the wave chooser's selectors in cells), and the reset must not undo it.
  mainData->player->LevelReset(mainData);
  Load(level);
}

// Only these fields and restart are reset; the reserved fields, targetScore, goalCount and both
// blocks keep what the last record gave them.
void ClassLevel::SetHeaderDefaults() {
  header.background = 1;
  header.parallax = 50;
  header.width = 20;
  header.height = 20;
  header.music = 1;
  header.count = 0;
  header.goalKind = GOAL_NONE;
  header.time = 60;
  header.flags = 0;
  restart = HeroAt(160, 160);
}

void ClassLevel::Reset() {
  for (ClassEntity& e : slots) e.Destroy();
  SetHeaderDefaults();
}

// When SearchAvailable returns kNoSlot, the record makes no entity.
void ClassLevel::CreateFromRecord(const LEVELENTITY& r) {
  const uint16_t found = slots[0].SearchAvailable(r.type);
  if (found != kNoSlot) slots[found].OnCreate(r.x, r.y, r.type, r.param, r.tilesX, r.tilesY, r.transformType, r.param2);
}

// Builds a fixed 15 x 20 level with a header time of 180: the hero sits in slot 0 at the restart
// point, and three entities of types 191 to 193 lie along y 304.
void ClassLevel::BuildLevelZero() {
  header.width = 15;
  header.height = 20;
  header.background = 3;
  header.music = 1;
  header.goalKind = GOAL_NONE;
  header.time = 180;
  header.parallax = 50;
  header.flags = 0;
  mainData->player->switchState = 0;
  restart = HeroAt(120, 268);
  slots[0].OnCreate(120, 268, kHeroType, 32, 1, 1, 0, 0);
  slots[1].OnCreate(0, 304, 191, 0, 1, 1, 0, 0);
  slots[3].OnCreate(24, 304, 192, 0, 7, 1, 0, 0);
  slots[2].OnCreate(240, 304, 193, 0, 1, 1, 0, 0);
}

// Returns false only when data is null or shorter than the entity area's offset, and in that case
// it has changed nothing. Otherwise it copies the header and blocks and creates each entity whose
// type is non-zero.
bool ClassLevel::ReadRecord(const uint8_t* data, uint32_t size) {
  if (data == nullptr || size < kLevelEntitiesAt) return false;
  ReadHeader(header, data);
  std::memcpy(block1, data + kLevelHeaderSize, kLevelBlock1Size);
  std::memcpy(block2, data + kLevelHeaderSize + kLevelBlock1Size, kLevelBlock2Size);
  mainData->player->switchState = (header.flags & LEVEL_SWITCHES) != 0 ? 1 : 0;
  uint32_t count = header.count;
  // A header count of 10 with bytes for 7.5 records creates 7 entities.
  const uint32_t present = (size - kLevelEntitiesAt) / kLevelEntitySize;  // whole records only
  if (count > present) count = present;
  for (uint32_t i = 0; i < count; ++i) {
    LEVELENTITY record;
    ReadEntity(record, data + kLevelEntitiesAt + i * kLevelEntitySize);
    if (record.type == 0) continue;
    CreateFromRecord(record);
    if (record.type == kHeroType) restart = record;  // the last hero wins
  }
  return true;
}

// Opens the pack chosen by the game type, reads entry level - 1 and parses it. Every failure is
// reported with the entry's name and its consequence, and returns false. The data is handed to
// DeAlloc after parsing.
bool ClassLevel::ReadFromPack(uint8_t level) {
  const bool instant = mainData->player->gameType == GAME_INSTANT;
  const char* name = instant ? instantPackName : levelPackName;
  if (name == nullptr) return false;
  // What a failure leaves: the hero alone, whose level ends in game over.
  char consequence[64];
  std::snprintf(consequence, sizeof consequence, "%s %u is played as the default level", instant ? "stage" : "level",
                static_cast<unsigned>(level));
  char entry[96];
  std::snprintf(entry, sizeof entry, "entry %u", static_cast<unsigned>(level));
  ClassYFile pack;
  if (pack.Open(name, 1) == 0) {  // the game only reads its packs
    GameReport_Data(name, entry, GAMEDATA_NOT_OPEN, consequence);
    return false;
  }
  // Level 1 is entry 0; Load never passes level 0 here.
  const uint32_t index = static_cast<uint32_t>(level) - 1;
  YPK_FILEINFO info;
  if (pack.PackGetFileInfo(&info, index, false))
    std::snprintf(entry, sizeof entry, "entry %u (\"%s\")", static_cast<unsigned>(level), info.name);
  uint8_t* data = nullptr;
  uint32_t size = 0;
  const uint32_t got = pack.PackGetFileData(data, size, index);
  if (got != YPK_OK) {
    GameReport_Data(name, entry, GameReport_ReadFault(pack, got, index), consequence);
    pack.Close();
    return false;
  }
  const bool read = ReadRecord(data, size);
  ClassYMemory::DeAlloc(data);
  pack.Close();
  if (!read) GameReport_Data(name, entry, GAMEDATA_UNUSABLE, consequence);
  return read;
}

uint16_t ClassLevel::FindVostrel() const {
  for (uint32_t i = 0; i < kEntitySlots; ++i)
    if (slots[i].type == kHeroType) return static_cast<uint16_t>(i);
  return kNoHero;
}

// The order matters. Slots are linked and emptied, defaults are set, the level is filled and
// levelNumber is stored before stage preparation, because PrepareMarathon reads levelNumber and
// the markers must already exist.
void ClassLevel::Load(uint8_t level) {
  ClassPlayer& player = *mainData->player;
  LinkSlots();
  for (ClassEntity& e : slots) e.Destroy();
  // The hero of the last level is gone: the first step finds the new one and
  // puts the view on it at once.
  heroSlot = kNoHero;
  SetHeaderDefaults();

  if (level == 0) {
    BuildLevelZero();
  } else if (!ReadFromPack(level)) {  // the default level: the hero alone
    // ReadRecord fails before touching restart, so this hero stands at the defaults' 160, 160.
    slots[0].OnCreate(restart.x, restart.y, restart.type, restart.param, restart.tilesX, restart.tilesY,
                      restart.transformType, restart.param2);
  }
  levelNumber = level;

  if (player.gameType == GAME_INSTANT) {
    if (player.letter == INSTANT_MARATHON) PrepareMarathon();
    if (player.letter == INSTANT_HOTTOUR) PrepareMarathon2();
  }

  backgroundY = Level_BackgroundY(header.height, header.parallax);
  // Background numbers outside 1 to 5 load no background image.
  if (header.background >= 1 && header.background <= 5 && mainData->graphics != nullptr) {
    char name[16];
    std::snprintf(name, sizeof name, "bg%u.bmp", static_cast<unsigned>(header.background));
    mainData->graphics->LoadBackGround(name);
  }
  player.levelWidth = header.width;
  player.levelHeight = header.height;
  if (mainData->sound != nullptr) mainData->sound->PlayBgm(header.music);
  // Saturated: a header time above 4294967 s would wrap to a few seconds.
  const uint64_t timeMs = uint64_t{header.time} * 1000u;
  player.timeLeft = timeMs < 0xFFFFFFFFu ? static_cast<uint32_t>(timeMs) : 0xFFFFFFFFu;
  warnClock = warnCount = spawnClock = 0;
}

// Shifts the background by parallax percent of the level's height beyond 20 tiles, counted in
// 16-pixel tiles, with integer division truncating toward zero. Height 20 gives 320, and height 40
// at parallax 50 gives 320 - 16 * 10 = 160. Height 10 at parallax 50 first gives 320 + 80 = 400,
// then the correction for levels under 240 pixels, 50 * (160 - 240) / 100 = -40, makes 360.
int32_t Level_BackgroundY(uint32_t heightTiles, uint32_t parallax) {
  const int32_t p = static_cast<int32_t>(parallax), h = static_cast<int32_t>(heightTiles);
  int32_t y = 320 - 16 * ((p * (h - 20)) / 100);
  if (h * 16 < 240) y += (p * (h * 16 - 240)) / 100;
  return y;
}

void Level_MarathonTypes(uint8_t level, uint32_t stage, uint16_t out[4]) {
  StageTypes(kMarathonRows, 3, 7, kMarathonElsewhere, level, stage, out);
}

void Level_HotTourTypes(uint8_t level, uint32_t stage, uint16_t out[4]) {
  StageTypes(kHotTourRows, 9, 13, kHotTourElsewhere, level, stage, out);
}

// Counter values 0-19 give 0, 20-39 give 8 and 40-255 give 12; only the low 8 bits count, so 256
// gives 0 again.
int32_t Level_StageSpeedBonus(uint32_t counter) {
  const uint32_t band = (counter & 255) / 5 & 252;
  return band == 0 ? 0 : band == 4 ? 8 : 12;
}

void ClassLevel::PrepareMarathon() {
  uint16_t types[4];
  // The stage is the instant counter modulo 20, so stage 19 finds no row and yields zeros within
  // levels 3 to 7.
  Level_MarathonTypes(levelNumber, mainData->player->instantCounter % 20, types);
  PrepareStage(types, STAGEDROPS{9, 5, 25});
}

void ClassLevel::PrepareMarathon2() {
  uint16_t types[4];
  Level_HotTourTypes(levelNumber, mainData->player->instantCounter % 20, types);
  PrepareStage(types, STAGEDROPS{11, 7, 30});
}

// Makes two passes over the slots. The first picks at most one drop; the second turns each marker
// into the entity its param selects and destroys every marker. A drop picked for a marker whose
// type comes out 0 is not created.
void ClassLevel::PrepareStage(const uint16_t types[4], const STAGEDROPS& odds) {
  ClassYMath& math = *mainData->coreData->math;
  const int32_t bonus = Level_StageSpeedBonus(mainData->player->instantCounter);

  // One drop at most: the first marker whose draw gives one keeps it.
  uint32_t dropSlot = kEntitySlots;
  uint16_t dropType = 0;
  uint32_t dropParam2 = 0;
  for (uint32_t i = 0; i < kEntitySlots && dropSlot == kEntitySlots; ++i) {
    if (slots[i].type != kMarkerType) continue;
    const uint32_t r = math.Rand() % 100;
    // The test is inclusive, so odds of 9 accept 10 of the 100 values. Each later case draws a
    // fresh number only when the earlier ones miss.
    if (r <= odds.single) {
      dropType = 12;
      dropParam2 = (math.Rand() & 3) + 2;
    } else if (math.Rand() % 100 < odds.extraLife) {
      dropType = 61;
      dropParam2 = 10;
    } else if (math.Rand() % 100 < odds.item) {
      // Picks types 57 to 65; a draw of 61 gives no drop for this marker, and the search moves on
      // to the next one.
      const uint32_t t = 57 + math.Rand() % 9;
      if (t != 61) {
        dropType = static_cast<uint16_t>(t);
        dropParam2 = 100;
      }
    }
    if (dropType != 0) dropSlot = i;
  }

  for (uint32_t i = 0; i < kEntitySlots; ++i) {
    ClassEntity& marker = slots[i];
    if (marker.type != kMarkerType) continue;
    // Params 0 to 3 pick from types; any other param gives 0, so that marker makes nothing.
    marker.transformType = marker.param >= 0 && marker.param < 4 ? types[marker.param] : 0;
    // The speed bonus is added to every marker's param2 before it is passed to the new entity.
    marker.param2 += static_cast<uint32_t>(bonus);
    const bool drop = i == dropSlot;
    if (marker.transformType != 0)
      marker.CreateAt(marker.CentreX(), marker.CentreY(), marker.transformType, static_cast<int32_t>(marker.param2),
                    drop ? dropType : 0, drop ? static_cast<int32_t>(dropParam2) : 0);
    marker.Destroy();
  }
}
