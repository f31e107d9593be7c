// ClassMain: the game's application. The framework creates it through
// YarvMain and drives it only through ClassYarv's callbacks. It owns the
// game's services and shared context by value, keeps "game.cfg", turns device
// keys into the key-state array (game/maindata.h) and runs one screen module
// a frame: the module in slot `screen` of `modules` gets the drawing buffer,
// &screen, &message, the key-state array and the elapsed milliseconds, and
// switches screens by writing a new index and that screen's entry message.
// An index of 16 or more (or an empty slot) ends the program at the next
// frame.
//
// Screen modules plug in through kGameScreenModules (slots 1 intro, 2 title,
// 3 island map, 4 level: the wrappers WManageIntro, WManageTitle,
// WManageMenu and WManageLevel); behaviours through
// game/entity_scripts.def. The overlay console runs after the screen every
// frame (not on the restore message, which is the screen's alone). A module
// put into `modules` before OnInit stays there in place of the table's,
// which is how tests run the shell with modules of their own.
#pragma once
#include <cstdint>

#include "foundation/yrect.h"
#include "framework/yarvframe.h"
#include "game/gamecfg.h"
#include "game/console.h"
#include "game/graphics.h"
#include "game/level.h"
#include "game/maindata.h"
#include "game/player.h"
#include "game/screen_intro.h"
#include "game/screen_map.h"
#include "game/screen_title.h"
#include "game/sound.h"

extern const ScreenModule kGameScreenModules[SCREEN_SLOTS];

class ClassMain : public ClassYarv {
 public:
  ClassMain();
  ~ClassMain() override;

  int OnFrameworkConfig(YFRAMEWORKCONFIG* config) override;
  int OnDisplayConfig(YDISPLAYCONFIG* config) override;
  int OnInit(int param) override;
  int OnMinimize() override;
  int OnRestore() override;
  int OnDisplayInit(int param, ClassYDisplay* display) override;
  int OnNextFrame(ClassYDisplay* display, uint32_t elapsed) override;
  void OnExit(int param) override;
  void OnButtonDown(uint32_t key, YBUTTONLIST* buttons) override;
  void OnButtonUp(uint32_t key, YBUTTONLIST* buttons) override;
  void OnWheel(int32_t amount) override;
  void OnStylusUp(tagPOINT point) override;
  void OnStylusDown(tagPOINT point) override;
  void OnStylusDouble(tagPOINT point) override;
  void OnStylusMove(tagPOINT point) override;

  // "game.cfg" (game/gamecfg.h). SaveCfg answers whether the block is now
  // in the file; a failure is told (game/report.h) and loses nothing.
  void ResetCfg();
  void LoadCfg();
  bool SaveCfg();
  bool ValidCfg();
  // The key-state rules (game/keystate.h).
  void HandleVirtualKeys(int32_t* keyState);
  void CheckInputRates(int32_t* keyState, uint32_t elapsed);
  // A drag of the held stylus (no caller in the game).
  void HandleDoubleStylus(int32_t* keyState, int32_t x, int32_t y);
  // OnInit's steps: the shared context's pointers, the screen modules and
  // their attach message, the behaviour table.
  void LinkData();
  void AttachModules();
  void AttachEntityScripts();
  void LoadEntityInfo();
  // The screen-module wrappers of slots 1-4 (game/modules.cpp): each hands
  // the driver's call to the screen's Manage.
  static uint32_t WManageIntro(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message,
                               int32_t* keys, uint32_t elapsed);
  static uint32_t WManageTitle(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message,
                               int32_t* keys, uint32_t elapsed);
  static uint32_t WManageMenu(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message,
                              int32_t* keys, uint32_t elapsed);
  static uint32_t WManageLevel(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message,
                               int32_t* keys, uint32_t elapsed);

  // Fields, in order after the framework's.
  ClassGraphics graphics;
  ClassSound sound;
  ClassPlayer player;
  ClassConsole console;
  MAINDATA mainData;
  uint8_t config[kGameCfgSize];
  int32_t keys[GK_COUNT];
  tagPOINT stylusLast;
  tagPOINT dragVector;
  uint32_t screen;
  uint32_t message;
  uint8_t dragging;
  uint8_t minimized;
  ScreenModule modules[SCREEN_SLOTS];
  // LoadCfg has run: only then may OnExit write the block over the file.
  uint8_t configLoaded;
  // Something is at configName that could not be read (or, damaged, could
  // not be moved aside): no save of this run may replace it.
  uint8_t configHeld;
  // The last save failed (told once until a save succeeds again).
  uint8_t configSaveFailed;
  // configName holds a whole saved block, as far as this run knows: one
  // loaded at the start or written by a save since. Not so after a missing,
  // damaged (moved aside) or unreadable file until a save succeeds: a failed
  // save then has no earlier game to keep.
  uint8_t configOnDisk;
  // What the message line tells the player once the loading screen is
  // over (a damaged or unreadable "game.cfg"); empty when nothing.
  char configNotice[ClassConsole::kMessageSize];
  // Where the block is kept; a test points these at its own folder.
  const char* configName;
  const char* configTempName;
  const char* configBadName;
  // The screens the game's module table runs (game/modules.cpp).
  ClassIntro intro;
  ClassTitle title;
  ClassMenu map;
  ClassLevel level;

 private:
  uint32_t RunModule(uint32_t* word, uint32_t elapsed);
  void StylusAt(tagPOINT p);
};

// The game's factory (game/yarvmain.cpp, linked into the program only, so
// that tests can make a ClassMain of their own): one ClassMain; the start-up
// record is not read.
ClassYarv* YarvMain(YARVSTARTUP* startup);
