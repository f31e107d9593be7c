// ClassTitle: screen module 2, the title with its menus. It starts the
// adventure (through the island map) and the five instant games, offers the
// options (volumes, sound switch, keys, reset of progress), the cheat
// switches, the story pages, the high scores with their score codes and the
// credits; it is the pause menu of the map and the level, and every finished
// game comes back here to be entered into the high-score tables.
//
// Picture menus show rows of the option-text picture, the row being the
// command number; text menus (keys, cheats, instant games) show rowTexts in
// a framed panel. Each frame: Manage advances the view, HandleInput turns
// the input into a command, RenderAll draws, then the command runs.
// screen_title.cpp holds the menus, highscore.cpp the high-score tables,
// the name entry and the score codes.
#pragma once
#include <cstdint>

class Y2DSurface;
class ClassYInput;
class ClassGraphics;
class ClassConsole;
class ClassSound;
struct MAINDATA;

class ClassTitle {
 public:
  static constexpr uint32_t kMenus = 9;
  static constexpr uint32_t kMaxRows = 14;
  static constexpr uint32_t kText = 32;
  static constexpr uint32_t kCreditLines = 40;
  static constexpr uint32_t kKeySlots = 10;
  static constexpr uint32_t kTables = 2;
  static constexpr uint32_t kNoCommand = 255;
  // The score codes' bit layout and key.
  static const char kScoreLayout[];
  static constexpr uint32_t kScoreKey = 0x5E3D19C7;
  static constexpr uint32_t kMaxTotal = 9999999;

  // Menus.
  enum : uint8_t {
    MENU_MAIN = 0,
    MENU_OPTIONS = 1,
    MENU_HIGHSCORES = 2,
    MENU_CREDITS = 3,
    MENU_PAUSE = 4,
    MENU_KEYS = 6,
    MENU_CHEATS = 7,
    MENU_INSTANT = 8,
  };
  // mode
  enum : uint8_t {
    MODE_IDLE = 0,
    MODE_TRANSITION = 1,
    MODE_SLIDING = 2,  // picture rows sliding in
    MODE_PANEL_OPENING = 3,
    MODE_PANEL = 4,
    MODE_PANEL_CLOSING = 5,
  };
  // Views of the high-score menu (row while menu 2 is shown).
  enum : uint8_t { VIEW_NORMAL = 0, VIEW_INSTANT = 1, VIEW_CODES = 2, VIEW_NEW_ENTRY = 4 };

  ClassTitle();

  // The module entry: message 0x7FFF attaches (keys carries MAINDATA), 1
  // enters from the loading screen, 2 restores after minimising, 0x8000 + m
  // (m below 16) pauses module m, 0x10000 and above ends a game; 0 is a frame.
  uint32_t Manage(Y2DSurface* screen, uint32_t* module, uint32_t* message, int32_t* keys, uint32_t elapsed);
  // The command to run this frame, kNoCommand for none.
  uint32_t HandleInput(int32_t* keys);
  void RenderAll(Y2DSurface* screen);
  // Advances slideClock and draws the sliding rows: 1 once the last row has
  // reached its place (or the menu has no rows).
  uint32_t SlideIn(Y2DSurface* screen, uint32_t elapsed);
  // The configured keys onto the game's input actions 0 to 7.
  void UpdateKeyMappings();
  // The key menu's rule on keyCopy: a slot already holding key takes the
  // action's old key. 1.
  uint32_t SetKey(uint8_t action, uint32_t key);

  // Score codes (highscore.cpp). Encode: 1 with the code in out (17 bytes
  // at most), or 0 with out untouched (a score beyond the layout's bits, a
  // layout without 's' or with more than 32 's' or 'c' letters).
  static uint32_t EncodeHighscore(const char* layout, uint32_t key, uint32_t table, uint32_t score, char* out);
  // Decode: 1 when code is a whole code of the layout whose check bits
  // match; table and score are written whenever the code could be read.
  static uint32_t DecodeHighscore(const char* layout, uint32_t key, uint32_t* table, uint32_t* score,
                                  const char* code);
  // A fixed sample window (no caller in the game).
  void RenderHighWindow(Y2DSurface* screen, int32_t x, int32_t y, int32_t margin);

