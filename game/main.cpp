#include "game/main.h"

#include <cstdio>
#include <cstring>

#include "foundation/ymod_std.h"
#include "game/entinfo.h"
#include "game/entity_scripts.h"
#include "game/keystate.h"
#include "game/report.h"

namespace {

// Input actions of the framework's default mappings tied to the volume keys.
constexpr uint8_t kActionVolumeUp = 164;
constexpr uint8_t kActionVolumeDown = 165;
constexpr int32_t kDragThreshold = 6;

// Keys in button-list entries 16 and 17 hold key-state entry 17 (no key of
// this console's list is there: both entries are 0).
bool IsSpecialKey(const YBUTTONLIST* list, uint32_t key) {
  return list != nullptr && key != 0 && (key == list->more[16 - 12] || key == list->more[17 - 12]);
}

}  // namespace

ClassMain::ClassMain()
    : mainData(),
      config{},
      keys{},
      stylusLast{0, 0},
      dragVector{0, 0},
      screen(SCREEN_INTRO),
      message(MSG_ENTER),
      dragging(0),
      minimized(0),
      modules{},
      configLoaded(0),
      configHeld(0),
      configSaveFailed(0),
      configKept(0),
      configNotice(CFGNOTICE_NONE),
      quitting(QUIT_NOT_YET),
      configName(kGameCfgName),
      configTempName(kGameCfgTempName),
      configBadName(kGameCfgBadName) {
  GameReport_NewRun();
}

ClassMain::~ClassMain() { sound.Cleanup(); }

// --- Configuration ----------------------------------------------------------------

int ClassMain::OnFrameworkConfig(YFRAMEWORKCONFIG* c) {
  c->flags |= 0x08;  // the game brings its own fonts
  return 0;
}

int ClassMain::OnDisplayConfig(YDISPLAYCONFIG* c) {
  ClassYStd::StrCpy(c->caption, "Vostrel", static_cast<int32_t>(sizeof c->caption / sizeof c->caption[0]));
  c->orientation = 5;  // landscape
  c->spare4 = 1;
  c->width = 320;
  c->height = 240;
  c->spare5 = 0;
  c->windowOption = 0;
  c->fullScreen = 1;
  return 0;
}

void ClassMain::ResetCfg() { GameCfg_Reset(config, &buttonList); }

void ClassMain::ConfigNoticeText(uint8_t notice, const char* name, const char* badName, const char* lineBreak,
                                 char* out, uint32_t size) {
  if (out == nullptr || size == 0) return;
  out[0] = 0;
  switch (notice) {
    case CFGNOTICE_DAMAGED_KEPT:
      std::snprintf(out, size, "%s damaged: starting afresh%s(kept as %s)", name, lineBreak, badName);
      break;
    case CFGNOTICE_DAMAGED_HELD:
      std::snprintf(out, size, "%s damaged, left as it is:%sprogress is not saved", name, lineBreak);
      break;
    case CFGNOTICE_UNREADABLE:
      std::snprintf(out, size, "%s cannot be read:%sprogress is not saved", name, lineBreak);
      break;
    case CFGNOTICE_SAVE_FAILED:
      std::snprintf(out, size, "%s could not be saved:%sit keeps the game saved before", name, lineBreak);
      break;
    case CFGNOTICE_SAVE_FAILED_NONE:
      std::snprintf(out, size, "%s could not be saved:%sthere is no saved game", name, lineBreak);
      break;
    default:
      break;
  }
}

// The log names the files where they are; the screen by the names the
// player sees in the game's folder.
void ClassMain::TellConfig(uint8_t notice) {
  char line[256];
  ConfigNoticeText(notice, configName, configBadName, " ", line, sizeof line);
  GameReport("%s", line);
  configNotice = notice;
}

void ClassMain::LoadCfg() {
  const uint8_t found = GameCfg_Load(config, configName, &buttonList);
  configLoaded = 1;
  configKept = found == GAMECFG_LOADED ? 1 : 0;
  // Temporary files of saves that never finished (a game killed, the power
  // gone) do not pile up; a running game's own is left alone.
  GameCfg_RemoveLeftovers(configTempName);
  if (found == GAMECFG_DAMAGED) {
    // Moved aside first: the defaults then never reach the player's bytes.
    if (GameCfg_KeepDamaged(configName, configBadName)) {
      TellConfig(CFGNOTICE_DAMAGED_KEPT);
      return;
    }
    configHeld = 1;
    TellConfig(CFGNOTICE_DAMAGED_HELD);
  } else if (found == GAMECFG_UNREADABLE) {
    configHeld = 1;
    TellConfig(CFGNOTICE_UNREADABLE);
  }
}

