// Storage device: how written data reach the medium. Called by the file
// layer (cfile.cpp) only. Every call answers true on success and leaves the
// system's error number in errno on failure.
// The console makes each written file durable at its close and then flushes
// every file system, so that the SD card holds the data at once; the host
// syncs only the files that were written, and can be told to fail (host.h).
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

// Opens name (UTF-8) as open(2) does with flags, a new file with mode
// 0666 less the umask; the descriptor, or -1.
int ycStorageOpen(const char* name, int flags);
// Reads n bytes from the stream: 1 all of them, 0 the end of the file came
// first, -1 a read error.
int ycStorageRead(std::FILE* stream, void* data, uint32_t n);
// Writes all n bytes to the stream (buffered).
bool ycStorageWrite(std::FILE* stream, const void* data, uint32_t n);
// Flushes the stream and makes its data durable.
bool ycStorageSync(std::FILE* stream);
// Closes the stream; a written one is synced first. Every step is checked.
bool ycStorageClose(std::FILE* stream, bool written);
// The status of a name (links followed) and of an open stream, as stat(2)
// and fstat(2).
bool ycStorageStat(const char* name, struct stat* status);
bool ycStorageFStat(std::FILE* stream, struct stat* status);
// Renames the file from (UTF-8) to to, replacing what to names, and makes
// the new name durable at once: the console flushes every file system, the
// host syncs the folder that holds to. The answer is the rename's: once it
// has happened the file is whole under its new name, and a sync that then
// fails (which the console's flush cannot even report) does not undo that;
// at worst a power cut brings the older name back.
bool ycStorageRename(const char* from, const char* to);
