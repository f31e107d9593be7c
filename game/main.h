// ClassMain: the game's application. The framework creates it through
// YarvMain and drives it only through ClassYarv's callbacks. It owns the
// game's services and shared context by value, keeps "game.cfg", turns device
// keys into the key-state array (game/maindata.h) and runs one screen module
// a frame: the module in slot `screen` of `modules` gets the drawing buffer,
// &screen, &message, the key-state array and the elapsed milliseconds, and
// switches screens by writing a new index and that screen's entry message.
// An index of 16 or more (or an empty slot) ends the program at the next
// frame, after the save it makes; when that save fails (and was not told
// before), two seconds later, the message line telling it over the last
// picture.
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

// What the message line tells the player of "game.cfg"
// (ClassMain::ConfigNoticeText words each).
enum : uint8_t {
  CFGNOTICE_NONE = 0,
  CFGNOTICE_DAMAGED_KEPT = 1,      // damaged, moved aside: the game starts afresh
  CFGNOTICE_DAMAGED_HELD = 2,      // damaged and not moved aside: nothing is saved
  CFGNOTICE_UNREADABLE = 3,        // cannot be read: nothing is saved
  CFGNOTICE_SAVE_FAILED = 4,       // a save failed; the file holds the game saved before
  CFGNOTICE_SAVE_FAILED_NONE = 5,  // a save failed and no saved game is there
  CFGNOTICE_KINDS = 6,
};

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
  // in the file; a failure is told (game/report.h) and loses nothing. What
  // the player must know of (a damaged or unreadable file, a failed save)
  // waits in configNotice for the message line.
  void ResetCfg();
  void LoadCfg();
  bool SaveCfg();
  bool ValidCfg();
  // The words of a notice about the file name (and its damaged copy
  // badName), its two lines joined by lineBreak: "\n" on the message line,
  // " " in the log. Empty for CFGNOTICE_NONE and unknown kinds.
  static void ConfigNoticeText(uint8_t notice, const char* name, const char* badName, const char* lineBreak,
                               char* out, uint32_t size);
  // Whether a notice may go to the message line this frame: a screen past
  // the loading screen, after its entry, the console idle, and the title's
  // picture in place (not dropping in).
  bool NoticeMayShow() const;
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
  // configName holds a whole saved game: loaded, or saved by this run (a
  // failed save leaves the file as it was).
  uint8_t configKept;
  // The notice (CFGNOTICE_*) waiting for the message line.
  uint8_t configNotice;
  // How far the program has come to its end (QUIT_*): a screen index of 16
  // or more saves once, and a failed save is told before the program ends.
  enum : uint8_t { QUIT_NOT_YET = 0, QUIT_SAVED = 1, QUIT_TELLING = 2 };
  uint8_t quitting;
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
  // Tells notice in the log and leaves it for the message line.
  void TellConfig(uint8_t notice);
  // The waiting notice onto the message line.
  void ShowNotice();
};

// The game's factory (game/yarvmain.cpp, linked into the program only, so
// that tests can make a ClassMain of their own): one ClassMain; the start-up
// record is not read.
ClassYarv* YarvMain(YARVSTARTUP* startup);
