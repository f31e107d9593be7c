/*
 * Checks the ClassYStd string routines on char and char16_t buffers, in every mix of widths. It
 * covers the capacity and 16384-unit limits, integer text in radices, case and trimming,
 * replacement, and UTF-8 conversion, which must return the same bytes for any input. The last test
 * checks that the YStdCompat names act like their C library counterparts.
 */
#include "foundation/ymod_std.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Widens each byte to one unit without decoding, so the ASCII test strings can drive the char16_t
// overloads.
std::u16string W(const char* s) { return std::u16string(s, s + std::strlen(s)); }

TEST(StdString, CopyCapacityRule) {
  char dst[8] = "xxxxxxx";
  // The max argument counts the terminator. With 0 nothing is written, with 1 only the terminator
  // is written, and with 4 the copy is "abc" plus the terminator.
  ClassYStd::StrCpy(dst, "abc", 0);
  EXPECT_STREQ("xxxxxxx", dst);
  ClassYStd::StrCpy(dst, "abc", 1);
  EXPECT_STREQ("", dst);
  ClassYStd::StrCpy(dst, "abcdef", 4);
  EXPECT_STREQ("abc", dst);

  std::string big(20000, 'a');
  std::vector<char> out(70000, 'z');
  // A negative max and a max of 100000 both give 16383 characters, one fewer than the 16384 that
  // max 65536 gives.
  for (int32_t max : {-1, 100000}) {
    ClassYStd::StrCpy(out.data(), big.c_str(), max);
    EXPECT_EQ(16383u, std::strlen(out.data())) << max;
  }
  ClassYStd::StrCpy(out.data(), big.c_str(), 65536);
  EXPECT_EQ(16384u, std::strlen(out.data())) << "the source is read to 16384 units";
}

TEST(StdString, MixedWidths) {
  char16_t w[4];
  // A narrow-to-wide copy moves each byte into one unit, so 0xE9 becomes 0x00E9 and is not decoded
  // as UTF-8.
  ClassYStd::StrCpy(w, "\xE9", -1);
  EXPECT_EQ(0x00E9, w[0]);
  char n[4];
  const char16_t euro[] = {0x20AC, 0};
  // A wide-to-narrow copy keeps only the low byte of each unit, so 0x20AC becomes 0xAC.
  ClassYStd::StrCpy(n, euro, -1);
  EXPECT_EQ(static_cast<char>(0xAC), n[0]);
  EXPECT_EQ(0, n[1]);
}

TEST(StdString, LengthAndCat) {
  // StrLen stops at max, so it counts 2 of "abc", and it never counts past 16384 whatever max
  // says.
  EXPECT_EQ(2u, ClassYStd::StrLen("abc", 2));
  EXPECT_EQ(0u, ClassYStd::StrLen(u"abc", 0));
  std::string big(20000, 'q');
  EXPECT_EQ(16384u, ClassYStd::StrLen(big.c_str(), 100000));

  char buf[64] = "Level ";
  ClassYStd::StrCat(buf, "7");
  ClassYStd::StrCat(buf, -42, 10, true);
  ClassYStd::StrCat(buf, u"!");
  EXPECT_STREQ("Level 7-42!", buf);
  char16_t wb[64] = u"x=";
  ClassYStd::StrCat(wb, 255, 16, false);
  ClassYStd::StrCat(wb, "h");
  EXPECT_EQ(std::u16string(u"x=FFh"), wb);
}

