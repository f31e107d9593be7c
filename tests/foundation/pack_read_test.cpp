// Pack archive reading, over packs built by the test's own fixture writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/ymod_file.h"
#include "foundation/ymod_memory.h"
#include "tests/foundation/pack_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using fixture::Entry;

// Builds an entry whose stored bytes are the reference LZW stream for method 1 and a zlib stream
// for any other method, while originalSize keeps the unpacked length the reader must reproduce.
Entry Compressed(const std::string& name, const std::string& bytes, uint8_t method) {
  Entry e;
  e.name = name;
  e.stored = method == 1 ? fixture::Lzw(bytes) : fixture::Deflate(bytes);
  e.originalSize = static_cast<uint32_t>(bytes.size());
  e.method = method;
  return e;
}

// A pack file in a temporary folder, opened for reading.
class PackRead : public ::testing::Test {
 protected:
  // Open is asserted to return 1 even for bytes that are not a pack; whether the pack is valid is
  // checked separately through PackValid. Mode 1 is the reading mode throughout these tests.
  void Load(const std::string& bytes, uint8_t mode = 1) {
    WriteFile(path(), bytes);
    ASSERT_EQ(1u, pack.Open(path().c_str(), mode)) << "every file opens, pack or not";
  }
  std::string path() const { return dir.file("test.ypk"); }
  // Entry data by name, with the result code.
  uint32_t Data(const char* name, std::string& out) {
    // Placeholder pointer and size that a call leaving them untouched would expose: on success
    // both must be overwritten, and on failure the pointer must come back null.
    uint8_t* data = reinterpret_cast<uint8_t*>(1);
    uint32_t size = 12345;
    uint32_t r = pack.PackGetFileData(data, size, name);
    out.clear();
    // A successful call with a null buffer is accepted only for an empty entry, so size must then
    // be 0.
    if (r == YPK_OK && data != nullptr) out.assign(reinterpret_cast<char*>(data), size);
    if (r == YPK_OK && data == nullptr) {
      EXPECT_EQ(0u, size);
    }
    if (r != YPK_OK) {
      EXPECT_EQ(nullptr, data) << "no buffer on failure";
    }
    // Only a buffer from a successful call is freed; on failure DeAlloc gets null, never the
    // placeholder pointer 1.
    ClassYMemory::DeAlloc(r == YPK_OK ? data : nullptr);
    return r;
  }
  TempDir dir;
  ClassYFile pack;
};

// Built once for the whole file, so every test compares against the same 3000 text bytes and 700
// noise bytes from seed 11.
const std::string kText = fixture::Text(3000);
const std::string kNoise = fixture::Noise(700, 11);

// Four entries in a fixed order (stored, LZW, zlib, empty stored), so indices 0 to 3 in the tests
// below refer to them. Only the stored noise entry carries nonzero times.
std::vector<Entry> Mixed() {
  Entry stored = fixture::Stored("noise.bin", kNoise);
  stored.fileTime = 1000000;
  stored.addedTime = 2000000;
  return {stored, Compressed("level01.dat", kText, 1), Compressed("title.png", kText + kText, 2),
          fixture::Stored("empty.txt", "")};
}

