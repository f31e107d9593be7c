// The surroundings of the entity tests: a shared context with a player, a
// configuration block, a math module on a fixed seed, an entity-information
// table built in code (every type 16 x 16 with no script unless a test gives
// it one) and the script table with the registered behaviours; a level
// whose 256 slots are linked to it. Script 63 is a recorder of the messages
// it receives. Also a writer of "entinfo.dat" and level records from plain
// fields, sharing no code with the readers.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_math.h"
#include "game/entinfo.h"
#include "game/entity.h"
#include "game/entity_scripts.h"
#include "game/gamecfg.h"
#include "game/level.h"
#include "game/player.h"

constexpr uint32_t kRecorderScript = 63;

struct Received {
  uint16_t slot;
  uint8_t message;
  uint32_t param;
  bool operator==(const Received& o) const { return slot == o.slot && message == o.message && param == o.param; }
};

inline std::vector<Received>& Log() {
  static std::vector<Received> log;
  return log;
}

inline uint32_t Recorder(void* entity, int32_t*, uint32_t, uint8_t message, uint32_t param) {
  Log().push_back({static_cast<ClassEntity*>(entity)->slot, message, param});
  return 0;
}

struct EntityRig {
  YCD ycd{};
  ClassYMath math;
  ClassPlayer player;
  uint8_t config[kGameCfgSize] = {};
  MAINDATA* data;  // large: on the heap
  ClassLevel* level;

  explicit EntityRig(uint32_t seed = 12345) : data(new MAINDATA{}), level(new ClassLevel) {
    math.Init();
    math.SetRandSeed(seed);
    ycd.math = &math;
    data->coreData = &ycd;
    data->player = &player;
    data->config = config;
    player.gameType = GAME_ADVENTURE;  // unless a test plays an instant game
    EntityInfo_Parse(data->entityInfo, nullptr, 0);  // every type 16 x 16
    EntityScripts_Attach(data->entityScripts);
    data->entityScripts[kRecorderScript] = Recorder;
    level->mainData = data;
    level->LinkSlots();
    level->levelPackName = level->instantPackName = "missing.ypk";
    Log().clear();
  }
  ~EntityRig() {
    delete level;
    delete data;
  }
  EntityRig(const EntityRig&) = delete;
  EntityRig& operator=(const EntityRig&) = delete;

  ENTITYINFO& Type(uint16_t t) { return data->entityInfo[t]; }
  ClassEntity& operator[](uint32_t i) { return level->slots[i]; }
  ClassEntity* Slots() { return level->slots; }

  // Slots holding the type, in slot order.
  std::vector<uint16_t> Holding(uint16_t type) {
    std::vector<uint16_t> found;
    for (uint16_t i = 0; i < kEntitySlots; ++i)
      if (level->slots[i].type == type) found.push_back(i);
    return found;
  }
  uint32_t Live() {
    uint32_t n = 0;
    for (const ClassEntity& e : level->slots) n += e.type != 0 ? 1 : 0;
    return n;
  }
  // Creates in the first free slot, as the level does.
  uint16_t Make(uint16_t type, int32_t cx, int32_t cy, int32_t param = 0, uint16_t transform = 0,
                int32_t param2 = 0, uint8_t tilesX = 1, uint8_t tilesY = 1) {
    const uint16_t s = level->slots[0].SearchAvailable(type);
    if (s != kNoSlot) level->slots[s].OnCreate(cx, cy, type, param, tilesX, tilesY, transform, param2);
    return s;
  }

  // One step of the pass order the play loop keeps: clocks, boxes and
  // behaviours, box contact, positions taken over, the off-view rule, sprite
  // overlap. Enough of the loop for the behaviours of these tests.
  void Step(uint32_t elapsed, int32_t viewX = 0, int32_t viewY = 0) {
    ClassEntity* s = level->slots;
    for (uint32_t i = 0; i < kEntitySlots; ++i) s[i].fresh = 0;
    for (uint32_t i = 0; i < kEntitySlots; ++i) {
      if (s[i].fresh == 0) s[i].aniClock += elapsed;
      s[i].SetBoundingRect();
      s[i].Send(EMSG_FRAME, 0, nullptr, elapsed);
    }
    s[0].BoxColission();
    for (uint32_t i = 0; i < kEntitySlots; ++i) {
      s[i].x = s[i].newX;
      s[i].y = s[i].newY;
      s[i].CheckBoundaries(viewX, viewY);
    }
    s[0].SpriteColission();
  }

  // FNV-1a over every slot's state (fields, the script as its table number).
  uint32_t Checksum() {
    uint32_t h = 2166136261u;
    auto mix = [&h](uint32_t v) {
      for (int b = 0; b < 4; ++b) h = (h ^ ((v >> (8 * b)) & 0xFF)) * 16777619u;
    };
    for (const ClassEntity& e : level->slots) {
      uint32_t scriptNumber = 0;
      for (uint32_t k = 0; k < kEntityScriptCount; ++k)
        if (e.script != nullptr && data->entityScripts[k] == e.script) scriptNumber = k;
      const uint32_t words[] = {static_cast<uint32_t>(e.sheetX), static_cast<uint32_t>(e.sheetY), e.frameCount,
                                e.frameTime, e.effectFlags, static_cast<uint32_t>(e.bounds.left),
                                static_cast<uint32_t>(e.bounds.top), static_cast<uint32_t>(e.bounds.right),
                                static_cast<uint32_t>(e.bounds.bottom), e.fresh, static_cast<uint32_t>(e.x),
                                static_cast<uint32_t>(e.y), static_cast<uint32_t>(e.newX), static_cast<uint32_t>(e.newY),
                                static_cast<uint32_t>(e.probeX), static_cast<uint32_t>(e.probeY),
                                static_cast<uint32_t>(e.homeX), static_cast<uint32_t>(e.homeY),
                                static_cast<uint32_t>(e.targetX), static_cast<uint32_t>(e.targetY),
                                static_cast<uint32_t>(e.work1), static_cast<uint32_t>(e.work2),
                                static_cast<uint32_t>(e.param), e.frameBase, e.param2, e.value0, e.value1, e.value2,
                                e.value3, e.aniClock, e.slot, e.type, e.width, e.height, e.flags, e.transformType,
                                e.collision, e.tilesX, e.tilesY, scriptNumber};
      for (uint32_t w : words) mix(w);
    }
    return h;
  }
};

