// ClassYFile: reading pack archives (YPK2 and the older YPCK).
//
// YPK2: a 28-byte header, then per entry a record and its stored data, then
// a table of the records' positions filling the last 4 x count bytes.
// YPCK: a 32-byte header and a directory of 152-byte entries at 32.
// Every position and size read from a pack is checked against the file's
// size before it is used to read or to size an allocation.
#include <cstring>

#include "foundation/ymod_device.h"
#include "foundation/ymod_file.h"
#include "foundation/ymod_file_detail.h"
#include "foundation/ymod_memory.h"
#include "foundation/ymod_std.h"

using yfile_detail::Get16;
using yfile_detail::Get32;
using yfile_detail::NarrowName;
using yfile_detail::Put32;

namespace {

// Sizes of the YPCK layout. The version constants are compared against header byte 12:
// CheckPackHeader writes 100 there for YPCK, and any value from 200 up is read as YPK2.
constexpr uint32_t kOldHeaderSize = 32;
constexpr uint32_t kOldEntrySize = 152;
constexpr uint32_t kOldVersion = 100;
constexpr uint32_t kVersion = 200;
// No stream of ours expands more than this per stored byte (zlib's deflate
// tops out near 1032; the LZW codes below that).
constexpr uint64_t kMaxExpansion = 1032;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Whether count entries fit in a file of this size: table slots for YPK2,
// directory entries for YPCK. In 64 bits, so no count can wrap it.
bool CountFits(uint32_t count, uint32_t version, uint32_t headerSize, uint32_t fileSize) {
  // Worked example: a YPK2 pack with 3 entries and a 28-byte header needs 3 * 4 + 28 = 40 bytes at
  // least, so a file of 39 bytes is refused.
  if (version >= kVersion) return static_cast<uint64_t>(count) * 4 + headerSize <= fileSize;
  return kOldHeaderSize + static_cast<uint64_t>(count) * kOldEntrySize <= fileSize;
}

// The byte offsets follow the 92-byte record: the name fills 4 to 67, then the words at 68, 72 and
// 76, the method bytes at 80 to 83, and the two stamps at 84 and 88.
void DecodeRecord(YPK_FILEINFO* out, const uint8_t* raw) {
  out->recordSize = Get32(raw);
  std::memcpy(out->name, raw + 4, sizeof out->name);
  out->dataOffset = Get32(raw + 68);
  out->originalSize = Get32(raw + 72);
  out->storedSize = Get32(raw + 76);
  out->method = raw[80];
  out->reserved1 = raw[81];
  out->reserved2 = Get16(raw + 82);
  out->fileTime = Get32(raw + 84);
  out->addedTime = Get32(raw + 88);
}

// A negative offset larger than the stamp gives 0 instead of wrapping. For example, stamp 100 with
// offset -3600 gives 0.
uint32_t LocalStamp(uint32_t stamp, int32_t offset) {
  if (offset < 0 && static_cast<uint32_t>(-static_cast<int64_t>(offset)) > stamp) return 0;
  return stamp + static_cast<uint32_t>(offset);
}

}  // namespace

// The name is cut to its last component first, so "a/b\c.txt" and "c.txt" store and search alike.
// A null name gives the empty name.
void YFile_CheckStoreName(char* out, const char* name) {
  out[0] = 0;
  if (name == nullptr) return;
  const char* plain = name;
  for (const char* p = name; *p != 0; ++p)
    if (IsSeparator(*p)) plain = p + 1;
  uint32_t n = ClassYStd::StrLen(plain, ClassYStd::kMaxLength);
  if (n < 64) {
    std::memcpy(out, plain, n + 1);
    return;
  }
  // Only the last dot counts. Worked example: a 70-character name with its dot at 66 has extension
  // 4, so out gets its first 59 characters and then ".txt", 63 in all.
  int32_t dot = -1;
  for (uint32_t i = 0; i < n; ++i)
    if (plain[i] == '.') dot = static_cast<int32_t>(i);
  if (dot < 0) {
    std::memcpy(out, plain, 63);
  } else {
    uint32_t extension = n - static_cast<uint32_t>(dot);
    // A longer extension keeps only its first 32 characters, the dot included.
    if (extension > 32) extension = 32;
    std::memcpy(out, plain, 63 - extension);
    std::memcpy(out + 63 - extension, plain + dot, extension);
  }
  out[63] = 0;
}

