#include "platform/cfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/cdate.h"
#include "platform/chelper.h"
#include "platform/cstorage.h"

struct YC_FILE {
  std::FILE* stream;
  char16_t name[YC_MAXPATH];  // separators unified, for ycFFStat
  bool written;               // created or written since the last sync
  uint8_t lock;               // YC_FLOCK_*
};

struct YC_DIR {
  DIR* stream;
};

namespace {

int32_t gLastError = 0;

// Keeps errno of a failed call for ycFLastError; answers the given result.
template <typename T>
T Failed(T result) {
  gLastError = errno != 0 ? errno : EIO;
  return result;
}

// Unifies the separators of name into wide (YC_MAXPATH units) and encodes it
// as UTF-8 into utf8 (YC_MAXPATH bytes). False when either does not fit.
bool ConvertName(const char16_t* name, char16_t* wide, char* utf8) {
  errno = name == nullptr ? EINVAL : ENAMETOOLONG;
  if (name == nullptr) return false;
  if (ycStrLen(name, YC_MAXPATH) >= static_cast<uint32_t>(YC_MAXPATH)) return false;
  ycExScanFilename(wide, name);
  if (ycUtf8Length(wide) >= static_cast<uint32_t>(YC_MAXPATH)) return false;
  ycStrToUtf8(utf8, wide, YC_MAXPATH);
  return true;
}

bool ConvertName(const char16_t* name, char* utf8) {
  char16_t wide[YC_MAXPATH];
  return ConvertName(name, wide, utf8);
}

}  // namespace

YC_FILE* ycFOpen(int32_t& error, const char16_t* name, uint8_t flags) {
  error = 0;
  YC_FILE* file = new (std::nothrow) YC_FILE;
  if (file == nullptr) {
    error = 1;
    return nullptr;
  }
  char utf8[YC_MAXPATH];
  const char* mode = nullptr;
  // Never waits: a FIFO or device in a file's place opens at once (or is
  // refused), and its reads fail rather than block. No effect on files.
  int access = O_NONBLOCK | O_CLOEXEC;
  switch (flags) {
    case 0: mode = "r+b"; access |= O_RDWR; break;
    case 1:
    case 3: mode = "rb"; access |= O_RDONLY; break;
    case 4: mode = "w+b"; access |= O_RDWR | O_CREAT | O_TRUNC; break;
    case 6: mode = "wb"; access |= O_WRONLY | O_CREAT | O_TRUNC; break;
    // A new file only: nothing that is there is emptied, and a link there
    // is not followed (refused as the name existing).
    case 4 | YC_FOPEN_EXCLUSIVE: mode = "w+b"; access |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    case 6 | YC_FOPEN_EXCLUSIVE: mode = "wb"; access |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    default: errno = EINVAL; break;  // 2, 5, 7 and anything else: refused
  }
  if (mode == nullptr || !ConvertName(name, file->name, utf8)) {
    delete file;
    error = 3;
    return Failed<YC_FILE*>(nullptr);
  }
  const int fd = ycStorageOpen(utf8, access);
  file->stream = fd < 0 ? nullptr : fdopen(fd, mode);
  if (file->stream == nullptr) {
    Failed(0);
    if (fd >= 0) close(fd);
    delete file;
    error = 3;
    return nullptr;
  }
  file->written = (flags & 4) != 0;  // created or emptied: a change to make durable
  file->lock = YC_FLOCK_NONE;
  return file;
}

uint32_t ycFClose(YC_FILE* file) {
  if (file == nullptr) return 0;
  bool closed = ycStorageClose(file->stream, file->written);
  delete file;
  return closed ? 0 : Failed(2u);
}

uint32_t ycFRead(YC_FILE* file, void* buffer, uint32_t n) {
  if (file == nullptr) return 0;
  const int read = ycStorageRead(file->stream, buffer, n);
  if (read >= 0) return static_cast<uint32_t>(read);  // the end of the file is no system error
  Failed(0);
  std::clearerr(file->stream);
  return 0;
}

uint32_t ycFWrite(YC_FILE* file, const void* buffer, uint32_t n) {
  if (file == nullptr) return 0;
  file->written = true;
  return ycStorageWrite(file->stream, buffer, n) ? 1 : Failed(0u);
}

int32_t ycFSeek(YC_FILE* file, int32_t offset, uint8_t origin) {
  if (file == nullptr) return -1;
  int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  if (std::fseek(file->stream, offset, whence) != 0) return -1;
  return static_cast<int32_t>(std::ftell(file->stream));
}

