/*
 * String helpers are written once as templates over the unit type, so each char, char16_t and
 * mixed-width public overload is a one-line forward. Every length comes from Len, which stops at
 * the terminator or at 16384 units. Units are widened as unsigned numbers, so the two widths
 * compare and convert alike. Case folding and trimming touch only ASCII letters and IsWhiteSpace
 * units. Replace is built from Find and the in-place splice StrNew, and dates are counted in whole
 * days from 1970.
 */
#include "foundation/ymod_std.h"

#include <type_traits>

#include "foundation/ymod_math.h"
#include "foundation/ymod_memory.h"
#include "platform/chelper.h"

namespace {

// A string with no terminator in its first 16384 units is measured as exactly 16384 long.
constexpr uint32_t kMax = ClassYStd::kMaxLength;

// Widens through the unsigned type, so a char byte 0xE9 becomes 233, not -23.
template <typename C>
uint32_t U(C c) {
  return static_cast<uint32_t>(static_cast<std::make_unsigned_t<C>>(c));
}

// ASCII only: 'a' to 'z' lose 32 ('a' 97 becomes 'A' 65), and every other unit, accented letters
// included, is unchanged.
uint32_t Fold(uint32_t u) { return (u >= 'a' && u <= 'z') ? u - 32 : u; }

// A null pointer measures 0, and a max above 16384 is cut to 16384, so no scan reads further.
template <typename C>
uint32_t Len(const C* s, uint32_t max = kMax) {
  if (s == nullptr) return 0;
  if (max > kMax) max = kMax;
  uint32_t n = 0;
  while (n < max && s[n] != 0) ++n;
  return n;
}

// Units the capacity rule lets through, terminator excluded; -1 for "nothing at all".
int64_t Room(int32_t max) {
  // A negative max wraps to a large unsigned value and falls into the above-65536 case. Examples:
  // 0 gives -1 (nothing written), 1 gives 0 (terminator only), 10 gives 9, and -1 gives 16383.
  uint32_t cap = static_cast<uint32_t>(max);
  if (cap == 0) return -1;
  if (cap > 65536) cap = kMax;
  return cap - 1;
}

// Copies the shorter of the source length and the room, then terminates, so dst must hold max
// units. Narrowing char16_t to char keeps the low 8 bits.
template <typename D, typename S>
void Copy(D* dst, const S* src, int32_t max) {
  int64_t room = Room(max);
  if (room < 0) return;
  uint32_t n = Len(src);
  if (n > room) n = static_cast<uint32_t>(room);
  for (uint32_t i = 0; i < n; ++i) dst[i] = static_cast<D>(U(src[i]));
  dst[n] = 0;
}

// Appends at dst's terminator without a capacity check, so the caller needs room for both lengths
// plus one; the source is cut to 16383 units.
template <typename D, typename S>
void Cat(D* dst, const S* src) {
  uint32_t end = Len(dst);
  uint32_t n = Len(src);
  if (n > kMax - 1) n = kMax - 1;
  for (uint32_t i = 0; i < n; ++i) dst[end + i] = static_cast<D>(U(src[i]));
  dst[end + n] = 0;
}

// Unequal lengths return false before any unit is read, and mixed widths match when the unit
// numbers match.
template <typename A, typename B>
bool Equal(const A* a, const B* b, bool caseSensitive) {
  uint32_t n = Len(a);
  if (n != Len(b)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t x = U(a[i]), y = U(b[i]);
    if (!caseSensitive) {
      x = Fold(x);
      y = Fold(y);
    }
    if (x != y) return false;
  }
  return true;
}

// Each start position whose unit matches sub's first unit is extended unit by unit. Example: with
// "abcabd" and "abd", the match at 0 stops at k = 2, and the match at 3 reaches 3, so 3 is
// returned. An empty s, an empty sub or a sub longer than s gives -1.
template <typename A, typename B>
int32_t Find(const A* s, const B* sub, bool caseSensitive) {
  uint32_t n = Len(s), m = Len(sub);
  if (n == 0 || m == 0 || m > n) return -1;
  auto f = [caseSensitive](uint32_t u) { return caseSensitive ? u : Fold(u); };
  uint32_t first = f(U(sub[0]));
  for (uint32_t i = 0; i + m <= n; ++i) {
    if (f(U(s[i])) != first) continue;
    uint32_t k = 1;
    while (k < m && f(U(s[i + k])) == f(U(sub[k]))) ++k;
    if (k == m) return static_cast<int32_t>(i);
  }
  return -1;
}

template <typename C>
void Upper(C* s) {
  uint32_t n = Len(s);
  for (uint32_t i = 0; i < n; ++i)
    if (U(s[i]) >= 'a' && U(s[i]) <= 'z') s[i] = static_cast<C>(U(s[i]) - 32);
}

template <typename C>
void Lower(C* s) {
  uint32_t n = Len(s);
  for (uint32_t i = 0; i < n; ++i)
    if (U(s[i]) >= 'A' && U(s[i]) <= 'Z') s[i] = static_cast<C>(U(s[i]) + 32);
}

// Shifts the text left past the k leading whitespace units; i runs up to n, so the terminator
// moves too.
template <typename C>
void TrimLeft(C* s) {
  uint32_t n = Len(s), k = 0;
  while (k < n && ClassYStd::IsWhiteSpace(static_cast<uint16_t>(U(s[k])))) ++k;
  if (k == 0) return;
  for (uint32_t i = k; i <= n; ++i) s[i - k] = s[i];
}

// Writes a terminator over each trailing whitespace unit from the end backwards, so nothing has to
// move.
template <typename C>
void TrimRight(C* s) {
  uint32_t n = Len(s);
  while (n > 0 && ClassYStd::IsWhiteSpace(static_cast<uint16_t>(U(s[n - 1])))) s[--n] = 0;
}

template <typename C>
void StrNew(C* dst, const C* insertion, int32_t count) {
  uint32_t n = Len(dst), ins = Len(insertion);
  // count is clamped to 0..n: a negative count only inserts, and a count past the end replaces the
  // whole text.
  uint32_t cut = count < 0 ? 0 : static_cast<uint32_t>(count);
  if (cut > n) cut = n;
  // Move the tail (terminator included) to follow the insertion.
  uint32_t tail = n - cut + 1;
  // A growing splice copies the tail backwards and a shrinking one copies it forwards, so
  // overlapping units are read before they are overwritten. Example: "hello world" with "HI" and
  // count 5 moves " world" and its terminator from 5 to 2, then writes "HI", giving "HI world".
  if (ins > cut) {
    for (uint32_t i = tail; i-- > 0;) dst[ins + i] = dst[cut + i];
  } else if (ins < cut) {
    for (uint32_t i = 0; i < tail; ++i) dst[ins + i] = dst[cut + i];
  }
  for (uint32_t i = 0; i < ins; ++i) dst[i] = insertion[i];
}

template <typename C>
int32_t Replace(C* s, const C* find, const C* replacement, bool caseSensitive, int32_t maxCount) {
  // A maxCount of 0 or below -1 replaces nothing, and so does an empty find.
  if (maxCount != -1 && maxCount < 1) return 0;
  uint32_t findLen = Len(find), replLen = Len(replacement);
  if (findLen == 0) return 0;
  int32_t count = 0;
  uint32_t pos = 0;
  while (maxCount == -1 || count < maxCount) {
    int32_t at = Find(s + pos, find, caseSensitive);
    if (at < 0) break;
    StrNew(s + pos + at, replacement, static_cast<int32_t>(findLen));
    // Resuming just past the inserted replacement keeps its own text from being matched again.
    // Example: "a-a-a" with "a" to "bb" and maxCount 2 matches at 0 (pos becomes 2), then at 1 of
    // "-a-a" (pos becomes 5), giving "bb-bb-a".
    pos += static_cast<uint32_t>(at) + replLen;
    ++count;
    if (pos >= kMax) break;
  }
  return count;
}

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool Leap(uint32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Leap years from year 1 up to and including y.
uint64_t LeapsUpTo(uint64_t y) { return y / 4 - y / 100 + y / 400; }

// Entry m is the length of month m, with a leading 0, so summing entries 0 to month - 1 gives the
// days before that month: March gives 0 + 31 + 28 = 59.
const uint32_t kMonthLengths[12] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30};

}  // namespace

