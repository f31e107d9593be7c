// "game.cfg": the 640-byte block that holds all the game keeps between runs
// (key assignment, volumes, high scores and names, best level scores and
// instant results, map progress, cheats), stored byte for byte, little-endian,
// guarded by two 32-bit sums. ClassMain owns the block (ClassMain::config,
// reached by everyone through MAINDATA.config); its ResetCfg, LoadCfg,
// SaveCfg and ValidCfg are thin calls into the functions below, which also
// serve the title's key menu (GameCfg_SetKey, GameCfg_KeyMappingTable).
#pragma once
#include <cstdint>

struct YBUTTONLIST;
class ClassYInput;

constexpr uint32_t kGameCfgSize = 640;
constexpr const char* kGameCfgName = "game.cfg";
// Saves go first to a file of this name followed by "." and the process id
// (one no other game in the folder uses), renamed over the file once
// complete. The name alone is what saves of older builds used.
constexpr const char* kGameCfgTempName = "game.cfg.new";
// A damaged file is moved here (replacing an older one) before the game
// plays on with the defaults, so that no save can write over it.
constexpr const char* kGameCfgBadName = "game.cfg.bad";

// Offsets into the block.
enum : uint32_t {
  CFG_KEY_FIRE = 100,  // ten u32 key codes, in this order
  CFG_KEY_JUMP = 104,
  CFG_KEY_PAUSE = 108,
  CFG_KEY_WEAPON = 112,
  CFG_KEY_JUMPLEFT = 116,
  CFG_KEY_JUMPRIGHT = 120,
  CFG_KEY_UP = 124,
  CFG_KEY_DOWN = 128,
  CFG_KEY_LEFT = 132,
  CFG_KEY_RIGHT = 136,
  CFG_SUM_A = 140,
  CFG_SUM_B = 144,
  CFG_VOLUME_BGM = 148,  // u8 0-64
  CFG_VOLUME_SFX = 149,  // u8 0-64
  CFG_SOUND_OFF = 150,   // u8, non-zero: off
  CFG_NAMES = 151,       // 5 x 16 chars, not always terminated: read through GameCfg_Name
  CFG_INSTANT_NAMES = 231,
  CFG_LEVEL_SCORES = 312,    // 50 x u32, index (level - 1) mod 50
  CFG_HIGH_SCORES = 512,     // 5 x u32, best first
  CFG_INSTANT_SCORES = 532,  // 5 x u32
  CFG_INSTANT_BEST = 552,    // 5 x u32, index = instant letter code - 64
  CFG_LOCATION_PROGRESS = 572,  // 5 x u8
  CFG_LEVEL_PROGRESS = 577,     // 50 x u8, ten per location
  CFG_CHEAT_UNLOCKED = 627,     // 6 x u8
  CFG_CHEAT_ON = 633,           // 6 x u8
};
constexpr uint32_t kGameCfgNameBytes = 16;
constexpr uint32_t kGameCfgTableEntries = 5;
constexpr uint32_t kGameCfgVolumeStep = 8;
constexpr uint32_t kGameCfgVolumeMax = 64;

// Little-endian words of the block.
uint32_t GameCfg_Get32(const uint8_t* cfg, uint32_t offset);
void GameCfg_Set32(uint8_t* cfg, uint32_t offset, uint32_t value);

// The defaults: keys (the four directions from the button list, which may be
// null: then 0), volumes 24, sound on, the default names and high scores,
// instant results 1000, progress, level scores and cheats 0; bytes 0, 18 and
// 82 are zeroed. The sums and bytes 1-99 (but those), 311 and 639 are left
// as they are.
void GameCfg_Reset(uint8_t* cfg, const YBUTTONLIST* buttons);
// Its parts that the title's menus use alone: the ten default keys, and the
// progress (high-score tables and names, level scores, instant results,
// map progress, cheats) without keys, volumes and the sound switch.
void GameCfg_ResetKeys(uint8_t* cfg, const YBUTTONLIST* buttons);
void GameCfg_ResetProgress(uint8_t* cfg);