TEST(StdString, IntToStrAndBack) {
  char out[40];
  ClassYStd::IntToStr(out, -255, 16, true);
  EXPECT_STREQ("-FF", out);
  // Unsigned mode prints the 32-bit two's complement, so -255 is 0xFFFFFF01.
  ClassYStd::IntToStr(out, -255, 16, false);
  EXPECT_STREQ("FFFFFF01", out);
  ClassYStd::IntToStr(out, INT32_MIN, 10, true);
  EXPECT_STREQ("-2147483648", out);
  std::strcpy(out, "keep");
  // Radices 1 and 37 lie outside the 2..36 that the round trip uses, and the buffer keeps its old
  // text.
  ClassYStd::IntToStr(out, 5, 1, true);
  ClassYStd::IntToStr(out, 5, 37, true);
  EXPECT_STREQ("keep", out);
  char16_t w[40] = u"keep";
  ClassYStd::IntToStr(w, 5, 37, true);
  EXPECT_EQ(std::u16string(u"keep"), w);
  ClassYStd::IntToStr(w, 0, 10, true);
  EXPECT_EQ(std::u16string(u"0"), w);

  struct Case {
    const char* text;
    uint8_t radix;
    int32_t value;
  } cases[] = {{"ff", 16, 255}, {"-12", 10, -12}, {" 12", 10, 0}, {"+12", 10, 0}, {"12x", 10, 0},
               {"19", 8, 0},    {"-", 10, 0},     {"", 10, 0},    {"7", 1, 0},    {"Zz", 36, 1295}};
  // StrToInt accepts an optional leading '-' and then only digits valid in the radix. A leading
  // space, a '+', trailing junk, a digit too large for the radix, a lone '-' or empty text gives
  // 0. "Zz" in radix 36 is 35*36+35 = 1295, so letters match in either case.
  for (const Case& c : cases) {
    EXPECT_EQ(c.value, ClassYStd::StrToInt(c.text, c.radix)) << c.text;
    EXPECT_EQ(c.value, ClassYStd::StrToInt(W(c.text).c_str(), c.radix)) << c.text;
  }
  // Every value survives the round trip in several radices.
  for (int32_t v : {0, 1, -1, 123456789, INT32_MAX, INT32_MIN + 1})
    for (uint8_t r : {2, 10, 16, 36}) {
      ClassYStd::IntToStr(out, v, r, true);
      EXPECT_EQ(v, ClassYStd::StrToInt(out, r)) << out;
    }
}

TEST(StdString, EqualAndFind) {
  // The third argument makes the comparison case-sensitive; narrow and wide texts are compared
  // unit by unit.
  EXPECT_TRUE(ClassYStd::StrEqual("Hello", "hELLO", false));
  EXPECT_FALSE(ClassYStd::StrEqual("Hello", "hELLO", true));
  EXPECT_TRUE(ClassYStd::StrEqual("", "", true));
  EXPECT_FALSE(ClassYStd::StrEqual("abc", "abcd", false));
  EXPECT_TRUE(ClassYStd::StrEqual(u"Gfx.ypk", "GFX.YPK", false));
  EXPECT_TRUE(ClassYStd::StrEqual("gfx", u"gfx", true));
  const char16_t latin[] = {0x141, 0};  // a unit whose low byte is 'A'
  // The comparison uses the whole unit, unlike a wide-to-narrow StrCpy, so 0x141 does not equal
  // 'A'.
  EXPECT_FALSE(ClassYStd::StrEqual(latin, "A", true));

  // StrFind returns the zero-based index of the first match, or -1. Case-insensitively "CA" is
  // found at index 2. An empty needle, or one longer than the text, finds nothing.
  EXPECT_EQ(2, ClassYStd::StrFind("abcabc", "CA", false));
  EXPECT_EQ(-1, ClassYStd::StrFind("abcabc", "CA", true));
  EXPECT_EQ(-1, ClassYStd::StrFind("ab", "abc", true));
  EXPECT_EQ(-1, ClassYStd::StrFind("", "a", true));
  EXPECT_EQ(-1, ClassYStd::StrFind("abc", "", true));
  EXPECT_EQ(3, ClassYStd::StrFind(u"aaab", u"b", true));
  EXPECT_EQ(1, ClassYStd::StrFind(u"xabc", "AB", false));
  EXPECT_EQ(4, ClassYStd::StrFind("abcabd", u"bd", true));
  // The single-character overload follows the same index and -1 rules.
  EXPECT_EQ(1, ClassYStd::StrFind("abc", 'b'));
  EXPECT_EQ(-1, ClassYStd::StrFind("", 'b'));
  EXPECT_EQ(2, ClassYStd::StrFind(u"ab\u20AC", char16_t(0x20AC)));
}

