// CRC-32 against zlib's crc32, MD5 against the RFC 1321 test suite.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "foundation/ymod_file.h"
#include "foundation/ymod_std.h"
#include "tests/foundation/pack_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Reference CRC-32 from zlib, started from 0, so the result is the finished checksum with its
// inversions that CRCData must return.
uint32_t ZlibCrc(const std::string& s) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// 32 hex digits plus the terminator fill the 33-byte buffer that MD5Data writes.
std::string Md5(const std::string& s) {
  char text[33];
  ClassYStd::MD5Data(text, s.data(), static_cast<uint32_t>(s.size()));
  return text;
}

TEST(Crc, MatchesZlib) {
  EXPECT_EQ(0xCBF43926u, ClassYStd::CRCData("123456789", 9));  // the published check value
  // Empty input gives 0, the same as zlib's crc32 of nothing from a start of 0.
  EXPECT_EQ(0u, ClassYStd::CRCData("", 0));
  // Sizes run from one byte to just past 64 KiB, each filled with noise seeded by its own size.
  for (size_t n : {1u, 3u, 64u, 1000u, 65537u}) {
    std::string data = fixture::Noise(n, static_cast<uint32_t>(n));
    EXPECT_EQ(ZlibCrc(data), ClassYStd::CRCData(data.data(), static_cast<uint32_t>(n))) << n;
  }
}

TEST(Crc, RawUpdateHasNoInversions) {
  uint32_t table[256];
  ClassYStd_MakeCRCTable(table);
  // Spot-checks one entry of the generated table; a different polynomial or bit order would change
  // it.
  EXPECT_EQ(0x77073096u, table[1]);
  const uint8_t* digits = reinterpret_cast<const uint8_t*>("123456789");
  // The PNG code inverts around the update itself, possibly piece by piece.
  uint32_t crc = ClassYStd_UpdateCRC(table, 0xFFFFFFFFu, digits, 4);
  // Resuming from the first call's value over the other five bytes must equal a single pass, with
  // the final inversion left to the caller.
  crc = ClassYStd_UpdateCRC(table, crc, digits + 4, 5);
  EXPECT_EQ(0xCBF43926u, ~crc);
  // A length of zero, or a negative one, returns the incoming value unchanged.
  EXPECT_EQ(0x1234u, ClassYStd_UpdateCRC(table, 0x1234u, digits, 0));
  EXPECT_EQ(0x1234u, ClassYStd_UpdateCRC(table, 0x1234u, digits, -5));
}

TEST(Md5, Rfc1321Suite) {
  struct Case {
    const char* input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // Each case goes through both the length-taking MD5Data and the string form MD5Str, and both
  // must give the same lowercase hex.
  for (const Case& c : cases) {
    EXPECT_EQ(c.digest, Md5(c.input)) << c.input;
    char text[33];
    ClassYStd::MD5Str(text, c.input);
    EXPECT_STREQ(c.digest, text);
  }
  // The test's own MD5 agrees, so it can seal pack fixtures.
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", fixture::Md5Hex("abc"));
}

TEST(Md5, StepwiseUpdatesAcrossBlockEdges) {
  std::string data = fixture::Noise(300, 7);
  // Splits at 55, 56, 63, 64 and 65 end the first update around the 64-byte block edge and the
  // 56-byte point where padding spills into an extra block, so partly filled blocks carried
  // between updates are exercised.
  for (uint32_t split : {1u, 55u, 56u, 63u, 64u, 65u, 128u, 299u}) {
    YMD5_CONTEXT context;
    ClassYStd_MD5Init(&context);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data());
    ClassYStd_MD5Update(&context, p, split);
    ClassYStd_MD5Update(&context, p + split, 300 - split);
    char text[33];
    ClassYStd_MD5Finalize(text, &context);
    EXPECT_EQ(fixture::Md5Hex(data), text) << split;
  }
}

TEST(Md5, WideStringsHashTheirUnitsLowByteFirst) {
  char text[33];
  ClassYStd::MD5Str(text, u"abc");
  // Each char16_t unit is hashed as two bytes, low byte first, so u"abc" hashes like the six bytes
  // a,0,b,0,c,0.
  EXPECT_EQ(fixture::Md5Hex(std::string("a\0b\0c\0", 6)), text);
  ClassYStd::MD5Str(text, u"");
  EXPECT_STREQ("d41d8cd98f00b204e9800998ecf8427e", text);
}

TEST(Md5, Files) {
  TempDir dir;
  char text[33];
  // Exactly one 8192-byte block, and one block plus a single byte.
  for (size_t n : {0u, 8192u, 8193u, 20000u}) {
    std::string data = fixture::Noise(n, 3);
    WriteFile(dir.file("f.bin"), data);
    ClassYStd::MD5File(text, dir.file("f.bin").c_str());
    EXPECT_EQ(fixture::Md5Hex(data), text) << n;
  }
  // A file that cannot be opened yields the digest of empty input, not an error.
  ClassYStd::MD5File(text, dir.file("missing").c_str());
  EXPECT_STREQ("d41d8cd98f00b204e9800998ecf8427e", text);

  // An open file is hashed from its position to its end.
  WriteFile(dir.file("g.bin"), "0123456789");
  ClassYFile file;
  ASSERT_EQ(1u, file.Open(dir.file("g.bin").c_str(), 1));
  // Seeking past "0123" leaves six bytes to hash.
  file.Seek(4);
  ClassYStd::MD5File(text, &file);
  EXPECT_EQ(fixture::Md5Hex("456789"), text);
}

TEST(Md5, QuickChecksumTakesDigitsFiveToEight) {
  // MD5("abc") = 90015 0983 cd24...: characters 5-8 are "0983".
  uint32_t expected = ('0' | '9' << 8 | '8' << 16 | static_cast<uint32_t>('3') << 24) + 692792u;
  // The expected value packs digest characters five to eight into a word, first character in the
  // low byte, then adds the fixed 692792 the quick checksum applies; the fixture's version must
  // agree.
  EXPECT_EQ(expected, YFile_QuickChecksum("abc", 3));
  EXPECT_EQ(fixture::QuickChecksum("abc"), YFile_QuickChecksum("abc", 3));
}

}  // namespace
