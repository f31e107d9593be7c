// ClassYFile: writing pack archives in place, extraction and conversion of
// the older YPCK form. Tools use these; the game only reads packs.
//
// Every change works on the offset table in memory (count slots read from
// the end of the pack, plus slot count = the end of the data area), moves
// the data behind the changed entry, writes the table and header, then
// truncates the file to its new end and reopens it.
#include <cstring>
#include <utility>

#include "foundation/ymod_device.h"
#include "foundation/ymod_file.h"
#include "foundation/ymod_file_detail.h"
#include "foundation/ymod_memory.h"
#include "foundation/ymod_std.h"

using yfile_detail::Get32;
using yfile_detail::NarrowName;
using yfile_detail::Put32;
using yfile_detail::WideName;

namespace {

constexpr uint32_t kMoveBlock = 32768;
constexpr uint32_t kVersion = 200;
constexpr uint64_t kMaxPosition = 0x7FFFFFFF;  // file positions are signed 32-bit
const char kDefaultVendor[] = "YARV";

// A ClassYMemory block freed when it goes out of scope.
template <typename T>
struct Owned {
  T* p = nullptr;
  Owned() = default;
  explicit Owned(uint64_t count) {
    if (count * sizeof(T) <= kMaxPosition) p = static_cast<T*>(ClassYMemory::Alloc(static_cast<uint32_t>(count * sizeof(T))));
  }
  ~Owned() { ClassYMemory::DeAlloc(p); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
};

void NewHeader(uint8_t* header, uint32_t vendor, uint32_t count) {
  std::memset(header, 0, YPK_HEADERSIZE);
  std::memcpy(header, "YPK2", 4);
  Put32(header + 4, vendor);
  Put32(header + 8, YPK_HEADERSIZE);
  header[12] = kVersion;
  Put32(header + 16, count);
  Put32(header + 20, YFile_QuickChecksum(header, YPK_HEADERSIZE));
}

void EncodeRecord(uint8_t* raw, const YPK_FILEINFO& info) {
  std::memset(raw, 0, YPK_RECORDSIZE);
  Put32(raw, YPK_RECORDSIZE);
  std::memcpy(raw + 4, info.name, sizeof info.name);
  raw[4 + 63] = 0;
  Put32(raw + 68, 0);  // dataOffset is never stored
  Put32(raw + 72, info.originalSize);
  Put32(raw + 76, info.storedSize);
  raw[80] = info.method;
  raw[81] = info.reserved1;
  yfile_detail::Put16(raw + 82, info.reserved2);
  Put32(raw + 84, info.fileTime);
  Put32(raw + 88, info.addedTime);
}

// The slots as little-endian bytes, in place.
void EncodeSlots(uint32_t* slots, uint32_t count) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(slots);
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t v = slots[k];
    Put32(bytes + 4 * k, v);
  }
}

// The plain name an entry is extracted under; false for names that would
// leave the target folder or name no file.
bool PlainEntryName(char* out, const char* stored) {
  const char* plain = stored;
  for (const char* p = stored; *p != 0; ++p)
    if (*p == '/' || *p == '\\') plain = p + 1;
  if (plain[0] == 0 || std::strcmp(plain, ".") == 0 || std::strcmp(plain, "..") == 0) return false;
  std::strcpy(out, plain);
  return true;
}

}  // namespace

uint32_t ClassYFile::MoveData(uint32_t destination, uint32_t source, uint32_t length, uint32_t blockSize) {
  if (file == nullptr) return 0;
  if (length == 0 || destination == source) return 1;
  if (blockSize == 0) return 0;
  Owned<uint8_t> block(blockSize);
  if (block.p == nullptr) return 0;
  uint64_t blocks = (static_cast<uint64_t>(length) + blockSize - 1) / blockSize;
  for (uint64_t k = 0; k < blocks; ++k) {
    // Downwards first block first, upwards last block first: overlaps copy right.
    uint64_t b = destination < source ? k : blocks - 1 - k;
    uint64_t offset = b * blockSize;
    uint32_t n = static_cast<uint32_t>(length - offset < blockSize ? length - offset : blockSize);
    if (source + offset > kMaxPosition || destination + offset > kMaxPosition) return 0;
    if (!ReadAt(static_cast<uint32_t>(source + offset), block.p, n) ||
        !WriteAt(static_cast<uint32_t>(destination + offset), block.p, n))
      return 0;
  }
  return 1;
}

