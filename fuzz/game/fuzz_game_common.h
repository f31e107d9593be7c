// What the game fuzz targets share: a shared context with a player, a
// configuration block, a seeded math module and the registered behaviours,
// a level whose slots are linked to it, and a few steps of the passes the
// play loop runs over the slots.
#pragma once
#include <cstdint>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_math.h"
#include "game/entinfo.h"
#include "game/entity.h"
#include "game/entity_scripts.h"
#include "game/gamecfg.h"
#include "game/level.h"
#include "game/player.h"

struct FuzzGame {
  YCD ycd{};
  ClassYMath math;
  ClassPlayer player;
  uint8_t config[kGameCfgSize] = {};
  MAINDATA* data = new MAINDATA{};
  ClassLevel* level = new ClassLevel;

  FuzzGame() {
    math.Init();
    math.SetRandSeed(1);
    ycd.math = &math;
    data->coreData = &ycd;
    data->player = &player;
    data->config = config;
    EntityInfo_Parse(data->entityInfo, nullptr, 0);
    EntityScripts_Attach(data->entityScripts);
    level->mainData = data;
    level->LinkSlots();
    player.levelHeight = 20;
  }
  ~FuzzGame() {
    delete level;
    delete data;
  }

  // Every type gets a behaviour of the table, a size, an animation and
  // flags and collision bits that vary with it.
  void TableOfEveryScript() {
    for (uint32_t t = 1; t < kEntityInfoCount; ++t) {
      ENTITYINFO& r = data->entityInfo[t];
      r.script = static_cast<uint16_t>(t % 13);
      r.width = static_cast<uint16_t>(8 + (t % 4) * 8);
      r.height = static_cast<uint16_t>(8 + (t % 3) * 8);
      r.frameCount = static_cast<uint16_t>(t % 5);
      r.frameTime = static_cast<uint16_t>((t % 4) * 30);
      r.flags = static_cast<uint16_t>((t * 0x1357) & 0x5F1D);
      r.collision = static_cast<uint8_t>(t % 32);
      r.transformType = static_cast<uint16_t>((t * 7) % kEntityInfoCount);
      r.value0 = t * 13;
      r.value1 = t % 3 == 0 ? t + 200 : 0;
      r.value2 = t % 50;
      r.insetTop = static_cast<uint8_t>(t % 4);
    }
  }

  void Steps(uint32_t n) {
    ClassEntity* s = level->slots;
    for (uint32_t step = 0; step < n; ++step) {
      for (uint32_t i = 0; i < kEntitySlots; ++i) s[i].fresh = 0;
      for (uint32_t i = 0; i < kEntitySlots; ++i) {
        if (s[i].fresh == 0) s[i].aniClock += 16;
        s[i].SetBoundingRect();
        s[i].Send(EMSG_FRAME, 0, nullptr, 16);
      }
      s[0].BoxColission();
      for (uint32_t i = 0; i < kEntitySlots; ++i) {
        s[i].x = s[i].newX;
        s[i].y = s[i].newY;
        s[i].CheckBoundaries(0, 0);
      }
      s[0].SpriteColission();
      s[0].BoxColissionOld();
    }
  }
};
