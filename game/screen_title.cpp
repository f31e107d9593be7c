/*
 * Runs the title screen module: the main picture menu, the options, pause, credits and high-score
 * views, and the text panels for instant games, cheats and key setup that open over the picture.
 * Manage sorts each message word into attach, entry, restore, pause, game end or frame. Frame
 * advances a mode machine (transition, rows sliding in, idle, panel opening, panel, panel closing)
 * and asks HandleInput for a command code, which RunCommand carries out after the frame is drawn.
 * A row's meaning is data in rowCommand, one list per menu; the console's dialogs take input
 * before any menu. Key changes are edited in keyCopy and written to the configuration when the key
 * panel closes through Done.
 */
#include "game/screen_title.h"

#include <cstdio>
#include <cstring>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_math.h"
#include "framework/ymod_input.h"
#include "game/console.h"
#include "game/gamecfg.h"
#include "game/graphics.h"
#include "game/maindata.h"
#include "game/player.h"
#include "game/sound.h"

namespace {

// Commands: the rows' meanings (in picture menus also the option-text rows).
enum : uint32_t {
  CMD_ADVENTURE = 0,
  CMD_OPTIONS = 1,
  CMD_CREDITS = 2,
  CMD_HIGHSCORES = 3,
  CMD_QUIT = 4,
  CMD_INSTANT = 7,
  CMD_CHEATS_LOCKED = 8,
  CMD_CHEATS = 9,
  CMD_SFX_VOLUME = 10,
  CMD_BGM_VOLUME = 11,
  CMD_KEYS = 12,
  CMD_RESET = 13,
  CMD_SOUND_OFF = 14,  // the row reads "sound is off"
  CMD_SOUND_ON = 15,
  CMD_RETURN = 16,
  CMD_MINIMISE = 17,
  CMD_RESUME = 18,
  CMD_QUIT_GAME = 19,
  CMD_STORY = 20,
  CMD_EMPTY = 32,
  CMD_KEY_FIRST = 33,  // 33 to 42: one per key slot
  CMD_KEY_LAST = 42,
  CMD_KEY_DEFAULTS = 43,
  CMD_CHEAT_FIRST = 50,  // 50 to 55: one per cheat
  CMD_CHEAT_LAST = 55,
  // The instant games use the letters '@' to 'D' (64 to 68) as their commands; RunCommand stores
  // the letter in the player and starts the level with kInstantMessage[letter - '@'].
  CMD_GAME_FIRST = 64,  // 64 to 68: the instant game '@' to 'D'
  CMD_GAME_LAST = 68,
  CMD_NAME_DONE = 80,
  CMD_RESET_CONFIRMED = 81,
};

// Input actions of the framework's default mappings.
enum : uint8_t {
  // 0xC6 and 0xC7 are the action codes the map screen reads as enter and back; here both only
  // confirm, through Confirmed.
  ACT_UP = 0xC0,
  ACT_DOWN = 0xC1,
  ACT_CONFIRM = 0xC4,
  ACT_CLOSE_L = 0xC6,
  ACT_CLOSE_R = 0xC7,
};

enum : uint32_t { SFX_MOVE = 14, SFX_REFUSED = 11, BGM_TITLE = 1 };

// One cheat per row command 50 to 55 and per configuration byte CFG_CHEAT_UNLOCKED + i and
// CFG_CHEAT_ON + i, i from 0 to 5.
constexpr uint32_t kCheats = 6;
constexpr uint32_t kStoryColour = 0x202020;
constexpr uint32_t kPanel = 0x202020;
constexpr int32_t kRowsLeft = 104, kRowsRight = 231;  // where rows take taps
constexpr int32_t kPictureRowX = 18;
constexpr int32_t kTextRowX = 84;
constexpr int32_t kFlagsCentred = 0x201;
constexpr const char* kTitlePicture = "title.bmp";

// keyCopy slot i is stored at this offset of the configuration.
constexpr uint32_t kKeySlotOffset[ClassTitle::kKeySlots] = {
    CFG_KEY_FIRE,     CFG_KEY_JUMP, CFG_KEY_WEAPON, CFG_KEY_PAUSE, CFG_KEY_JUMPLEFT,
    CFG_KEY_JUMPRIGHT, CFG_KEY_UP,  CFG_KEY_DOWN,   CFG_KEY_LEFT,  CFG_KEY_RIGHT,
};
// Every label is twelve characters wide, so the key names that BuildKeyRows appends all start in
// the same column.
constexpr const char* kKeyLabels[ClassTitle::kKeySlots] = {
    "Fire      : ", "Jump      : ", "Weapon    : ", "Pause     : ", "Jump left : ",
    "Jump right: ", "Climb up  : ", "Climb down: ", "Move left : ", "Move right: ",
};
constexpr const char* kCheatNames[kCheats] = {
    "Unlimited time", "Unlimited lives", "Unlimited seeds", "Power harpoon", "Always sword", "Vo-Special",
};
// One name per instant row; the row order is fixed by instantRows in the constructor, so row 0
// reads "Marathon" and runs game 'C', and the sixth entry is the Return row.
constexpr const char* kInstantNames[] = {"Marathon", "Skyscraper", "Endurance test", "Gold mine", "Hot tour",
                                         "Return"};

constexpr const char* kCredits[ClassTitle::kCreditLines] = {
    "> VOSTREL CREDITS <",
    "",
    "> Programming <",
    "",
    "The Vostrel engine crew",
    "The Vostrel game crew",
    "",
    "> Graphics <",
    "",
    "Pixel grids drawn as text",
    "by the Vostrel artists",
    "",
    "> Level Design <",
    "",
    "The island builders",
    "",
    "> Sound & Music <",
    "",
    "Effects and tunes written",
    "in tracker notation",
    "",
    "> Director <",
    "",
    "The Vostrel project lead",
    "",
    "> Used Engines <",
    "",
    "YARV game engine (C++17)",
    "yss sound library",
    "",
    "> Presented by <",
    "",
    "The Vostrel team",
    "",
    "Thank you for playing!",
    "",
    "",
    "",
    "",
    "",
};

constexpr const char* kStory[3] = {
    "Birth of a hero\n\nOne day, magic rain\nfell from the sky on\na far island, making\na tiny apple grow\n"
    "into a great hero,\nnamed Vostrel.\nBut then, Ruvud, the\nevil dragon, invaded\nthe island, making\n"
    "it his new home.\nTaking his trusty\nharpoon and seedgun,\nour hero decides to\ntake on the dragon!",
    "Reaching his goal\n\nHowever, Ruvud has\ncluttered the path\nfrom the docks to\nthe vulcano with\n"
    "nasty obstacles that\nmust be destroyed\nalong the way.\nVostrel should\ncarefully aim his\n"
    "weapons to destroy\nall obstacles. Also,\nhe must avoid to get\nhit to prevent a\ntragic fate.",
    "Becoming stronger\n\nOn his journey, our\nhero can collect a\nvariety of powerups,\nranging from extra\n"
    "seeds to bonus stars\nfor extra points.\nOther powerups are:\nharpoon upgrades,\na double jump, time\n"
    "freezers and more.\nAlso try to obtain\nthe magic sword and\nthe very special\nfeature cards!",
};

// The level message that starts instant game '@' + i.
constexpr uint32_t kInstantMessage[5] = {MSG_ENTER, MSG_LEVEL + 2, MSG_LEVEL + 1, MSG_LEVEL + 3, MSG_LEVEL + 9};

// Unlike %, the result is never negative: Modulo(-1, 8) is 7, which lets a cursor step up from row
// 0 to the last row.
int32_t Modulo(int32_t value, int32_t n) {
  const int32_t m = value % n;
  return m < 0 ? m + n : m;
}

// At most kText - 1 characters are copied and the text is always terminated, so longer text is
// cut.
void SetText(char* dest, const char* text) { std::snprintf(dest, ClassTitle::kText, "%s", text); }

}  // namespace

