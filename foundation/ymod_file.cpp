// ClassYFile: files, folders, paths and the current folder.
#include "foundation/ymod_file.h"

#include <cstring>

#include "foundation/ymod_file_detail.h"
#include "foundation/ymod_memory.h"
#include "foundation/ymod_std.h"
#include "platform/chelper.h"

using yfile_detail::WideName;

namespace yfile_detail {

namespace {

// An 8-bit name is the system's bytes: decoded so that the system gets
// exactly them back (never more units than bytes). "\" separates, as in
// every name the program makes.
void Convert(char16_t* target, const char* name, uint32_t n) {
  // The capacity n + 1 leaves room for the terminator after n decoded units.
  ycUtf8ToStr(target, name, static_cast<int32_t>(n + 1));
}

// A pack entry's name or a vendor code: the low byte of each unit.
void Convert(char* target, const char16_t* name, uint32_t n) {
  // Units above 0xFF lose their high byte; e.g. u'é' (0xE9) stays 0xE9.
  for (uint32_t i = 0; i < n; ++i) target[i] = static_cast<char>(name[i] & 0xFF);
  target[n] = 0;
}

}  // namespace

// A null name returns before anything is converted. Names of 256 units or more go to a heap buffer
// of n + 1 units; if that allocation fails, the first 255 units are converted into small_ instead.
template <typename To, typename From>
OtherWidth<To, From>::OtherWidth(const From* name) {
  if (name == nullptr) return;
  uint32_t n = ClassYStd::StrLen(name, ClassYStd::kMaxLength);
  To* target = small_;
  if (n >= 256) {
    heap_ = static_cast<To*>(ClassYMemory::Alloc((n + 1) * sizeof(To)));
    if (heap_ != nullptr)
      target = heap_;
    else
      n = 255;
  }
  Convert(target, name, n);
  text_ = target;
}

// heap_ is set only when the constructor allocated, so this releases only the long-name buffer.
template <typename To, typename From>
OtherWidth<To, From>::~OtherWidth() {
  ClassYMemory::DeAlloc(heap_);
}

// Both directions are instantiated here because the template's members are defined only in this
// file.
template class OtherWidth<char16_t, char>;
template class OtherWidth<char, char16_t>;

}  // namespace yfile_detail

namespace {

bool IsSeparator(uint32_t c) { return c == '/' || c == '\\'; }

// This is a leading separator or a drive form such as "C:/x" ("C:x" is not absolute). The checks
// short-circuit, so name[1] and name[2] are read only when the units before them exist.
template <typename C>
bool IsAbsolute(const C* name) {
  if (IsSeparator(name[0])) return true;
  return name[0] != 0 && name[1] == ':' && IsSeparator(name[2]);
}

// Appends text to out (length n), "\" turned into "/"; false when the
// result would not fit a path buffer.
bool AppendPath(char16_t* out, uint32_t& n, const char16_t* text) {
  // n carries over between calls so pieces join. The check keeps one unit free for the terminator.
  for (uint32_t i = 0; text[i] != 0; ++i) {
    if (n + 1 >= static_cast<uint32_t>(YC_MAXPATH)) return false;
    out[n++] = text[i] == u'\\' ? u'/' : text[i];
  }
  out[n] = 0;
  return true;
}

// Returns -1 when the text holds no separator of either kind.
template <typename C>
int32_t LastSeparator(const C* text) {
  int32_t last = -1;
  for (int32_t i = 0; text[i] != 0; ++i)
    if (IsSeparator(static_cast<uint32_t>(text[i]))) last = i;
  return last;
}

// Shifts the part after the last separator to the front in place; "a/b\c.txt" becomes "c.txt". A
// name with no separator is left as it is.
template <typename C>
void FileNameOf(C* text) {
  int32_t last = LastSeparator(text);
  if (last < 0) return;
  int32_t i = 0;
  for (; text[last + 1 + i] != 0; ++i) text[i] = text[last + 1 + i];
  text[i] = 0;
}

// Keeps everything up to and including the last separator, so "a\b\c.txt" becomes "a/b/". With no
// separator, last is -1 and the text becomes empty.
template <typename C>
void FolderNameOf(C* text) {
  int32_t last = LastSeparator(text);
  text[last + 1] = 0;
  for (int32_t i = 0; text[i] != 0; ++i)
    if (text[i] == '\\') text[i] = '/';
}

// A UTF-16 name as the system's bytes into out (YC_MAXPATH bytes), as the
// 8-bit forms take it back; false when it holds a "\" that is no separator
// or does not fit.
bool SystemBytes(char* out, const char16_t* name) {
  // out starts empty, so every false return leaves an empty string.
  out[0] = 0;
  for (uint32_t i = 0; i < static_cast<uint32_t>(YC_MAXPATH) && name[i] != 0; ++i)
    if (name[i] == YC_UNIT_BACKSLASH) return false;
  // Both the unit count and the UTF-8 byte count must stay below YC_MAXPATH so that the terminator
  // fits.
  if (ycStrLen(name, YC_MAXPATH) >= static_cast<uint32_t>(YC_MAXPATH) ||
      ycUtf8Length(name) >= static_cast<uint32_t>(YC_MAXPATH))
    return false;
  ycStrToUtf8(out, name, YC_MAXPATH);
  return true;
}

// Packs up to four characters, first character in the lowest byte; "AB" gives 0x4241. It stops at
// a terminator or a null code.
template <typename C>
uint32_t LongFCC(const C* code) {
  uint32_t value = 0;
  for (int i = 0; i < 4 && code != nullptr && code[i] != 0; ++i)
    value |= static_cast<uint32_t>(static_cast<uint8_t>(code[i])) << (8 * i);
  return value;
}

// Always writes four units plus a terminator. A zero byte inside the code ends the string early.
template <typename C>
void CharFCC(C* out, uint32_t code) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<C>(static_cast<uint8_t>(code >> (8 * i)));
  out[4] = 0;
}

}  // namespace

