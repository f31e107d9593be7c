// ClassYFile: the engine's file object. One open file, one folder listing, a
// current folder for relative names, and the pack archive the open file may
// be (YPK2, or the older YPCK which is read and converted before any change).
// The framework keeps one (YCD.file); the log, the ini reader, the loaders,
// the image writers, the sound module and the game make their own.
// File and folder operations answer 1 (true) or 0; pack operations answer 0
// for success or a YPK_ code. Main thread only; one caller at a time.
#pragma once
#include <cstdint>

#include "foundation/ymod_memory.h"
#include "platform/cfile.h"
#include "platform/ytypes.h"

// File information (GetInformation).
struct Y_FILEINFO {
  uint16_t attributes;  // 1 regular, 2 read-only, 32 folder
  uint32_t size;
  Y_DATETIME dateCreated;  // the status-change time
  Y_DATETIME dateModified;
};

enum : uint16_t {
  Y_FILEATTR_REGULAR = 1,
  Y_FILEATTR_READONLY = 2,
  Y_FILEATTR_FOLDER = 32,
};

// A pack entry's record: 92 bytes, the same layout on disk (little-endian)
// and in memory. On disk dataOffset is 0; when read it is the data position.
struct YPK_FILEINFO {
  uint32_t recordSize;
  char name[64];  // zero-filled, always terminated when read
  uint32_t dataOffset;
  uint32_t originalSize;
  uint32_t storedSize;
  uint8_t method;  // YPK_STORED, YPK_LZW or YPK_ZLIB
  uint8_t reserved1;
  uint16_t reserved2;
  uint32_t fileTime;   // modification time of the source file, UTC seconds since 1970
  uint32_t addedTime;  // when the entry was written, UTC seconds since 1970
};
static_assert(sizeof(YPK_FILEINFO) == 92, "the record layout is the file layout");

enum : uint8_t { YPK_STORED = 0, YPK_LZW = 1, YPK_ZLIB = 2 };

// Results of the pack operations.
enum : uint32_t {
  YPK_OK = 0,
  YPK_FAILED = 1,      // a read, write, create or conversion failed; damaged data
  YPK_NOMEMORY = 2,
  YPK_NOPACK = 5,      // no pack open with a valid header
  YPK_FULL = 6,        // 32768 entries already
  YPK_NOTFOUND = 7,    // no such entry, or the source file did not open
  YPK_BADDATA = 8,     // the stored data did not expand to its size, or unknown method
  YPK_EXISTS = 9,      // the name exists and overwriting was not asked for
};

constexpr uint32_t YPK_HEADERSIZE = 28;
constexpr uint32_t YPK_RECORDSIZE = 92;
constexpr uint32_t YPK_MAXENTRIES = 32768;
// PackAddFileData's addedTime and PackAddFile's fixedTime: take the clock.
constexpr uint32_t YPK_TIME_NOW = 0xFFFFFFFFu;

class ClassYFile {
 public:
  ClassYFile();
  ~ClassYFile();
  ClassYFile(const ClassYFile&) = delete;
  ClassYFile& operator=(const ClassYFile&) = delete;

  // Every name has an 8-bit form, which takes the system's bytes (UTF-8, or
  // whatever the system gave) and in which "\" separates.
  // Files. A null name means the path of the file last opened or created.
  // Mode 1 reads only, 2 (write only) is refused, anything else reads and writes.
  uint32_t Open(const char16_t* name, uint8_t mode);
  uint32_t Open(const char* name, uint8_t mode);
  uint32_t New(const char16_t* name);  // created or emptied, read and write
  uint32_t New(const char* name);
  // A new file, read and write, only where nothing is at name: an existing
  // file is not emptied, and a link there is not followed (both refused).
  uint32_t Create(const char16_t* name);
  uint32_t Create(const char* name);
  // 1, or 0 when a written file's data may not have reached the medium
  // (flush, sync or close failed). Writers check it; Open, New and the
  // destructor close too but cannot report.
  uint32_t Close();
  bool Read(void* buffer, uint32_t n);         // only whole transfers count
  bool Write(const void* buffer, uint32_t n);
  void Seek(uint32_t position);
  uint32_t Tell();
  uint32_t SetSize(uint32_t size);  // truncates or zero-extends, then reopens
  uint32_t Size(const char16_t* name);
  uint32_t Size(const char* name);
  // A null name means the open file. local: local time, else UTC.
  uint32_t GetInformation(Y_FILEINFO* out, const char16_t* name, bool local);
  uint32_t GetInformation(Y_FILEINFO* out, const char* name, bool local);
  uint16_t GetAttributes(const char16_t* name);
  uint16_t GetAttributes(const char* name);
  bool Exists(const char16_t* name);
  bool Exists(const char* name);
  bool IsFolder(const char16_t* name);
  bool IsFolder(const char* name);
  uint32_t Delete(const char16_t* name);
  uint32_t Delete(const char* name);
  uint32_t Rename(const char16_t* newName, const char16_t* existingName);
  uint32_t Rename(const char* newName, const char* existingName);
  uint32_t RenameFolder(const char16_t* newName, const char16_t* existingName);
  uint32_t RenameFolder(const char* newName, const char* existingName);