bool ClassMain::SaveCfg() {
  if (configHeld) return false;
  if (GameCfg_Save(config, configName, configTempName)) {
    configSaveFailed = 0;
    configKept = 1;
    // A failure still waiting for the message line is no longer true.
    if (configNotice == CFGNOTICE_SAVE_FAILED || configNotice == CFGNOTICE_SAVE_FAILED_NONE)
      configNotice = CFGNOTICE_NONE;
    return true;
  }
  if (!configSaveFailed) TellConfig(configKept ? CFGNOTICE_SAVE_FAILED : CFGNOTICE_SAVE_FAILED_NONE);
  configSaveFailed = 1;
  return false;
}

bool ClassMain::ValidCfg() { return GameCfg_Valid(config); }

// --- Start-up -------------------------------------------------------------------

void ClassMain::LinkData() {
  mainData.graphics = &graphics;
  mainData.sound = &sound;
  mainData.config = config;
  mainData.buttonList = &buttonList;
  mainData.coreData = &coreData;
  mainData.player = &player;
  mainData.console = &console;
}

void ClassMain::AttachModules() {
  for (uint32_t i = 0; i < SCREEN_SLOTS; ++i)
    if (modules[i] == nullptr) modules[i] = kGameScreenModules[i];
}

void ClassMain::AttachEntityScripts() { EntityScripts_Attach(mainData.entityScripts); }

// A missing or damaged table leaves the records empty: the game runs without
// behaviours rather than not at all.
void ClassMain::LoadEntityInfo() { EntityInfo_Load(mainData.entityInfo); }

int ClassMain::OnInit(int) {
  LinkData();
  AttachModules();
  // Each module keeps the shared context from its attach message.
  for (uint32_t i = 0; i < SCREEN_SLOTS; ++i) {
    if (modules[i] == nullptr) continue;
    uint32_t word = MSG_ATTACH;
    modules[i](this, nullptr, nullptr, &word, AttachArgument(&mainData), 0);
  }
  uint32_t word = MSG_ATTACH;
  console.Manage(nullptr, nullptr, &word, AttachArgument(&mainData), 0);
  AttachEntityScripts();
  LoadEntityInfo();
  return 0;
}

int ClassMain::OnDisplayInit(int, ClassYDisplay* d) {
  LoadCfg();
  // A failed open leaves the game silent for good; it runs on.
  sound.Initialize(config[CFG_SOUND_OFF], config[CFG_VOLUME_SFX], config[CFG_VOLUME_BGM], &coreData);
  graphics.Init(d, &mainData);
  return 0;
}

// --- Frames ---------------------------------------------------------------------

void ClassMain::HandleVirtualKeys(int32_t* keyState) { GameKeys_Combine(keyState); }

void ClassMain::CheckInputRates(int32_t* keyState, uint32_t elapsed) { GameKeys_CheckInputRates(keyState, elapsed); }

// After the next screen's entry has run (which sets the console idle); the
// title's picture drops in over the loading screen, and only then is up.
bool ClassMain::NoticeMayShow() const {
  if (screen == SCREEN_INTRO || message != MSG_FRAME || console.Busy() != ClassConsole::MODE_IDLE) return false;
  return screen != SCREEN_TITLE || title.mode != ClassTitle::MODE_TRANSITION;
}

void ClassMain::ShowNotice() {
  char text[ClassConsole::kMessageSize];
  ConfigNoticeText(configNotice, kGameCfgName, kGameCfgBadName, "\n", text, sizeof text);
  console.SendMessage(text);
  configNotice = CFGNOTICE_NONE;
}

uint32_t ClassMain::RunModule(uint32_t* word, uint32_t elapsed) {
  return modules[screen](this, &display.buffer, &screen, word, keys, elapsed);
}

int ClassMain::OnNextFrame(ClassYDisplay*, uint32_t elapsed) {
  if (mainData.skipFrameTime) {
    elapsed = 0;
    mainData.skipFrameTime = 0;
  }
  if (mainData.saveRequest) {
    SaveCfg();
    mainData.saveRequest = 0;
  }
  if (screen >= SCREEN_SLOTS) {
    // Saved once; a save that fails here, and was not told before, is told
    // over the last picture before the program ends.
    if (quitting == QUIT_NOT_YET) {
      quitting = QUIT_SAVED;
      SaveCfg();
      if (configNotice == CFGNOTICE_SAVE_FAILED || configNotice == CFGNOTICE_SAVE_FAILED_NONE) {
        ShowNotice();
        quitting = QUIT_TELLING;
      }
    }
    if (quitting == QUIT_TELLING) console.Manage(&display.buffer, &screen, &message, keys, elapsed);
    if (quitting != QUIT_TELLING || console.Busy() != ClassConsole::MODE_MESSAGE) Quit();
    return 0;
  }
  HandleVirtualKeys(keys);
  if (modules[screen] != nullptr) {
    RunModule(&message, elapsed);
    if (configNotice != CFGNOTICE_NONE && NoticeMayShow()) ShowNotice();
  } else {
    screen = SCREEN_QUIT;
  }
  console.Manage(&display.buffer, &screen, &message, keys, elapsed);
  sound.Update(config[CFG_SOUND_OFF]);
  CheckInputRates(keys, elapsed);
  if (message == MSG_MINIMIZE) {
    Minimize();
    message = MSG_FRAME;
  }
  return 0;
}