// A null name yields the last opened path. A relative name is joined to the current folder, which
// is filled from the binary path when empty, with a "/" added if needed. An absolute name is used
// alone. Backslashes become "/": with current folder "/mnt/sd/game" and name "data\a.bin", the
// result is "/mnt/sd/game/data/a.bin".
bool YFile_CheckFileName(char16_t* out, const char16_t* name, const char16_t* lastPath,
                         char16_t* currentFolder) {
  uint32_t n = 0;
  out[0] = 0;
  if (name == nullptr) return AppendPath(out, n, lastPath);
  if (!IsAbsolute(name)) {
    if (currentFolder[0] == 0) ycFGetBinaryPath(currentFolder);
    if (!AppendPath(out, n, currentFolder)) return false;
    if (n > 0 && out[n - 1] != u'/') {
      if (!AppendPath(out, n, u"/")) return false;
    }
  }
  return AppendPath(out, n, name);
}

uint32_t YFile_LongFCC(const char* code) { return LongFCC(code); }
uint32_t YFile_LongFCC(const char16_t* code) { return LongFCC(code); }
void YFile_CharFCC(char* out, uint32_t code) { CharFCC(out, code); }
void YFile_CharFCC(char16_t* out, uint32_t code) { CharFCC(out, code); }

// Reads four bytes of the MD5 hex text starting at offset 5.
uint32_t YFile_QuickChecksum(const void* data, uint32_t length) {
  char text[33];
  ClassYStd::MD5Data(text, data, length);
  return yfile_detail::Get32(reinterpret_cast<const uint8_t*>(text) + 5) + 692792u;
}

// lastPath and currentFolder start empty; currentFolder is filled from the binary path only when
// it is first needed.
ClassYFile::ClassYFile()
    : file(nullptr),
      folder(nullptr),
      packIndex(nullptr),
      openMode(0),
      fileOpen(0),
      folderOpen(0),
      packHeaderValid(0) {
  std::memset(packHeader, 0, sizeof packHeader);
  lastPath[0] = 0;
  currentFolder[0] = 0;
  currentFolderText[0] = 0;
}

ClassYFile::~ClassYFile() {
  Close();
  CloseFolder();
}

bool ClassYFile::FullPath(char16_t* out, const char16_t* name) {
  return YFile_CheckFileName(out, name, lastPath, currentFolder);
}