// A valid YPK2 pack to change: converts an open YPCK pack first.
uint32_t ClassYFile::PrepareWrite() {
  if (!PackValid()) return YPK_NOPACK;
  if (PackVersion() < kVersion && !ConvertPackFile()) return YPK_FAILED;
  return YPK_OK;
}

// count + 1 slots: the record positions and the end of the data area. A
// table whose positions go backwards or leave the data area is damaged.
uint32_t ClassYFile::ReadTable(uint32_t*& slots, uint32_t& fileSize, uint32_t count) {
  slots = nullptr;
  uint32_t headerSize = Get32(packHeader + 8);
  if (!OpenSize(fileSize) || static_cast<uint64_t>(count) * 4 + headerSize > fileSize) return YPK_FAILED;
  slots = static_cast<uint32_t*>(ClassYMemory::Alloc((count + 1) * 4));
  if (slots == nullptr) return YPK_NOMEMORY;
  uint32_t tableStart = fileSize - count * 4;
  if (count > 0 && !ReadAt(tableStart, slots, count * 4)) return YPK_FAILED;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(slots);
  for (uint32_t k = 0; k < count; ++k) slots[k] = Get32(bytes + 4 * k);
  slots[count] = tableStart;
  uint32_t previous = headerSize;
  for (uint32_t k = 0; k <= count; ++k) {
    if (slots[k] < previous) return YPK_FAILED;
    previous = slots[k];
  }
  return YPK_OK;
}

// Moves everything behind a header of another size to position 28.
uint32_t ClassYFile::NormaliseHeader(uint32_t* slots, uint32_t count, uint32_t& end) {
  uint32_t headerSize = Get32(packHeader + 8);
  if (headerSize == YPK_HEADERSIZE) return YPK_OK;
  uint32_t fileSize;
  if (!OpenSize(fileSize) || !MoveData(YPK_HEADERSIZE, headerSize, fileSize - headerSize, kMoveBlock))
    return YPK_FAILED;
  uint32_t shift = YPK_HEADERSIZE - headerSize;  // wraps for larger headers: adds a negative amount
  for (uint32_t k = 0; k <= count; ++k) slots[k] += shift;
  end += shift;
  Put32(packHeader + 8, YPK_HEADERSIZE);
  return YPK_OK;
}

uint32_t ClassYFile::RewriteHeader(uint32_t count) {
  packHeader[12] = kVersion;
  Put32(packHeader + 8, YPK_HEADERSIZE);
  Put32(packHeader + 16, count);
  Put32(packHeader + 20, 0);
  Put32(packHeader + 20, YFile_QuickChecksum(packHeader, YPK_HEADERSIZE));
  return WriteAt(0, packHeader, YPK_HEADERSIZE) ? YPK_OK : YPK_FAILED;
}

// Cuts the file at end and opens it again; the fresh header check decides
// whether the pack is valid. A pack that does not come back is a failure.
uint32_t ClassYFile::Reopen(uint32_t end) {
  uint8_t wasValid = packHeaderValid;
  CloseFile();
  packIndex = nullptr;
  uint32_t truncated = ycFTruncate(lastPath, end);
  if (!Open(static_cast<const char16_t*>(nullptr), openMode) || truncated != 0) return YPK_FAILED;
  packHeaderValid = wasValid && packHeaderValid;
  return packHeaderValid ? YPK_OK : YPK_FAILED;
}

uint32_t ClassYFile::PackNew(const char16_t* name, const char16_t* vendor) {
  Close();
  if (Exists(name)) return YPK_EXISTS;
  openMode = 0;
  char16_t path[YC_MAXPATH];
  if (!FullPath(path, name)) return YPK_FAILED;
  int32_t error;
  YC_FILE* created = ycFOpen(error, path, 4);
  if (created == nullptr) return YPK_FAILED;
  file = created;
  fileOpen = 1;
  ClassYStd::StrCpy(lastPath, path, YC_MAXPATH);
  NewHeader(packHeader, vendor != nullptr ? YFile_LongFCC(vendor) : YFile_LongFCC(kDefaultVendor), 0);
  if (!WriteAt(0, packHeader, YPK_HEADERSIZE)) {
    Close();
    return YPK_FAILED;
  }
  packHeaderValid = 1;
  Seek(0);
  return YPK_OK;
}

uint32_t ClassYFile::PackNew(const char* name, const char* vendor) {
  return PackNew(WideName(name).get(), WideName(vendor).get());
}