TEST_F(PackRead, EntriesOfEveryMethod) {
  Load(fixture::Ypk2(Mixed(), "GAME"));
  EXPECT_TRUE(pack.PackValid());
  EXPECT_EQ(4u, pack.PackContainFiles());
  char vendor[5];
  ASSERT_EQ(1u, pack.PackGetVendor(vendor));
  EXPECT_STREQ("GAME", vendor);
  std::string out;
  EXPECT_EQ(YPK_OK, Data("noise.bin", out));
  EXPECT_EQ(kNoise, out);
  // Name lookup ignores case: the entry was stored as "level01.dat".
  EXPECT_EQ(YPK_OK, Data("LEVEL01.DAT", out));
  EXPECT_EQ(kText, out);
  EXPECT_EQ(YPK_OK, Data("gfx\\sub/Title.PNG", out)) << "the path goes, the case is ignored";
  EXPECT_EQ(kText + kText, out);
  EXPECT_EQ(YPK_OK, Data("empty.txt", out));
  EXPECT_EQ(YPK_NOTFOUND, Data("absent.txt", out));

  YPK_FILEINFO info;
  ASSERT_EQ(1u, pack.PackGetFileInfo(&info, 0u, false));
  EXPECT_EQ(92u, info.recordSize);
  EXPECT_STREQ("noise.bin", info.name);
  // The first record starts right after the 28-byte header and takes 92 bytes, so its data begins
  // at 120.
  EXPECT_EQ(28u + 92u, info.dataOffset);
  EXPECT_EQ(700u, info.originalSize);
  EXPECT_EQ(1000000u, info.fileTime);
  EXPECT_EQ(2000000u, info.addedTime);
  ASSERT_EQ(1u, pack.PackGetFileInfo(&info, u"title.png", false));
  EXPECT_EQ(2, info.method);
  // Index 4 is one past the last of the four entries, so the call fails.
  EXPECT_EQ(0u, pack.PackGetFileInfo(&info, 4u, false));
  uint32_t index = 99;
  EXPECT_EQ(1u, pack.PackSearchFile(u"EMPTY.TXT", index));
  EXPECT_EQ(3u, index);
}

TEST_F(PackRead, NameIndex) {
  Load(fixture::Ypk2(Mixed()));
  // The index is a block of 64-byte name slots in entry order; slot 2, at byte 128, holds the
  // third entry. The caller owns the block and frees it at the end.
  char* index = pack.PackBuildIndex();
  ASSERT_NE(nullptr, index);
  EXPECT_STREQ("title.png", index + 2 * 64);
  uint32_t i;
  EXPECT_EQ(1u, pack.PackSearchFile("Title.png", i));
  EXPECT_EQ(2u, i);
  // Open forgets the index; the caller may hand it back.
  pack.Open(path().c_str(), 1);
  EXPECT_EQ(nullptr, pack.packIndex);
  pack.PackUseIndex(index);
  EXPECT_EQ(1u, pack.PackSearchFile("empty.txt", i));
  EXPECT_EQ(3u, i);
  // The index is detached before it is freed, so the pack never holds a pointer to freed memory.
  pack.PackUseIndex(nullptr);
  ClassYMemory::DeAlloc(index);
}

TEST_F(PackRead, EmptyPack) {
  std::string bytes = fixture::Ypk2({});
  // A pack without entries is the 28-byte header alone: no records and no table.
  EXPECT_EQ(28u, bytes.size());
  Load(bytes);
  EXPECT_TRUE(pack.PackValid());
  EXPECT_EQ(0u, pack.PackContainFiles());
  uint32_t i;
  EXPECT_EQ(0u, pack.PackSearchFile("x", i));
  // With no entries there is nothing to index, so no block is returned.
  EXPECT_EQ(nullptr, pack.PackBuildIndex());
}

TEST_F(PackRead, StoreNames) {
  char out[64];
  std::string seventy(70, 'n');
  // The output buffer holds 63 characters plus the terminator; a 70-character name without an
  // extension keeps its first 63.
  YFile_CheckStoreName(out, seventy.c_str());
  EXPECT_EQ(seventy.substr(0, 63), out);
  // The extension survives the cut: 66 n's plus ".png" is 70 characters, so the stem is shortened
  // to 59 to leave room for the 4 extension characters, giving 63.
  YFile_CheckStoreName(out, (seventy.substr(0, 66) + ".png").c_str());
  EXPECT_EQ(seventy.substr(0, 59) + ".png", out);
  // Worked case: substr(0, 31) is "a", "." and 29 e's; substr(1, 32) is "." and 31 e's. Together
  // they make 63 characters.
  std::string longExtension = "a." + std::string(70, 'e');
  YFile_CheckStoreName(out, longExtension.c_str());
  // 31 characters of the name, then 32 of the extension, dot included.
  EXPECT_EQ(longExtension.substr(0, 31) + longExtension.substr(1, 32), out);
  // Both separators are stripped and only the last path part is kept, with its case unchanged.
  YFile_CheckStoreName(out, u"dir\\sub/Name.Png");
  EXPECT_STREQ("Name.Png", out);
  // A name ending in a separator has no last part, so the stored name is empty.
  YFile_CheckStoreName(out, "folder/");
  EXPECT_STREQ("", out);
}

