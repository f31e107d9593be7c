// ClassYFile: writing pack archives, extraction and conversion of the
// older YPCK form. Tools use these; the game only reads packs.
//
// No change is made in place: every change writes the whole new pack into a
// temporary file beside the old one ("<pack>_tmp", created only when that
// name is free), syncs it and renames it over the old pack (ycFReplace),
// whose handle the object then takes over. Any failure before the rename
// removes the temporary file and leaves the old pack as it was, byte for
// byte; after it the new pack is complete. Extraction likewise writes a
// temporary file and renames it to the target.
#include <cerrno>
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
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kTempTries = 100;  // "_tmp", then "_tmp1" to "_tmp99" where allowed
const char kDefaultVendor[] = "YARV";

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

// Creates a new file beside path for writing: path + "_tmp", or with
// numbered the first of "_tmp1" to "_tmp99" that is free as well. Never
// opens a file that exists. Null when none could be made.
YC_FILE* CreateBeside(char16_t* temp, const char16_t* path, bool numbered) {
  uint32_t n = ClassYStd::StrLen(path, YC_MAXPATH);
  for (uint32_t k = 0; k < (numbered ? kTempTries : 1); ++k) {
    char16_t suffix[8] = u"_tmp";
    if (k > 0) {
      uint32_t at = 4;
      if (k >= 10) suffix[at++] = static_cast<char16_t>(u'0' + k / 10);
      suffix[at++] = static_cast<char16_t>(u'0' + k % 10);
      suffix[at] = 0;
    }
    if (n + ClassYStd::StrLen(suffix, 8) >= static_cast<uint32_t>(YC_MAXPATH)) return nullptr;
    ClassYStd::StrCpy(temp, path, YC_MAXPATH);
    ClassYStd::StrCat(temp, suffix);
    int32_t error;
    YC_FILE* created = ycFOpen(error, temp, 4 | YC_FOPEN_EXCLUSIVE);
    if (created != nullptr || ycFLastError() != EEXIST) return created;
  }
  return nullptr;
}

}  // namespace

// Bytes written to a temporary pack, counted, within the 31-bit positions.
struct ClassYFile::PackOutput {
  YC_FILE* file;
  uint64_t position = 0;
  bool Put(const void* data, uint64_t n) {
    if (n == 0) return true;
    if (position + n > kMaxPosition || ycFWrite(file, data, static_cast<uint32_t>(n)) != 1) return false;
    position += n;
    return true;
  }
};

// What RebuildPack changes while it copies the pack.
struct ClassYFile::PackEdit {
  uint32_t drop = kNone;            // entry left out
  uint32_t put = kNone;             // entry given the new record and data; the count appends one
  const uint8_t* record = nullptr;  // YPK_RECORDSIZE bytes
  const uint8_t* data = nullptr;
  uint32_t dataSize = 0;
  const char* vendor = nullptr;     // a new vendor code, or the pack's
};

uint32_t ClassYFile::MoveData(uint32_t destination, uint32_t source, uint32_t length, uint32_t blockSize) {
  if (file == nullptr) return 0;
  if (length == 0 || destination == source) return 1;
  if (blockSize == 0) return 0;
  YMemoryBlock<uint8_t> block(blockSize, kMaxPosition);
  if (block.Get() == nullptr) return 0;
  uint64_t blocks = (static_cast<uint64_t>(length) + blockSize - 1) / blockSize;
  for (uint64_t k = 0; k < blocks; ++k) {
    // Downwards first block first, upwards last block first: overlaps copy right.
    uint64_t b = destination < source ? k : blocks - 1 - k;
    uint64_t offset = b * blockSize;
    uint32_t n = static_cast<uint32_t>(length - offset < blockSize ? length - offset : blockSize);
    if (source + offset > kMaxPosition || destination + offset > kMaxPosition) return 0;
    if (!ReadAt(static_cast<uint32_t>(source + offset), block.Get(), n) ||
        !WriteAt(static_cast<uint32_t>(destination + offset), block.Get(), n))
      return 0;
  }
  return 1;
}

// Copies length bytes of the open pack from position from to out.
bool ClassYFile::CopyOut(PackOutput& out, uint32_t from, uint64_t length, uint8_t* block) {
  for (uint64_t done = 0; done < length;) {
    uint32_t n = static_cast<uint32_t>(length - done < kMoveBlock ? length - done : kMoveBlock);
    if (from + done > kMaxPosition || !ReadAt(static_cast<uint32_t>(from + done), block, n) || !out.Put(block, n))
      return false;
    done += n;
  }
  return true;
}

