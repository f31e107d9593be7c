#include "platform/chelper.h"

#include <gtest/gtest.h>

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
  ycUtf8ToStr(out, "\xF0\x9F\x98\x80", -1);
  EXPECT_EQ(U16({0xF600}), out);
  ycUtf8ToStr(out, "\x80" "A", -1);  // stray continuation passes as Latin-1
  EXPECT_EQ(U16({0x80, 'A'}), out);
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
  EXPECT_EQ(1u, ycStrLen(out, 8));
  EXPECT_EQ(0x2080, out[0]);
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