TEST(StdString, CaseAndTrim) {
  char s[] = "aZ1-b";
  // Only letters change case; digits and '-' stay as they are.
  ClassYStd::StrUpper(s);
  EXPECT_STREQ("AZ1-B", s);
  ClassYStd::StrLower(s);
  EXPECT_STREQ("az1-b", s);
  char16_t w[] = u"\u00E9a";
  ClassYStd::StrUpper(w);
  EXPECT_EQ(std::u16string(u"\u00E9A"), w) << "only ASCII letters have case";

  char t[] = " \tinner  text\r\n";
  // StrTrim removes the units IsWhiteSpace accepts from both ends and keeps inner runs. A text
  // made only of such units becomes empty.
  ClassYStd::StrTrim(t);
  EXPECT_STREQ("inner  text", t);
  char only[] = " \t\v\f ";
  ClassYStd::StrTrim(only);
  EXPECT_STREQ("", only);
  char16_t wt[] = u"  x ";
  ClassYStd::StrTrimLeft(wt);
  EXPECT_EQ(std::u16string(u"x "), wt);
  ClassYStd::StrTrimRight(wt);
  EXPECT_EQ(std::u16string(u"x"), wt);
  // Among units 0..299, IsWhiteSpace is true only for 9 to 13 and 32.
  for (uint16_t u = 0; u < 300; ++u)
    EXPECT_EQ(u == 9 || u == 10 || u == 11 || u == 12 || u == 13 || u == 32, ClassYStd::IsWhiteSpace(u)) << u;
}

TEST(StdString, Replace) {
  struct Case {
    const char* text;
    const char* find;
    const char* repl;
    bool cs;
    int32_t max;
    const char* result;
    int32_t count;
  } cases[] = {
      {"aaa", "a", "aa", true, -1, "aaaaaa", 3},
      {"aaa", "a", "aa", true, 2, "aaaaa", 2},
      {"aaa", "a", "aa", true, 0, "aaa", 0},
      {"aaa", "a", "aa", true, -2, "aaa", 0},
      {"Hello World", "o", "", true, -1, "Hell Wrld", 2},
      {"abcABC", "b", "xyz", false, -1, "axyzcAxyzC", 2},
      {"abcABC", "b", "xyz", true, -1, "axyzcABC", 1},
      {"abc", "", "x", true, -1, "abc", 0},
      {"ab", "abc", "x", true, -1, "ab", 0},
  };
  // Each case runs on a narrow buffer and then on a wide one. StrReplace returns the number of
  // replacements, and max caps that number, with -1 meaning no cap. Replacement text is not
  // searched again, so "a" to "aa" on "aaa" stops at six a's. Max 0 or -2 replaces nothing.
  for (const Case& c : cases) {
    char buf[64];
    std::strcpy(buf, c.text);
    EXPECT_EQ(c.count, ClassYStd::StrReplace(buf, c.find, c.repl, c.cs, c.max)) << c.text;
    EXPECT_STREQ(c.result, buf) << c.text << " " << c.find;
    char16_t w[64];
    // The wide buffer is filled byte per unit, matching what W does to the find and repl texts.
    ClassYStd::StrCpy(w, c.text, -1);
    EXPECT_EQ(c.count, ClassYStd::StrReplace(w, W(c.find).c_str(), W(c.repl).c_str(), c.cs, c.max));
    EXPECT_EQ(W(c.result), w);
  }
  char s[16] = "0123456";
  // The three characters at s + 2 give way to "ab" and the tail moves left one place, so "0123456"
  // becomes "01ab56".
  ClassYStd_StrNew(s + 2, "ab", 3);  // replaces "234"
  EXPECT_STREQ("01ab56", s);
}