uint32_t ClassYStd::StrLen(const char* s, uint32_t max) { return Len(s, max); }
uint32_t ClassYStd::StrLen(const char16_t* s, uint32_t max) { return Len(s, max); }

void ClassYStd::StrCpy(char* dst, const char* src, int32_t max) { Copy(dst, src, max); }
void ClassYStd::StrCpy(char16_t* dst, const char* src, int32_t max) { Copy(dst, src, max); }
void ClassYStd::StrCpy(char* dst, const char16_t* src, int32_t max) { Copy(dst, src, max); }
void ClassYStd::StrCpy(char16_t* dst, const char16_t* src, int32_t max) { Copy(dst, src, max); }

void ClassYStd::StrCat(char* dst, const char* src) { Cat(dst, src); }
void ClassYStd::StrCat(char* dst, const char16_t* src) { Cat(dst, src); }
void ClassYStd::StrCat(char16_t* dst, const char16_t* src) { Cat(dst, src); }
void ClassYStd::StrCat(char16_t* dst, const char* src) { Cat(dst, src); }

// Digits are written from dst's current terminator on, without a capacity check.
void ClassYStd::StrCat(char* dst, int32_t value, uint8_t radix, bool isSigned) {
  IntToStr(dst + Len(dst), value, radix, isSigned);
}
void ClassYStd::StrCat(char16_t* dst, int32_t value, uint8_t radix, bool isSigned) {
  IntToStr(dst + Len(dst), value, radix, isSigned);
}

