// The surroundings of the level-screen tests: the play rig (entity table of
// the game's kinds, a solid sprite sheet on a host display, seeded math)
// with a level pack written in code, the status icons and goal items in the
// table, an input module for the Pause key, and a driver that runs the
// screen module the way the game's screen driver does: keys pressed and
// held, the combined keys, the module with its message word and module
// index, the driver's repeat, and a skipped frame time after slow work.
#pragma once
#include <string>
#include <vector>

#include "framework/ymod_input.h"
#include "game/screen_level.h"
#include "tests/foundation/pack_fixture.h"
#include "tests/game/play_rig.h"
#include "tests/support/temp_dir.h"

struct ScreenRig : PlayRig {
  TempDir dir;
  std::string levels, instant;
  ClassYInput input;
  uint32_t module = SCREEN_LEVEL;
  uint32_t message = MSG_FRAME;
  uint32_t frames = 0;

  explicit ScreenRig(uint32_t seed = 4242) : PlayRig(seed) {
    levels = dir.file("levels.ypk");
    instant = dir.file("instant.ypk");
    level->levelPackName = levels.c_str();
    level->instantPackName = instant.c_str();
    ycd.input = &input;
    // The goal item flies in and counts; the status icons; the head.
    ENTITYINFO& item = Type(52);
    item.script = 23;
    item.value0 = 1;
    item.transformType = 0;
    for (uint16_t t = 237; t <= 242; ++t) {
      Type(t).width = 24;
      Type(t).height = 16;
      Type(t).sheetX = static_cast<uint16_t>(24 * (t - 237));
      Type(t).sheetY = 400;
    }
    ENTITYINFO& head = Type(122);
    head.script = 40;
    head.width = head.height = 64;
    head.insetTop = head.insetBottom = head.insetLeft = head.insetRight = 8;
    head.collision = COLLIDE_SPRITE;
    head.sheetX = 600;
    Type(17).script = 0;                // the wave chooser acts at creation
    Type(51).script = 22;               // stars fall, bounce and go
    Type(51).value0 = 2;
    Type(51).collision = COLLIDE_BOTTOM | COLLIDE_SPRITE;
    Type(13).script = 6;                // star rain
    Type(1).script = 1;                 // delayed spawners
    player.gameType = GAME_ADVENTURE;
    player.lives = 2;
  }

  void WriteLevels(const std::vector<LevelRecord>& records, bool instantPack = false) {
    std::vector<fixture::Entry> entries;
    for (size_t i = 0; i < records.size(); ++i)
      entries.push_back(fixture::Stored("level" + std::to_string(i + 1) + ".lvl", LevelBytes(records[i])));
    WriteFile(instantPack ? instant : levels, fixture::Ypk2(entries));
  }

  Y2DSurface* Screen() { return &sheet.host.display.buffer; }

  // One frame of the driver with the module's message as it stands.
  void ScreenFrame(uint32_t ms) {
    if (data->skipFrameTime != 0) {
      ms = 0;
      data->skipFrameTime = 0;
    }
    PressHeld();
    level->Manage(Screen(), &module, &message, keys, ms);
    GameKeys_CheckInputRates(keys, ms);
    ++frames;
  }
  // Starts level n as the map does: module 4, message 0x10000 + n.
  void Enter(uint32_t n) {
    module = SCREEN_LEVEL;
    message = MSG_LEVEL + n;
    ScreenFrame(16);
  }
  // True once the module hands control elsewhere or asks for a new level.
  bool Left() const { return module != SCREEN_LEVEL || message != MSG_FRAME; }
};

// A level record: a 20 x 15 room (320 x 240) with a floor and a
// ceiling of solid tiles and the hero standing on the floor at x.

inline LevelRecord Room(uint8_t goalKind, int32_t heroX, uint32_t seconds = 120) {
  LevelRecord r;
  r.background = 0;  // no picture to load
  r.width = 20;
  r.height = 15;
  r.music = 0;
  r.parallax = 50;
  r.goalKind = goalKind;
  r.time = seconds;
  r.goalCount = 0;
  r.targetScore = 100;
  r.flags = 0;
  r.entities = {Entity(FLOOR, 8, 232, 0, 0, 0, 20, 1), Entity(FLOOR, 8, 8, 0, 0, 0, 20, 1), Entity(kHeroType, heroX, 204, 32)};
  return r;
}