// rowCount holds one row count per menu in the menu enum's order, and each count must cover the
// commands the lists below copy into rowCommand; a count of 0 makes HandleInput send that menu's
// input to the high-score or credits handling instead of the row handling.
ClassTitle::ClassTitle()
    : data(nullptr),
      credits{},
      codes{},
      rowTexts{},
      rowCount{8, 6, 0, 0, 4, 0, 13, 7, 6},
      rowCommand{},
      keyCopy{},
      clock(0),
      slideClock(0),
      panelClock(0),
      returnModule(0),
      mode(MODE_IDLE),
      menu(MENU_MAIN),
      row(0),
      textMenu(0),
      textRow(0),
      wakeGuard(0) {
  for (uint32_t i = 0; i < kCreditLines; ++i) SetText(credits[i], kCredits[i]);
  for (char* code : codes) SetText(code, "#Error");
  const uint8_t mainRows[] = {CMD_ADVENTURE, CMD_INSTANT, CMD_CHEATS, CMD_OPTIONS,
                              CMD_STORY,     CMD_HIGHSCORES, CMD_CREDITS, CMD_QUIT};
  const uint8_t optionRows[] = {CMD_SFX_VOLUME, CMD_BGM_VOLUME, CMD_SOUND_OFF, CMD_KEYS, CMD_RESET, CMD_RETURN};
  const uint8_t pauseRows[] = {CMD_RESUME, CMD_SOUND_OFF, CMD_MINIMISE, CMD_QUIT_GAME};
  // Instant rows hold the game letters as commands: the first row's 'C' is 66, which RunCommand
  // turns into kInstantMessage[2], MSG_LEVEL + 1.
  const uint8_t instantRows[] = {'C', 'A', '@', 'B', 'D', CMD_RETURN};
  std::memcpy(rowCommand[MENU_MAIN], mainRows, sizeof mainRows);
  std::memcpy(rowCommand[MENU_OPTIONS], optionRows, sizeof optionRows);
  std::memcpy(rowCommand[MENU_PAUSE], pauseRows, sizeof pauseRows);
  std::memcpy(rowCommand[MENU_INSTANT], instantRows, sizeof instantRows);
  for (uint32_t i = 0; i < kKeySlots; ++i) rowCommand[MENU_KEYS][i] = static_cast<uint8_t>(CMD_KEY_FIRST + i);
  // Row 10 of the key menu is empty and is passed over by the cursor and by taps; rows 11 and 12
  // are Defaults and Done, matching the texts BuildKeyRows writes.
  rowCommand[MENU_KEYS][10] = CMD_EMPTY;
  rowCommand[MENU_KEYS][11] = CMD_KEY_DEFAULTS;
  rowCommand[MENU_KEYS][12] = CMD_RETURN;
  for (uint32_t i = 0; i < kCheats; ++i) rowCommand[MENU_CHEATS][i] = static_cast<uint8_t>(CMD_CHEAT_FIRST + i);
  // The cheat menu's Done row sits right after the six cheats, at index 6.
  rowCommand[MENU_CHEATS][kCheats] = CMD_RETURN;
}