void ClassMain::OnExit(int) {
  sound.Cleanup();
  // A start-up that failed before the block was loaded must not write its
  // defaults (or zeros) over the player's file.
  if (configLoaded) SaveCfg();
}

// --- Input ----------------------------------------------------------------------

void ClassMain::OnButtonDown(uint32_t key, YBUTTONLIST* list) {
  const bool up = input.MappedTo(kActionVolumeUp, key) != 0;
  const bool down = input.MappedTo(kActionVolumeDown, key) != 0;
  if (up) {
    config[CFG_VOLUME_SFX] = GameCfg_VolumeUp(config[CFG_VOLUME_SFX]);
    config[CFG_VOLUME_BGM] = GameCfg_VolumeUp(config[CFG_VOLUME_BGM]);
  }
  if (down) {
    config[CFG_VOLUME_SFX] = GameCfg_VolumeDown(config[CFG_VOLUME_SFX]);
    config[CFG_VOLUME_BGM] = GameCfg_VolumeDown(config[CFG_VOLUME_BGM]);
  }
  if (up || down) {
    sound.VolumeSfx(config[CFG_VOLUME_SFX]);
    sound.VolumeBgm(config[CFG_VOLUME_BGM]);
  }
  const int32_t entry = GameKeys_Entry(config, key);
  if (entry >= 0) keys[entry] = 1;
  if (key != 0) keys[GK_LASTKEY] = static_cast<int32_t>(key);
  if (IsSpecialKey(list != nullptr ? list : &buttonList, key)) keys[GK_SPECIAL] = 1;
}

void ClassMain::OnButtonUp(uint32_t key, YBUTTONLIST* list) {
  const int32_t entry = GameKeys_Entry(config, key);
  if (entry >= 0) keys[entry] = 0;
  if (IsSpecialKey(list != nullptr ? list : &buttonList, key)) keys[GK_SPECIAL] = 0;
}

void ClassMain::OnWheel(int32_t amount) { keys[GK_WHEEL] = amount; }

void ClassMain::StylusAt(tagPOINT p) {
  keys[GK_STYLUSX] = p.x;
  keys[GK_STYLUSY] = p.y;
}

void ClassMain::OnStylusUp(tagPOINT p) {
  keys[GK_STYLUS] = 0;
  StylusAt(p);
  stylusLast = p;
  dragging = 0;
}

void ClassMain::OnStylusDown(tagPOINT p) {
  keys[GK_STYLUS] = 1;
  StylusAt(p);
  stylusLast = p;
  dragging = 0;
}

void ClassMain::OnStylusDouble(tagPOINT p) {
  keys[GK_DOUBLETAP] = 1;
  StylusAt(p);
}

void ClassMain::OnStylusMove(tagPOINT p) { StylusAt(p); }

void ClassMain::HandleDoubleStylus(int32_t* keyState, int32_t x, int32_t y) {
  if (keyState[GK_STYLUS] != 2) return;
  const int32_t dx = x - stylusLast.x, dy = y - stylusLast.y;
  const bool small = dx > -kDragThreshold && dx < kDragThreshold && dy > -kDragThreshold && dy < kDragThreshold;
  if (!dragging) {
    if (!small) {
      dragging = 1;
      dragVector = tagPOINT{2 * x - stylusLast.x, 2 * y - stylusLast.y};
    }
    stylusLast = tagPOINT{x, y};
  } else if (!small) {
    stylusLast = tagPOINT{x, y};
    dragging = 0;
  }
}

// --- Minimise and restore ---------------------------------------------------------

int ClassMain::OnMinimize() {
  if (minimized) return 0;
  if (screen == SCREEN_INTRO) {
    Quit();
    return 0;
  }
  sound.Suspend();
  minimized = 1;
  return 0;
}

int ClassMain::OnRestore() {
  if (minimized) {
    std::memset(keys, 0, sizeof keys);
    sound.Resume();
    minimized = 0;
  }
  if (screen < SCREEN_SLOTS && modules[screen] != nullptr) {
    uint32_t word = MSG_RESTORE;
    RunModule(&word, 0);
    if (word != MSG_RESTORE) message = word;
  }
  return 0;
}