// The two sums over all 640 bytes with bytes 140-147 counted as zero:
// A = sum of ((b * 13) & 0x1FF) + 11, B = sum of (b & 127) + 34.
void GameCfg_Sums(const uint8_t* cfg, uint32_t& a, uint32_t& b);
// Takes the stored sums out of the block (the fields become 0, as they stay
// until the next save) and answers whether they match.
bool GameCfg_Valid(uint8_t* cfg);

// What loading found at path.
enum : uint8_t {
  GAMECFG_LOADED = 0,      // a valid block, now in cfg
  GAMECFG_MISSING = 1,     // nothing at the name (a dangling link included): the defaults, and a
                           // save makes the file
  GAMECFG_DAMAGED = 2,     // a file that reads but is short or fails the sums: the defaults
  GAMECFG_UNREADABLE = 3,  // something there does not read (no permission, a link loop, a read or
                           // open error of the medium, a folder, FIFO, device or socket): the defaults
};
// The file read-only into the block; anything but a valid block leaves what
// a fresh folder gives (zeros, then the defaults), none of the file's bytes.
// A link to a file loads that file. Only a damaged file is worth keeping
// aside; an unreadable one must not be written over at all.
uint8_t GameCfg_Load(uint8_t* cfg, const char* path, const YBUTTONLIST* buttons);
// Moves a damaged file at path to badPath, replacing an older one there.
// True when nothing is left at path.
bool GameCfg_KeepDamaged(const char* path, const char* badPath);
// Stores fresh sums in the block and writes it durably: the whole block to
// "<tempPath>.<process id>" (a leftover there removed, a link never
// followed, the file created anew), every write, the flush, the sync and
// the close checked, then renamed over path (whatever is there, a link
// included, is replaced; nothing is written through it). Any failure
// removes the temporary file and leaves the old file byte for byte. Two
// games saving in one folder never share a temporary file: path always
// holds one whole block, the last renamed. True when the new file is in place.
bool GameCfg_Save(uint8_t* cfg, const char* path, const char* tempPath);
// The two halves of a save, apart so that an interrupted save can be shown
// to leave the old file whole.
bool GameCfg_WriteTemp(uint8_t* cfg, const char* tempPath);
bool GameCfg_Commit(const char* path, const char* tempPath);
// Removes what saves that never finished left beside tempPath: the name
// tempPath itself (older builds) and "<tempPath>.<id>" of every process id
// that no longer runs. Folders are left alone. The count removed.
uint32_t GameCfg_RemoveLeftovers(const char* tempPath);

// High-score name i (0-4) of the normal (instant false) or instant table,
// cut at its 16 bytes: out holds 17 chars.
void GameCfg_Name(const uint8_t* cfg, bool instant, uint32_t i, char out[kGameCfgNameBytes + 1]);

// Volume keys: one step of 8 up (at most 64) or down (a value below 9 gives 0).
uint8_t GameCfg_VolumeUp(uint8_t volume);
uint8_t GameCfg_VolumeDown(uint8_t volume);

// The key menu's assignment rule on a working copy of the ten key codes (in
// the order of offsets 100-136): another slot that already holds the key takes
// the action's old key, so no two actions share one. Returns 1.
uint32_t GameCfg_SetKey(uint32_t keys[10], uint8_t action, uint32_t key);

// The input mappings the stored keys give, in the order they are added
// (after every mapping of actions 0-7 was removed): action, block offset.
struct GAMECFG_KEYMAPPING {
  uint8_t action;
  uint16_t offset;
};
constexpr uint32_t kGameCfgKeyMappings = 12;
extern const GAMECFG_KEYMAPPING kGameCfgKeyMappingTable[kGameCfgKeyMappings];
// The title's ClassTitle::UpdateKeyMappings: every mapping of input actions
// 0-7 removed, then the table's added, so that the menus (which read input
// actions) see Jump left as left and jump.
void GameCfg_UpdateKeyMappings(const uint8_t* cfg, ClassYInput* input);