// count + 1 slots: the record positions and the end of the data area. A
// table whose positions go backwards or leave the data area is damaged.
uint32_t ClassYFile::ReadTable(YMemoryBlock<uint32_t>& table, uint32_t& fileSize, uint32_t count) {
  table.Reset(nullptr);
  uint32_t headerSize = Get32(packHeader + 8);
  if (!OpenSize(fileSize) || static_cast<uint64_t>(count) * 4 + headerSize > fileSize) return YPK_FAILED;
  if (!table.Allocate(static_cast<uint64_t>(count) + 1)) return YPK_NOMEMORY;
  uint32_t* const slots = table.Get();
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

// Puts the finished temporary pack in the place of the open one and takes
// over its handle; a failure removes it and leaves the open pack as it was.
uint32_t ClassYFile::CommitPack(YC_FILE* temp, const char16_t* tempName) {
  if (ycFReplace(temp, file) != 0) {
    ycFClose(temp);
    ycFRemove(tempName);
    return YPK_FAILED;
  }
  file = temp;
  fileOpen = 1;
  openMode = 0;  // the new pack is open for reading and writing
  packIndex = nullptr;
  CheckPackHeader();
  Seek(0);
  return packHeaderValid ? YPK_OK : YPK_FAILED;
}

// Writes the pack, changed as edit says, as YPK2 into a temporary file and
// commits it. Entries of a YPK2 pack are copied as they stand (runs of
// neighbours at once); those of a YPCK pack get records of 92 bytes.
uint32_t ClassYFile::RebuildPack(const PackEdit& edit) {
  if (!PackValid()) return YPK_NOPACK;
  const uint32_t count = PackCount();
  const bool old = PackVersion() < kVersion;
  uint32_t fileSize;
  YMemoryBlock<uint32_t> table;
  if (old) {
    if (!OpenSize(fileSize)) return YPK_FAILED;
  } else if (uint32_t result = ReadTable(table, fileSize, count)) {
    return result;
  }
  const uint32_t newCount = count - (edit.drop < count ? 1 : 0) + (edit.put == count ? 1 : 0);
  YMemoryBlock<uint32_t> slots(static_cast<uint64_t>(newCount) + 1, kMaxPosition);
  YMemoryBlock<uint8_t> block(kMoveBlock, kMaxPosition);
  if (slots.Get() == nullptr || block.Get() == nullptr) return YPK_NOMEMORY;

  uint8_t header[YPK_HEADERSIZE];
  uint32_t vendor = edit.vendor != nullptr ? YFile_LongFCC(edit.vendor) : Get32(packHeader + 4);
  if (old) {
    NewHeader(header, vendor, newCount);
  } else {
    // The header as it stands (its padding included), made current.
    std::memcpy(header, packHeader, sizeof header);
    Put32(header + 4, vendor);
    Put32(header + 8, YPK_HEADERSIZE);
    header[12] = kVersion;
    Put32(header + 16, newCount);
    Put32(header + 20, 0);
    Put32(header + 20, YFile_QuickChecksum(header, YPK_HEADERSIZE));
  }

  char16_t tempName[YC_MAXPATH];
  YC_FILE* temp = CreateBeside(tempName, lastPath, false);
  if (temp == nullptr) return YPK_FAILED;
  PackOutput out{temp};
  bool ok = out.Put(header, YPK_HEADERSIZE);
  uint32_t n = 0;
  uint32_t runFrom = 0;
  uint64_t runLength = 0;  // old bytes still to copy as they stand
  auto flushRun = [&] {
    ok = ok && CopyOut(out, runFrom, runLength, block.Get());
    runLength = 0;
  };
  for (uint32_t k = 0; ok && k < count; ++k) {
    if (k == edit.drop) continue;
    if (k == edit.put) {
      flushRun();
      slots[n++] = static_cast<uint32_t>(out.position);
      ok = ok && out.Put(edit.record, YPK_RECORDSIZE) && out.Put(edit.data, edit.dataSize);
    } else if (old) {
      flushRun();
      YPK_FILEINFO info;
      ok = ok && ReadEntry(&info, k) && static_cast<uint64_t>(info.dataOffset) + info.storedSize <= fileSize;
      if (!ok) break;
      slots[n++] = static_cast<uint32_t>(out.position);
      uint8_t raw[YPK_RECORDSIZE];
      EncodeRecord(raw, info);  // time stamps of old entries are 0
      ok = out.Put(raw, YPK_RECORDSIZE) && CopyOut(out, info.dataOffset, info.storedSize, block.Get());
    } else {
      uint32_t from = table[k], length = table[k + 1] - table[k];
      if (runLength == 0 || runFrom + runLength != from) {
        flushRun();
        runFrom = from;
      }
      slots[n++] = static_cast<uint32_t>(out.position + runLength);
      runLength += length;
    }
  }
  flushRun();
  if (ok && edit.put == count) {
    slots[n++] = static_cast<uint32_t>(out.position);
    ok = out.Put(edit.record, YPK_RECORDSIZE) && out.Put(edit.data, edit.dataSize);
  }
  EncodeSlots(slots.Get(), newCount);
  ok = ok && out.Put(slots.Get(), 4ull * newCount);
  if (!ok) {
    ycFClose(temp);
    ycFRemove(tempName);
    return YPK_FAILED;
  }
  return CommitPack(temp, tempName);
}

uint32_t ClassYFile::PackNew(const char16_t* name, const char16_t* vendor) {
  Close();
  if (Exists(name)) return YPK_EXISTS;
  openMode = 0;
  char16_t path[YC_MAXPATH];
  if (!FullPath(path, name)) return YPK_FAILED;
  // Made whole before it is opened as a pack; never over a file that
  // appeared meanwhile.
  int32_t error;
  YC_FILE* created = ycFOpen(error, path, 4 | YC_FOPEN_EXCLUSIVE);
  if (created == nullptr) return ycFLastError() == EEXIST ? YPK_EXISTS : YPK_FAILED;
  uint8_t header[YPK_HEADERSIZE];
  NewHeader(header, vendor != nullptr ? YFile_LongFCC(vendor) : YFile_LongFCC(kDefaultVendor), 0);
  bool written = ycFWrite(created, header, YPK_HEADERSIZE) == 1;
  if (ycFClose(created) != 0 || !written) {
    ycFRemove(path);
    return YPK_FAILED;
  }
  if (!Open(path, 0) || !PackValid()) {
    Close();
    return YPK_FAILED;
  }
  return YPK_OK;
}

uint32_t ClassYFile::PackNew(const char* name, const char* vendor) {
  // The vendor is a code of four bytes, not a name: taken as it is.
  char16_t code[5] = {};
  for (int i = 0; i < 4 && vendor != nullptr && vendor[i] != 0; ++i) code[i] = static_cast<uint8_t>(vendor[i]);
  return PackNew(WideName(name).get(), vendor != nullptr ? code : nullptr);
}

uint32_t ClassYFile::PackAddFileData(const char* name, const uint8_t* data, uint32_t size, bool overwrite,
                                     uint8_t method, uint32_t fileTime, uint32_t addedTime) {
  if (!PackValid()) return YPK_NOPACK;
  YPK_FILEINFO info;
  std::memset(&info, 0, sizeof info);
  YFile_CheckStoreName(info.name, name);
  if (data == nullptr) size = 0;
  uint32_t count = PackCount(), j;
  bool replace = PackSearchFile(info.name, j) != 0;
  if (replace && !overwrite) return YPK_EXISTS;

  // The stored form: compressed only when that saves more than 4 bytes.
  const uint8_t* storedBytes = data;
  info.storedSize = size;
  info.method = YPK_STORED;
  YMemoryBlock<uint8_t> packed;
  if (size > 0 && (method == YPK_LZW || method == YPK_ZLIB)) {
    // The LZW stream of a tiny source is 18 bytes, more than size + 12.
    uint64_t room = static_cast<uint64_t>(size) + size / 100 + 12;
    if (room < 18) room = 18;
    YMemoryBlock<uint8_t> buffer(room, kMaxPosition);
    if (buffer.Get() == nullptr) return YPK_NOMEMORY;
    uint32_t packedSize = static_cast<uint32_t>(room);
    uint32_t done;
    if (method == YPK_LZW) {
      ClassYMemory memory;
      done = memory.Compress(buffer.Get(), packedSize, data, size);
    } else {
      done = ClassYMemory::CompressZLib(buffer.Get(), packedSize, data, size);
    }
    if (done && static_cast<uint64_t>(packedSize) + 4 < size) {
      packed.Swap(buffer);
      storedBytes = packed.Get();
      info.storedSize = packedSize;
      info.method = method;
    }
  }
  info.recordSize = YPK_RECORDSIZE;
  info.originalSize = size;
  info.fileTime = fileTime;
  info.addedTime = addedTime == YPK_TIME_NOW ? ClassYDevice().TimestampNow(false) : addedTime;

  uint8_t raw[YPK_RECORDSIZE];
  EncodeRecord(raw, info);
  PackEdit edit;
  edit.put = replace ? j : count;
  edit.record = raw;
  edit.data = storedBytes;
  edit.dataSize = info.storedSize;
  return RebuildPack(edit);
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
  YMemoryBlock<uint8_t> bytes;
  if (opened.size > 0) {
    if (!bytes.Allocate(opened.size)) return YPK_NOMEMORY;
    if (!source.Read(bytes.Get(), opened.size)) return YPK_FAILED;  // a short read is no entry
  }
  source.Close();  // only read: nothing to lose
  // An empty file becomes an empty entry.
  return PackAddFileData(entryName.get(), bytes.Get(), opened.size, overwrite, method, fileTime, fixedTime);
}

uint32_t ClassYFile::PackAddFile(const char* name, bool overwrite, uint8_t method, uint32_t fixedTime) {
  return PackAddFile(WideName(name).get(), overwrite, method, fixedTime);
}

uint32_t ClassYFile::PackDeleteFile(uint32_t index) {
  if (!PackValid()) return YPK_NOPACK;
  if (index >= PackCount()) return YPK_NOTFOUND;
  PackEdit edit;
  edit.drop = index;
  return RebuildPack(edit);
}

uint32_t ClassYFile::PackDeleteFile(const char* name) {
  if (!PackValid()) return YPK_NOPACK;
  uint32_t index;
  if (!PackSearchFile(name, index)) return YPK_NOTFOUND;
  return PackDeleteFile(index);
}

uint32_t ClassYFile::PackDeleteFile(const char16_t* name) { return PackDeleteFile(NarrowName(name).get()); }

bool ClassYFile::PackChangeVendor(const char* vendor) {
  if (vendor == nullptr || !PackValid()) return false;
  if (PackVersion() < kVersion) {
    PackEdit edit;  // converted on the way
    edit.vendor = vendor;
    return RebuildPack(edit) == YPK_OK;
  }
  // Everything stays as it stands but the vendor and the checksum; the
  // copy holds 28 bytes, a longer header keeps its further bytes.
  uint32_t fileSize;
  YMemoryBlock<uint8_t> block(kMoveBlock, kMaxPosition);
  if (!OpenSize(fileSize) || block.Get() == nullptr) return false;
  uint8_t kept[YPK_HEADERSIZE];
  std::memcpy(kept, packHeader, sizeof kept);
  uint32_t headerSize = Get32(packHeader + 8);
  Put32(packHeader + 4, YFile_LongFCC(vendor));
  Put32(packHeader + 20, HeaderChecksum(headerSize));
  uint32_t head = headerSize < YPK_HEADERSIZE ? headerSize : YPK_HEADERSIZE;
  char16_t tempName[YC_MAXPATH];
  YC_FILE* temp = CreateBeside(tempName, lastPath, false);
  PackOutput out{temp};
  bool ok = temp != nullptr && out.Put(packHeader, head) && CopyOut(out, head, fileSize - head, block.Get());
  std::memcpy(packHeader, kept, sizeof kept);  // CommitPack reads the new header
  if (temp != nullptr && !ok) {
    ycFClose(temp);
    ycFRemove(tempName);
  }
  return ok && CommitPack(temp, tempName) == YPK_OK;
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
  YMemoryBlock<uint8_t> owned;
  owned.Reset(data);
  // Written whole under a temporary name, then renamed: a failure leaves
  // no part of a file and an older file of the name as it was.
  char16_t temp[YC_MAXPATH];
  YC_FILE* out = CreateBeside(temp, target, true);
  if (out == nullptr) return YPK_FAILED;
  bool ok = size == 0 || ycFWrite(out, data, size) == 1;
  if (ycFClose(out) != 0) ok = false;
  if (!ok || ycFRename(target, temp) != 0) {
    ycFRemove(temp);
    return YPK_FAILED;
  }
  return YPK_OK;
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
  return RebuildPack(PackEdit{}) == YPK_OK;
}
