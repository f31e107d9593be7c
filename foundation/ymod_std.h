// ClassYStd: the engine's string service for 8-bit text and UTF-16 units
// (no surrogates), plus date conversion. Never instantiated; all static.
// Every string is measured to at most 16384 units.
#pragma once
#include <cstdint>

#include "platform/ytypes.h"

class ClassYStd {
 public:
  static constexpr uint32_t kMaxLength = 16384;

  static uint32_t StrLen(const char* s, uint32_t max);
  static uint32_t StrLen(const char16_t* s, uint32_t max);

  // Capacity max counts units including the terminator: 0 writes nothing,
  // 1 only the terminator, above 65536 (or negative) means 16384.
  static void StrCpy(char* dst, const char* src, int32_t max);
  static void StrCpy(char16_t* dst, const char* src, int32_t max);
  static void StrCpy(char* dst, const char16_t* src, int32_t max);
  static void StrCpy(char16_t* dst, const char16_t* src, int32_t max);

  static void StrCat(char* dst, const char* src);
  static void StrCat(char* dst, const char16_t* src);
  static void StrCat(char16_t* dst, const char16_t* src);
  static void StrCat(char16_t* dst, const char* src);
  static void StrCat(char* dst, int32_t value, uint8_t radix, bool isSigned);
  static void StrCat(char16_t* dst, int32_t value, uint8_t radix, bool isSigned);

  static void IntToStr(char* dst, int32_t value, uint8_t radix, bool isSigned);
  static void IntToStr(char16_t* dst, int32_t value, uint8_t radix, bool isSigned);
  static int32_t StrToInt(const char* s, uint8_t radix);
  static int32_t StrToInt(const char16_t* s, uint8_t radix);

  static bool StrEqual(const char* a, const char* b, bool caseSensitive);
  static bool StrEqual(const char16_t* a, const char* b, bool caseSensitive);
  static bool StrEqual(const char* a, const char16_t* b, bool caseSensitive);
  static bool StrEqual(const char16_t* a, const char16_t* b, bool caseSensitive);

  static int32_t StrFind(const char* s, char unit);
  static int32_t StrFind(const char16_t* s, char16_t unit);
  static int32_t StrFind(const char* s, const char* sub, bool caseSensitive);
  static int32_t StrFind(const char16_t* s, const char* sub, bool caseSensitive);
  static int32_t StrFind(const char* s, const char16_t* sub, bool caseSensitive);
  static int32_t StrFind(const char16_t* s, const char16_t* sub, bool caseSensitive);

  static void StrUpper(char* s);
  static void StrUpper(char16_t* s);
  static void StrLower(char* s);
  static void StrLower(char16_t* s);
  static void StrTrimLeft(char* s);
  static void StrTrimLeft(char16_t* s);
  static void StrTrimRight(char* s);
  static void StrTrimRight(char16_t* s);
  static void StrTrim(char* s);
  static void StrTrim(char16_t* s);

  // maxCount -1: no limit. Returns the number of replacements; the caller
  // provides room for the grown text.
  static int32_t StrReplace(char* s, const char* find, const char* replacement, bool caseSensitive,
                            int32_t maxCount);
  static int32_t StrReplace(char16_t* s, const char16_t* find, const char16_t* replacement,
                            bool caseSensitive, int32_t maxCount);

  static bool IsWhiteSpace(uint16_t unit) { return (unit >= 9 && unit <= 13) || unit == 32; }

  // max < 0: no limit; 0 or 1: empty; else at most max - 1 units.
  static void Utf8ToStr(char16_t* dst, const char* src, int32_t max);
  // max < 0: no limit; 0: only the terminator; else at most max - 1 bytes.
  static void StrToUtf8(char* dst, const char16_t* src, int32_t max);

  // Dates: seconds since 1970-01-01 00:00:00, unsigned 32-bit.
  static uint32_t DateTimeToTimestamp(const Y_DATETIME* date);
  static void TimestampToDateTime(Y_DATETIME* date, uint32_t timestamp);
};

// Replaces the first count units of dst with the whole insertion, moving
// the rest (with its terminator) behind it.
void ClassYStd_StrNew(char* dst, const char* insertion, int32_t count);
void ClassYStd_StrNew(char16_t* dst, const char16_t* insertion, int32_t count);

// Forwarders under C library names, for code written against those names.
// They live in their own namespace so that they never replace the C
// library's functions inside zlib or anything else linked with the engine.
namespace YStdCompat {
char* _itoa(int32_t value, char* buffer, int radix);
char* strcat(char* dst, const char* src);
char* strcpy(char* dst, const char* src);
uint32_t strlen(const char* s);
void* memcpy(void* dst, const void* src, int32_t count);
int32_t abs(int32_t v);
}  // namespace YStdCompat