// Returns 1 when nothing was open or the close succeeded. The handle, open flag and pack-header
// validity are cleared either way.
uint32_t ClassYFile::CloseFile() {
  uint32_t closed = file == nullptr || ycFClose(file) == 0 ? 1 : 0;
  file = nullptr;
  fileOpen = 0;
  packHeaderValid = 0;
  return closed;
}

// Any earlier file is closed first. Modes 1 and 2 pass through and any other mode opens with 0.
// openMode is kept so that SetSize can reopen in the same mode.
uint32_t ClassYFile::Open(const char16_t* name, uint8_t mode) {
  CloseFile();
  packIndex = nullptr;
  openMode = mode;
  char16_t path[YC_MAXPATH];
  if (!FullPath(path, name)) return 0;
  int32_t error;
  YC_FILE* opened = ycFOpen(error, path, mode == 1 ? 1 : mode == 2 ? 2 : 0);
  if (opened == nullptr) return 0;
  file = opened;
  fileOpen = 1;
  CheckPackHeader();
  // lastPath is recorded only after a successful open. A null name and SetSize both rely on it.
  ClassYStd::StrCpy(lastPath, path, YC_MAXPATH);
  // The position is set to the start after the pack-header check.
  Seek(0);
  return 1;
}

uint32_t ClassYFile::New(const char16_t* name) { return NewFile(name, 4); }
uint32_t ClassYFile::Create(const char16_t* name) { return NewFile(name, 4 | YC_FOPEN_EXCLUSIVE); }

// openMode 0 means a later SetSize reopens in mode 0. Created files get no pack-header check.
uint32_t ClassYFile::NewFile(const char16_t* name, uint8_t flags) {
  CloseFile();
  packIndex = nullptr;
  openMode = 0;
  char16_t path[YC_MAXPATH];
  if (!FullPath(path, name)) return 0;
  int32_t error;
  YC_FILE* created = ycFOpen(error, path, flags);
  if (created == nullptr) return 0;
  file = created;
  fileOpen = 1;
  ClassYStd::StrCpy(lastPath, path, YC_MAXPATH);
  return 1;
}

uint32_t ClassYFile::Close() {
  packIndex = nullptr;
  return CloseFile();
}

// A zero length or a null buffer returns false without touching the file.
bool ClassYFile::Read(void* buffer, uint32_t n) {
  return file != nullptr && n != 0 && buffer != nullptr && ycFRead(file, buffer, n) == 1;
}

bool ClassYFile::Write(const void* buffer, uint32_t n) {
  return file != nullptr && n != 0 && buffer != nullptr && ycFWrite(file, buffer, n) == 1;
}

// Positions above 0x7FFFFFFF are ignored, since the int32_t cast would turn them negative.
void ClassYFile::Seek(uint32_t position) {
  if (file != nullptr && position <= 0x7FFFFFFFu) ycFSeek(file, static_cast<int32_t>(position), 0);
}

// A negative position from the system reads as 0.
uint32_t ClassYFile::Tell() {
  if (file == nullptr) return 0;
  int32_t position = ycFTell(file);
  return position < 0 ? 0 : static_cast<uint32_t>(position);
}

// Closes, truncates by lastPath, then reopens through Open with a null name, which resolves to
// lastPath. It returns 0 if any of the three steps failed, even when the file was reopened.
uint32_t ClassYFile::SetSize(uint32_t size) {
  uint8_t wasValid = packHeaderValid;
  uint32_t closed = CloseFile();  // what was written must be there before the cut
  packIndex = nullptr;
  uint32_t truncated = ycFTruncate(lastPath, size);
  uint32_t reopened = Open(static_cast<const char16_t*>(nullptr), openMode);
  if (!reopened || truncated != 0 || !closed) return 0;
  // The fresh header check stands: a cut that damaged the pack makes it invalid.
  packHeaderValid = wasValid && packHeaderValid;
  return 1;
}