// The platform layer writes and parses digits the same way: one of each.
void ClassYStd::IntToStr(char* dst, int32_t value, uint8_t radix, bool isSigned) {
  ycIntToStr(dst, value, radix, isSigned);
}
void ClassYStd::IntToStr(char16_t* dst, int32_t value, uint8_t radix, bool isSigned) {
  ycIntToStr(dst, value, radix, isSigned);
}
int32_t ClassYStd::StrToInt(const char* s, uint8_t radix) { return ycStrToInt(s, radix); }
int32_t ClassYStd::StrToInt(const char16_t* s, uint8_t radix) { return ycStrToInt(s, radix); }

bool ClassYStd::StrEqual(const char* a, const char* b, bool cs) { return Equal(a, b, cs); }
bool ClassYStd::StrEqual(const char16_t* a, const char* b, bool cs) { return Equal(a, b, cs); }
bool ClassYStd::StrEqual(const char* a, const char16_t* b, bool cs) { return Equal(a, b, cs); }
bool ClassYStd::StrEqual(const char16_t* a, const char16_t* b, bool cs) { return Equal(a, b, cs); }

int32_t ClassYStd::StrFind(const char* s, char unit) {
  uint32_t n = Len(s);
  for (uint32_t i = 0; i < n; ++i)
    if (s[i] == unit) return static_cast<int32_t>(i);
  return -1;
}

int32_t ClassYStd::StrFind(const char16_t* s, char16_t unit) {
  uint32_t n = Len(s);
  for (uint32_t i = 0; i < n; ++i)
    if (s[i] == unit) return static_cast<int32_t>(i);
  return -1;
}

int32_t ClassYStd::StrFind(const char* s, const char* sub, bool cs) { return Find(s, sub, cs); }
int32_t ClassYStd::StrFind(const char16_t* s, const char* sub, bool cs) { return Find(s, sub, cs); }
int32_t ClassYStd::StrFind(const char* s, const char16_t* sub, bool cs) { return Find(s, sub, cs); }
int32_t ClassYStd::StrFind(const char16_t* s, const char16_t* sub, bool cs) { return Find(s, sub, cs); }

void ClassYStd::StrUpper(char* s) { Upper(s); }
void ClassYStd::StrUpper(char16_t* s) { Upper(s); }
void ClassYStd::StrLower(char* s) { Lower(s); }
void ClassYStd::StrLower(char16_t* s) { Lower(s); }
void ClassYStd::StrTrimLeft(char* s) { TrimLeft(s); }
void ClassYStd::StrTrimLeft(char16_t* s) { TrimLeft(s); }
void ClassYStd::StrTrimRight(char* s) { TrimRight(s); }
void ClassYStd::StrTrimRight(char16_t* s) { TrimRight(s); }
void ClassYStd::StrTrim(char* s) {
  TrimLeft(s);
  TrimRight(s);
}
void ClassYStd::StrTrim(char16_t* s) {
  TrimLeft(s);
  TrimRight(s);
}