  // Fields, in order.
  MAINDATA* data;
  char credits[kCreditLines][kText];
  char codes[kTables][kText];  // normal game, instant games; "#Error" until made
  char rowTexts[kMaxRows][kText];
  uint8_t rowCount[kMenus];
  uint8_t rowCommand[kMenus][kMaxRows];
  uint32_t keyCopy[kKeySlots];  // Fire, Jump, Weapon, Pause, Jump l/r, Climb up/down, Move l/r
  uint32_t clock;       // ms on the title: scrolls the credits, blinks the name cursor
  uint32_t slideClock;  // ms of the rows' slide in (and out)
  uint32_t panelClock;  // ms of the text panel's opening (and closing)
  uint32_t returnModule;
  uint8_t mode;
  uint8_t menu;
  uint8_t row;  // in menu 2: the view
  uint8_t textMenu;
  uint8_t textRow;
  // Set by the restore message: the next frame drops the queued input, so
  // that the key that woke the game from minimising does not act on the
  // pause menu it comes back to (and minimise it again).
  uint8_t wakeGuard;

 private:
  ClassGraphics* Graphics() const;
  ClassSound* Sound() const;
  ClassConsole* Console() const;
  ClassYInput* Input() const;
  uint8_t* Config() const;
  uint32_t Rand() const;

  void Enter(Y2DSurface* screen, uint32_t* message, int32_t* keys);
  void Pause(Y2DSurface* screen, uint32_t* message, int32_t* keys, uint32_t from);
  void Frame(Y2DSurface* screen, uint32_t* module, uint32_t* message, int32_t* keys, uint32_t elapsed);
  void RunCommand(uint32_t command, Y2DSurface* screen, uint32_t* module, uint32_t* message);
  // A new view: the transition drops the next picture (drawn into the back
  // surface over background) onto the captured screen.
  void StartView(Y2DSurface* screen, const char* background);
  void ToMainMenu(Y2DSurface* screen, uint8_t mainRow);
  // "title_subN.bmp" with N one of 1 to 3 at random.
  void SubPicture(char name[16]);
  void OpenTextMenu(uint8_t which, uint8_t firstRow);
  void BuildKeyRows();
  void BuildCheatRows();
  void LoadKeyCopy();
  void StoreKeyCopy();
  void ResetProgress(Y2DSurface* screen);
  bool AnyCheatUnlocked() const;
  // Input of the menus.
  int32_t Steps(uint8_t back, uint8_t forward, int32_t* keys);
  bool Confirmed();
  uint32_t TextPanelInput(int32_t* keys);
  uint32_t PictureMenuInput(int32_t* keys);
  // Moves `selected` over rows of height step from top (keys, wheel, taps,
  // a held stylus); the command chosen, or kNoCommand.
  uint32_t RowsInput(int32_t* keys, const uint8_t* commands, int32_t rows, uint8_t& selected, int32_t top,
                     int32_t step);
  // Drawing.
  int32_t FontHeight() const;
  void RenderPictureRows(Y2DSurface* screen, bool sliding);
  void RenderTextPanel(Y2DSurface* screen);
  void RenderTextRows(Y2DSurface* screen);
  void RenderCredits(Y2DSurface* screen);

  // The high scores (highscore.cpp).
  void GameEnded(Y2DSurface* screen, uint32_t* message, int32_t* keys);
  uint32_t NameEntry();
  uint32_t HighScoreInput(int32_t* keys);
  void SetView(uint8_t view);
  void MakeCodes();
  void RenderHighScores(Y2DSurface* screen);
  static uint32_t TableOffset(uint32_t table);
  static uint32_t NamesOffset(uint32_t table);
};
