// Platform files and folders under UTF-16 names (converted to UTF-8 for the
// system; "\" and "/" both separate). Result codes: 0 success, 1 handle
// allocation failed, 2 system call failed, 3 open refused.
// Main thread only; ClassYFile is the only caller above this layer.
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
// 2, 5 and 7 are refused with error 3.
YC_FILE* ycFOpen(int32_t& error, const char16_t* name, uint8_t flags);
void ycFClose(YC_FILE* file);
uint32_t ycFRead(YC_FILE* file, void* buffer, uint32_t n);         // 1 when all n bytes were read
uint32_t ycFWrite(YC_FILE* file, const void* buffer, uint32_t n);  // 1 when all n bytes were written
// origin 0 start, 1 current, 2 end; the new position, or -1 when the seek fails.
int32_t ycFSeek(YC_FILE* file, int32_t offset, uint8_t origin);
int32_t ycFTell(YC_FILE* file);
uint32_t ycFTruncate(const char16_t* name, uint32_t size);
uint32_t ycFStat(const char16_t* name, YC_FILESTAT* out, bool local);
uint32_t ycFFStat(YC_FILE* file, YC_FILESTAT* out, bool local);
// The first argument is the name the file gets.
uint32_t ycFRename(const char16_t* newName, const char16_t* existingName);
uint32_t ycFRemove(const char16_t* name);
// The current working folder ending in "/", into YC_MAXPATH units.
void ycFGetBinaryPath(char16_t* out);

// Lists the folder part of the name ("data/*.png" lists "data/").
YC_DIR* ycDirOpen(int32_t& error, const char16_t* name);
void ycDirClose(YC_DIR* dir);
// 1 with the next name (YC_MAXPATH units), 0 with an empty buffer at the end.
uint32_t ycDirRead(YC_DIR* dir, char16_t* out);
uint32_t ycDirNew(const char16_t* name);
uint32_t ycDirRemove(const char16_t* name);
