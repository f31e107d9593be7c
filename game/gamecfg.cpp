#include "game/gamecfg.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/ymod_file.h"
#include "foundation/records/yinputrecords.h"
#include "framework/ymod_input.h"
#include "platform/coutput.h"

const GAMECFG_KEYMAPPING kGameCfgKeyMappingTable[kGameCfgKeyMappings] = {
    {0, CFG_KEY_UP},        {1, CFG_KEY_DOWN},      {2, CFG_KEY_LEFT},     {2, CFG_KEY_JUMPLEFT},
    {3, CFG_KEY_RIGHT},     {3, CFG_KEY_JUMPRIGHT}, {4, CFG_KEY_FIRE},     {5, CFG_KEY_JUMP},
    {5, CFG_KEY_JUMPLEFT},  {5, CFG_KEY_JUMPRIGHT}, {6, CFG_KEY_WEAPON},   {7, CFG_KEY_PAUSE},
};

uint32_t GameCfg_Get32(const uint8_t* cfg, uint32_t offset) {
  return static_cast<uint32_t>(cfg[offset]) | static_cast<uint32_t>(cfg[offset + 1]) << 8 |
         static_cast<uint32_t>(cfg[offset + 2]) << 16 | static_cast<uint32_t>(cfg[offset + 3]) << 24;
}

void GameCfg_Set32(uint8_t* cfg, uint32_t offset, uint32_t value) {
  cfg[offset] = static_cast<uint8_t>(value);
  cfg[offset + 1] = static_cast<uint8_t>(value >> 8);
  cfg[offset + 2] = static_cast<uint8_t>(value >> 16);
  cfg[offset + 3] = static_cast<uint8_t>(value >> 24);
}

void GameCfg_ResetKeys(uint8_t* cfg, const YBUTTONLIST* buttons) {
  GameCfg_Set32(cfg, CFG_KEY_FIRE, 16);
  GameCfg_Set32(cfg, CFG_KEY_JUMP, 14);
  GameCfg_Set32(cfg, CFG_KEY_PAUSE, 9);
  GameCfg_Set32(cfg, CFG_KEY_WEAPON, 10);
  GameCfg_Set32(cfg, CFG_KEY_JUMPLEFT, 11);
  GameCfg_Set32(cfg, CFG_KEY_JUMPRIGHT, 12);
  GameCfg_Set32(cfg, CFG_KEY_UP, buttons != nullptr ? buttons->keyUp : 0);
  GameCfg_Set32(cfg, CFG_KEY_DOWN, buttons != nullptr ? buttons->keyDown : 0);
  GameCfg_Set32(cfg, CFG_KEY_LEFT, buttons != nullptr ? buttons->keyLeft : 0);
  GameCfg_Set32(cfg, CFG_KEY_RIGHT, buttons != nullptr ? buttons->keyRight : 0);
}

void GameCfg_ResetProgress(uint8_t* cfg) {
  for (uint32_t i = 0; i < kGameCfgTableEntries; ++i) {
    // "Player X" with the X replaced by the place, the rest of the field zero.
    char name[kGameCfgNameBytes] = "Player X";
    name[7] = static_cast<char>('1' + i);
    std::memcpy(cfg + CFG_NAMES + kGameCfgNameBytes * i, name, kGameCfgNameBytes);
    std::memcpy(cfg + CFG_INSTANT_NAMES + kGameCfgNameBytes * i, name, kGameCfgNameBytes);
    GameCfg_Set32(cfg, CFG_HIGH_SCORES + 4 * i, 2500 - 500 * i);
    GameCfg_Set32(cfg, CFG_INSTANT_SCORES + 4 * i, 2500 - 500 * i);
    GameCfg_Set32(cfg, CFG_INSTANT_BEST + 4 * i, 1000);
  }
  std::memset(cfg + CFG_LEVEL_SCORES, 0, 50 * 4);
  // Progress (5 locations, 50 levels) and both cheat rows run on to 638.
  std::memset(cfg + CFG_LOCATION_PROGRESS, 0, CFG_CHEAT_ON + 6 - CFG_LOCATION_PROGRESS);
}

void GameCfg_Reset(uint8_t* cfg, const YBUTTONLIST* buttons) {
  cfg[0] = cfg[18] = cfg[82] = 0;
  GameCfg_ResetKeys(cfg, buttons);
  cfg[CFG_VOLUME_BGM] = 24;
  cfg[CFG_VOLUME_SFX] = 24;
  cfg[CFG_SOUND_OFF] = 0;
  GameCfg_ResetProgress(cfg);
}