uint32_t ClassYFile::PackAddFileData(const char* name, const uint8_t* data, uint32_t size, bool overwrite,
                                     uint8_t method, uint32_t fileTime, uint32_t addedTime) {
  uint32_t result = PrepareWrite();
  if (result != YPK_OK) return result;
  YPK_FILEINFO info;
  std::memset(&info, 0, sizeof info);
  YFile_CheckStoreName(info.name, name);
  if (data == nullptr) size = 0;
  uint32_t count = PackCount(), j;
  bool replace = PackSearchFile(info.name, j) != 0;
  if (replace && !overwrite) return YPK_EXISTS;
  if (!replace) j = count;
  uint32_t newCount = replace ? count : count + 1;

  // The stored form: compressed only when that saves more than 4 bytes.
  const uint8_t* storedBytes = data;
  info.storedSize = size;
  info.method = YPK_STORED;
  Owned<uint8_t> packed;
  if (size > 0 && (method == YPK_LZW || method == YPK_ZLIB)) {
    // The LZW stream of a tiny source is 18 bytes, more than size + 12.
    uint64_t room = static_cast<uint64_t>(size) + size / 100 + 12;
    if (room < 18) room = 18;
    Owned<uint8_t> buffer(room);
    if (buffer.p == nullptr) return YPK_NOMEMORY;
    uint32_t packedSize = static_cast<uint32_t>(room);
    uint32_t done;
    if (method == YPK_LZW) {
      ClassYMemory memory;
      done = memory.Compress(buffer.p, packedSize, data, size);
    } else {
      done = ClassYMemory::CompressZLib(buffer.p, packedSize, data, size);
    }
    if (done && static_cast<uint64_t>(packedSize) + 4 < size) {
      std::swap(packed.p, buffer.p);
      storedBytes = packed.p;
      info.storedSize = packedSize;
      info.method = method;
    }
  }
  info.recordSize = YPK_RECORDSIZE;
  info.originalSize = size;
  info.fileTime = fileTime;
  info.addedTime = addedTime == YPK_TIME_NOW ? ClassYDevice().TimestampNow(false) : addedTime;

  Owned<uint32_t> table;
  uint32_t fileSize;
  result = ReadTable(table.p, fileSize, count);
  if (result != YPK_OK) return result;
  uint32_t* slots = table.p;
  uint64_t entryBytes = YPK_RECORDSIZE + static_cast<uint64_t>(info.storedSize);
  uint64_t end = fileSize + 4ull * (newCount - count);
  uint64_t grown = replace ? end + entryBytes - (slots[j + 1] - slots[j]) : end + entryBytes;
  if (grown > kMaxPosition) return YPK_FAILED;  // checked before anything moves
  uint32_t end32 = static_cast<uint32_t>(end);
  result = NormaliseHeader(slots, count, end32);
  if (result != YPK_OK) return result;
  end = end32;

  uint32_t recordAt;
  if (replace) {
    uint32_t next = slots[j + 1];
    int64_t delta = static_cast<int64_t>(entryBytes) - (next - slots[j]);
    if (delta != 0) {
      if (!MoveData(static_cast<uint32_t>(next + delta), next, slots[count] - next, kMoveBlock)) return YPK_FAILED;
      for (uint32_t k = j + 1; k <= count; ++k) slots[k] = static_cast<uint32_t>(slots[k] + delta);
      end = static_cast<uint64_t>(static_cast<int64_t>(end) + delta);
    }
    recordAt = slots[j];
  } else {
    recordAt = slots[count];  // the old end of the data is the new entry's slot
    end += entryBytes;
  }

  uint8_t raw[YPK_RECORDSIZE];
  EncodeRecord(raw, info);
  if (!WriteAt(recordAt, raw, YPK_RECORDSIZE)) return YPK_FAILED;
  if (info.storedSize > 0 && !Write(storedBytes, info.storedSize)) return YPK_FAILED;
  EncodeSlots(slots, newCount);
  if (!WriteAt(static_cast<uint32_t>(end - 4ull * newCount), slots, 4 * newCount)) return YPK_FAILED;
  result = RewriteHeader(newCount);
  if (result != YPK_OK) return result;
  return Reopen(static_cast<uint32_t>(end));
}

uint32_t ClassYFile::PackAddFileData(const char16_t* name, const uint8_t* data, uint32_t size, bool overwrite,
                                     uint8_t method, uint32_t fileTime, uint32_t addedTime) {
  return PackAddFileData(NarrowName(name).get(), data, size, overwrite, method, fileTime, addedTime);
}

