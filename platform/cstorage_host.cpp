// Host storage: the real file system, plus failures injected by tests
// (host.h) in place of a full or failing disk.
#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/cstorage.h"
#include "platform/host.h"

namespace {

// One kind of call: how many were made since the last reset, and which fails.
struct Failing {
  uint32_t calls = 0;
  uint32_t at = 0;     // the call that fails, 0 none
  bool every = false;  // and every call after it
  int error = EIO;     // the system's error number it fails with, where chosen

  // Counts a call; true when this one is to fail.
  bool Next() {
    const uint32_t call = ++calls;
    return at != 0 && (call == at || (every && call > at));
  }
  void Arm(uint32_t nth, bool all, int number = EIO) {
    at = nth;
    every = all;
    error = number;
  }
};

struct Injection {
  Failing opens, statuses, reads, writes, flushes, syncs, closes, renames, folderSyncs;
  YC_HOSTFILE_STEP step = nullptr;
  void* stepData = nullptr;
  std::string folderSynced;
};
Injection gInjected;

// What a test runs before the call (another game's save, an end of the
// process); the call goes on when it returns.
void Step(const char* call) {
  if (gInjected.step != nullptr) gInjected.step(call, gInjected.stepData);
}

// What the medium holds when the stream's buffered data never reached it:
// the file cut to half its length.
bool CutToHalf(std::FILE* stream) {
  off_t end = lseek(fileno(stream), 0, SEEK_END);
  return end <= 0 || ftruncate(fileno(stream), end / 2) == 0;
}

}  // namespace

void ycHostFileReset() { gInjected = Injection{}; }

void ycHostFileStep(YC_HOSTFILE_STEP step, void* data) {
  gInjected.step = step;
  gInjected.stepData = data;
}

void ycHostFileFailOpen(uint32_t nth, int32_t error, bool every) { gInjected.opens.Arm(nth, every, error); }
void ycHostFileFailStatus(uint32_t nth, int32_t error, bool every) { gInjected.statuses.Arm(nth, every, error); }
void ycHostFileFailRead(uint32_t nth, bool every) { gInjected.reads.Arm(nth, every); }
void ycHostFileFailWrite(uint32_t nth, bool full) { gInjected.writes.Arm(nth, full); }
void ycHostFileFailSync(uint32_t nth, bool every) { gInjected.syncs.Arm(nth, every); }
void ycHostFileFailFlush(uint32_t nth, bool every) { gInjected.flushes.Arm(nth, every); }
void ycHostFileFailClose(uint32_t nth, bool every) { gInjected.closes.Arm(nth, every); }
void ycHostFileFailRename(uint32_t nth, bool every) { gInjected.renames.Arm(nth, every); }
void ycHostFileFailFolderSync(uint32_t nth, bool every) { gInjected.folderSyncs.Arm(nth, every); }
uint32_t ycHostFileOpens() { return gInjected.opens.calls; }
uint32_t ycHostFileStatuses() { return gInjected.statuses.calls; }
uint32_t ycHostFileReads() { return gInjected.reads.calls; }
uint32_t ycHostFileWrites() { return gInjected.writes.calls; }
uint32_t ycHostFileSyncs() { return gInjected.syncs.calls; }
uint32_t ycHostFileFlushes() { return gInjected.flushes.calls; }
uint32_t ycHostFileCloses() { return gInjected.closes.calls; }
uint32_t ycHostFileRenames() { return gInjected.renames.calls; }
uint32_t ycHostFileFolderSyncs() { return gInjected.folderSyncs.calls; }
const char* ycHostFileFolderSynced() { return gInjected.folderSynced.c_str(); }

int ycStorageOpen(const char* name, int flags) {
  Step("open");
  if (gInjected.opens.Next()) {
    errno = gInjected.opens.error;
    return -1;
  }
  return open(name, flags, 0666);
}

bool ycStorageStat(const char* name, struct stat* status) {
  if (gInjected.statuses.Next()) {
    errno = gInjected.statuses.error;
    return false;
  }
  return stat(name, status) == 0;
}

bool ycStorageFStat(std::FILE* stream, struct stat* status) {
  if (gInjected.statuses.Next()) {
    errno = gInjected.statuses.error;
    return false;
  }
  return fstat(fileno(stream), status) == 0;
}

int ycStorageRead(std::FILE* stream, void* data, uint32_t n) {
  if (gInjected.reads.Next()) {
    errno = EIO;
    return -1;
  }
  if (std::fread(data, n, 1, stream) == 1) return 1;
  return std::ferror(stream) ? -1 : 0;
}

bool ycStorageWrite(std::FILE* stream, const void* data, uint32_t n) {
  Step("write");
  Failing& w = gInjected.writes;
  if (w.Next()) {
    // The failing write stores the first half of its bytes, as a device
    // that fills up part-way does; a full disk's later writes store nothing.
    if (w.calls == w.at && n / 2 > 0) std::fwrite(data, n / 2, 1, stream);
    errno = w.every ? ENOSPC : EIO;
    return false;
  }
  return std::fwrite(data, n, 1, stream) == 1;
}

bool ycStorageSync(std::FILE* stream) {
  Step("sync");
  if (gInjected.flushes.Next()) {
    __fpurge(stream);  // the buffered bytes are lost, as a full disk loses them
    errno = ENOSPC;
    return false;
  }
  if (std::fflush(stream) != 0) return false;
  if (gInjected.syncs.Next()) {
    if (!CutToHalf(stream)) return false;
    errno = EIO;
    return false;
  }
  return fdatasync(fileno(stream)) == 0;
}

bool ycStorageClose(std::FILE* stream, bool written) {
  bool ok = !written || ycStorageSync(stream);
  Step("close");
  if (gInjected.closes.Next()) {
    if (written) CutToHalf(stream);
    std::fclose(stream);
    errno = EIO;
    return false;
  }
  if (std::fclose(stream) != 0) ok = false;
  return ok;
}

namespace {

// Makes the folder that holds name durable, so that a rename into it
// survives a power cut: open the folder read-only, fsync, close. The folder
// part of name, "." when it has none.
bool SyncFolderOf(const char* name) {
  if (gInjected.folderSyncs.Next()) {
    errno = EIO;
    return false;
  }
  const char* slash = std::strrchr(name, '/');
  std::string folder = slash == nullptr ? "." : slash == name ? "/" : std::string(name, slash);
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool synced = fsync(descriptor) == 0;
  if (close(descriptor) != 0 || !synced) return false;
  gInjected.folderSynced = folder;
  return true;
}

}  // namespace

bool ycStorageRename(const char* from, const char* to) {
  Step("rename");
  if (gInjected.renames.Next()) {
    errno = EIO;
    return false;
  }
  if (std::rename(from, to) != 0) return false;
  // The rename has happened: a folder that does not sync leaves the new file
  // whole under its name, with only its durability in doubt, as the
  // console's flush of every file system (which reports nothing) may too.
  SyncFolderOf(to);
  return true;
}
