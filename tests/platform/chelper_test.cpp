#include "platform/chelper.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::u16string U16(const std::vector<uint16_t>& units) {
  return std::u16string(units.begin(), units.end());
}

TEST(PlatformString, LengthStopsAtMax) {
  EXPECT_EQ(2u, ycStrLen("abc", 2));
  EXPECT_EQ(3u, ycStrLen(u"abc", 100));
  EXPECT_EQ(0u, ycStrLen("abc", 0));
  EXPECT_EQ(0u, ycStrLen(u"", 10));
}

TEST(PlatformString, CopyLimits) {
  char dst[8] = "xxxxxxx";
  ycStrCpy(dst, "abc", 0);
  EXPECT_STREQ("xxxxxxx", dst);  // limit 0 writes nothing
  ycStrCpy(dst, "abc", 1);
  EXPECT_STREQ("", dst);
  ycStrCpy(dst, "abcdef", 4);
  EXPECT_STREQ("abc", dst);

  std::u16string big(20000, u'a');
  std::vector<char16_t> out(20001, u'z');
  ycStrCpy(out.data(), big.c_str(), -1);
  EXPECT_EQ(16383u, ycStrLen(out.data(), 20000));
}

TEST(PlatformString, CopyWidensAndNarrows) {
  char16_t wide[4];
  ycStrCpy(wide, "\xE9", 4);
  EXPECT_EQ(0x00E9, wide[0]);
  char narrow[4];
  const char16_t euro[] = {0x20AC, 0};
  ycStrCpy(narrow, euro, 4);
  EXPECT_EQ(static_cast<char>(0xAC), narrow[0]);
}

TEST(PlatformString, Cat) {
  char16_t buf[32] = u"res/";
  ycStrCat(buf, "gfx.ypk");
  EXPECT_EQ(std::u16string(u"res/gfx.ypk"), buf);
  char nb[32] = "a";
  ycStrCat(nb, u"bc");
  EXPECT_STREQ("abc", nb);
}

TEST(PlatformString, IntToStr) {
  struct Case {
    int32_t value;
    uint8_t base;
    bool isSigned;
    const char* text;
  } cases[] = {
      {-255, 16, true, "-FF"},      {-255, 16, false, "FFFFFF01"}, {0, 10, true, "0"},
      {35, 36, true, "Z"},          {5, 2, false, "101"},          {2147483647, 10, true, "2147483647"},
      {-1, 2, false, "11111111111111111111111111111111"},
  };
  for (const Case& c : cases) {
    char out[40];
    ycIntToStr(out, c.value, c.base, c.isSigned);
    EXPECT_STREQ(c.text, out) << c.value << " base " << int(c.base);
    char16_t wide[40];
    ycIntToStr(wide, c.value, c.base, c.isSigned);
    EXPECT_EQ(std::string(c.text), std::string(wide, wide + ycStrLen(wide, 40)));
  }
  for (uint8_t base : {0, 1, 37}) {
    char out[4] = "xy";
    ycIntToStr(out, 5, base, true);
    EXPECT_STREQ("xy", out);
  }
}

TEST(PlatformString, StrToInt) {
  struct Case {
    const char* text;
    uint8_t base;
    int32_t value;
  } cases[] = {
      {"-7f", 16, -127}, {"12 ", 10, 0}, {"", 10, 0},  {"-", 10, 0},    {"+1", 10, 0},
      {"zz", 36, 1295},  {"19", 8, 0},   {"10", 1, 0}, {"10", 37, 0},   {"4294967295", 10, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value, ycStrToInt(c.text, c.base)) << c.text;
    std::u16string w(c.text, c.text + std::string(c.text).size());
    EXPECT_EQ(c.value, ycStrToInt(w.c_str(), c.base)) << c.text;
  }
}