uint32_t ClassYFile::PackAddFile(const char16_t* name, bool overwrite, uint8_t method, uint32_t fixedTime) {
  if (!PackValid()) return YPK_NOPACK;
  if (PackCount() >= YPK_MAXENTRIES) return YPK_FULL;
  NarrowName entryName(name);
  uint32_t found;
  if (!overwrite && PackSearchFile(entryName.get(), found)) return YPK_EXISTS;
  // Resolve the source here, so that this object's current folder applies.
  char16_t path[YC_MAXPATH];
  if (name == nullptr || !FullPath(path, name)) return YPK_NOTFOUND;
  uint32_t fileTime = fixedTime;
  Y_FILEINFO status;
  if (fixedTime == YPK_TIME_NOW)
    fileTime = GetInformation(&status, path, false) ? ClassYStd::DateTimeToTimestamp(&status.dateModified) : 0;
  ClassYFile source;
  if (!source.Open(path, 1)) return YPK_NOTFOUND;
  Y_FILEINFO opened;
  if (!source.GetInformation(&opened, static_cast<const char16_t*>(nullptr), false)) return YPK_FAILED;
  Owned<uint8_t> bytes;
  if (opened.size > 0) {
    bytes.p = static_cast<uint8_t*>(ClassYMemory::Alloc(opened.size));
    if (bytes.p == nullptr) return YPK_NOMEMORY;
    if (!source.Read(bytes.p, opened.size)) return YPK_FAILED;  // a short read is no entry
  }
  source.Close();
  // An empty file becomes an empty entry.
  return PackAddFileData(entryName.get(), bytes.p, opened.size, overwrite, method, fileTime, fixedTime);
}

uint32_t ClassYFile::PackAddFile(const char* name, bool overwrite, uint8_t method, uint32_t fixedTime) {
  return PackAddFile(WideName(name).get(), overwrite, method, fixedTime);
}

uint32_t ClassYFile::PackDeleteFile(uint32_t index) {
  if (!PackValid()) return YPK_NOPACK;
  uint32_t count = PackCount();
  if (index >= count) return YPK_NOTFOUND;
  uint32_t result = PrepareWrite();
  if (result != YPK_OK) return result;
  Owned<uint32_t> table;
  uint32_t fileSize;
  result = ReadTable(table.p, fileSize, count);
  if (result != YPK_OK) return result;
  uint32_t* slots = table.p;
  uint32_t end = fileSize;
  result = NormaliseHeader(slots, count, end);
  if (result != YPK_OK) return result;
  uint32_t removed = slots[index + 1] - slots[index];
  if (!MoveData(slots[index], slots[index + 1], slots[count] - slots[index + 1], kMoveBlock)) return YPK_FAILED;
  uint32_t newCount = count - 1;
  uint32_t tableStart = slots[count] - removed;
  for (uint32_t k = index; k < newCount; ++k) slots[k] = slots[k + 1] - removed;
  EncodeSlots(slots, newCount);
  if (newCount > 0 && !WriteAt(tableStart, slots, 4 * newCount)) return YPK_FAILED;
  result = RewriteHeader(newCount);
  if (result != YPK_OK) return result;
  return Reopen(tableStart + 4 * newCount);
}

uint32_t ClassYFile::PackDeleteFile(const char* name) {
  if (!PackValid()) return YPK_NOPACK;
  uint32_t index;
  if (!PackSearchFile(name, index)) return YPK_NOTFOUND;
  return PackDeleteFile(index);
}

uint32_t ClassYFile::PackDeleteFile(const char16_t* name) { return PackDeleteFile(NarrowName(name).get()); }

bool ClassYFile::PackChangeVendor(const char* vendor) {
  if (vendor == nullptr || PrepareWrite() != YPK_OK) return false;
  Put32(packHeader + 4, YFile_LongFCC(vendor));
  uint32_t headerSize = Get32(packHeader + 8);
  Put32(packHeader + 20, HeaderChecksum(headerSize));
  // The copy holds 28 bytes; a longer header keeps its further bytes on disk.
  return WriteAt(0, packHeader, headerSize < YPK_HEADERSIZE ? headerSize : YPK_HEADERSIZE);
}

bool ClassYFile::PackChangeVendor(const char16_t* vendor) { return PackChangeVendor(NarrowName(vendor).get()); }

