// The island map as the screen driver runs it, with the title around it
// (tests/game/title_rig.h): the hero's entity record and behaviour, the
// game's key mappings, and what the map wrote when it left.
#pragma once
#include <cstdint>
#include <vector>

#include "game/entity_scripts.h"
#include "game/screen_map.h"
#include "tests/game/title_rig.h"

constexpr uint32_t kLoc = CFG_LOCATION_PROGRESS, kLvl = CFG_LEVEL_PROGRESS;

// The map as the driver runs it, with the title around it; what the map
// wrote when it left goes into `left`.
struct MapRig : TitleRig {
  ClassMenu map;
  struct Left {
    uint32_t screen, message;
  };
  std::vector<Left> left;

  explicit MapRig(const std::string& pack = std::string()) : TitleRig(777, pack) {
    uint32_t attach = MSG_ATTACH;
    map.Manage(nullptr, nullptr, &attach, AttachArgument(&data), 0);
    EntityScripts_Attach(data.entityScripts);
    ENTITYINFO& hero = data.entityInfo[100];
    hero.width = hero.height = 16;
    hero.script = 30;
    hero.value1 = 1;
    GameCfg_UpdateKeyMappings(config, &input);
    placeholder = [this](uint32_t& s, uint32_t& m) {
      if (s != SCREEN_MAP) return;
      map.Manage(&Buffer(), &s, &m, keys, visits.back().elapsed);
      if (s != SCREEN_MAP) left.push_back({s, m});
    };
  }
  // A new game from the title, and frames until the map rests.
  void NewGame() {
    player.gameType = GAME_ADVENTURE;
    Send(MSG_ENTER);
  }
  void Send(uint32_t msg) {
    screen = SCREEN_MAP;
    message = msg;
    Frame(20);
    Rest();
  }
  // Frames of 20 ms until the map is idle with the hero standing and
  // nothing left for the driver to do.
  void Rest(uint32_t most = 2000) {
    for (uint32_t i = 0; i < most && screen == SCREEN_MAP; ++i) {
      Frame(20);
      if (map.mapState == ClassMenu::STATE_IDLE && map.slots[0].param == 0 && map.targetNode == map.currentNode &&
          !data.skipFrameTime && !data.saveRequest)
        return;
    }
  }
  // A tap as the driver passes it on: the input queue and the stylus entries.
  void TapAt(int32_t x, int32_t y) {
    Tap(x, y);
    keys[GK_STYLUS] = 1;
    keys[GK_STYLUSX] = x;
    keys[GK_STYLUSY] = y;
  }
  uint8_t& Cfg(uint32_t at) { return config[at]; }
  // A new game, then back from location 4's exit level (48) cleared for the
  // first time: true once the ending shows.
  bool ClearLastExitLevel() {
    NewGame();
    Cfg(kLvl + 47) = 250;
    map.location = 4;
    map.currentNode = 7;
    screen = SCREEN_MAP;
    message = MSG_LEVEL + 2;
    for (int i = 0; i < 200 && map.mapState != ClassMenu::STATE_ENDING; ++i) Frame(20);
    return map.mapState == ClassMenu::STATE_ENDING;
  }
};

