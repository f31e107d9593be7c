// Every fdatasync and fsync of a test program that links vostrel_sync_watch,
// whoever makes it (the engine's own libraries too: the program's definitions
// take the place of the C library's), is noted by what it reached, the device
// and inode of its descriptor, and then made for real. A test thus sees the
// sync itself, not a note its caller keeps beside it. A test may also have
// the syncs fail, as those of a medium that did not take the data do.
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

enum class SyncCall { kData, kFull };  // fdatasync, fsync

// How many syncs have been made so far: a mark, to ask only of those after it.
size_t SyncMark();
// Whether a sync of that kind, made after mark from (and before mark to),
// reached what stands at path now (a link followed): the same device and
// inode, not the same name.
bool SyncReached(SyncCall call, const std::string& path, size_t from = 0, size_t to = SIZE_MAX);
// From now on the nth sync of that kind (1: the next one) is made and then
// answers -1 with error (a failing card, a network folder that lost the
// data); with every, each one after it too. SyncFailNone ends it.
void SyncFail(SyncCall call, uint32_t nth, bool every = false, int error = EIO);
void SyncFailNone();
