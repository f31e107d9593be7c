// The storage calls of a save that the host can make fail, for tests that
// sweep a failure over each of them: the count of each since the host's
// last reset, and the injection of the nth (with every: it and all after
// it, as on a full disk). Reads, which a save does not make, apart.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/host.h"

struct StorageCall {
  const char* name;
  uint32_t (*count)();
  std::function<void(uint32_t nth, bool every)> fail;
};

inline const StorageCall kStorageCalls[] = {
    {"write", ycHostFileWrites, [](uint32_t n, bool every) { ycHostFileFailWrite(n, every); }},
    {"flush", ycHostFileFlushes, [](uint32_t n, bool every) { ycHostFileFailFlush(n, every); }},
    {"sync", ycHostFileSyncs, [](uint32_t n, bool every) { ycHostFileFailSync(n, every); }},
    {"close", ycHostFileCloses, [](uint32_t n, bool every) { ycHostFileFailClose(n, every); }},
    {"rename", ycHostFileRenames, [](uint32_t n, bool every) { ycHostFileFailRename(n, every); }},
};

inline const StorageCall kStorageRead = {"read", ycHostFileReads,
                                         [](uint32_t n, bool every) { ycHostFileFailRead(n, every); }};