int32_t ycFTell(YC_FILE* file) {
  if (file == nullptr) return -1;
  return static_cast<int32_t>(std::ftell(file->stream));
}

uint32_t ycFTruncate(const char16_t* name, uint32_t size) {
  char utf8[YC_MAXPATH];
  if (!ConvertName(name, utf8)) return Failed(2u);
  return truncate(utf8, static_cast<off_t>(size)) == 0 ? 0 : Failed(2u);
}

namespace {

void StatusOf(const struct stat& st, YC_FILESTAT* out, bool local) {
  uint32_t attributes = 0;
  if (S_ISREG(st.st_mode)) attributes |= YC_FATTR_REGULAR;
  if (st.st_mode & S_IRUSR) attributes |= YC_FATTR_READ;
  if (st.st_mode & S_IWUSR) attributes |= YC_FATTR_WRITE;
  if (S_ISDIR(st.st_mode)) attributes |= YC_FATTR_FOLDER;
  out->attributes = attributes;
  out->size = static_cast<uint32_t>(st.st_size);
  ycDateFromSeconds(st.st_ctime, local, out->dateCreated);
  ycDateFromSeconds(st.st_mtime, local, out->dateModified);
}

}  // namespace

uint32_t ycFStat(const char16_t* name, YC_FILESTAT* out, bool local) {
  char utf8[YC_MAXPATH];
  if (out == nullptr || !ConvertName(name, utf8)) return 2;
  struct stat st;
  if (!ycStorageStat(utf8, &st)) return 2;
  StatusOf(st, out, local);
  return 0;
}

uint32_t ycFFStat(YC_FILE* file, YC_FILESTAT* out, bool local) {
  if (file == nullptr || out == nullptr) return 2;
  // The open file itself: its name may name another by now.
  struct stat st;
  if (!ycStorageFStat(file->stream, &st)) return 2;
  StatusOf(st, out, local);
  return 0;
}

uint32_t ycFRename(const char16_t* newName, const char16_t* existingName) {
  char to[YC_MAXPATH], from[YC_MAXPATH];
  if (!ConvertName(newName, to) || !ConvertName(existingName, from)) return Failed(2u);
  return ycStorageRename(from, to) ? 0 : Failed(2u);
}

uint32_t ycFRemove(const char16_t* name) {
  char utf8[YC_MAXPATH];
  if (!ConvertName(name, utf8)) return Failed(2u);
  return std::remove(utf8) == 0 ? 0 : Failed(2u);
}