TEST(StdString, Utf8) {
  char16_t w[8];
  // Utf8ToStr's max counts output units including the terminator: 1 leaves an empty text and 3
  // leaves two units.
  ClassYStd::Utf8ToStr(w, "\xE2\x82\xAC", -1);
  EXPECT_EQ(std::u16string(1, char16_t(0x20AC)), w);
  ClassYStd::Utf8ToStr(w, "abc", 1);
  EXPECT_EQ(std::u16string(), w);
  ClassYStd::Utf8ToStr(w, "abc", 3);
  EXPECT_EQ(std::u16string(u"ab"), w);

  char out[16];
  const char16_t e[] = {0x00E9, 0};
  ClassYStd::StrToUtf8(out, e, -1);
  EXPECT_STREQ("\xC3\xA9", out);
  // 0xE9 needs two bytes plus a terminator, three in all, so max 2 leaves an empty text.
  ClassYStd::StrToUtf8(out, e, 2);
  EXPECT_STREQ("", out);
  // Units from 0x800 up are encoded in three bytes, so that text round-trips.
  const char16_t euro[] = {'x', 0x20AC, 'y', 0};
  ClassYStd::StrToUtf8(out, euro, -1);
  EXPECT_STREQ("x\xE2\x82\xAC" "y", out);
  ClassYStd::Utf8ToStr(w, out, -1);
  EXPECT_EQ(std::u16string(euro), w);
  // 'x' takes one byte and the euro sign three; with max 4 there is no room left for the
  // terminator after the euro sign.
  ClassYStd::StrToUtf8(out, euro, 4);
  EXPECT_STREQ("x", out) << "a character that does not fit ends the text";
  char keep[2] = "k";
  // Max 0 writes nothing at all, not even a terminator.
  ClassYStd::StrToUtf8(keep, euro, 0);
  EXPECT_STREQ("k", keep);
}

// Deliberate: a four-byte sequence once became the low 16 bits of its code
// point with the lead byte's bits dropped (F0 9F 98 80 gave 0xF600), and a
// sequence cut short took 0 for its missing bytes; text so converted did not
// convert back. Now a four-byte sequence is a surrogate pair, and a byte
// that starts no valid sequence is the unit 0xDC00 + byte: every text comes
// back as the same bytes.
TEST(StdString, DeliberateUtf8GivesEveryTextBack) {
  struct Case {
    std::string bytes;
    std::u16string units;
  } cases[] = {
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"a\xC3", {u'a', 0xDCC3}},
      {"\xE9t\xE9", {0xDCE9, u't', 0xDCE9}},
  };
  // Each case is decoded and then encoded again, and the original bytes must come back.
  for (const Case& c : cases) {
    char16_t w[8];
    ClassYStd::Utf8ToStr(w, c.bytes.c_str(), -1);
    EXPECT_EQ(c.units, w);
    char out[16];
    ClassYStd::StrToUtf8(out, w, -1);
    EXPECT_EQ(c.bytes, out);
  }
  // Nothing behind the terminator is read.
  const char cut[] = {'a', '\xC3', 0, '\xA9', 0};
  char16_t w[8];
  // The 0xA9 after the terminator would complete C3 A9, but the lone C3 still becomes 0xDCC3.
  ClassYStd::Utf8ToStr(w, cut, -1);
  EXPECT_EQ(std::u16string({u'a', 0xDCC3}), w);
}

TEST(StdString, CompatForwarders) {
  char buf[32];
  EXPECT_STREQ("-12", YStdCompat::_itoa(-12, buf, 10));
  YStdCompat::strcpy(buf, "ab");
  YStdCompat::strcat(buf, "cd");
  EXPECT_STREQ("abcd", buf);
  EXPECT_EQ(4u, YStdCompat::strlen(buf));
  // The copy overlaps its source. The expected "aabc" is what copying the original "abc" one place
  // to the right gives.
  YStdCompat::memcpy(buf + 1, buf, 3);
  EXPECT_STREQ("aabc", buf);
  EXPECT_EQ(3, YStdCompat::abs(-3));
}

}  // namespace