void YFile_CheckStoreName(char* out, const char16_t* name) { YFile_CheckStoreName(out, NarrowName(name).get()); }

// This moves the file position to the end. Callers that read afterwards go through ReadAt, which
// seeks again.
bool ClassYFile::OpenSize(uint32_t& size) {
  if (file == nullptr) return false;
  int32_t end = ycFSeek(file, 0, 2);
  if (end < 0) return false;
  size = static_cast<uint32_t>(end);
  return true;
}

// ycFSeek takes a signed 32-bit position, so any position above 0x7FFFFFFF is refused before the
// seek.
bool ClassYFile::ReadAt(uint32_t position, void* buffer, uint32_t n) {
  if (file == nullptr || position > 0x7FFFFFFFu || ycFSeek(file, static_cast<int32_t>(position), 0) < 0)
    return false;
  return Read(buffer, n);
}

bool ClassYFile::WriteAt(uint32_t position, const void* buffer, uint32_t n) {
  if (file == nullptr || position > 0x7FFFFFFFu || ycFSeek(file, static_cast<int32_t>(position), 0) < 0)
    return false;
  return Write(buffer, n);
}

// Both fields are read from the in-memory header copy, which is filled only by CheckPackHeader.
uint32_t ClassYFile::PackCount() const { return Get32(packHeader + 16); }
uint32_t ClassYFile::PackVersion() const { return packHeader[12]; }

// The checksum of the first headerSize header bytes with the checksum field
// 0: from the copy, and from the file for bytes beyond its 28.
uint32_t ClassYFile::HeaderChecksum(uint32_t headerSize) {
  uint8_t head[YPK_HEADERSIZE];
  std::memcpy(head, packHeader, sizeof head);
  Put32(head + 20, 0);
  if (headerSize <= YPK_HEADERSIZE) return YFile_QuickChecksum(head, headerSize);
  uint8_t* whole = static_cast<uint8_t*>(ClassYMemory::Alloc(headerSize));
  // Out of memory is treated like an unreadable header: the complemented sum of the copy is
  // returned.
  if (whole == nullptr) return ~YFile_QuickChecksum(head, YPK_HEADERSIZE);
  std::memcpy(whole, head, sizeof head);
  uint32_t sum = ReadAt(YPK_HEADERSIZE, whole + YPK_HEADERSIZE, headerSize - YPK_HEADERSIZE)
                     ? YFile_QuickChecksum(whole, headerSize)
                     : ~YFile_QuickChecksum(whole, YPK_HEADERSIZE);  // unreadable: no match
  ClassYMemory::DeAlloc(whole);
  return sum;
}

