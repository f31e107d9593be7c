// Failures of the game's own files (the packs under "res", "game.cfg"),
// told where someone can see them: one line on stderr and the same line in
// "log.txt" through the framework's log. A text is told once a run; the
// driver starts each run (GameReport_NewRun), and the first line told in a
// run starts the log afresh, so "log.txt" holds the lines of the last run
// that met a failure, and a run that meets none leaves it alone. A run
// whose lines cannot be written (a full disk) leaves the old log as it was.
#pragma once
#include <cstdint>

class ClassYFile;

void GameReport_NewRun();

// printf-style, cut at 255 characters. True when told, false when the same
// text was told before in this run.
bool GameReport(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Why a pack entry could not be had.
enum : uint8_t {
  GAMEDATA_NOT_OPEN = 0,   // the pack does not open (missing, unreadable)
  GAMEDATA_NOT_PACK = 1,   // it opens, but is no valid pack (empty, cut short, damaged header)
  GAMEDATA_NO_ENTRY = 2,   // the pack holds no such entry
  GAMEDATA_DAMAGED = 3,    // the entry's stored data do not read or expand
  GAMEDATA_NO_MEMORY = 4,  // no memory for it
  GAMEDATA_UNUSABLE = 5,   // read whole, but not what the game can use
};

// The fault behind a failed lookup (PackSearchFile) and behind a failed
// ClassYFile::PackGetFileData result; read by index, an entry the pack
// counts whose record does not read is damaged, not missing.
uint8_t GameReport_LookupFault(ClassYFile& pack);
uint8_t GameReport_ReadFault(ClassYFile& pack, uint32_t packResult);
uint8_t GameReport_ReadFault(ClassYFile& pack, uint32_t packResult, uint32_t index);

// Tells "<pack>, <entry>: <fault>; <consequence>", the pack's "\" shown as
// "/" (the name it has in the game's folder). entry names the entry (e.g.
// "entry \"logo.bmp\""); null when the failure is the pack's as a whole.
void GameReport_Data(const char* pack, const char* entry, uint8_t fault, const char* consequence);