uint32_t ycFReplace(YC_FILE* replacement, YC_FILE* original) {
  if (replacement == nullptr || original == nullptr) return 2;
  char to[YC_MAXPATH], from[YC_MAXPATH];
  if (!ConvertName(original->name, to) || !ConvertName(replacement->name, from)) return Failed(2u);
  if (!ycStorageSync(replacement->stream)) return Failed(2u);
  replacement->written = false;
  int fd = fileno(replacement->stream);
  struct stat st;
  if (fstat(fileno(original->stream), &st) != 0 || fchmod(fd, st.st_mode & 07777) != 0) return Failed(2u);
  if (original->lock != YC_FLOCK_NONE &&
      flock(fd, (original->lock == YC_FLOCK_SHARED ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0)
    return Failed(2u);
  if (!ycStorageRename(from, to)) {
    Failed(0);
    if (original->lock != YC_FLOCK_NONE) flock(fd, LOCK_UN);
    return 2;
  }
  replacement->lock = original->lock;
  ycStrCpy(replacement->name, original->name, YC_MAXPATH);
  // The original's data are gone from the name; only its handle remains.
  std::fclose(original->stream);
  delete original;
  return 0;
}

uint32_t ycFLock(YC_FILE* file, uint8_t mode) {
  if (file == nullptr || mode > YC_FLOCK_EXCLUSIVE) return 2;
  int fd = fileno(file->stream);
  int operation = mode == YC_FLOCK_NONE ? LOCK_UN : mode == YC_FLOCK_SHARED ? LOCK_SH : LOCK_EX;
  if (flock(fd, operation | LOCK_NB) != 0) return errno == EWOULDBLOCK ? 3 : Failed(2u);
  if (mode != YC_FLOCK_NONE) {
    // A writer may have renamed a new file over the name after this handle
    // opened it; a lock on the old file guards nothing.
    char utf8[YC_MAXPATH];
    struct stat named, held;
    if (!ConvertName(file->name, utf8) || stat(utf8, &named) != 0 || fstat(fd, &held) != 0 ||
        named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
      flock(fd, LOCK_UN);
      file->lock = YC_FLOCK_NONE;
      return 3;
    }
  }
  file->lock = mode;
  return 0;
}

int ycFOpenStandardDescriptors() {
  int opened = 0;
  for (int standard = 0; standard <= 2; ++standard) {
    if (fcntl(standard, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one, as those below it are open.
    const int null = open("/dev/null", standard == 0 ? O_RDONLY : O_WRONLY);
    if (null < 0) return -1;
    if (null != standard) {
      const bool moved = dup2(null, standard) == standard;
      close(null);
      if (!moved) return -1;
    }
    opened |= 1 << standard;
  }
  return opened;
}

uint32_t ycFProcessId() { return static_cast<uint32_t>(getpid()); }

bool ycFProcessRunning(uint32_t id) {
  if (id == 0 || id > 0x7FFFFFFFu) return false;
  // EPERM: it runs, as another user.
  return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

int32_t ycFLastError() { return gLastError; }
void ycFClearError() { gLastError = 0; }

void ycFGetBinaryPath(char16_t* out) {
  out[0] = 0;
  char* cwd = get_current_dir_name();
  // The folder is named by the system's own bytes, which the name
  // conversion gives back exactly, or it is not named at all: a folder that
  // cannot be told (gone, unreachable) or that leaves no room in a name
  // buffer for "/", the longest name joined to it and the terminator is
  // "./", the working folder itself. Its parent, the root or a cut-short
  // name would be another folder. Bytes are counted: a name converts to no
  // more units than it has bytes, and back to the same bytes.
  const size_t length = cwd != nullptr ? std::strlen(cwd) : 0;
  constexpr size_t kLongestFolder = YC_MAXPATH - 2 - YC_MAXJOINEDNAME;  // its "/", the terminator
  if (length != 0 && cwd[0] == '/' && length <= kLongestFolder) {
    ycUtf8ToName(out, cwd, YC_MAXPATH - 1);
    uint32_t n = ycStrLen(out, YC_MAXPATH);
    if (out[n - 1] != u'/') {
      out[n] = u'/';
      out[n + 1] = 0;
    }
  } else {
    ycStrCpy(out, u"./", YC_MAXPATH);
  }
  std::free(cwd);
}

YC_DIR* ycDirOpen(int32_t& error, const char16_t* name) {
  error = 0;
  YC_DIR* dir = new (std::nothrow) YC_DIR;
  if (dir == nullptr) {
    error = 1;
    return nullptr;
  }
  char16_t wide[YC_MAXPATH];
  char utf8[YC_MAXPATH];
  if (!ConvertName(name, wide, utf8)) {
    delete dir;
    error = 2;
    return Failed<YC_DIR*>(nullptr);
  }
  // Cut back to the last "/", which stays: "data/*.png" lists "data/".
  uint32_t n = ycStrLen(wide, YC_MAXPATH);
  while (n > 0 && wide[n - 1] != u'/') wide[--n] = 0;
  if (n == 0) {
    delete dir;
    error = 2;
    errno = ENOENT;
    return Failed<YC_DIR*>(nullptr);
  }
  ycStrToUtf8(utf8, wide, YC_MAXPATH);
  dir->stream = opendir(utf8);
  if (dir->stream == nullptr) {
    delete dir;
    error = 2;
    return Failed<YC_DIR*>(nullptr);
  }
  return dir;
}

void ycDirClose(YC_DIR* dir) {
  if (dir == nullptr) return;
  closedir(dir->stream);
  delete dir;
}

uint32_t ycDirRead(YC_DIR* dir, char16_t* out) {
  out[0] = 0;
  if (dir == nullptr) return 0;
  struct dirent* entry = readdir(dir->stream);
  if (entry == nullptr) return 0;
  ycUtf8ToName(out, entry->d_name, YC_MAXPATH);
  return 1;
}

uint32_t ycDirNew(const char16_t* name) {
  char utf8[YC_MAXPATH];
  if (!ConvertName(name, utf8)) return Failed(2u);
  return mkdir(utf8, 0755) == 0 ? 0 : Failed(2u);
}

uint32_t ycDirRemove(const char16_t* name) {
  char utf8[YC_MAXPATH];
  if (!ConvertName(name, utf8)) return Failed(2u);
  return rmdir(utf8) == 0 ? 0 : Failed(2u);
}