// --- Surroundings -------------------------------------------------------------------

ClassGraphics* ClassTitle::Graphics() const { return data->graphics; }
ClassSound* ClassTitle::Sound() const { return data->sound; }
ClassConsole* ClassTitle::Console() const { return data->console; }
// Null without core data; HandleInput returns at once in that case, so the input helpers it calls
// (Steps, Confirmed, RowsInput) use the pointer without a check.
ClassYInput* ClassTitle::Input() const { return data->coreData != nullptr ? data->coreData->input : nullptr; }
uint8_t* ClassTitle::Config() const { return data->config; }
// Gives 0 when the core or its math module is absent, so SubPicture then always picks the first
// sub picture.
uint32_t ClassTitle::Rand() const {
  return data->coreData != nullptr && data->coreData->math != nullptr ? data->coreData->math->Rand() : 0;
}

int32_t ClassTitle::FontHeight() const { return data->graphics->GetFontHeight(0); }

// --- The module entry ---------------------------------------------------------------

uint32_t ClassTitle::Manage(Y2DSurface* screen, uint32_t* module, uint32_t* message, int32_t* keys,
                            uint32_t elapsed) {
  // The attach word must come first: it stores the shared data pointer, and until then, or with no
  // module or key array, every word returns without effect.
  if (message == nullptr) return 0;
  const uint32_t msg = *message;
  if (msg == MSG_ATTACH) {
    data = MainDataFromAttach(keys);
    return 0;
  }
  if (data == nullptr || module == nullptr || keys == nullptr) return 0;
  if (msg == MSG_ENTER) {
    Enter(screen, message, keys);
  } else if (msg == MSG_RESTORE) {
    // Restore reloads the key copy and sets wakeGuard, so that the next input pass drops the
    // queued events and the wheel instead of acting on them.
    LoadKeyCopy();
    wakeGuard = 1;
  } else if (msg >= MSG_FROMSCREEN && msg < MSG_FROMSCREEN + SCREEN_SLOTS) {
    Pause(screen, message, keys, msg - MSG_FROMSCREEN);
  } else if (msg >= MSG_LEVEL) {
    GameEnded(screen, message, keys);
  } else {
    // 0, and any word no screen sends: a frame, so that the title never
    // stands still on a message it does not know.
    *message = MSG_FRAME;
    Frame(screen, module, message, keys, elapsed);
  }
  return 0;
}

void ClassTitle::Enter(Y2DSurface* screen, uint32_t* message, int32_t* keys) {
  // Mappings are rebuilt from the configuration on entry, the console is set idle and the title
  // picture starts with the cursor on the first main row.
  UpdateKeyMappings();
  menu = MENU_MAIN;
  row = 0;
  keys[GK_WHEEL] = 0;
  Console()->SetIdle();
  StartView(screen, kTitlePicture);
  Sound()->PlayBgm(BGM_TITLE);
  *message = MSG_FRAME;
}

void ClassTitle::Pause(Y2DSurface* screen, uint32_t* message, int32_t* keys, uint32_t from) {
  // The game's last picture, darkened, stays behind the pause menu.
  Graphics()->ScreenAlpha(screen, 0x000000, 128);
  Graphics()->CaptureBackDrop(screen);
  menu = MENU_PAUSE;
  row = 0;
  slideClock = 0;
  keys[GK_WHEEL] = 0;
  // The pause menu has no transition: its rows slide in straight over the darkened capture, which
  // RenderAll draws in place of a background for this menu.
  mode = MODE_SLIDING;
  returnModule = from;
  data->skipFrameTime = 1;
  *message = MSG_FRAME;
}

// Captures the picture now on screen as the transition's start, loads the new background and
// renders the new view into the back surface; RenderAll draws no rows while the mode is
// MODE_TRANSITION, so the rows only appear once sliding starts.
void ClassTitle::StartView(Y2DSurface* screen, const char* background) {
  ClassGraphics* g = Graphics();
  slideClock = 0;
  mode = MODE_TRANSITION;
  g->Transition(screen, ClassGraphics::kTransitionStart);
  g->CaptureBackDrop(screen);
  g->LoadBackGround(background);
  Y2DSurface* back = nullptr;
  g->GetBackSurface(back);
  RenderAll(back);
  data->skipFrameTime = 1;
}

void ClassTitle::ToMainMenu(Y2DSurface* screen, uint8_t mainRow) {
  menu = MENU_MAIN;
  // mainRow puts the cursor back on the row that led away from the main menu.
  row = mainRow;
  StartView(screen, kTitlePicture);
}

void ClassTitle::SubPicture(char name[16]) {
  // '1' + Rand() % 3 picks title_sub1.bmp to title_sub3.bmp; the 14 characters and the terminator
  // fit the 16-byte buffer.
  std::snprintf(name, 16, "title_sub%c.bmp", static_cast<char>('1' + Rand() % 3));
}

