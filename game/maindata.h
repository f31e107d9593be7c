// The game's shared context and the conventions every game object shares:
// MAINDATA (owned by ClassMain, handed to every screen, entity and service),
// the 64-entry key-state array handed to the screen modules, the screen
// indices and messages of the screen driver, the entity-information record
// and the two function-pointer types through which the driver calls screen
// modules and the entities call their behaviours.
#pragma once
#include <cstdint>

class ClassGraphics;
class ClassSound;
class ClassPlayer;
class ClassConsole;
class ClassMain;
class Y2DSurface;
struct YBUTTONLIST;
struct YCD;

// One record of "entinfo.dat" (44 bytes, little-endian), kept in memory in the
// file's layout. After loading, the insets, sheet position and tile size are
// in pixels and the effect code is a blit flag (8, 16 or 32).
struct ENTITYINFO {
  uint8_t insetTop;
  uint8_t insetBottom;
  uint8_t insetLeft;
  uint8_t insetRight;
  uint16_t sheetX;  // linear sheet position of the first frame
  uint16_t sheetY;  // sheet row
  uint32_t value0;
  uint32_t value1;
  uint32_t value2;
  uint32_t value3;
  uint16_t width;  // one tile
  uint16_t height;
  uint16_t frameCount;
  uint16_t frameTime;  // ms per frame
  uint16_t script;     // index into MAINDATA.entityScripts
  uint16_t flags;
  uint16_t transformType;
  uint8_t effect;
  uint8_t collision;
  uint8_t createSound;  // effect id played at creation, 0 none
  uint8_t spare[2];
  uint8_t transformSound;
};
static_assert(sizeof(ENTITYINFO) == 44, "the record is the file's record");

constexpr uint32_t kEntityInfoCount = 300;
constexpr uint32_t kEntityScriptCount = 64;

// A behaviour: (entity, key-state array or null, elapsed ms, message, param).
// Messages: 1 frame, 3 sprite touch, 4-7 box contact top, bottom, left, right.
using EntityScript = uint32_t (*)(void* entity, int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);

// A screen module as the driver calls it: (application, drawing buffer,
// &screen index, &message word, key-state array, elapsed ms). On the attach
// message the buffer and screen pointers are null and the key-array argument
// carries the MAINDATA pointer (see MainDataFromAttach).
using ScreenModule = uint32_t (*)(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message,
                                  int32_t* keys, uint32_t elapsed);

struct MAINDATA {
  uint8_t saveRequest;    // one-shot: save "game.cfg" at the start of the next frame
  uint8_t skipFrameTime;  // one-shot: the next frame runs with 0 elapsed ms
  ClassGraphics* graphics;
  ClassSound* sound;
  ClassPlayer* player;
  ClassConsole* console;
  uint8_t* config;  // the 640-byte configuration block (game/gamecfg.h)
  YBUTTONLIST* buttonList;
  YCD* coreData;
  ENTITYINFO entityInfo[kEntityInfoCount];
  EntityScript entityScripts[kEntityScriptCount];
};

// The key-array argument of the attach message, and back.
inline int32_t* AttachArgument(MAINDATA* data) { return reinterpret_cast<int32_t*>(data); }
inline MAINDATA* MainDataFromAttach(int32_t* keys) { return reinterpret_cast<MAINDATA*>(keys); }

// Entries of the key-state array. Held-key values (0-9, 20-29): 0 up, 1 the
// frame of the press, 2 a repeat fires this frame, above 2 held and waiting
// for the next repeat (ms left plus 2).
enum : uint32_t {
  GK_UP = 0,
  GK_DOWN = 1,
  GK_LEFT = 2,
  GK_RIGHT = 3,
  GK_FIRE = 4,
  GK_JUMP = 5,
  GK_JUMPLEFT = 6,
  GK_JUMPRIGHT = 7,
  GK_WEAPON = 8,
  GK_PAUSE = 9,
  GK_STYLUS = 10,     // 1 pressed this frame, 2 held, 0 up
  GK_DOUBLETAP = 11,  // 1 on a double tap, for one frame
  GK_STYLUSX = 12,
  GK_STYLUSY = 13,
  GK_WHEEL = 16,
  GK_SPECIAL = 17,  // a key equal to button-list entry 16 or 17 is held
  GK_BANK2 = 20,    // 20-29: a second bank of the ten game keys
  GK_LASTKEY = 30,  // key code of the last key pressed, for one frame
  // Combined actions, rebuilt every frame from both banks.
  GK_C_UP = 32,
  GK_C_DOWN = 33,
  GK_C_LEFT = 34,
  GK_C_RIGHT = 35,
  GK_C_JUMP = 36,
  GK_C_FIRE = 37,
  GK_C_WEAPON = 38,
  GK_C_PAUSE = 39,
  GK_COUNT = 64,
};

// Screen indices; 16 or more ends the program at the next frame.
enum : uint32_t {
  SCREEN_INTRO = 1,
  SCREEN_TITLE = 2,
  SCREEN_MAP = 3,
  SCREEN_LEVEL = 4,
  SCREEN_SLOTS = 16,
  SCREEN_QUIT = 65535,
};

// Message words.
enum : uint32_t {
  MSG_FRAME = 0,
  MSG_ENTER = 1,
  MSG_RESTORE = 2,
  MSG_MINIMIZE = 3,      // written by a module: minimise after this frame
  MSG_ATTACH = 0x7FFF,
  MSG_FROMSCREEN = 0x8000,  // + the index of the screen left
  MSG_LEVEL = 0x10000,      // + the level number
};