// With a null name, the open file is described, and the call fails if no file is open. It also
// returns 0 when out is null, even if the stat succeeded.
uint32_t ClassYFile::GetInformation(Y_FILEINFO* out, const char16_t* name, bool local) {
  YC_FILESTAT status;
  uint32_t result;
  if (name == nullptr) {
    if (file == nullptr) return 0;
    result = ycFFStat(file, &status, local);
  } else {
    char16_t path[YC_MAXPATH];
    if (!FullPath(path, name)) return 0;
    result = ycFStat(path, &status, local);
  }
  if (result != 0 || out == nullptr) return 0;
  uint16_t attributes = 0;
  if (status.attributes & YC_FATTR_REGULAR) attributes |= Y_FILEATTR_REGULAR;
  if (!(status.attributes & YC_FATTR_WRITE)) attributes |= Y_FILEATTR_READONLY;
  if (status.attributes & YC_FATTR_FOLDER) attributes |= Y_FILEATTR_FOLDER;
  // The system bits 16, 32 and 64 are passed on as 4, 8 and 16.
  if (status.attributes & 16) attributes |= 4;
  if (status.attributes & 32) attributes |= 8;
  if (status.attributes & 64) attributes |= 16;
  out->attributes = attributes;
  out->size = status.size;
  out->dateCreated = status.dateCreated;
  out->dateModified = status.dateModified;
  return 1;
}

// Failure returns 0, the same as an empty file.
uint32_t ClassYFile::Size(const char16_t* name) {
  Y_FILEINFO info;
  return GetInformation(&info, name, true) ? info.size : 0;
}

uint16_t ClassYFile::GetAttributes(const char16_t* name) {
  Y_FILEINFO info;
  return GetInformation(&info, name, true) ? info.attributes : 0;
}

// True when any attribute bit is set, so a status that maps to no bits reads as missing.
bool ClassYFile::Exists(const char16_t* name) { return GetAttributes(name) != 0; }
bool ClassYFile::IsFolder(const char16_t* name) { return (GetAttributes(name) & Y_FILEATTR_FOLDER) != 0; }

uint32_t ClassYFile::Delete(const char16_t* name) {
  char16_t path[YC_MAXPATH];
  if (name == nullptr || !FullPath(path, name)) return 0;
  return ycFRemove(path) == 0 ? 1 : 0;
}

// The new name comes first here and in ycFRename.
uint32_t ClassYFile::Rename(const char16_t* newName, const char16_t* existingName) {
  char16_t to[YC_MAXPATH], from[YC_MAXPATH];
  if (newName == nullptr || existingName == nullptr) return 0;
  if (!FullPath(to, newName) || !FullPath(from, existingName)) return 0;
  return ycFRename(to, from) == 0 ? 1 : 0;
}

uint32_t ClassYFile::RenameFolder(const char16_t* newName, const char16_t* existingName) {
  return Rename(newName, existingName);
}

uint32_t ClassYFile::NewFolder(const char16_t* name) {
  char16_t path[YC_MAXPATH];
  if (!FullPath(path, name)) return 0;
  return ycDirNew(path) == 0 ? 1 : 0;
}

uint32_t ClassYFile::DeleteFolder(const char16_t* name) {
  char16_t path[YC_MAXPATH];
  if (!FullPath(path, name)) return 0;
  return ycDirRemove(path) == 0 ? 1 : 0;
}

// The pattern is appended directly to the full path with no separator added; "*.*" is used when
// none is given.
uint32_t ClassYFile::OpenFolder(const char16_t* folderName, const char16_t* pattern) {
  CloseFolder();
  char16_t path[YC_MAXPATH];
  if (!FullPath(path, folderName)) return 0;
  uint32_t n = ClassYStd::StrLen(path, YC_MAXPATH);
  if (!AppendPath(path, n, pattern != nullptr ? pattern : u"*.*")) return 0;
  int32_t error;
  YC_DIR* listing = ycDirOpen(error, path);
  if (listing == nullptr) return 0;
  folder = listing;
  folderOpen = 1;
  return 1;
}

// At the end of the listing the folder is closed, so further reads return 0 until OpenFolder is
// called again.
uint32_t ClassYFile::ReadFolder(char16_t* name) {
  if (folder == nullptr || name == nullptr) return 0;
  if (ycDirRead(folder, name) == 1) return 1;
  CloseFolder();
  return 0;
}