void ClassTitle::Frame(Y2DSurface* screen, uint32_t* module, uint32_t* message, int32_t* keys, uint32_t elapsed) {
  // Transition frames only blend the pictures; when the transition ends the rows start sliding
  // with a fresh slideClock and a cleared wheel.
  if (mode == MODE_TRANSITION) {
    Graphics()->DrawBackDrop(screen);
    if (Graphics()->Transition(screen, elapsed)) {
      slideClock = 0;
      keys[GK_WHEEL] = 0;
      mode = MODE_SLIDING;
    }
    return;
  }
  if (mode == MODE_SLIDING) {
    RenderAll(screen);
    if (SlideIn(screen, elapsed)) {
      mode = MODE_IDLE;
      slideClock = 0;
      panelClock = 0;
      keys[GK_WHEEL] = 0;
      // A high-score view opened for a new entry starts the console's name input as soon as
      // sliding ends.
      if (menu == MENU_HIGHSCORES && row >= VIEW_NEW_ENTRY) Console()->ShowInput();
    }
    return;
  }
  if (mode == MODE_PANEL_OPENING) {
    // Opening grows the panel for the first 256 ms of panelClock and only then moves slideClock,
    // which slides the rows in. Closing runs backwards: rows slide out until slideClock is 0, then
    // the panel shrinks and the mode becomes idle when panelClock reaches 0.
    if (panelClock <= 255)
      panelClock += elapsed;
    else
      slideClock += elapsed;
  } else if (mode == MODE_PANEL_CLOSING) {
    if (slideClock > 0) {
      slideClock = slideClock > elapsed ? slideClock - elapsed : 0;
    } else {
      panelClock = panelClock > elapsed ? panelClock - elapsed : 0;
      if (panelClock == 0) mode = MODE_IDLE;
    }
  }
  // The key rows are rebuilt on every panel frame, so a key just set through the console shows at
  // once.
  if (mode >= MODE_PANEL_OPENING && textMenu == MENU_KEYS) BuildKeyRows();
  clock += elapsed;
  // Input is read before drawing so the cursor moves this frame, and the command runs only after
  // the frame is drawn with the state it acts on.
  const uint32_t command = HandleInput(keys);
  RenderAll(screen);
  if (command != kNoCommand) RunCommand(command, screen, module, message);
}

// --- Commands -----------------------------------------------------------------------