TEST(PlatformString, Utf8EncodeLimits) {
  char out[8] = "zzzzzzz";
  const char16_t e_acute[] = {0x00E9, 0};
  ycStrToUtf8(out, e_acute, 2);
  EXPECT_STREQ("", out);  // the two bytes would reach the limit
  ycStrToUtf8(out, e_acute, 3);
  EXPECT_STREQ("\xC3\xA9", out);
  const char16_t euro[] = {0x20AC, 'x', 0};
  ycStrToUtf8(out, euro, -1);
  EXPECT_STREQ("\xE2\x82\xAC" "x", out);
  char untouched[2] = "q";
  ycStrToUtf8(untouched, euro, 0);
  EXPECT_STREQ("q", untouched);
}

TEST(PlatformString, Utf8Decode) {
  char16_t out[8];
  ycUtf8ToStr(out, "\xE2\x82\xAC", -1);
  EXPECT_EQ(U16({0x20AC}), out);
  ycUtf8ToStr(out, "abc", 1);
  EXPECT_EQ(std::u16string(), out);
  ycUtf8ToStr(out, "abc", 3);
  EXPECT_EQ(std::u16string(u"ab"), out);
}

TEST(PlatformString, Utf8CutShortStopsAtTerminator) {
  // A three-byte lead followed by one byte and the end: nothing past the terminator is read.
  const char src[] = {'\xE2', '\x82', 0, 'X', 'X', 0};
  char16_t out[8];
  ycUtf8ToStr(out, src, -1);
  EXPECT_EQ(U16({0xDCE2, 0xDC82}), out);
}

struct DecodeCase {
  const char* what;
  std::string bytes;
  std::vector<uint16_t> units;      // ycUtf8ToStr
  std::vector<uint16_t> nameUnits;  // ycUtf8ToName, when it differs
};

// Deliberate: four-byte sequences were once cut to 16 bits with the lead
// byte's bits dropped (F0 9F 98 80 gave 0xF600), and bytes that are no UTF-8
// passed as Latin-1 or as parts of another character, so a name the system
// gave came back as another name. Now every byte string decodes to units
// that give the same bytes back: a surrogate pair for a four-byte sequence,
// and 0xDC00 + byte for each byte that starts no valid shortest sequence.
// A "\" of a name from the system is a unit of its own, no separator.
TEST(PlatformString, DeliberateUtf8DecodingGivesEveryByteBack) {
  const DecodeCase cases[] = {
      {"ASCII", "A/z", {'A', '/', 'z'}, {}},
      {"two bytes", "\xC3\xA9", {0xE9}, {}},
      {"three bytes", "\xE2\x82\xAC", {0x20AC}, {}},
      {"the last below the surrogates", "\xED\x9F\xBF", {0xD7FF}, {}},
      {"four bytes", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}, {}},
      {"the last code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}, {}},
      {"a stray continuation", "\x80" "A\xBF", {0xDC80, 'A', 0xDCBF}, {}},
      {"Latin-1", "caf\xE9", {'c', 'a', 'f', 0xDCE9}, {}},
      {"a lead without its continuation", "\xC3" "A", {0xDCC3, 'A'}, {}},
      {"an overlong slash", "\xC0\xAF", {0xDCC0, 0xDCAF}, {}},
      {"an overlong two-byte form", "\xC1\xBF", {0xDCC1, 0xDCBF}, {}},
      {"an overlong three-byte form", "\xE0\x80\xAF", {0xDCE0, 0xDC80, 0xDCAF}, {}},
      {"an overlong four-byte form", "\xF0\x8F\xBF\xBF", {0xDCF0, 0xDC8F, 0xDCBF, 0xDCBF}, {}},
      {"an encoded surrogate", "\xED\xA0\x80", {0xDCED, 0xDCA0, 0xDC80}, {}},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", {0xDCF4, 0xDC90, 0xDC80, 0xDC80}, {}},
      {"bytes F5 to FF", "\xF5\xF8\xFE\xFF", {0xDCF5, 0xDCF8, 0xDCFE, 0xDCFF}, {}},
      {"a four-byte sequence cut by the end", "a\xF0\x9F\x98", {'a', 0xDCF0, 0xDC9F, 0xDC98}, {}},
      {"a backslash", "a\\b", {'a', '\\', 'b'}, {'a', YC_UNIT_BACKSLASH, 'b'}},
  };
  for (const DecodeCase& c : cases) {
    for (bool name : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (name ? " (a name from the system)" : ""));
      const std::vector<uint16_t>& expected = name && !c.nameUnits.empty() ? c.nameUnits : c.units;
      char16_t units[16];
      if (name)
        ycUtf8ToName(units, c.bytes.c_str(), -1);
      else
        ycUtf8ToStr(units, c.bytes.c_str(), -1);
      EXPECT_EQ(U16(expected), units);
      char bytes[32];
      ycStrToUtf8(bytes, units, -1);
      EXPECT_EQ(c.bytes, bytes);
      EXPECT_EQ(c.bytes.size(), ycUtf8Length(units));
    }
  }
}