uint32_t ClassYFile::ReadFolder(char* name) {
  char16_t wide[YC_MAXPATH];
  if (name == nullptr) return 0;
  // Each name that fails SystemBytes is skipped and the next one is read.
  while (ReadFolder(wide)) {
    // The system's bytes, which the 8-bit forms take back. A name holding a
    // "\" cannot be told in 8 bits, where "\" separates: passed over.
    if (SystemBytes(name, wide)) return 1;
  }
  return 0;
}

void ClassYFile::CloseFolder() {
  if (folder != nullptr) ycDirClose(folder);
  folder = nullptr;
  folderOpen = 0;
}

// The result always ends in "/". Any failure leaves the current folder unchanged; e.g. "saves"
// under "/mnt/sd/game/" becomes "/mnt/sd/game/saves/".
void ClassYFile::SetCurrentFolder(const char16_t* name) {
  if (name == nullptr) return;
  char16_t next[YC_MAXPATH];
  uint32_t n = 0;
  next[0] = 0;
  if (!IsAbsolute(name)) {
    if (currentFolder[0] == 0) ycFGetBinaryPath(currentFolder);
    if (!AppendPath(next, n, currentFolder)) return;
  }
  if (!AppendPath(next, n, name)) return;
  if ((n == 0 || next[n - 1] != u'/') && !AppendPath(next, n, u"/")) return;
  ClassYStd::StrCpy(currentFolder, next, YC_MAXPATH);
}

// Filled on first use from the binary path.
const char16_t* ClassYFile::GetCurrentFolder() {
  if (currentFolder[0] == 0) ycFGetBinaryPath(currentFolder);
  return currentFolder;
}

// The text lives in the object's currentFolderText, so each call overwrites what an earlier call
// returned.
const char* ClassYFile::GetCurrentFolderC() {
  // A folder whose name the 8-bit forms would not take back as the same
  // folder is "./", which they resolve to the current folder itself.
  if (!SystemBytes(currentFolderText, GetCurrentFolder())) ClassYStd::StrCpy(currentFolderText, "./", YC_MAXPATH);
  return currentFolderText;
}

// Rewrites the caller's text in place.
void ClassYFile::GetFileName(char* text) { FileNameOf(text); }
void ClassYFile::GetFileName(char16_t* text) { FileNameOf(text); }
void ClassYFile::GetFolderName(char* text) { FolderNameOf(text); }
void ClassYFile::GetFolderName(char16_t* text) { FolderNameOf(text); }

// 8-bit name forms: widen and call the UTF-16 form.
uint32_t ClassYFile::Open(const char* name, uint8_t mode) { return Open(WideName(name).get(), mode); }
// The widened temporary lives until the end of the full expression, so the pointer stays valid for
// the whole call.
uint32_t ClassYFile::New(const char* name) { return New(WideName(name).get()); }
uint32_t ClassYFile::Create(const char* name) { return Create(WideName(name).get()); }
uint32_t ClassYFile::Size(const char* name) { return Size(WideName(name).get()); }
uint32_t ClassYFile::GetInformation(Y_FILEINFO* out, const char* name, bool local) {
  return GetInformation(out, WideName(name).get(), local);
}
uint16_t ClassYFile::GetAttributes(const char* name) { return GetAttributes(WideName(name).get()); }
bool ClassYFile::Exists(const char* name) { return Exists(WideName(name).get()); }
bool ClassYFile::IsFolder(const char* name) { return IsFolder(WideName(name).get()); }
uint32_t ClassYFile::Delete(const char* name) { return Delete(WideName(name).get()); }
// Both temporaries live through the Rename call.
uint32_t ClassYFile::Rename(const char* newName, const char* existingName) {
  return Rename(WideName(newName).get(), WideName(existingName).get());
}
uint32_t ClassYFile::RenameFolder(const char* newName, const char* existingName) {
  return RenameFolder(WideName(newName).get(), WideName(existingName).get());
}
uint32_t ClassYFile::NewFolder(const char* name) { return NewFolder(WideName(name).get()); }
uint32_t ClassYFile::DeleteFolder(const char* name) { return DeleteFolder(WideName(name).get()); }
uint32_t ClassYFile::OpenFolder(const char* folderName, const char* pattern) {
  return OpenFolder(WideName(folderName).get(), WideName(pattern).get());
}
void ClassYFile::SetCurrentFolder(const char* name) { SetCurrentFolder(WideName(name).get()); }