void ClassTitle::RunCommand(uint32_t command, Y2DSurface* screen, uint32_t* module, uint32_t* message) {
  uint8_t* cfg = Config();
  ClassConsole* console = Console();
  ClassYInput* input = Input();
  char picture[16];
  // Commands that leave the module or open something set what they need and return at once; only
  // CMD_RETURN breaks out of the switch to the return handling below.
  switch (command) {
    case CMD_ADVENTURE:
      data->skipFrameTime = 1;
      data->player->gameType = GAME_ADVENTURE;
      *module = SCREEN_MAP;
      *message = MSG_ENTER;
      return;
    case CMD_OPTIONS:
    case CMD_CREDITS:
    case CMD_HIGHSCORES:
      // Options, credits and high scores each open on a random sub picture; credits restart their
      // scroll from the bottom, and high scores open in the normal view.
      menu = command == CMD_OPTIONS ? MENU_OPTIONS : command == CMD_CREDITS ? MENU_CREDITS : MENU_HIGHSCORES;
      row = 0;
      if (command == CMD_CREDITS) clock = 0;
      if (command == CMD_HIGHSCORES) SetView(VIEW_NORMAL);
      SubPicture(picture);
      StartView(screen, picture);
      return;
    case CMD_QUIT:
      *module = SCREEN_QUIT;
      return;
    case CMD_INSTANT:
      OpenTextMenu(MENU_INSTANT, 0);
      return;
    case CMD_CHEATS_LOCKED:
      Sound()->PlaySfx(SFX_REFUSED);
      return;
    case CMD_CHEATS:
      OpenTextMenu(MENU_CHEATS, 0);
      return;
    case CMD_SFX_VOLUME:
    case CMD_BGM_VOLUME:
      // The console's volume dialog takes over, and the input state and queued events are cleared
      // as it opens.
      console->OpenSoundChange(command == CMD_SFX_VOLUME ? ClassConsole::TARGET_SFX : ClassConsole::TARGET_BGM);
      if (input != nullptr) {
        input->ResetState();
        input->ResetEvents();
      }
      return;
    case CMD_KEYS:
      LoadKeyCopy();
      OpenTextMenu(MENU_KEYS, 12);
      return;
    case CMD_RESET:
      console->AskConfirm();
      if (input != nullptr) {
        input->ResetState();
        input->ResetEvents();
      }
      return;
    case CMD_SOUND_OFF:
    case CMD_SOUND_ON:
      // Flips the sound byte; RenderPictureRows rewrites this row's command from the byte on every
      // draw, so the row's text follows the setting.
      cfg[CFG_SOUND_OFF] = cfg[CFG_SOUND_OFF] != 0 ? 0 : 1;
      return;
    case CMD_RETURN:
      break;
    case CMD_MINIMISE:
      // The driver minimises after this frame; the framework brings the
      // game back on the next key press, and the restore message then
      // keeps that key from acting (wakeGuard).
      *message = MSG_MINIMIZE;
      return;
    case CMD_RESUME:
      *module = returnModule;
      return;
    case CMD_QUIT_GAME:
      *module = SCREEN_TITLE;
      *message = MSG_LEVEL;
      return;
    case CMD_STORY:
      console->OpenHelp(kStoryColour, kStory[0], kStory[1], kStory[2]);
      return;
    case CMD_KEY_DEFAULTS:
      // Defaults are written straight to the configuration and the panel closes without
      // StoreKeyCopy; keyCopy is reloaded the next time the key menu opens.
      GameCfg_ResetKeys(cfg, data->buttonList);
      mode = MODE_PANEL_CLOSING;
      return;
    case CMD_NAME_DONE:
      // The cursor returns to Instant (row 1) after an instant game, else to Adventure (row 0).
      ToMainMenu(screen, data->player->gameType == GAME_INSTANT ? 1 : 0);
      // The new entry is kept at once: nothing else would save it before
      // the power is switched off.
      data->saveRequest = 1;
      return;
    case CMD_RESET_CONFIRMED:
      ResetProgress(screen);
      return;
    default:
      if (command >= CMD_KEY_FIRST && command <= CMD_KEY_LAST) {
        // Key rows 33 to 42 map to key slots 0 to 9; the console then waits for a key, which
        // HandleInput stores.
        console->OpenSetkey(command - CMD_KEY_FIRST);
      } else if (command >= CMD_CHEAT_FIRST && command <= CMD_CHEAT_LAST) {
        const uint32_t i = command - CMD_CHEAT_FIRST;
        // A locked cheat only plays the refused sound; an unlocked one flips its on byte, which
        // RenderTextRows shows as the row's box.
        if (cfg[CFG_CHEAT_UNLOCKED + i] == 0)
          Sound()->PlaySfx(SFX_REFUSED);
        else
          cfg[CFG_CHEAT_ON + i] = cfg[CFG_CHEAT_ON + i] != 0 ? 0 : 1;
      } else if (command >= CMD_GAME_FIRST && command <= CMD_GAME_LAST) {
        ClassPlayer* player = data->player;
        data->skipFrameTime = 1;
        // For example command 66 stores the letter 'C' and starts the level screen with
        // kInstantMessage[2], MSG_LEVEL + 1; the player is reset before the switch.
        player->letter = static_cast<uint8_t>(command);
        player->gameType = GAME_INSTANT;
        player->InitReset(data);
        *module = SCREEN_LEVEL;
        *message = kInstantMessage[command - CMD_GAME_FIRST];
      }
      return;
  }
  // Return.
  if (mode == MODE_PANEL) {
    if (textMenu == MENU_KEYS) {
      StoreKeyCopy();
      UpdateKeyMappings();
    }
    mode = MODE_PANEL_CLOSING;
    return;
  }
  // While the view is still sliding or a panel is opening or closing, and on the main menu, Return
  // does nothing.
  if (mode != MODE_IDLE || menu == MENU_MAIN) return;
  uint8_t mainRow = 0;
  // Options and high scores ask for a save on the way out, and the main cursor goes back to the
  // row that opened the view: 3 for Options, 5 for High scores, 6 for Credits.
  if (menu == MENU_OPTIONS) {
    data->saveRequest = 1;
    mainRow = 3;
  } else if (menu == MENU_HIGHSCORES) {
    data->saveRequest = 1;
    mainRow = 5;
  } else if (menu == MENU_CREDITS) {
    mainRow = 6;
  }
  ToMainMenu(screen, mainRow);
}

// Both clocks start at 0 so the panel grows before its rows slide in; firstRow is where the cursor
// starts, row 12 (Done) for the key menu.
void ClassTitle::OpenTextMenu(uint8_t which, uint8_t firstRow) {
  textMenu = which;
  textRow = firstRow;
  mode = MODE_PANEL_OPENING;
  panelClock = 0;
  slideClock = 0;
  if (which == MENU_KEYS) {
    BuildKeyRows();
  } else if (which == MENU_CHEATS) {
    BuildCheatRows();
  } else {
    // Any menu other than keys and cheats is the instant menu here, and its six names fill rows 0
    // to 5.
    for (uint32_t i = 0; i < sizeof kInstantNames / sizeof kInstantNames[0]; ++i) SetText(rowTexts[i], kInstantNames[i]);
  }
}

void ClassTitle::BuildKeyRows() {
  ClassYInput* input = Input();
  for (uint32_t i = 0; i < kKeySlots; ++i) {
    char name[YINPUT_KEYNAME_MAX] = "";
    if (input != nullptr) input->GetKeyName(static_cast<int32_t>(keyCopy[i]), name);
    SetText(rowTexts[i], kKeyLabels[i]);
    // A long key name is cut at the row's end.
    const size_t used = std::strlen(rowTexts[i]);
    size_t n = std::strlen(name);
    // With a 12-character label at most kText - 13 name characters are copied, which leaves room
    // for the terminator.
    if (n > kText - 1 - used) n = kText - 1 - used;
    std::memcpy(rowTexts[i] + used, name, n);
    rowTexts[i][used + n] = '\0';
  }
  SetText(rowTexts[10], "");
  SetText(rowTexts[11], "Defaults");
  SetText(rowTexts[12], "Done");
}

void ClassTitle::BuildCheatRows() {
  const uint8_t* cfg = Config();
  for (uint32_t i = 0; i < kCheats; ++i)
    SetText(rowTexts[i], cfg[CFG_CHEAT_UNLOCKED + i] != 0 ? kCheatNames[i] : "?? (Locked)");
  SetText(rowTexts[kCheats], "Done");
}