TEST_F(PackRead, OldFormat) {
  Entry lzw = Compressed("gfx/level/tiles.bmp", kText, 1);
  // The old format keeps folder names in the directory, but lookups and entry info use only the
  // final part, as the following checks show.
  Load(fixture::Ypck({fixture::Stored("snd\\jump.wav", "RIFFdata"), lzw, fixture::Stored("x/none", "")}, "OLDP"));
  ASSERT_TRUE(pack.PackValid());
  EXPECT_EQ(3u, pack.PackContainFiles());
  char vendor[5];
  pack.PackGetVendor(vendor);
  EXPECT_STREQ("OLDP", vendor);
  std::string out;
  EXPECT_EQ(YPK_OK, Data("jump.wav", out));
  EXPECT_EQ("RIFFdata", out);
  EXPECT_EQ(YPK_OK, Data("TILES.BMP", out));
  EXPECT_EQ(kText, out);
  YPK_FILEINFO info;
  ASSERT_EQ(1u, pack.PackGetFileInfo(&info, 1u, false));
  EXPECT_STREQ("tiles.bmp", info.name);
  // 32 header bytes plus 3 directory entries of 152 bytes each, plus the 8 bytes of the first
  // entry's data: 32 + 456 + 8 = 496.
  EXPECT_EQ(32u + 3 * 152 + 8, info.dataOffset);
  // The old format has no time fields, so both times read as zero.
  EXPECT_EQ(0u, info.fileTime);
  EXPECT_EQ(0u, info.addedTime);
}

TEST_F(PackRead, LocalTimeStamps) {
  Entry e = fixture::Stored("a", "1");
  e.fileTime = 1800;
  e.addedTime = 7200;
  Load(fixture::Ypk2({e}));
  // With this zone local time is UTC minus 3600: addedTime 7200 becomes 3600. fileTime 1800 would
  // go below zero, and the test expects 0 for it.
  setenv("TZ", "XXX1", 1);  // one hour west of UTC: offset -3600
  tzset();
  YPK_FILEINFO info;
  ASSERT_EQ(1u, pack.PackGetFileInfo(&info, 0u, true));
  // The zone is restored straight after the call, so later tests do not run in the shifted zone.
  unsetenv("TZ");
  tzset();
  EXPECT_EQ(0u, info.fileTime);
  EXPECT_EQ(3600u, info.addedTime);
}

TEST_F(PackRead, HeaderChecks) {
  std::string good = fixture::Ypk2(Mixed());
  std::string changed = good;
  // Offset 16 holds the entry count. Changing it without Reseal leaves the stored checksum wrong,
  // so the whole pack must read as invalid.
  changed[16] ^= 1;  // the count, checksum left as it was
  Load(changed);
  EXPECT_FALSE(pack.PackValid());
  std::string out;
  // An invalid pack answers NOPACK rather than NOTFOUND, reports zero entries and gives no vendor.
  EXPECT_EQ(YPK_NOPACK, Data("noise.bin", out));
  EXPECT_EQ(0u, pack.PackContainFiles());
  char vendor[5];
  EXPECT_EQ(0u, pack.PackGetVendor(vendor));

  // A longer header is covered by the checksum as a whole.
  Load(fixture::Ypk2(Mixed(), "LONG", 40));
  EXPECT_TRUE(pack.PackValid());
  EXPECT_EQ(YPK_OK, Data("level01.dat", out));
  EXPECT_EQ(kText, out);
  std::string longer = fixture::Ypk2(Mixed(), "LONG", 40);
  // Byte 35 lies in the padding; changing it without resealing must make the pack invalid.
  longer[35] = 'x';
  Load(longer);
  EXPECT_FALSE(pack.PackValid());

  // Inputs too short or of the wrong kind: empty, a bare three-character fragment, a YPK2 start
  // with no full header, 24 bytes against the 32-byte YPCK header, and text.
  for (const std::string& text : {std::string(""), std::string("YPK"), std::string("YPK2short"),
                                  std::string("YPCK") + std::string(20, '\0'), std::string("plain text file")}) {
    Load(text);
    EXPECT_FALSE(pack.PackValid()) << text;
  }
}

