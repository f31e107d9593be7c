// Storage device: how a closed file's data reach the medium.
// Called by ycFClose only. The console flushes every file system after the
// close so that the SD card holds the data at once; the host flushes only
// the file being closed.
#pragma once
#include <cstdio>

// Closes the stream and makes what was written durable.
void ycStorageClose(std::FILE* stream);