void ClassTitle::LoadKeyCopy() {
  const uint8_t* cfg = Config();
  // keyCopy is what the key panel edits; the configuration keeps the earlier keys until
  // StoreKeyCopy.
  for (uint32_t i = 0; i < kKeySlots; ++i) keyCopy[i] = GameCfg_Get32(cfg, kKeySlotOffset[i]);
}

void ClassTitle::StoreKeyCopy() {
  uint8_t* cfg = Config();
  for (uint32_t i = 0; i < kKeySlots; ++i) GameCfg_Set32(cfg, kKeySlotOffset[i], keyCopy[i]);
}

// Changes keyCopy only; GameCfg_SetKey's result is passed on.
uint32_t ClassTitle::SetKey(uint8_t action, uint32_t key) { return GameCfg_SetKey(keyCopy, action, key); }

void ClassTitle::UpdateKeyMappings() {
  ClassYInput* input = Input();
  const uint8_t* cfg = Config();
  if (input == nullptr || cfg == nullptr) return;
  // The game's actions 0 to 7 are unmapped and mapped again from the configuration's key table;
  // the framework's actions from 0xC0 up are left as they are.
  for (uint8_t action = 0; action < 8; ++action) input->RemoveActionMapping(action);
  for (const GAMECFG_KEYMAPPING& m : kGameCfgKeyMappingTable) input->AddKeyMapping(m.action, GameCfg_Get32(cfg, m.offset));
}

void ClassTitle::ResetProgress(Y2DSurface* screen) {
  // Progress is reset in the configuration and the title picture starts again on the first main
  // row.
  GameCfg_ResetProgress(Config());
  ToMainMenu(screen, 0);
}

bool ClassTitle::AnyCheatUnlocked() const {
  const uint8_t* cfg = Config();
  for (uint32_t i = 0; i < kCheats; ++i)
    if (cfg[CFG_CHEAT_UNLOCKED + i] != 0) return true;
  return false;
}

// --- Input --------------------------------------------------------------------------

int32_t ClassTitle::Steps(uint8_t back, uint8_t forward, int32_t* keys) {
  ClassYInput* input = Input();
  const int32_t wheel = keys[GK_WHEEL];
  keys[GK_WHEEL] = 0;  // one turn of the wheel is one step, not one a frame
  // Net rows to move: forward presses minus back presses minus the wheel, so a positive wheel
  // moves up; two down presses and a wheel of 1 give 1.
  return static_cast<int32_t>(input->GetKeyPressCount(forward, true)) -
         static_cast<int32_t>(input->GetKeyPressCount(back, true)) - wheel;
}

bool ClassTitle::Confirmed() {
  ClassYInput* input = Input();
  // The confirm key and both shoulder keys choose the selected row.
  return input->GetKeyPressCount(ACT_CONFIRM, false) != 0 || input->GetKeyPressCount(ACT_CLOSE_L, false) != 0 ||
         input->GetKeyPressCount(ACT_CLOSE_R, false) != 0;
}

uint32_t ClassTitle::HandleInput(int32_t* keys) {
  ClassYInput* input = Input();
  ClassConsole* console = Console();
  if (input == nullptr) return kNoCommand;
  // Set by the restore message: this pass drops all queued events and the wheel and returns no
  // command.
  if (wakeGuard != 0) {
    wakeGuard = 0;
    input->ResetEvents();
    keys[GK_WHEEL] = 0;
    return kNoCommand;
  }
  if (console->Busy() == ClassConsole::MODE_SETKEY) {
    // While the console waits for a key, the key panel's selected row names the slot; the first
    // key the input reports is stored in keyCopy and the console closes. In any other state the
    // wait just goes on.
    const uint32_t command = rowCommand[MENU_KEYS][textRow];
    if (mode == MODE_PANEL && textMenu == MENU_KEYS && command >= CMD_KEY_FIRST && command <= CMD_KEY_LAST) {
      const uint32_t key = input->GetLastKey();
      if (key != 0) {
        SetKey(static_cast<uint8_t>(command - CMD_KEY_FIRST), key);
        console->SetIdle();
      }
    }
    return kNoCommand;
  }
  if (console->Busy() != ClassConsole::MODE_IDLE) {
    // In the high-score view, a new entry's name input takes all input.
    if (menu == MENU_HIGHSCORES && row >= VIEW_NEW_ENTRY) return NameEntry();
    // The console's confirmed state becomes CMD_RESET_CONFIRMED, the answer to the question
    // CMD_RESET asks.
    if (console->Busy() == ClassConsole::MODE_CONFIRMED) {
      console->SetIdle();
      return CMD_RESET_CONFIRMED;
    }
    return kNoCommand;
  }
  if (mode == MODE_PANEL) return TextPanelInput(keys);
  if (mode != MODE_IDLE) return kNoCommand;
  if (rowCount[menu] > 0) return PictureMenuInput(keys);
  if (menu == MENU_HIGHSCORES) return HighScoreInput(keys);
  if (menu == MENU_CREDITS) {
    // Credits drain every click event; a down event of code 0 or any key returns to the main menu.
    Y_INPUTEVENT event;
    bool tapped = false;
    while (input->GetClickEvent(&event))
      if (event.code == 0 && event.type == YINPUT_DOWN) tapped = true;
    if (tapped || input->GetLastKey() != 0) return CMD_RETURN;
  }
  return kNoCommand;
}

