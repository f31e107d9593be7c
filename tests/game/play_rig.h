// The surroundings of the hero, weapon, bouncer and play-loop tests: the
// entity rig (player, configuration, seeded math, script table) with an
// entity table of the game's kinds built in code (the hero 32 x 40, floors,
// ledges, ladders, the weapons, bouncers of three sizes, pick-ups), a
// graphics service whose sprite sheet is solid everywhere (sprites touch
// where their boxes do), a sound service that notes which effects each step
// started, level builders and a frame driver that presses keys the way the
// screen driver and the level screen do.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "game/behave_bouncers.h"
#include "game/behave_hero.h"
#include "game/behave_weapons.h"
#include "game/graphics.h"
#include "game/keystate.h"
#include "game/play.h"
#include "tests/game/entity_rig.h"
#include "tests/game/sound_rig.h"
#include "tests/graphics/display_rig.h"

// Types of the scenes that the game's code does not fix.
enum : uint16_t { FLOOR = 150, LEDGE = 154, LADDER = 155, WALL_TOP_LADDER = 156, SPIKES = 157, APPLE = 50 };
constexpr uint32_t kPopSound = 6;  // a bouncer's pop

// A sprite sheet solid in every pixel, on a host display: the sprite pass
// then reports every pair whose boxes overlap.
struct SolidSheet {
  HostDisplay host{320, 240, 32};
  ClassGraphics g;
  explicit SolidSheet(MAINDATA* data) {
    host.Open();
    g.Init(&host.display, data);
    host.display.CreateSurface(&g.sheet, 512, 256, 0);
    g.sheet.FillRect(nullptr, 0x00FF00, 0, 0);
    g.sheet.SetColorKey(ClassGraphics::kColorKey);
    g.sheet.BuildTableMask(0);
  }
};

struct PlayRig : EntityRig {
  SolidSheet sheet;
  SoundRig* sound = nullptr;  // made on demand (WithSound)
  int32_t keys[GK_COUNT] = {};
  std::set<uint32_t> held;  // raw game keys held this frame
  bool firstStep = true;

  explicit PlayRig(uint32_t seed = 4242) : EntityRig(seed), sheet(data) {
    data->graphics = &sheet.g;
    BuildTable();
    player.lives = 2;
    player.harpoonPower = 1;
    player.seeds = 3;
    SetLevelSize(20, 15);
    player.timeLeft = 100000;
    level->heroSlot = kNoHero;
  }
  ~PlayRig() { delete sound; }
  PlayRig(const PlayRig&) = delete;
  PlayRig& operator=(const PlayRig&) = delete;

  void BuildTable() {
    auto type = [this](uint16_t t, uint16_t w, uint16_t h, uint16_t script, uint16_t flags, uint8_t collision) {
      ENTITYINFO& r = Type(t);
      r.width = w;
      r.height = h;
      r.script = script;
      r.flags = flags;
      r.collision = collision;
      r.sheetX = static_cast<uint16_t>(4 + 4 * (t % 64));  // somewhere on the sheet, never (0, 0)
      return &r;
    };
    ENTITYINFO* hero = type(kHeroType, 32, 40, 30, ENTITY_HERO | 0x40, 31);
    hero->insetTop = 8;
    hero->insetLeft = hero->insetRight = 8;
    hero->transformType = 4;
    hero->value1 = 1;
    type(FLOOR, 16, 16, 0, ENTITY_SOLID, COLLIDE_SIDES);
    type(LEDGE, 16, 16, 0, ENTITY_SOLID, COLLIDE_TOP);
    type(LADDER, 16, 16, 0, ENTITY_CLIMBABLE, 0);
    type(SPIKES, 16, 16, 0, ENTITY_HARMFUL, COLLIDE_SPRITE);
    type(APPLE, 16, 16, 0, ENTITY_PICKUP, COLLIDE_SPRITE)->transformType = 231;
    for (uint16_t t = 57; t <= 65; ++t) type(t, 16, 16, 0, ENTITY_PICKUP, COLLIDE_SPRITE);
    type(WEAPON_HARPOON, 8, 16, 47, ENTITY_WEAPON | ENTITY_OFFVIEW, COLLIDE_TOP | COLLIDE_SPRITE);
    ENTITYINFO* rope = type(WEAPON_ROPE, 4, 8, 44, ENTITY_WEAPON | ENTITY_OFFVIEW, COLLIDE_SPRITE);
    rope->value0 = 26;
    rope->value2 = 500;
    ENTITYINFO* sword = type(WEAPON_SWORD, 32, 32, 45, ENTITY_WEAPON, COLLIDE_SPRITE);
    sword->frameCount = 5;
    sword->frameTime = 64;
    type(WEAPON_GUN, 16, 16, 46, 0, 0);
    ENTITYINFO* seed = type(WEAPON_SEED, 8, 8, 3, ENTITY_WEAPON | ENTITY_OFFVIEW, 31);
    seed->value0 = 640;
    ENTITYINFO* burst = type(WEAPON_BURST, 8, 8, 3, ENTITY_WEAPON | ENTITY_OFFVIEW, 31);
    burst->value0 = 480;
    ENTITYINFO* puff = type(256, 8, 8, 4, ENTITY_OFFVIEW, 0);
    puff->value0 = 30;
    puff->frameCount = 2;
    puff->frameTime = 150;
    // Bouncers: families of three sizes, each popping into two of the next.
    for (uint16_t t = kFirstBouncer; t <= kLastBouncer; ++t) {
      const uint16_t size = static_cast<uint16_t>(t == 146 ? 32 : 32 - 8 * ((t - kFirstBouncer) % 3));
      ENTITYINFO* b = type(t, size, size, 38, ENTITY_HARMFUL | 0x40, 31);
      b->transformType = t == 146 ? 135 : (t - kFirstBouncer) % 3 == 2 ? 0 : static_cast<uint16_t>(t + 1);
      b->transformSound = kPopSound;
    }
    type(148, 24, 24, 38, ENTITY_HARMFUL, 31)->transformType = kGhost;
    type(kGhost, 16, 16, 38, ENTITY_HARMFUL, 31);
    type(1, 16, 16, 1, 0, 0);  // the delayed spawner
    type(54, 16, 16, 5, ENTITY_SOLID, COLLIDE_TOP | COLLIDE_BOTTOM | COLLIDE_SPRITE);  // blocks
    type(10, 16, 16, 0, 0, 0);                                                         // anchors
    type(51, 16, 16, 0, ENTITY_PICKUP, COLLIDE_SPRITE);
    type(52, 16, 16, 0, 0, COLLIDE_SPRITE);
    type(55, 16, 16, 0, ENTITY_PICKUP, COLLIDE_SPRITE);
    type(239, 24, 16, 0, 0, 0);  // the weapon icon
    type(kCarrierType, 48, 16, 0, ENTITY_SOLID, COLLIDE_SIDES);
  }

