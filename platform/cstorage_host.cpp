// Host storage: the real file system, plus failures injected by tests
// (host.h) in place of a full or failing disk.
#include <unistd.h>

#include <cerrno>

#include "platform/cstorage.h"
#include "platform/host.h"

namespace {

struct Injection {
  uint32_t writes = 0;     // writes counted since the last reset
  uint32_t syncs = 0;
  uint32_t failWrite = 0;  // the write that fails, 0 none
  bool full = false;       // and every write after it
  uint32_t failSync = 0;
};
Injection gInjected;

}  // namespace

void ycHostFileReset() { gInjected = Injection{}; }

void ycHostFileFailWrite(uint32_t nth, bool full) {
  gInjected.failWrite = nth;
  gInjected.full = full;
}

void ycHostFileFailSync(uint32_t nth) { gInjected.failSync = nth; }
uint32_t ycHostFileWrites() { return gInjected.writes; }
uint32_t ycHostFileSyncs() { return gInjected.syncs; }

bool ycStorageWrite(std::FILE* stream, const void* data, uint32_t n) {
  uint32_t call = ++gInjected.writes;
  uint32_t at = gInjected.failWrite;
  if (at != 0 && (call == at || (gInjected.full && call > at))) {
    // The failing write stores the first half of its bytes, as a device
    // that fills up part-way does; a full disk's later writes store nothing.
    if (call == at && n / 2 > 0) std::fwrite(data, n / 2, 1, stream);
    errno = gInjected.full ? ENOSPC : EIO;
    return false;
  }
  return std::fwrite(data, n, 1, stream) == 1;
}

bool ycStorageSync(std::FILE* stream) {
  uint32_t call = ++gInjected.syncs;
  if (std::fflush(stream) != 0) return false;
  if (call == gInjected.failSync) {
    // What the medium holds when buffered data never reached it: the file
    // cut to half its length.
    off_t end = lseek(fileno(stream), 0, SEEK_END);
    if (end > 0 && ftruncate(fileno(stream), end / 2) != 0) return false;
    errno = EIO;
    return false;
  }
  return fdatasync(fileno(stream)) == 0;
}

bool ycStorageClose(std::FILE* stream, bool written) {
  bool ok = !written || ycStorageSync(stream);
  if (std::fclose(stream) != 0) ok = false;
  return ok;
}