  // Folders. A listing covers the folder part of folder + pattern ("*.*"
  // when null) and returns every entry, "." and ".." included; the pattern
  // does not filter. ReadFolder's buffer holds 512 units (or bytes); the
  // 8-bit form gives the system's bytes and passes over a name that holds
  // a "\", which it could not give back as the same name.
  uint32_t NewFolder(const char16_t* name);
  uint32_t NewFolder(const char* name);
  uint32_t DeleteFolder(const char16_t* name);  // must be empty
  uint32_t DeleteFolder(const char* name);
  uint32_t OpenFolder(const char16_t* folder, const char16_t* pattern);
  uint32_t OpenFolder(const char* folder, const char* pattern);
  uint32_t ReadFolder(char16_t* name);  // 0 at the end, which closes the listing
  uint32_t ReadFolder(char* name);
  void CloseFolder();
  void SetCurrentFolder(const char16_t* name);
  void SetCurrentFolder(const char* name);
  const char16_t* GetCurrentFolder();
  // The system's bytes of the folder; "./" (the current folder as a relative
  // name) when they would not name it again in an 8-bit name.
  const char* GetCurrentFolderC();

  // In place: keep what follows the last "/" or "\".
  static void GetFileName(char* text);
  static void GetFileName(char16_t* text);
  // In place: cut what follows the last "/" or "\" and turn "\" into "/".
  static void GetFolderName(char* text);
  static void GetFolderName(char16_t* text);

  // Pack reading. Names are searched by their last component, case ignored.
  bool PackValid();
  uint32_t PackContainFiles();
  uint32_t PackGetVendor(char* vendor);  // 5 characters with the terminator
  uint32_t PackGetVendor(char16_t* vendor);
  uint32_t PackGetFileInfo(YPK_FILEINFO* out, uint32_t index, bool local);  // 1 or 0
  uint32_t PackGetFileInfo(YPK_FILEINFO* out, const char16_t* name, bool local);
  uint32_t PackGetFileInfo(YPK_FILEINFO* out, const char* name, bool local);
  // A count x 64-byte name index that the caller frees with ClassYMemory::DeAlloc.
  char* PackBuildIndex();
  void PackUseIndex(char* index);
  uint32_t PackSearchFile(const char16_t* name, uint32_t& index);  // 1 found
  uint32_t PackSearchFile(const char* name, uint32_t& index);
  // On YPK_OK data is a new ClassYMemory block of size bytes (null when empty).
  uint32_t PackGetFileData(uint8_t*& data, uint32_t& size, uint32_t index);
  uint32_t PackGetFileData(uint8_t*& data, uint32_t& size, const char16_t* name);
  uint32_t PackGetFileData(uint8_t*& data, uint32_t& size, const char* name);