// Root may open any file for writing: a test of read-only opening drops to
// nobody while it opens (where the process may), with the folder readable.
struct AsNobody {
  bool dropped = false;
  explicit AsNobody(const std::string& folder) {
    if (geteuid() != 0) return;
    chmod(folder.c_str(), 0755);
    dropped = seteuid(65534) == 0;
  }
  ~AsNobody() {
    if (dropped && seteuid(0) != 0) std::abort();
  }
};

// --- Independent writers of the file formats --------------------------------

inline void PutLe(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One "entinfo.dat" record as stored (sizes in units of 4 pixels).
struct InfoRecord {
  uint8_t insetTop = 0, insetBottom = 0, insetLeft = 0, insetRight = 0;
  uint16_t sheetX = 0, sheetY = 0;
  uint32_t value0 = 0, value1 = 0, value2 = 0, value3 = 0;
  uint16_t width = 4, height = 4, frames = 0, frameMs = 0, script = 0, flags = 0, transform = 0;
  uint8_t effect = 0, collision = 0, createSound = 0, spare1 = 0, spare2 = 0, transformSound = 0;
};

inline std::string InfoBytes(const InfoRecord& r) {
  std::string b;
  PutLe(b, r.insetTop, 1);
  PutLe(b, r.insetBottom, 1);
  PutLe(b, r.insetLeft, 1);
  PutLe(b, r.insetRight, 1);
  PutLe(b, r.sheetX, 2);
  PutLe(b, r.sheetY, 2);
  PutLe(b, r.value0, 4);
  PutLe(b, r.value1, 4);
  PutLe(b, r.value2, 4);
  PutLe(b, r.value3, 4);
  PutLe(b, r.width, 2);
  PutLe(b, r.height, 2);
  PutLe(b, r.frames, 2);
  PutLe(b, r.frameMs, 2);
  PutLe(b, r.script, 2);
  PutLe(b, r.flags, 2);
  PutLe(b, r.transform, 2);
  PutLe(b, r.effect, 1);
  PutLe(b, r.collision, 1);
  PutLe(b, r.createSound, 1);
  PutLe(b, r.spare1, 1);
  PutLe(b, r.spare2, 1);
  PutLe(b, r.transformSound, 1);
  return b;
}

inline std::string InfoFile(uint16_t count, const std::vector<InfoRecord>& records) {
  std::string b;
  PutLe(b, count, 2);
  for (const InfoRecord& r : records) b += InfoBytes(r);
  return b;
}

// A level record: header fields, blocks of a fill byte, entity records.
struct LevelEntityRecord {
  int32_t x = 0, y = 0, param = 0, param2 = 0;
  uint16_t type = 0, transform = 0;
  uint8_t tilesX = 1, tilesY = 1;
};

struct LevelRecord {
  uint8_t background = 2, width = 30, height = 25, music = 2, goalKind = 0;
  uint16_t parallax = 40, targetScore = 500, flags = 0;
  uint32_t time = 90, goalCount = 7;
  int32_t count = -1;  // -1: the number of entities given
  std::vector<LevelEntityRecord> entities;
};

inline std::string LevelBytes(const LevelRecord& r) {
  std::string b;
  b += std::string(8, '\x11');
  PutLe(b, r.background, 1);
  PutLe(b, 0x22, 1);
  PutLe(b, r.parallax, 2);
  PutLe(b, r.width, 1);
  PutLe(b, r.height, 1);
  PutLe(b, r.music, 1);
  PutLe(b, 0x33, 1);
  PutLe(b, r.count >= 0 ? static_cast<uint32_t>(r.count) : r.entities.size(), 2);
  PutLe(b, 0x4444, 2);
  PutLe(b, r.targetScore, 2);
  PutLe(b, r.goalKind, 1);
  PutLe(b, 0x55, 1);
  PutLe(b, r.time, 4);
  PutLe(b, r.goalCount, 4);
  PutLe(b, r.flags, 2);
  PutLe(b, 0x6666, 2);
  b += std::string(40, '\x77');
  b += std::string(240, '\x78');
  for (const LevelEntityRecord& e : r.entities) {
    PutLe(b, static_cast<uint32_t>(e.x), 4);
    PutLe(b, static_cast<uint32_t>(e.y), 4);
    PutLe(b, static_cast<uint32_t>(e.param), 4);
    PutLe(b, static_cast<uint32_t>(e.param2), 4);
    PutLe(b, e.type, 2);
    PutLe(b, e.transform, 2);
    PutLe(b, e.tilesX, 1);
    PutLe(b, e.tilesY, 1);
    PutLe(b, 0, 2);
  }
  return b;
}
