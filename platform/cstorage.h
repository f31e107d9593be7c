// Storage device: how written data reach the medium. Called by the file
// layer (cfile.cpp) only. Every call answers true on success and leaves the
// system's error number in errno on failure.
// The console makes each written file durable at its close and then flushes
// every file system, so that the SD card holds the data at once; the host
// syncs only the files that were written, and can be told to fail (host.h).
#pragma once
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
// Renames the file from (UTF-8) to to, replacing what to names; the console
// makes the new name durable at once.
bool ycStorageRename(const char* from, const char* to);
