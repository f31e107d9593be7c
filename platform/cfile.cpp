#include "platform/cfile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/cdate.h"
#include "platform/chelper.h"
#include "platform/cstorage.h"

struct YC_FILE {
  std::FILE* stream;
  char16_t name[YC_MAXPATH];  // separators unified, for ycFFStat
};

struct YC_DIR {
  DIR* stream;
};

namespace {

// Unifies the separators of name into wide (YC_MAXPATH units) and encodes it
// as UTF-8 into utf8 (YC_MAXPATH bytes). False when either does not fit.
bool ConvertName(const char16_t* name, char16_t* wide, char* utf8) {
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
  switch (flags) {
    case 0: mode = "r+b"; break;
    case 1:
    case 3: mode = "rb"; break;
    case 4: mode = "w+b"; break;
    case 6: mode = "wb"; break;
    default: break;  // 2, 5, 7 and anything else: refused
  }
  if (mode == nullptr || !ConvertName(name, file->name, utf8)) {
    delete file;
    error = 3;
    return nullptr;
  }
  file->stream = std::fopen(utf8, mode);
  if (file->stream == nullptr) {
    delete file;
    error = 3;
    return nullptr;
  }
  return file;
}

void ycFClose(YC_FILE* file) {
  if (file == nullptr) return;
  ycStorageClose(file->stream);
  delete file;
}

uint32_t ycFRead(YC_FILE* file, void* buffer, uint32_t n) {
  if (file == nullptr) return 0;
  return std::fread(buffer, n, 1, file->stream) == 1 ? 1 : 0;
}

uint32_t ycFWrite(YC_FILE* file, const void* buffer, uint32_t n) {
  if (file == nullptr) return 0;
  return std::fwrite(buffer, n, 1, file->stream) == 1 ? 1 : 0;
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
  if (!ConvertName(name, utf8)) return 2;
  return truncate(utf8, static_cast<off_t>(size)) == 0 ? 0 : 2;
}

uint32_t ycFStat(const char16_t* name, YC_FILESTAT* out, bool local) {
  char utf8[YC_MAXPATH];
  if (out == nullptr || !ConvertName(name, utf8)) return 2;
  struct stat st;
  if (stat(utf8, &st) != 0) return 2;
  uint32_t attributes = 0;
  if (st.st_mode & 0x8000) attributes |= YC_FATTR_REGULAR;
  if (st.st_mode & 0x100) attributes |= YC_FATTR_READ;
  if (st.st_mode & 0x80) attributes |= YC_FATTR_WRITE;
  if (st.st_mode & 0x4000) attributes |= YC_FATTR_FOLDER;
  out->attributes = attributes;
  out->size = static_cast<uint32_t>(st.st_size);
  ycDateFromSeconds(st.st_ctime, local, out->dateCreated);
  ycDateFromSeconds(st.st_mtime, local, out->dateModified);
  return 0;
}

uint32_t ycFFStat(YC_FILE* file, YC_FILESTAT* out, bool local) {
  if (file == nullptr) return 2;
  return ycFStat(file->name, out, local);
}

uint32_t ycFRename(const char16_t* newName, const char16_t* existingName) {
  char to[YC_MAXPATH], from[YC_MAXPATH];
  if (!ConvertName(newName, to) || !ConvertName(existingName, from)) return 2;
  return std::rename(from, to) == 0 ? 0 : 2;
}

uint32_t ycFRemove(const char16_t* name) {
  char utf8[YC_MAXPATH];
  if (!ConvertName(name, utf8)) return 2;
  return std::remove(utf8) == 0 ? 0 : 2;
}

void ycFGetBinaryPath(char16_t* out) {
  out[0] = 0;
  char* cwd = get_current_dir_name();
  if (cwd != nullptr) {
    // Keep room for the "/" that follows.
    ycUtf8ToStr(out, cwd, YC_MAXPATH - 1);
    std::free(cwd);
  }
  uint32_t n = ycStrLen(out, YC_MAXPATH);
  if (n == 0 || out[n - 1] != u'/') {
    out[n] = u'/';
    out[n + 1] = 0;
  }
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
    return nullptr;
  }
  // Cut back to the last "/", which stays: "data/*.png" lists "data/".
  uint32_t n = ycStrLen(wide, YC_MAXPATH);
  while (n > 0 && wide[n - 1] != u'/') wide[--n] = 0;
  if (n == 0) {
    delete dir;
    error = 2;
    return nullptr;
  }
  ycStrToUtf8(utf8, wide, YC_MAXPATH);
  dir->stream = opendir(utf8);
  if (dir->stream == nullptr) {
    delete dir;
    error = 2;
    return nullptr;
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
  ycUtf8ToStr(out, entry->d_name, YC_MAXPATH);
  return 1;
}

uint32_t ycDirNew(const char16_t* name) {
  char utf8[YC_MAXPATH];
  if (!ConvertName(name, utf8)) return 2;
  return mkdir(utf8, 0755) == 0 ? 0 : 2;
}

uint32_t ycDirRemove(const char16_t* name) {
  char utf8[YC_MAXPATH];
  if (!ConvertName(name, utf8)) return 2;
  return rmdir(utf8) == 0 ? 0 : 2;
}
