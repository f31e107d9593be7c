#include "game/report.h"

#include <cstdarg>
#include <cstdio>

#include "foundation/ymod_file.h"
#include "framework/yarvframe.h"

namespace {

constexpr uint32_t kTextSize = 256;
constexpr uint32_t kRemembered = 64;

// Texts told this run, by hash: a failure met every frame is told once.
struct Told {
  uint32_t hashes[kRemembered];
  uint32_t count;
  bool logStarted;
};
Told gTold = {};

uint32_t Hash(const char* text) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (const char* c = text; *c != 0; ++c) h = (h ^ static_cast<uint8_t>(*c)) * 16777619u;
  return h;
}

const char* FaultText(uint8_t fault) {
  switch (fault) {
    case GAMEDATA_NOT_OPEN: return "the pack cannot be opened (missing or unreadable)";
    case GAMEDATA_NOT_PACK: return "not a valid pack (empty, cut short or damaged)";
    case GAMEDATA_NO_ENTRY: return "no such entry in the pack (or the pack is cut short)";
    case GAMEDATA_DAMAGED: return "the entry is damaged";
    case GAMEDATA_NO_MEMORY: return "out of memory";
    default: return "the entry does not load";
  }
}

}  // namespace

void GameReport_NewRun() { gTold = Told{}; }

bool GameReport(const char* format, ...) {
  char text[kTextSize];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return false;
  const uint32_t hash = Hash(text);
  for (uint32_t i = 0; i < gTold.count; ++i)
    if (gTold.hashes[i] == hash) return false;
  // Past the table's end every text is told: better twice than not at all.
  if (gTold.count < kRemembered) gTold.hashes[gTold.count++] = hash;
  std::fprintf(stderr, "vostrel: %s\n", text);
  std::fflush(stderr);
  // The run's first line starts the log afresh; until one is written the
  // old log stays, never emptied by a line that then fails.
  if (gTold.logStarted)
    ClassYarv::Log(text, true);
  else
    gTold.logStarted = ClassYarv::LogAfresh(text, true);
  return true;
}

uint8_t GameReport_LookupFault(ClassYFile& pack) { return pack.PackValid() ? GAMEDATA_NO_ENTRY : GAMEDATA_NOT_PACK; }

uint8_t GameReport_ReadFault(ClassYFile& pack, uint32_t packResult) {
  switch (packResult) {
    case YPK_NOPACK: return GAMEDATA_NOT_PACK;
    case YPK_NOTFOUND: return GameReport_LookupFault(pack);
    case YPK_NOMEMORY: return GAMEDATA_NO_MEMORY;
    default: return GAMEDATA_DAMAGED;
  }
}

uint8_t GameReport_ReadFault(ClassYFile& pack, uint32_t packResult, uint32_t index) {
  if (packResult == YPK_NOTFOUND && index < pack.PackContainFiles()) return GAMEDATA_DAMAGED;
  return GameReport_ReadFault(pack, packResult);
}

void GameReport_Data(const char* pack, const char* entry, uint8_t fault, const char* consequence) {
  char shown[kTextSize];
  uint32_t n = 0;
  for (const char* c = pack != nullptr ? pack : "?"; *c != 0 && n + 1 < sizeof shown; ++c)
    shown[n++] = *c == '\\' ? '/' : *c;  // the name in the game's folder
  shown[n] = 0;
  GameReport("%s%s%s: %s; %s", shown, entry != nullptr ? ", " : "", entry != nullptr ? entry : "", FaultText(fault),
             consequence != nullptr ? consequence : "");
}
