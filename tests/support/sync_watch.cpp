#include "tests/support/sync_watch.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

struct Synced {
  SyncCall call;
  uint64_t device, inode;
};

// The syncs a test has fail: of one kind, the nth since it was armed.
struct Failing {
  bool armed = false;
  SyncCall call = SyncCall::kData;
  uint32_t nth = 0, seen = 0;
  bool every = false;
  int error = 0;
};

struct Watch {
  std::mutex lock;
  std::vector<Synced> synced;
  Failing failing;
};

// Never destroyed: a sync made while the program ends is still noted.
Watch& TheWatch() {
  static Watch* watch = new Watch;
  return *watch;
}

// The real sync, then a note of what the descriptor reached (none when it
// names nothing); the sync's own result and error number are returned,
// unless the test has this one fail.
int SyncAndNote(SyncCall call, int descriptor) {
  long result = syscall(call == SyncCall::kData ? SYS_fdatasync : SYS_fsync, descriptor);
  int error = errno;
  struct stat info {};
  const bool reached = fstat(descriptor, &info) == 0;
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> hold(watch.lock);
  if (reached) watch.synced.push_back({call, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)});
  Failing& f = watch.failing;
  if (f.armed && f.call == call) {
    const uint32_t seen = ++f.seen;
    if (seen == f.nth || (f.every && seen > f.nth)) {
      result = -1;
      error = f.error;
    }
  }
  errno = error;
  return static_cast<int>(result);
}

}  // namespace

extern "C" int fdatasync(int descriptor) { return SyncAndNote(SyncCall::kData, descriptor); }
extern "C" int fsync(int descriptor) { return SyncAndNote(SyncCall::kFull, descriptor); }

size_t SyncMark() {
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> hold(watch.lock);
  return watch.synced.size();
}

bool SyncReached(SyncCall call, const std::string& path, size_t from, size_t to) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> hold(watch.lock);
  for (size_t i = from; i < to && i < watch.synced.size(); ++i) {
    const Synced& s = watch.synced[i];
    if (s.call == call && s.device == static_cast<uint64_t>(info.st_dev) &&
        s.inode == static_cast<uint64_t>(info.st_ino))
      return true;
  }
  return false;
}

void SyncFail(SyncCall call, uint32_t nth, bool every, int error) {
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> hold(watch.lock);
  watch.failing = Failing{nth != 0, call, nth, 0, every, error};
}

void SyncFailNone() { SyncFail(SyncCall::kData, 0); }