uint32_t ClassTitle::TextPanelInput(int32_t* keys) {
  const int32_t rows = rowCount[textMenu], h = FontHeight();
  // Panel rows are centred on y 120: with a 12-pixel font and 7 rows the first row starts at 78.
  return RowsInput(keys, rowCommand[textMenu], rows, textRow, 120 - (h * rows) / 2, h);
}

uint32_t ClassTitle::PictureMenuInput(int32_t* keys) {
  const int32_t rows = rowCount[menu];
  // Picture rows start at 150 - 12 rows, so the eight main rows begin at y 54.
  return RowsInput(keys, rowCommand[menu], rows, row, 150 - 12 * rows,
                   static_cast<int32_t>(ClassGraphics::kOptionRowHeight));
}

uint32_t ClassTitle::RowsInput(int32_t* keys, const uint8_t* commands, int32_t rows, uint8_t& selected, int32_t top,
                               int32_t step) {
  ClassYInput* input = Input();
  if (rows <= 0) return kNoCommand;
  const int32_t d = Steps(ACT_UP, ACT_DOWN, keys);
  if (d != 0) {
    Sound()->PlaySfx(SFX_MOVE);
    // Cursor moves wrap: with 8 rows, one step up from row 0 lands on row 7.
    selected = static_cast<uint8_t>(Modulo(selected + d, rows));
    // The keys menu's empty row is passed over in the direction of travel.
    if (commands[selected] == CMD_EMPTY) selected = static_cast<uint8_t>(Modulo(selected + (d > 0 ? 1 : -1), rows));
  }
  // The row under a touch, or -1.
  auto rowAt = [&](int32_t x, int32_t y) {
    // Taps count only from x 104 to 231 inclusive and over the rows' span; the empty row takes
    // none.
    if (step <= 0 || x < kRowsLeft || x > kRowsRight || y < top || y >= top + rows * step) return -1;
    const int32_t r = (y - top) / step;
    return commands[r] == CMD_EMPTY ? -1 : r;
  };
  auto select = [&](int32_t r) {
    if (r == selected) return;
    Sound()->PlaySfx(SFX_MOVE);
    selected = static_cast<uint8_t>(r);
  };
  // A tap chooses its row; a held stylus only selects.
  Y_INPUTEVENT event;
  // The first down event of code 0 on a row selects it and returns its command at once, and any
  // events queued behind it stay for the next frame; other codes, releases and misses are dropped.
  while (input->GetClickEvent(&event)) {
    if (event.code != 0 || event.type != YINPUT_DOWN) continue;
    const int32_t r = rowAt(event.x, event.y);
    if (r < 0) continue;
    select(r);
    return commands[r];
  }
  // A held stylus moves the cursor with it but chooses nothing.
  if (input->ClickHold(0)) {
    int32_t x, y;
    input->GetClickPosition(x, y);
    const int32_t r = rowAt(x, y);
    if (r >= 0) select(r);
  }
  // Without a tap, a confirm press chooses the selected row.
  return Confirmed() ? commands[selected] : kNoCommand;
}

// --- Drawing ------------------------------------------------------------------------

void ClassTitle::RenderAll(Y2DSurface* screen) {
  if (screen == nullptr || data == nullptr) return;
  ClassGraphics* g = Graphics();
  // The pause menu draws the captured, darkened game picture; every other menu draws its loaded
  // background.
  if (menu == MENU_PAUSE)
    g->DrawBackDrop(screen);
  else
    g->DrawBackGround(screen, 0, 0);
  // Sliding rows are SlideIn's; the transition's first picture has none.
  if (rowCount[menu] > 0 && mode != MODE_TRANSITION && mode != MODE_SLIDING) RenderPictureRows(screen, false);
  if (menu == MENU_HIGHSCORES) RenderHighScores(screen);
  if (menu == MENU_CREDITS) RenderCredits(screen);
  if (mode >= MODE_PANEL_OPENING) RenderTextPanel(screen);
}

uint32_t ClassTitle::SlideIn(Y2DSurface* screen, uint32_t elapsed) {
  slideClock += elapsed;
  // Rows travel 320 pixels per 512 ms, and each row starts 18 pixels behind the one above it.
  const int64_t travelled = (static_cast<int64_t>(slideClock) * 320) >> 9;
  if (mode >= MODE_PANEL_OPENING) {
    const int32_t rows = rowCount[textMenu];
    if (screen != nullptr) RenderTextRows(screen);
    // A panel is in once its last row reaches x 84: 7 rows need 405 pixels of travel, 648 ms. An
    // empty panel counts as in at once.
    const bool done = rows == 0 || travelled - 18 * (rows - 1) - 213 >= kTextRowX;
    if (done && mode == MODE_PANEL_OPENING) mode = MODE_PANEL;
    return done ? 1 : 0;
  }
  const int32_t rows = rowCount[menu];
  if (rows == 0) return 1;
  if (screen != nullptr) RenderPictureRows(screen, true);
  // Picture rows are in once the last reaches x 18: 8 rows need 304 pixels, so 487 ms.
  return travelled - 18 * (rows - 1) - 160 >= kPictureRowX ? 1 : 0;
}