struct EncodeCase {
  const char* what;
  std::vector<uint16_t> units;
  std::string bytes;
};

// Units the program made need not be valid UTF-16: a lone surrogate that is
// no reserved unit gives U+FFFD, never a byte of its own (a "/" or the
// terminator), and never more than three bytes.
TEST(PlatformString, Utf8EncodesEveryUnitSafely) {
  const EncodeCase cases[] = {
      {"a pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {"a lone high surrogate", {0xD83D, 'x'}, "\xEF\xBF\xBD" "x"},
      {"a high surrogate at the end", {'x', 0xDBFF}, "x\xEF\xBF\xBD"},
      {"a lone low surrogate", {0xDE00}, "\xEF\xBF\xBD"},
      {"two high surrogates", {0xD800, 0xD800, 0xDC00}, "\xEF\xBF\xBD\xF0\x90\x80\x80"},
      {"a low unit of no byte", {0xDC00, 0xDC2F, 0xDC41, 0xDD00}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"reserved units", {0xDC80, 0xDCE9, 0xDCFF, YC_UNIT_BACKSLASH}, "\x80\xE9\xFF\\"},
      {"a high surrogate before a reserved unit is a pair", {0xD800, 0xDCE9}, "\xF0\x90\x83\xA9"},
      {"the last unit", {0xFFFF}, "\xEF\xBF\xBF"},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string units = U16(c.units);
    char bytes[32];
    ycStrToUtf8(bytes, units.c_str(), -1);
    EXPECT_EQ(c.bytes, bytes);
    EXPECT_EQ(c.bytes.size(), ycUtf8Length(units.c_str()));
  }
}

// Limits count whole characters: a pair is one four-byte character and two units.
TEST(PlatformString, Utf8LimitsNeverSplitAPair) {
  const std::u16string smile = U16({'a', 0xD83D, 0xDE00, 0});
  char bytes[8] = "zzzzzzz";
  ycStrToUtf8(bytes, smile.c_str(), 5);
  EXPECT_STREQ("a", bytes) << "the pair's four bytes would reach the limit";
  ycStrToUtf8(bytes, smile.c_str(), 6);
  EXPECT_STREQ("a\xF0\x9F\x98\x80", bytes);
  char16_t units[8];
  ycUtf8ToStr(units, "a\xF0\x9F\x98\x80", 3);
  EXPECT_EQ(std::u16string(u"a"), units) << "one unit left: the pair stops the conversion";
  ycUtf8ToStr(units, "a\xF0\x9F\x98\x80" "b", 4);
  EXPECT_EQ(U16({'a', 0xD83D, 0xDE00}), units);
  ycUtf8ToName(units, "\\\\", 2);
  EXPECT_EQ(U16({YC_UNIT_BACKSLASH}), units);
}

// The code points of UTF-16 units, a pair taken as one.
std::vector<uint32_t> CodePoints(const char16_t* units) {
  std::vector<uint32_t> points;
  for (uint32_t i = 0; units[i] != 0; ++i) {
    if (units[i] >= 0xD800 && units[i] <= 0xDBFF && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      points.push_back(0x10000 + ((units[i] - 0xD800u) << 10) + (units[i + 1] - 0xDC00u));
      ++i;
    } else {
      points.push_back(units[i]);
    }
  }
  return points;
}

// Random byte strings, many of them no UTF-8: bytes -> units -> bytes is the
// identity, and where iconv (which shares nothing with this code) takes the
// bytes as UTF-8, the units are its code points. (UCS-4 is among the
// converters a static C library has built in.)
TEST(PlatformString, Utf8NamesFromTheSystemRoundTrip) {
  iconv_t oracle = iconv_open("UCS-4LE", "UTF-8");
  ASSERT_NE(reinterpret_cast<iconv_t>(-1), oracle);
  std::mt19937 draw(45);
  // Bytes that make sequences likely: ASCII and "\", continuations, leads of every length, bytes never in UTF-8.
  const uint8_t pieces[] = {'a', '/', '\\', 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0,
                            0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x8F, 0x90};
  const char* const characters[] = {"\xC2\x80", "\xC3\xA9", "\xDF\xBF", "\xE0\xA0\x80", "\xE2\x82\xAC",
                                    "\xED\x9F\xBF", "\xEE\x80\x80", "\xEF\xBF\xBF", "\xF0\x90\x80\x80",
                                    "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"};
  uint32_t valid = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    // Half the rounds whole characters only, half anything.
    const bool whole = round % 2 == 0;
    while (bytes.size() < 20 && draw() % 12 != 0) {
      const uint32_t pick = draw() % 4;
      if (pick == 0 || whole)
        bytes += pick == 1 ? std::string(1, 'a' + draw() % 26) : characters[draw() % 11];
      else
        bytes.push_back(static_cast<char>(pick == 1 ? pieces[draw() % sizeof pieces] : 1 + draw() % 255));
    }
    char16_t units[32], name[32];
    ycUtf8ToStr(units, bytes.c_str(), -1);
    ycUtf8ToName(name, bytes.c_str(), -1);
    char back[32 * 4];
    ycStrToUtf8(back, name, -1);
    ASSERT_EQ(bytes, std::string(back)) << "round " << round;
    ycStrToUtf8(back, units, -1);
    ASSERT_EQ(bytes, std::string(back)) << "round " << round;
    ASSERT_LE(ycStrLen(units, 32), bytes.size()) << "never more units than bytes";
    for (uint32_t i = 0; name[i] != 0; ++i) ASSERT_NE(u'\\', name[i]);

    uint8_t expected[32 * 4];
    char* in = bytes.data();
    size_t inLeft = bytes.size();
    char* out = reinterpret_cast<char*>(expected);
    size_t outLeft = sizeof expected;
    iconv(oracle, nullptr, nullptr, nullptr, nullptr);
    if (iconv(oracle, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1) && inLeft == 0) {
      ++valid;
      std::vector<uint32_t> points;
      for (size_t at = 0; at + outLeft < sizeof expected; at += 4)
        points.push_back(expected[at] | expected[at + 1] << 8 | expected[at + 2] << 16 |
                         uint32_t{expected[at + 3]} << 24);
      ASSERT_EQ(points, CodePoints(units)) << "round " << round;
    } else {
      bool escaped = false;
      for (uint32_t i = 0; units[i] != 0; ++i) escaped = escaped || (units[i] >= 0xDC80 && units[i] <= 0xDCFF);
      ASSERT_TRUE(escaped) << "bytes that are no UTF-8 keep a reserved unit, round " << round;
    }
  }
  iconv_close(oracle);
  EXPECT_GT(valid, 10000u) << "the valid strings are tested too";
  EXPECT_LT(valid, 15000u) << "and many that are not";
}

TEST(PlatformString, ScanFilename) {
  char16_t out[32];
  ycExScanFilename(out, u"res\\gfx.ypk");
  EXPECT_EQ(std::u16string(u"res/gfx.ypk"), out);
  ycExScanFilename(out, u"a\\\\b//c");
  EXPECT_EQ(std::u16string(u"a//b//c"), out);
}

TEST(PlatformString, MapError) {
  const int32_t open[5] = {0, 2, 3, 1, 5};
  EXPECT_EQ(3, ycExMapError(1, open, 5));
  EXPECT_EQ(5, ycExMapError(3, open, 5));
  EXPECT_EQ(0, ycExMapError(7, open, 5));
  EXPECT_EQ(0, ycExMapError(4, open, 5));
}

}  // namespace