int32_t ClassYStd::StrReplace(char* s, const char* find, const char* replacement, bool cs,
                              int32_t maxCount) {
  return Replace(s, find, replacement, cs, maxCount);
}
int32_t ClassYStd::StrReplace(char16_t* s, const char16_t* find, const char16_t* replacement,
                              bool cs, int32_t maxCount) {
  return Replace(s, find, replacement, cs, maxCount);
}

void ClassYStd_StrNew(char* dst, const char* insertion, int32_t count) { StrNew(dst, insertion, count); }
void ClassYStd_StrNew(char16_t* dst, const char16_t* insertion, int32_t count) {
  StrNew(dst, insertion, count);
}

// The platform layer's conversions follow the same capacity rules.
void ClassYStd::Utf8ToStr(char16_t* dst, const char* src, int32_t max) { ycUtf8ToStr(dst, src, max); }
void ClassYStd::StrToUtf8(char* dst, const char16_t* src, int32_t max) { ycStrToUtf8(dst, src, max); }

// The day count is 365 per year since 1970, plus the leap years from 1970 to year - 1 (the
// difference of two LeapsUpTo counts), plus the leap day from March on, plus the months before and
// day - 1. A month above 12 counts as 12, and day 0 counts as 1. Example for 2000-03-01: 10950 + 7
// + 1 + 59 = 11017 days, which is 951868800 seconds.
uint32_t ClassYStd::DateTimeToTimestamp(const Y_DATETIME* d) {
  if (d == nullptr || d->year < 1970) return 0;
  uint64_t years = d->year - 1970u;
  uint64_t days = 365 * years + LeapsUpTo(d->year - 1u) - LeapsUpTo(1969);
  if (Leap(d->year) && d->month >= 3) days += 1;
  uint32_t month = d->month > 12 ? 12 : d->month;
  for (uint32_t m = 0; m < month; ++m) days += kMonthLengths[m];
  uint32_t day = d->day == 0 ? 1 : d->day;
  uint32_t result = static_cast<uint32_t>(days) + day - 1;
  return result * 86400u + d->hour * 3600u + d->minute * 60u + d->second;
}

// Subtracts whole years from 1970 and then months, with December taking any rest. Example:
// 951868800 is 11017 days; 10957 of them cover 1970 to 1999, leaving 60. January takes 31 and the
// leap February takes 29, leaving day 1 of March 2000.
void ClassYStd::TimestampToDateTime(Y_DATETIME* d, uint32_t t) {
  uint32_t days = t / 86400, rest = t % 86400;
  d->hour = static_cast<uint8_t>(rest / 3600);
  d->minute = static_cast<uint8_t>(rest / 60 % 60);
  d->second = static_cast<uint8_t>(rest % 60);
  uint32_t year = 1970;
  for (;;) {
    uint32_t length = Leap(year) ? 366 : 365;
    if (days < length) break;
    days -= length;
    ++year;
  }
  static const uint8_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  uint32_t month = 1;
  while (month < 12) {
    uint32_t length = kLengths[month - 1] + (month == 2 && Leap(year) ? 1 : 0);
    if (days < length) break;
    days -= length;
    ++month;
  }
  d->year = year;
  d->month = static_cast<uint8_t>(month);
  d->day = static_cast<uint8_t>(days + 1);
}

namespace YStdCompat {
char* _itoa(int32_t value, char* buffer, int radix) {
  ClassYStd::IntToStr(buffer, value, static_cast<uint8_t>(radix), true);
  return buffer;
}
char* strcat(char* dst, const char* src) {
  ClassYStd::StrCat(dst, src);
  return dst;
}
char* strcpy(char* dst, const char* src) {
  // -1 is the unlimited capacity, so at most 16383 units are copied.
  ClassYStd::StrCpy(dst, src, -1);
  return dst;
}
uint32_t strlen(const char* s) { return ClassYStd::StrLen(s, ClassYStd::kMaxLength); }
void* memcpy(void* dst, const void* src, int32_t count) { return ClassYMemory::Copy(dst, src, count, true); }
int32_t abs(int32_t v) { return ClassYMath::Abs(v); }
}  // namespace YStdCompat