void ClassTitle::RenderPictureRows(Y2DSurface* screen, bool sliding) {
  const uint8_t* cfg = Config();
  const bool soundOff = cfg[CFG_SOUND_OFF] != 0, unlocked = AnyCheatUnlocked();
  const int32_t rows = rowCount[menu];
  const int64_t travelled = (static_cast<int64_t>(slideClock) * 320) >> 9;
  for (int32_t k = 0; k < rows; ++k) {
    uint8_t& command = rowCommand[menu][k];
    // The sound and cheat rows are rewritten from the configuration on each draw, so their text
    // and command always match the current setting.
    if (command == CMD_SOUND_OFF || command == CMD_SOUND_ON) command = soundOff ? CMD_SOUND_OFF : CMD_SOUND_ON;
    if (command == CMD_CHEATS_LOCKED || command == CMD_CHEATS) command = unlocked ? CMD_CHEATS : CMD_CHEATS_LOCKED;
    int32_t x = kPictureRowX;
    if (sliding) {
      const int64_t at = travelled - 18 * k - 160;
      // A row still travelling is held left of its resting x, and very early ones are clamped at
      // -1000 to keep the value small.
      if (at < x) x = static_cast<int32_t>(at < -1000 ? -1000 : at);
    }
    // Rows lie 18 pixels apart; the selected row is drawn at 255, the others at 128.
    Graphics()->DrawOptionText(screen, x, 150 - 12 * rows + 18 * k, command, k == row ? 255 : 128, false);
  }
}

void ClassTitle::RenderTextPanel(Y2DSurface* screen) {
  ClassGraphics* g = Graphics();
  const int32_t h = FontHeight(), rows = rowCount[textMenu];
  int32_t half = (h * rows) / 2 + 4;
  // While opening or closing, the half height scales with panelClock: with a 10-pixel font and 7
  // rows the full 39 becomes 19 at 128 ms.
  if (panelClock < 256 && mode != MODE_PANEL) half = static_cast<int32_t>(static_cast<int64_t>(half) * panelClock / 256);
  if (half > 0) {
    const int32_t top = 120 - half, bottom = 120 + half;
    g->DrawAlphaBar(screen, 0, top, 320, bottom, kPanel, 192);
    g->DrawLine(screen, 0, top, 319, top, 0x000000);
    g->DrawLine(screen, 0, bottom - 1, 319, bottom - 1, 0x000000);
    g->DrawLine(screen, 0, top + 1, 319, top + 1, 0xFFFFFF);
    g->DrawLine(screen, 0, bottom - 2, 319, bottom - 2, 0xFFFFFF);
  }
  // Once the panel is fully open, SlideIn with 0 ms draws the rows at their current slide position
  // without moving them.
  if (panelClock >= 256) SlideIn(screen, 0);
}

void ClassTitle::RenderTextRows(Y2DSurface* screen) {
  ClassGraphics* g = Graphics();
  const uint8_t* cfg = Config();
  const int32_t h = FontHeight(), rows = rowCount[textMenu];
  const int32_t top = 120 - (h * rows) / 2;
  const int64_t travelled = (static_cast<int64_t>(slideClock) * 320) >> 9;
  for (int32_t k = 0; k < rows; ++k) {
    const int64_t at = travelled - 18 * k - 213;
    // Each row slides in from the left and rests at x 84; the selected row is drawn in the font's
    // own colour, the others grey.
    const int32_t x = at < kTextRowX ? static_cast<int32_t>(at < -1000 ? -1000 : at) : kTextRowX;
    const int32_t y = top + k * h;
    const bool selected = k == textRow;
    auto draw = [&](int32_t px, const char* text, uint32_t grey) {
      if (selected)
        g->DrawFont(screen, 0, px, y, text);
      else
        g->DrawFontColor(screen, 0, px, y, text, grey);
    };
    draw(x, rowTexts[k], 0x888888);
    if (textMenu == MENU_CHEATS && k < static_cast<int32_t>(kCheats) && cfg[CFG_CHEAT_UNLOCKED + k] != 0) {
      // The box before an unlocked cheat is font character 21 when the cheat is on, 20 when off,
      // drawn 12 pixels left of the row.
      const char box[2] = {static_cast<char>(cfg[CFG_CHEAT_ON + k] != 0 ? 21 : 20), 0};
      draw(x - 12, box, 0x808080);
    }
  }
}

void ClassTitle::RenderCredits(Y2DSurface* screen) {
  ClassGraphics* g = Graphics();
  const int32_t h = FontHeight();
  // The credits rise 4 pixels per 100 ms from the bottom edge; once the last line is above the
  // screen the clock restarts and they scroll in again.
  int64_t scroll = static_cast<int64_t>(clock) * 4 / 100;
  if (240 - scroll + static_cast<int64_t>(kCreditLines) * h < 0) {
    clock = 0;
    scroll = 0;
  }
  for (uint32_t k = 0; k < kCreditLines; ++k)
    g->DrawFont(screen, 0, 12, static_cast<int32_t>(240 - scroll + static_cast<int64_t>(k) * h), credits[k]);
  // A translucent bar at the bottom, edged with a black and a white line, holds the centred
  // version line over the scrolling text.
  g->DrawAlphaBar(screen, 0, 236 - h, 320, 240, kPanel, 192);
  g->DrawFontFx(screen, 0, 160, 238 - h, "Version: 1.45", kFlagsCentred, 0);
  g->DrawLine(screen, 0, 234 - h, 319, 234 - h, 0x000000);
  g->DrawLine(screen, 0, 235 - h, 319, 235 - h, 0xFFFFFF);
}