  void SetLevelSize(uint8_t w, uint8_t h) {
    level->header.width = w;
    level->header.height = h;
    player.levelWidth = w;
    player.levelHeight = h;
  }

  // A run of tiles with its top left at tile (col, row).
  uint16_t Tiles(uint16_t type, int32_t col, int32_t row, uint8_t across = 1, uint8_t down = 1, int32_t param = 0) {
    const uint16_t s = level->slots[0].SearchAvailable(type);
    if (s != kNoSlot)
      level->slots[s].OnCreate(col * 16 + 8, row * 16 + 8, type, param, across, down, 0, 0);
    return s;
  }
  // The hero standing with its feet on the pixel line y, centred on x.
  uint16_t PutHero(int32_t x, int32_t feet, int32_t state = HERO_GROUND) {
    return Make(kHeroType, x, feet - 20, state);
  }
  ClassEntity& HeroEntity() { return (*this)[level->FindVostrel()]; }
  int32_t HeroFeet() {
    ClassEntity& h = HeroEntity();
    return (h.y >> 8) + h.height;
  }

  // The sound service, loaded with 24 effects; the step notes what starts.
  void WithSound() {
    if (sound != nullptr) return;
    sound = new SoundRig(24);
    sound->Start();
    data->sound = &sound->sound;
  }
  std::vector<uint32_t> played;  // effect ids started by the last step
  void BeforeStep() {
    if (sound == nullptr) return;
    sound->Advance(1000);  // past every repeat guard
  }
  void AfterStep() {
    played.clear();
    if (sound == nullptr) return;
    for (uint32_t i = 0; i < ClassSound::kSfxSlots; ++i)
      if (sound->sound.sfxLastPlayed[i] == FakeNow()) played.push_back(i + 1);
  }
  bool Played(uint32_t id) const {
    for (uint32_t p : played)
      if (p == id) return true;
    return false;
  }

  // One step of the play loop with the keys as they stand.
  void Step(uint32_t ms) {
    BeforeStep();
    level->ProcessEntities(keys, ms, firstStep ? 1 : 0);
    firstStep = false;
    AfterStep();
  }
  // One frame as the game runs it: the held game keys pressed or held, the
  // combined keys, the play loop in slices of at most 32 ms with the level's
  // repeat after each, and the driver's repeat.
  void Frame(uint32_t ms) {
    for (uint32_t k = 0; k < 10; ++k) {
      const bool down = held.count(k) != 0;
      if (!down)
        keys[k] = 0;
      else if (keys[k] == 0)
        keys[k] = 1;
    }
    GameKeys_Combine(keys);
    uint32_t left = ms;
    do {
      const uint32_t slice = left < 32 ? left : 32;
      Step(slice);
      level->CheckInputRates(keys, slice);
      left -= slice;
    } while (left != 0);
    GameKeys_CheckInputRates(keys, ms);
  }
  void Frames(uint32_t n, uint32_t ms = 16) {
    for (uint32_t i = 0; i < n; ++i) Frame(ms);
  }
  void Hold(std::initializer_list<uint32_t> ks) {
    held.clear();
    held.insert(ks.begin(), ks.end());
  }
  void Release() { held.clear(); }

  // A combined key set directly for one step (no driver).
  void Press(uint32_t combined) { keys[combined] = 1; }
  void ClearKeys() {
    for (int32_t& k : keys) k = 0;
  }
};

// --- Golden per-frame traces ---------------------------------------------------

// Compares a trace with tests/game/data/<name>.trace line by line;
// VOSTREL_UPDATE_GOLDEN=1 writes it instead.
inline void ExpectTrace(const std::string& name, const std::vector<std::string>& lines) {
  const std::string path = std::string(VOSTREL_SOURCE_DIR) + "/tests/game/data/" + name + ".trace";
  const char* update = std::getenv("VOSTREL_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream out(path);
    out << "# frame hero-x hero-y state frame slot-checksum (tests/game/replay_test.cpp; VOSTREL_UPDATE_GOLDEN=1 "
           "rewrites)\n";
    for (const std::string& l : lines) out << l << "\n";
    std::printf("trace %s stored\n", name.c_str());
    return;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << "no trace " << path << ": run with VOSTREL_UPDATE_GOLDEN=1";
  std::vector<std::string> stored;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') stored.push_back(line);
  ASSERT_EQ(stored.size(), lines.size()) << name;
  for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(stored[i], lines[i]) << name << " differs at frame " << i;
}