// Validity is cleared first, so any early return leaves no pack. A YPCK header is recast into the
// YPK2 layout (header size 28, version 100), so the rest of the code reads the vendor and the
// count at the same offsets for either form.
void ClassYFile::CheckPackHeader() {
  packHeaderValid = 0;
  std::memset(packHeader, 0, sizeof packHeader);
  uint8_t head[kOldHeaderSize];
  uint32_t fileSize;
  // The first 4 bytes decide which form is checked.
  if (!OpenSize(fileSize) || !ReadAt(0, head, 4)) return;
  if (std::memcmp(head, "YPCK", 4) == 0) {
    if (!ReadAt(0, head, kOldHeaderSize) || std::memcmp(head, "YPCK", 4) != 0) return;
    uint32_t count = Get32(head + 16);
    if (!CountFits(count, kOldVersion, kOldHeaderSize, fileSize)) return;
    std::memcpy(packHeader, "YPCK", 4);
    Put32(packHeader + 4, Get32(head + 4));
    Put32(packHeader + 8, YPK_HEADERSIZE);
    packHeader[12] = kOldVersion;
    Put32(packHeader + 16, count);
    Put32(packHeader + 20, YFile_QuickChecksum(packHeader, YPK_HEADERSIZE));
    packHeaderValid = 1;
    return;
  }
  if (!ReadAt(0, head, 12) || std::memcmp(head, "YPK2", 4) != 0) return;
  if (!ReadAt(0, packHeader, YPK_HEADERSIZE)) {
    std::memset(packHeader, 0, sizeof packHeader);
    return;
  }
  uint32_t stored = Get32(packHeader + 20);
  uint32_t headerSize = Get32(packHeader + 8);
  // headerSize is checked against the file size before HeaderChecksum allocates that many bytes.
  // The count must also fit before any entry is read.
  if (headerSize > fileSize || HeaderChecksum(headerSize) != stored ||
      !CountFits(PackCount(), PackVersion(), headerSize, fileSize))
    return;
  // The field is zeroed before summing, as NewHeader does. The copy then carries the sum of its
  // own 28 bytes, whatever the header size on disk.
  Put32(packHeader + 20, 0);
  Put32(packHeader + 20, YFile_QuickChecksum(packHeader, YPK_HEADERSIZE));
  packHeaderValid = 1;
}

bool ClassYFile::PackValid() { return fileOpen && file != nullptr && packHeaderValid; }

uint32_t ClassYFile::PackContainFiles() { return PackValid() ? PackCount() : 0; }

uint32_t ClassYFile::PackGetVendor(char* vendor) {
  if (!PackValid() || vendor == nullptr) return 0;
  YFile_CharFCC(vendor, Get32(packHeader + 4));
  return 1;
}

uint32_t ClassYFile::PackGetVendor(char16_t* vendor) {
  if (!PackValid() || vendor == nullptr) return 0;
  YFile_CharFCC(vendor, Get32(packHeader + 4));
  return 1;
}

// Entry i's record in UTC; 1 or 0.
uint32_t ClassYFile::ReadEntry(YPK_FILEINFO* out, uint32_t index) {
  uint32_t count = PackCount();
  uint32_t fileSize;
  if (!PackValid() || out == nullptr || index >= count || !OpenSize(fileSize)) return 0;
  uint8_t raw[YPK_RECORDSIZE] = {};
  std::memset(out, 0, sizeof *out);
  if (PackVersion() >= kVersion) {
    // Entry i's slot is at fileSize - (count - i) * 4. Worked example: with count 3 and fileSize
    // 1000, entry 0's slot is at 988 and entry 2's at 996.
    uint64_t fromEnd = static_cast<uint64_t>(count - index) * 4;
    if (fromEnd > fileSize) return 0;
    uint8_t word[4];
    if (!ReadAt(static_cast<uint32_t>(fileSize - fromEnd), word, 4)) return 0;
    uint32_t position = Get32(word);
    if (!ReadAt(position, word, 4)) return 0;
    uint32_t recordSize = Get32(word);
    uint64_t dataOffset = static_cast<uint64_t>(position) + recordSize;
    // The record starts with its own size, and the data follows the record. A zero size, or data
    // that would begin past the end, rejects the entry.
    if (recordSize == 0 || dataOffset > fileSize) return 0;
    // A longer record is read as far as ours goes; a shorter one leaves zeros.
    uint32_t n = recordSize < YPK_RECORDSIZE ? recordSize : YPK_RECORDSIZE;
    if (!ReadAt(position, raw, n)) return 0;
    DecodeRecord(out, raw);
    out->dataOffset = static_cast<uint32_t>(dataOffset);
  } else {
    uint8_t entry[kOldEntrySize];
    // index < count and CountFits guarantee that this product stays within the file size, so it
    // cannot wrap.
    if (!ReadAt(kOldHeaderSize + index * kOldEntrySize, entry, kOldEntrySize)) return 0;
    char name[129];
    std::memcpy(name, entry, 128);
    name[128] = 0;
    out->recordSize = YPK_RECORDSIZE;
    // YPCK names of up to 128 bytes are cut to the stored form. The time stamps stay 0 from the
    // memset above.
    YFile_CheckStoreName(out->name, name);
    out->dataOffset = Get32(entry + 128);
    out->originalSize = Get32(entry + 132);
    out->storedSize = Get32(entry + 136);
    out->method = entry[140];  // the whole method word, as the record holds it
    out->reserved1 = entry[141];
    out->reserved2 = Get16(entry + 142);
  }
  out->name[sizeof out->name - 1] = 0;
  return 1;
}