TEST_F(PackRead, HugeCountsAreRefused) {
  // The checksum is resealed, so only the size of the count can cause the refusal, whether the
  // count is large or at the top of the 32-bit range.
  for (uint32_t count : {10000u, 0x40000000u, 0xFFFFFFFFu}) {
    std::string bytes = fixture::Ypk2(Mixed());
    fixture::SetLe32(bytes, 16, count);
    fixture::Reseal(bytes);
    Load(bytes);
    EXPECT_FALSE(pack.PackValid()) << count;
    EXPECT_EQ(nullptr, pack.PackBuildIndex());
  }
  std::string old = fixture::Ypck({fixture::Stored("a", "1")});
  // The old pack has one entry and only a few hundred bytes, far too small for the count written
  // at offset 16.
  fixture::SetLe32(old, 16, 0x01000000u);
  Load(old);
  EXPECT_FALSE(pack.PackValid());
}

TEST_F(PackRead, DamagedEntries) {
  std::string out;
  // Cut short inside the last entry's data: a failure, not success.
  std::vector<Entry> entries = {fixture::Stored("a", kNoise), fixture::Stored("b", kNoise)};
  std::string cut = fixture::Ypk2(entries);
  // The last 8 bytes are the table of record positions (4 bytes per entry) and are kept while 100
  // bytes of b's data are cut out in front of them.
  std::string table = cut.substr(cut.size() - 8);
  cut = cut.substr(0, cut.size() - 8 - 100) + table;
  Load(cut);
  ASSERT_TRUE(pack.PackValid());
  EXPECT_EQ(YPK_OK, Data("a", out));
  // Entry a lies wholly before the cut and still reads; b's data runs past the end of the file, so
  // b fails.
  EXPECT_EQ(YPK_FAILED, Data("b", out));

  // A record position past the end of the file.
  std::string far = fixture::Ypk2(entries);
  // The last 4 bytes give the second entry's record position; it now points far past the end of
  // the file.
  fixture::SetLe32(far, far.size() - 4, 0x7FFFFF00u);
  Load(far);
  YPK_FILEINFO info;
  EXPECT_EQ(0u, pack.PackGetFileInfo(&info, 1u, false));
  uint8_t* data = nullptr;
  uint32_t size;
  // A record that cannot be read makes its entry unknown by index, so the result is NOTFOUND
  // rather than FAILED.
  EXPECT_EQ(YPK_NOTFOUND, pack.PackGetFileData(data, size, 1u));
  EXPECT_EQ(YPK_OK, Data("a", out)) << "the other entry still reads";

  // Record sizes: 0 is unreadable, a short record reads as zeros, a long one
  // is read as far as ours goes with the data behind all of it.
  Entry zero = fixture::Stored("z", "zz");
  zero.recordSize = 0;
  Entry shortRecord = fixture::Stored("short", "ss");
  shortRecord.recordSize = 70;
  Entry longRecord = fixture::Stored("long", "LL");
  longRecord.recordSize = 120;
  // As the expectations below show, the fixture still writes z's record as a full 92 bytes
  // although its size is 0, which is how the 92 in the short entry's offset arises.
  Load(fixture::Ypk2({zero, shortRecord, longRecord}));
  EXPECT_EQ(0u, pack.PackGetFileInfo(&info, 0u, false));
  ASSERT_EQ(1u, pack.PackGetFileInfo(&info, 1u, false));
  EXPECT_STREQ("short", info.name);
  // The size field lies beyond the 70 bytes of the short record, so it reads as zero.
  EXPECT_EQ(0u, info.originalSize);
  // 28 header + 92 for z's record + 2 for z's data + 70 for the short record = 192.
  EXPECT_EQ(28u + 92 + 2 + 70, info.dataOffset);
  EXPECT_EQ(YPK_OK, Data("long", out));
  EXPECT_EQ("LL", out);

  // A name without a terminator ends at 63 characters.
  Load(fixture::Ypk2({fixture::Stored(std::string(64, 'N'), "n")}));
  ASSERT_EQ(1u, pack.PackGetFileInfo(&info, 0u, false));
  // The 64th character is dropped: a name holds at most 63 characters.
  EXPECT_EQ(std::string(63, 'N'), info.name);
}