void GameCfg_Sums(const uint8_t* cfg, uint32_t& a, uint32_t& b) {
  a = 0;
  b = 0;
  for (uint32_t i = 0; i < kGameCfgSize; ++i) {
    const uint32_t v = (i >= CFG_SUM_A && i < CFG_SUM_B + 4) ? 0u : cfg[i];
    a += ((v * 13) & 0x1FF) + 11;
    b += (v & 127) + 34;
  }
}

bool GameCfg_Valid(uint8_t* cfg) {
  const uint32_t storedA = GameCfg_Get32(cfg, CFG_SUM_A), storedB = GameCfg_Get32(cfg, CFG_SUM_B);
  GameCfg_Set32(cfg, CFG_SUM_A, 0);
  GameCfg_Set32(cfg, CFG_SUM_B, 0);
  uint32_t a, b;
  GameCfg_Sums(cfg, a, b);
  return a == storedA && b == storedB;
}

namespace {

// What a fresh folder gives: nothing of an earlier block, file or run
// left in the bytes the defaults do not name.
void Fresh(uint8_t* cfg, const YBUTTONLIST* buttons) {
  std::memset(cfg, 0, kGameCfgSize);
  GameCfg_Reset(cfg, buttons);
}

// This process's own temporary name: no other game's save uses it.
bool OwnTempName(char (&out)[YC_MAXPATH], const char* tempPath) {
  if (tempPath == nullptr) return false;
  const int n = std::snprintf(out, sizeof out, "%s.%u", tempPath, static_cast<unsigned>(ycFProcessId()));
  return n > 0 && static_cast<uint32_t>(n) < sizeof out;
}

// The process id in a temporary name "<base>.<digits>" (0 when it is not one).
uint32_t TempOwner(const char* name, const char* base, size_t baseLength) {
  if (std::strncmp(name, base, baseLength) != 0 || name[baseLength] != '.') return 0;
  uint32_t id = 0;
  const char* c = name + baseLength + 1;
  if (*c == 0) return 0;
  for (; *c != 0; ++c) {
    if (*c < '0' || *c > '9' || id > 0x7FFFFFFFu / 10) return 0;
    id = id * 10 + static_cast<uint32_t>(*c - '0');
  }
  return id;
}

}  // namespace

uint8_t GameCfg_Load(uint8_t* cfg, const char* path, const YBUTTONLIST* buttons) {
  Fresh(cfg, buttons);
  ClassYFile file;
  // Read only: a read-only medium still loads. The open never waits (a FIFO
  // in the file's place opens at once); a link to a file loads that file.
  // Only a name that does not exist is missing (a dangling link included),
  // as the open itself tells: a link loop, a socket, a device, a folder that
  // may not be searched or a failing medium is something there that does
  // not read, which a save must not replace. No later status query decides
  // it: one that fails says nothing of what is there.
  ycFClearError();
  if (!file.Open(path, 1)) {
    const int32_t error = ycFLastError();
    return error == ENOENT || error == ENOTDIR ? GAMECFG_MISSING : GAMECFG_UNREADABLE;
  }
  Y_FILEINFO info;
  const char* const openFile = nullptr;
  // Only a regular file can hold a saved block: a folder, FIFO, device or
  // socket is not read at all.
  if (!file.GetInformation(&info, openFile, false) || (info.attributes & Y_FILEATTR_REGULAR) == 0) {
    file.Close();
    return GAMECFG_UNREADABLE;
  }
  ycFClearError();
  const bool whole = file.Read(cfg, kGameCfgSize);
  const bool failed = !whole && ycFLastError() != 0;
  file.Close();
  // A read that failed, or a file long enough that still does not read, has
  // failed on the medium; only a short one that read to its end can never
  // be a saved block. Either way its partial bytes go.
  if (!whole) {
    Fresh(cfg, buttons);
    return failed || info.size >= kGameCfgSize ? GAMECFG_UNREADABLE : GAMECFG_DAMAGED;
  }
  if (GameCfg_Valid(cfg)) return GAMECFG_LOADED;
  Fresh(cfg, buttons);
  return GAMECFG_DAMAGED;
}

bool GameCfg_KeepDamaged(const char* path, const char* badPath) {
  ClassYFile file;
  return file.Rename(badPath, path) != 0;
}