uint32_t ClassYFile::PackGetFileInfo(YPK_FILEINFO* out, uint32_t index, bool local) {
  if (!ReadEntry(out, index)) return 0;
  if (local) {
    // The same offset is applied to both stamps, through LocalStamp's clamp.
    int32_t offset = ClassYDevice().LocalTimeOffset();
    out->fileTime = LocalStamp(out->fileTime, offset);
    out->addedTime = LocalStamp(out->addedTime, offset);
  }
  return 1;
}

uint32_t ClassYFile::PackGetFileInfo(YPK_FILEINFO* out, const char* name, bool local) {
  uint32_t index;
  return PackSearchFile(name, index) ? PackGetFileInfo(out, index, local) : 0;
}

uint32_t ClassYFile::PackGetFileInfo(YPK_FILEINFO* out, const char16_t* name, bool local) {
  uint32_t index;
  return PackSearchFile(name, index) ? PackGetFileInfo(out, index, local) : 0;
}

char* ClassYFile::PackBuildIndex() {
  uint32_t count = PackCount();
  if (!PackValid() || count == 0) return nullptr;
  // Entries that fail to read stay zero-filled, as empty names.
  uint64_t bytes = static_cast<uint64_t>(count) * 64;  // count fits the file (checked at Open)
  if (bytes > 0x7FFFFFFFu) return nullptr;
  char* index = static_cast<char*>(ClassYMemory::Alloc(static_cast<uint32_t>(bytes)));
  if (index == nullptr) return nullptr;
  std::memset(index, 0, static_cast<size_t>(bytes));
  for (uint32_t i = 0; i < count; ++i) {
    YPK_FILEINFO info;
    if (ReadEntry(&info, i)) std::memcpy(index + i * 64, info.name, 64);
  }
  // Later searches use this block instead of reading records. The object does not free it.
  packIndex = index;
  return index;
}

void ClassYFile::PackUseIndex(char* index) { packIndex = index; }

// The wanted name is reduced the same way as the stored names. Case is ignored, so
// "data/Sound.WAV" finds "sound.wav". The scan is linear, and the first match wins.
uint32_t ClassYFile::PackSearchFile(const char* name, uint32_t& index) {
  if (!PackValid()) return 0;
  char wanted[64];
  YFile_CheckStoreName(wanted, name);
  uint32_t count = PackCount();
  for (uint32_t i = 0; i < count; ++i) {
    char stored[65];
    if (packIndex != nullptr) {
      // The index is trusted to describe the open pack. CommitPack clears it, and a kept copy has
      // to be rebuilt after a change.
      std::memcpy(stored, packIndex + static_cast<size_t>(i) * 64, 64);
    } else {
      YPK_FILEINFO info;
      if (!ReadEntry(&info, i)) continue;
      std::memcpy(stored, info.name, 64);
    }
    stored[64] = 0;
    if (ClassYStd::StrEqual(wanted, stored, false)) {
      index = i;
      return 1;
    }
  }
  return 0;
}

