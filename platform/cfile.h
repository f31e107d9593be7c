// Platform files and folders under UTF-16 names (converted to UTF-8 for the
// system, every name it gave back to the same bytes; "\" and "/" both
// separate). Result codes: 0 success, 1 handle allocation failed, 2 system
// call failed, 3 open refused.
// Main thread only. ClassYFile is the caller above this layer; the pack tool
// also locks packs (ycFLock) and reports the system's error texts.
#pragma once
#include <cstdint>

#include "platform/ytypes.h"

struct YC_FILE;  // opaque file handle
struct YC_DIR;   // opaque folder handle

struct YC_FILESTAT {
  uint32_t attributes;  // 1 regular, 2 owner reads, 4 owner writes, 8 folder
  uint32_t size;
  Y_DATETIME dateModified;
  Y_DATETIME dateCreated;  // status-change time
};

enum : uint32_t {
  YC_FATTR_REGULAR = 1,
  YC_FATTR_READ = 2,
  YC_FATTR_WRITE = 4,
  YC_FATTR_FOLDER = 8,
};

// flags: 1 read only, 2 write only, 4 create. 0 "r+b", 1/3 "rb", 4 "w+b", 6 "wb";
// 2, 5 and 7 are refused with error 3. YC_FOPEN_EXCLUSIVE added to 4 or 6
// refuses (error 3) a name that exists instead of emptying it, a symbolic
// link included (never followed). No open waits: a FIFO or device opens at
// once or is refused, and reading it fails rather than waits.
enum : uint8_t { YC_FOPEN_EXCLUSIVE = 8 };
YC_FILE* ycFOpen(int32_t& error, const char16_t* name, uint8_t flags);
// Closes and frees the handle. A file that was written (or created) is
// flushed and synced first; 0, or 2 when the flush, the sync or the close
// failed, in which case its last data may be missing. Writers check it.
uint32_t ycFClose(YC_FILE* file);
uint32_t ycFRead(YC_FILE* file, void* buffer, uint32_t n);         // 1 when all n bytes were read
uint32_t ycFWrite(YC_FILE* file, const void* buffer, uint32_t n);  // 1 when all n bytes were written
// origin 0 start, 1 current, 2 end; the new position, or -1 when the seek fails.
int32_t ycFSeek(YC_FILE* file, int32_t offset, uint8_t origin);
int32_t ycFTell(YC_FILE* file);
uint32_t ycFTruncate(const char16_t* name, uint32_t size);
// By name (links followed), and of the open file itself. Only a regular
// file has YC_FATTR_REGULAR: a FIFO, device or socket has neither it nor
// YC_FATTR_FOLDER.
uint32_t ycFStat(const char16_t* name, YC_FILESTAT* out, bool local);
uint32_t ycFFStat(YC_FILE* file, YC_FILESTAT* out, bool local);
// The first argument is the name the file gets.
uint32_t ycFRename(const char16_t* newName, const char16_t* existingName);
uint32_t ycFRemove(const char16_t* name);
// The longest name the program joins to its folder (ClassYFile's relative
// names), in units and in UTF-8 bytes after conversion (it is ASCII): the
// save's temporary file "game.cfg.new.<process id>", with an id of up to 10
// digits. The packs ("res\instant.ypk" the longest) are shorter.
constexpr int YC_MAXJOINEDNAME = 23;
// The current working folder ending in "/", into YC_MAXPATH units, as a name
// from the system (ycUtf8ToName: a "\" in it is no separator). "./" when the
// system cannot name it, or its name leaves no room in a name buffer for a
// name of YC_MAXJOINEDNAME after its "/": every name in it then fits.
void ycFGetBinaryPath(char16_t* out);

// Puts the file open as replacement in the place of the file open as
// original, the way a finished temporary file replaces what it rewrote:
// syncs the replacement, gives it the original's permission bits and lock,
// and renames it to the original's name, which its handle keeps from then
// on; the original's handle is closed and freed. 0 done; 2 failed (sync,
// lock or rename), with both handles open and no file changed.
uint32_t ycFReplace(YC_FILE* replacement, YC_FILE* original);

// Advisory lock on the open file (flock), never waiting: YC_FLOCK_SHARED for
// readers, YC_FLOCK_EXCLUSIVE for a writer, YC_FLOCK_NONE releases. Closing
// the handle releases it; ycFReplace hands it on. 0 locked; 3 another handle
// holds a lock in the way, or the name no longer names the open file (it was
// replaced since it was opened: open it again); 2 the system refused.
enum : uint8_t { YC_FLOCK_NONE = 0, YC_FLOCK_SHARED = 1, YC_FLOCK_EXCLUSIVE = 2 };
uint32_t ycFLock(YC_FILE* file, uint8_t mode);

// Opens "/dev/null" on each of the standard descriptors 0, 1 and 2 that
// the process was started without, before anything else opens a file:
// otherwise the first file opened (an output's temporary file, a save)
// becomes stdout or stderr, and every message printed lands in it. The
// descriptors it opened, as bits (1 << descriptor); -1 when one is closed
// and "/dev/null" does not open on it.
int ycFOpenStandardDescriptors();

// This process's id, and whether a process of the given id runs (a
// file named after one that no longer runs is a leftover).
uint32_t ycFProcessId();
bool ycFProcessRunning(uint32_t id);

// The system's error number (errno) of the most recent failure of a file or
// folder call (status queries aside), 0 when none since ycFClearError.
int32_t ycFLastError();
void ycFClearError();

// Lists the folder part of the name ("data/*.png" lists "data/").
YC_DIR* ycDirOpen(int32_t& error, const char16_t* name);
void ycDirClose(YC_DIR* dir);
// 1 with the next name (YC_MAXPATH units; from the system, as
// ycUtf8ToName gives it), 0 with an empty buffer at the end.
uint32_t ycDirRead(YC_DIR* dir, char16_t* out);
uint32_t ycDirNew(const char16_t* name);
uint32_t ycDirRemove(const char16_t* name);