bool GameCfg_WriteTemp(uint8_t* cfg, const char* tempPath) {
  GameCfg_Set32(cfg, CFG_SUM_A, 0);
  GameCfg_Set32(cfg, CFG_SUM_B, 0);
  uint32_t a, b;
  GameCfg_Sums(cfg, a, b);
  GameCfg_Set32(cfg, CFG_SUM_A, a);
  GameCfg_Set32(cfg, CFG_SUM_B, b);
  char temp[YC_MAXPATH], folder[YC_MAXPATH];
  if (!OwnTempName(temp, tempPath)) return false;
  // A folder marked append-only takes the file but lets it be neither
  // renamed over the saved game nor removed: one would be left behind at
  // every run. The save fails as its rename would, with nothing made.
  std::snprintf(folder, sizeof folder, "%s", temp);
  ClassYFile::GetFolderName(folder);
  if (ycOutFolderTakes(folder[0] != 0 ? folder : ".") != 0) return false;
  ClassYFile file;
  // Only a game that ended before it cleaned up, and that had this process's
  // id, left anything here: removed (a link is removed, never followed), and
  // the file is then made anew or not at all.
  file.Delete(temp);
  if (!file.Create(temp)) return false;
  const bool written = file.Write(cfg, kGameCfgSize);
  // The bytes leave the buffer at the close, which flushes and syncs them:
  // a full disk shows only here.
  const bool closed = file.Close() != 0;
  if (written && closed) return true;
  file.Delete(temp);
  return false;
}

bool GameCfg_Commit(const char* path, const char* tempPath) {
  char temp[YC_MAXPATH];
  if (!OwnTempName(temp, tempPath)) return false;
  ClassYFile file;
  // The rename replaces whatever is at path (a link is replaced, never
  // written through), in one step: path holds the old file or this one.
  if (file.Rename(path, temp)) return true;
  file.Delete(temp);
  return false;
}

bool GameCfg_Save(uint8_t* cfg, const char* path, const char* tempPath) {
  return GameCfg_WriteTemp(cfg, tempPath) && GameCfg_Commit(path, tempPath);
}

uint32_t GameCfg_RemoveLeftovers(const char* tempPath) {
  if (tempPath == nullptr) return 0;
  char folder[YC_MAXPATH], base[YC_MAXPATH], name[YC_MAXPATH], entry[YC_MAXPATH];
  if (std::snprintf(folder, sizeof folder, "%s", tempPath) >= static_cast<int>(sizeof folder)) return 0;
  std::snprintf(base, sizeof base, "%s", tempPath);
  ClassYFile::GetFolderName(folder);
  ClassYFile::GetFileName(base);
  const size_t baseLength = std::strlen(base);
  ClassYFile listing, file;
  if (baseLength == 0 || !listing.OpenFolder(folder, nullptr)) return 0;
  const uint32_t self = ycFProcessId();
  uint32_t removed = 0;
  while (listing.ReadFolder(name)) {
    // The fixed name of older saves, or a game's own name whose game no
    // longer runs. A running game's file is its save in progress.
    const uint32_t owner = TempOwner(name, base, baseLength);
    const bool stale = std::strcmp(name, base) == 0 || (owner != 0 && owner != self && !ycFProcessRunning(owner));
    if (!stale) continue;
    if (std::snprintf(entry, sizeof entry, "%s%s", folder, name) >= static_cast<int>(sizeof entry)) continue;
    // Folders (or links to them) are no leftover of a save: left alone.
    if (file.IsFolder(entry)) continue;
    if (file.Delete(entry)) ++removed;
  }
  return removed;
}

void GameCfg_Name(const uint8_t* cfg, bool instant, uint32_t i, char out[kGameCfgNameBytes + 1]) {
  out[0] = 0;
  if (i >= kGameCfgTableEntries) return;
  const uint8_t* name = cfg + (instant ? CFG_INSTANT_NAMES : CFG_NAMES) + kGameCfgNameBytes * i;
  uint32_t n = 0;
  while (n < kGameCfgNameBytes && name[n] != 0) {
    out[n] = static_cast<char>(name[n]);
    ++n;
  }
  out[n] = 0;
}

uint8_t GameCfg_VolumeUp(uint8_t volume) {
  const uint32_t v = volume + kGameCfgVolumeStep;
  return static_cast<uint8_t>(v > kGameCfgVolumeMax ? kGameCfgVolumeMax : v);
}

uint8_t GameCfg_VolumeDown(uint8_t volume) {
  return static_cast<uint8_t>(volume <= kGameCfgVolumeStep ? 0 : volume - kGameCfgVolumeStep);
}

uint32_t GameCfg_SetKey(uint32_t keys[10], uint8_t action, uint32_t key) {
  if (action >= 10) return 1;
  for (uint32_t i = 0; i < 10; ++i) {
    if (i != action && keys[i] == key) {
      keys[i] = keys[action];
      break;
    }
  }
  keys[action] = key;
  return 1;
}

void GameCfg_UpdateKeyMappings(const uint8_t* cfg, ClassYInput* input) {
  if (input == nullptr) return;
  for (uint8_t action = 0; action < 8; ++action) input->RemoveActionMapping(action);
  for (const GAMECFG_KEYMAPPING& m : kGameCfgKeyMappingTable) input->AddKeyMapping(m.action, GameCfg_Get32(cfg, m.offset));
}