uint32_t ClassYFile::PackSearchFile(const char16_t* name, uint32_t& index) {
  return PackSearchFile(NarrowName(name).get(), index);
}

uint32_t ClassYFile::PackGetFileData(uint8_t*& data, uint32_t& size, uint32_t index) {
  data = nullptr;  // no buffer on any failure
  if (!PackValid()) return YPK_NOPACK;
  YPK_FILEINFO info;
  if (!ReadEntry(&info, index)) return YPK_NOTFOUND;
  // An empty entry succeeds with null data, whatever its method.
  if (info.originalSize == 0) {
    size = 0;
    return YPK_OK;
  }
  uint32_t fileSize;
  if (!OpenSize(fileSize)) return YPK_FAILED;
  // Worked in 64 bits. A data offset at or past the end leaves 0 available.
  uint64_t available = fileSize > info.dataOffset ? fileSize - info.dataOffset : 0;
  if (info.method == YPK_STORED) {
    if (info.originalSize > available) return YPK_FAILED;  // the pack is cut short
    uint8_t* bytes = static_cast<uint8_t*>(ClassYMemory::Alloc(info.originalSize));
    if (bytes == nullptr) return YPK_NOMEMORY;
    if (!ReadAt(info.dataOffset, bytes, info.originalSize)) {
      ClassYMemory::DeAlloc(bytes);
      return YPK_FAILED;
    }
    data = bytes;
    size = info.originalSize;
    return YPK_OK;
  }
  if (info.method != YPK_LZW && info.method != YPK_ZLIB) return YPK_BADDATA;
  if (info.storedSize > available) return YPK_FAILED;
  // This bounds the output allocation by the stored size. Worked example: 10 stored bytes allow at
  // most 10 * 1032 + 1024 = 11344 original bytes. The product is 64-bit, so it cannot wrap.
  if (info.storedSize == 0 || info.originalSize > info.storedSize * kMaxExpansion + 1024) return YPK_BADDATA;
  uint8_t* work = static_cast<uint8_t*>(ClassYMemory::Alloc(info.storedSize));
  if (work == nullptr) return YPK_NOMEMORY;
  if (!ReadAt(info.dataOffset, work, info.storedSize)) {
    ClassYMemory::DeAlloc(work);
    return YPK_FAILED;
  }
  uint8_t* bytes = static_cast<uint8_t*>(ClassYMemory::Alloc(info.originalSize));
  if (bytes == nullptr) {
    ClassYMemory::DeAlloc(work);
    return YPK_NOMEMORY;
  }
  // produced goes in as the buffer's capacity and comes out as the number of bytes expanded.
  // Anything other than exactly originalSize is bad data.
  uint32_t produced = info.originalSize;
  uint32_t expanded;
  if (info.method == YPK_LZW) {
    ClassYMemory memory;
    expanded = memory.UnCompress(bytes, produced, work, info.storedSize);
  } else {
    expanded = ClassYMemory::UnCompressZLib(bytes, produced, work, info.storedSize);
  }
  // The stored bytes are freed on both outcomes. Only the expanded block can reach the caller.
  ClassYMemory::DeAlloc(work);
  if (!expanded || produced != info.originalSize) {
    ClassYMemory::DeAlloc(bytes);
    return YPK_BADDATA;
  }
  data = bytes;
  size = produced;
  return YPK_OK;
}

uint32_t ClassYFile::PackGetFileData(uint8_t*& data, uint32_t& size, const char* name) {
  // data is cleared here as well, because the early returns come before the index overload's own
  // clearing.
  data = nullptr;
  if (!PackValid()) return YPK_NOPACK;
  uint32_t index;
  if (!PackSearchFile(name, index)) return YPK_NOTFOUND;
  return PackGetFileData(data, size, index);
}

uint32_t ClassYFile::PackGetFileData(uint8_t*& data, uint32_t& size, const char16_t* name) {
  return PackGetFileData(data, size, NarrowName(name).get());
}