TEST_F(PackRead, DamagedStreams) {
  std::string out;
  Entry zlib = Compressed("z", kText, 2);
  // One bit flipped in the middle of the zlib stream.
  zlib.stored[zlib.stored.size() / 2] ^= 0x40;
  Entry lzw = Compressed("l", kText, 1);
  lzw.stored.resize(lzw.stored.size() / 2);  // expands to fewer bytes than it claims
  Entry claims = Compressed("c", kText, 1);
  // The LZW stream is intact, but it yields 10 bytes fewer than the entry claims.
  claims.originalSize += 10;
  Entry method = fixture::Stored("m", "abc");
  // Method 7 is neither stored (0), LZW (1) nor zlib (2).
  method.method = 7;
  Entry huge = Compressed("h", kText, 2);
  huge.originalSize = 0xFFFFFFF0u;  // far beyond what the stream can hold
  Entry bare = fixture::Stored("b", "");
  bare.method = 2;
  // A zlib entry with no stored bytes that still claims 50 bytes of output.
  bare.originalSize = 50;
  Load(fixture::Ypk2({zlib, lzw, claims, method, huge, bare}));
  // Every damaged stream is reported as BADDATA, not as FAILED or NOTFOUND.
  for (const char* name : {"z", "l", "c", "m", "h", "b"}) EXPECT_EQ(YPK_BADDATA, Data(name, out)) << name;
}

}  // namespace

namespace {

// The fuzz seeds come from a Python generator (hashlib's MD5, zlib, an LZW
// encoder of its own): the engine must read them as written.
TEST(PackSeeds, GeneratedPacksRead) {
  // VOSTREL_SOURCE_DIR comes from the build; the seed packs sit in the checked-in fuzz corpus.
  std::string folder = std::string(VOSTREL_SOURCE_DIR) + "/fuzz/corpus/fuzz_pack_reader/";
  std::string text;
  for (int i = 0; i < 20; ++i) text += "the hero jumps over a crate and finds coins near island five\n";
  // The expected bytes are rebuilt here: 300 A's, 200 B's, then 100 repeats of "AB", 700 bytes in
  // all.
  std::string runs = std::string(300, 'A') + std::string(200, 'B');
  for (int i = 0; i < 100; ++i) runs += "AB";
  struct Case {
    const char* file;
    const char* entry;
    std::string bytes;
  } cases[] = {{"ypk2_mixed", "stored.txt", "plain bytes"},
               {"ypk2_mixed", "level.dat", text},
               {"ypk2_mixed", "title.png", runs},
               {"ypck", "font.bmp", runs},
               {"ypck", "jump.wav", "RIFF...."}};
  for (const Case& c : cases) {
    ClassYFile pack;
    // Each case gets a fresh ClassYFile, so no state carries from one seed pack to the next.
    ASSERT_EQ(1u, pack.Open((folder + c.file).c_str(), 1)) << c.file;
    ASSERT_TRUE(pack.PackValid()) << c.file;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(YPK_OK, pack.PackGetFileData(data, size, c.entry)) << c.entry;
    EXPECT_EQ(c.bytes, std::string(reinterpret_cast<char*>(data), size)) << c.entry;
    ClassYMemory::DeAlloc(data);
  }
}

}  // namespace