  // Pack writing: each change writes the new pack beside the old one and
  // renames it into its place, so that the pack is either changed whole or
  // left as it was; the object then holds the new pack, open for reading and
  // writing (a kept name index must be rebuilt). A refused change touches
  // nothing. An open YPCK pack is written as YPK2.
  uint32_t PackNew(const char16_t* name, const char16_t* vendor);  // vendor: 4 characters or null
  uint32_t PackNew(const char* name, const char* vendor);
  // The compressed form is kept only when it is more than 4 bytes smaller.
  uint32_t PackAddFileData(const char* name, const uint8_t* data, uint32_t size, bool overwrite,
                           uint8_t method, uint32_t fileTime, uint32_t addedTime = YPK_TIME_NOW);
  uint32_t PackAddFileData(const char16_t* name, const uint8_t* data, uint32_t size, bool overwrite,
                           uint8_t method, uint32_t fileTime, uint32_t addedTime = YPK_TIME_NOW);
  // fixedTime, when given, stands for both time stamps (reproducible packs).
  uint32_t PackAddFile(const char* name, bool overwrite, uint8_t method, uint32_t fixedTime = YPK_TIME_NOW);
  uint32_t PackAddFile(const char16_t* name, bool overwrite, uint8_t method,
                       uint32_t fixedTime = YPK_TIME_NOW);
  uint32_t PackDeleteFile(uint32_t index);
  uint32_t PackDeleteFile(const char* name);
  uint32_t PackDeleteFile(const char16_t* name);
  bool PackChangeVendor(const char* vendor);
  bool PackChangeVendor(const char16_t* vendor);
  // Writes the entry into folder (null: the current folder) under its plain name.
  uint32_t PackExtractFile(const char* folder, uint32_t index, bool overwrite);
  uint32_t PackExtractFile(const char16_t* folder, uint32_t index, bool overwrite);
  uint32_t PackExtractFile(const char* folder, const char* name, bool overwrite);
  uint32_t PackExtractFile(const char16_t* folder, const char16_t* name, bool overwrite);
  bool ConvertPackFile();  // YPCK to YPK2; the pack stays open, read and write
  uint32_t MoveData(uint32_t destination, uint32_t source, uint32_t length, uint32_t blockSize);

  // Fields, in this order: the open file and folder, the pack header, the
  // last path and the current folder (wide and 8-bit), the pack index, then
  // the open mode and the three state bytes.
  YC_FILE* file;
  YC_DIR* folder;
  uint8_t packHeader[28];  // the open pack's header (YPK2 layout, little-endian)
  char16_t lastPath[YC_MAXPATH];
  char16_t currentFolder[YC_MAXPATH];
  char currentFolderText[YC_MAXPATH];
  char* packIndex;  // not owned
  uint8_t openMode;
  uint8_t fileOpen;
  uint8_t folderOpen;
  uint8_t packHeaderValid;

 private:
  bool FullPath(char16_t* out, const char16_t* name);
  uint32_t NewFile(const char16_t* name, uint8_t flags);
  uint32_t CloseFile();
  void CheckPackHeader();
  uint32_t HeaderChecksum(uint32_t headerSize);
  bool OpenSize(uint32_t& size);
  bool ReadAt(uint32_t position, void* buffer, uint32_t n);
  bool WriteAt(uint32_t position, const void* buffer, uint32_t n);
  uint32_t PackCount() const;
  uint32_t PackVersion() const;
  uint32_t ReadEntry(YPK_FILEINFO* out, uint32_t index);
  struct PackEdit;
  struct PackOutput;
  uint32_t ReadTable(YMemoryBlock<uint32_t>& table, uint32_t& fileSize, uint32_t count);
  bool CopyOut(PackOutput& out, uint32_t from, uint64_t length, uint8_t* block);
  uint32_t RebuildPack(const PackEdit& edit);
  uint32_t CommitPack(YC_FILE* temp, const char16_t* tempName);
};

// The full path of a name into out (YC_MAXPATH units); sets an empty current
// folder to the working folder. False when the path would not fit.
bool YFile_CheckFileName(char16_t* out, const char16_t* name, const char16_t* lastPath,
                         char16_t* currentFolder);
uint32_t YFile_LongFCC(const char* code);  // first character in the low byte
uint32_t YFile_LongFCC(const char16_t* code);
void YFile_CharFCC(char* out, uint32_t code);  // 4 characters and a terminator
void YFile_CharFCC(char16_t* out, uint32_t code);
// The pack header checksum: bytes 5-8 of the MD5 text as a little-endian
// word, plus 692792.
uint32_t YFile_QuickChecksum(const void* data, uint32_t length);
// The name under which an entry is stored and searched: the last path
// component, cut to 63 characters keeping up to 32 of its extension.
void YFile_CheckStoreName(char* out, const char* name);
void YFile_CheckStoreName(char* out, const char16_t* name);