uint32_t ClassYFile::PackExtractFile(const char16_t* folderName, uint32_t index, bool overwrite) {
  if (!PackValid()) return YPK_NOPACK;
  char16_t target[YC_MAXPATH];
  if (!FullPath(target, folderName != nullptr ? folderName : u"")) return YPK_FAILED;
  if (index >= PackCount()) return YPK_NOTFOUND;
  YPK_FILEINFO info;
  char plain[64];
  if (!ReadEntry(&info, index) || !PlainEntryName(plain, info.name)) return YPK_FAILED;
  uint32_t n = ClassYStd::StrLen(target, YC_MAXPATH);
  uint32_t plainLength = ClassYStd::StrLen(plain, 64);
  bool needSeparator = n == 0 || (target[n - 1] != u'/' && target[n - 1] != u'\\');
  if (n + (needSeparator ? 1 : 0) + plainLength >= static_cast<uint32_t>(YC_MAXPATH)) return YPK_FAILED;
  if (needSeparator) target[n++] = u'/';
  ClassYStd::StrCpy(target + n, plain, 64);
  if (!overwrite && Exists(target)) return YPK_EXISTS;
  uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t result = PackGetFileData(data, size, index);
  if (result != YPK_OK) return result;
  Owned<uint8_t> owned;
  owned.p = data;
  ClassYFile out;
  if (!out.New(target)) return YPK_FAILED;
  bool written = size == 0 || out.Write(data, size);
  out.Close();
  return written ? YPK_OK : YPK_FAILED;
}

uint32_t ClassYFile::PackExtractFile(const char* folderName, uint32_t index, bool overwrite) {
  return PackExtractFile(WideName(folderName).get(), index, overwrite);
}

uint32_t ClassYFile::PackExtractFile(const char* folderName, const char* name, bool overwrite) {
  if (!PackValid()) return YPK_NOPACK;
  uint32_t index;
  if (!PackSearchFile(name, index)) return YPK_NOTFOUND;
  return PackExtractFile(folderName, index, overwrite);
}

uint32_t ClassYFile::PackExtractFile(const char16_t* folderName, const char16_t* name, bool overwrite) {
  if (!PackValid()) return YPK_NOPACK;
  uint32_t index;
  if (!PackSearchFile(name, index)) return YPK_NOTFOUND;
  return PackExtractFile(folderName, index, overwrite);
}

bool ClassYFile::ConvertPackFile() {
  if (!PackValid() || PackVersion() >= kVersion) return false;
  char16_t pack[YC_MAXPATH], temp[YC_MAXPATH];
  ClassYStd::StrCpy(pack, lastPath, YC_MAXPATH);
  uint32_t n = ClassYStd::StrLen(pack, YC_MAXPATH);
  if (n + 4 >= static_cast<uint32_t>(YC_MAXPATH)) return false;
  ClassYStd::StrCpy(temp, pack, YC_MAXPATH);
  ClassYStd::StrCat(temp, u"_tmp");
  if (Exists(temp)) return false;

  uint32_t count = PackCount(), fileSize;
  if (!OpenSize(fileSize)) return false;
  uint8_t header[YPK_HEADERSIZE];
  NewHeader(header, Get32(packHeader + 4), count);
  Owned<uint32_t> slots(static_cast<uint64_t>(count) + 1);
  if (slots.p == nullptr) return false;
  ClassYFile out;
  if (!out.New(temp)) return false;
  bool ok = out.Write(header, YPK_HEADERSIZE);
  uint64_t position = YPK_HEADERSIZE;
  for (uint32_t i = 0; ok && i < count; ++i) {
    YPK_FILEINFO info;
    ok = ReadEntry(&info, i) && static_cast<uint64_t>(info.dataOffset) + info.storedSize <= fileSize;
    if (!ok) break;
    slots.p[i] = static_cast<uint32_t>(position);
    uint8_t raw[YPK_RECORDSIZE];
    EncodeRecord(raw, info);
    ok = out.Write(raw, YPK_RECORDSIZE);
    // Entries without stored bytes simply have none to copy.
    if (ok && info.storedSize > 0) {
      Owned<uint8_t> bytes(info.storedSize);
      ok = bytes.p != nullptr && ReadAt(info.dataOffset, bytes.p, info.storedSize) &&
           out.Write(bytes.p, info.storedSize);
    }
    position += YPK_RECORDSIZE + static_cast<uint64_t>(info.storedSize);
    ok = ok && position + 4ull * count <= kMaxPosition;
  }
  EncodeSlots(slots.p, count);
  if (ok && count > 0) ok = out.Write(slots.p, 4 * count);
  out.Close();
  if (!ok) {
    ycFRemove(temp);
    return false;
  }
  // Rename over the pack: a failed rename leaves the old pack in place.
  uint8_t mode = openMode;
  Close();
  if (ycFRename(pack, temp) != 0) {
    ycFRemove(temp);
    Open(pack, mode);
    return false;
  }
  return Open(pack, 0) && PackValid();
}
