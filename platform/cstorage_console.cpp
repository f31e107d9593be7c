/*
 * Console storage: each call goes straight to the system, and closing or renaming flushes every
 * file system with sync(2).
 */
#include <fcntl.h>
#include <unistd.h>

#include "platform/cstorage.h"

int ycStorageOpen(const char* name, int flags) { return open(name, flags, 0666); }

int ycStorageRead(std::FILE* stream, void* data, uint32_t n) {
  // One item of n bytes: fread answers 1 only when all came, and ferror tells a read error from an
  // early end.
  if (std::fread(data, n, 1, stream) == 1) return 1;
  return std::ferror(stream) ? -1 : 0;
}

bool ycStorageWrite(std::FILE* stream, const void* data, uint32_t n) {
  return std::fwrite(data, n, 1, stream) == 1;
}

bool ycStorageSync(std::FILE* stream) { return std::fflush(stream) == 0 && fsync(fileno(stream)) == 0; }

bool ycStorageClose(std::FILE* stream, bool written) {
  // The stream is closed even when its sync failed, so it is always released, and the failure
  // still answers false.
  bool ok = !written || ycStorageSync(stream);
  if (std::fclose(stream) != 0) ok = false;
  sync();
  return ok;
}

bool ycStorageStat(const char* name, struct stat* status) { return stat(name, status) == 0; }

bool ycStorageFStat(std::FILE* stream, struct stat* status) { return fstat(fileno(stream), status) == 0; }

bool ycStorageRename(const char* from, const char* to) {
  if (std::rename(from, to) != 0) return false;
  sync();  // the new name is on the card at once, as written data are
  return true;
}
