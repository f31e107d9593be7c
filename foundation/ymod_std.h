// ClassYStd: the engine's string service for 8-bit text and UTF-16 units
// (no surrogates), plus date conversion. Never instantiated; all static.
// Every string is measured to at most 16384 units.
#pragma once
#include <cstdint>

#include "platform/ytypes.h"

class ClassYFile;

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

  // Checksums. CRCData is the standard CRC-32 (0 for no bytes). The MD5 forms
  // write 32 lower-case hex digits and a terminator: text holds 33 bytes.
  static uint32_t CRCData(const void* bytes, uint32_t length);
  static void MD5Data(char* text, const void* bytes, uint32_t length);
  static void MD5Str(char* text, const char* s);      // the bytes, to 16384
  static void MD5Str(char* text, const char16_t* s);  // each unit low byte first
  // The open file from its current position to its end, in 8192-byte blocks.
  static void MD5File(char* text, ClassYFile* file);
  // The named file; a file that does not open hashes as no data.
  static void MD5File(char* text, const char* name);
};

// CRC-32 pieces for callers that invert around the update themselves (PNG).
// The table is the reflected one of polynomial 0xEDB88320.
void ClassYStd_MakeCRCTable(uint32_t table[256]);
// No inversion before or after; a length below 1 returns crc unchanged.
uint32_t ClassYStd_UpdateCRC(const uint32_t table[256], uint32_t crc, const uint8_t* bytes, int32_t length);

// RFC 1321 MD5 in steps: Init, Update as often as needed, Finalize.
struct YMD5_CONTEXT {
  uint32_t count[2];  // bits absorbed, low word first
  uint32_t state[4];
  uint8_t buffer[64];
};
void ClassYStd_MD5Init(YMD5_CONTEXT* context);
void ClassYStd_MD5Update(YMD5_CONTEXT* context, const uint8_t* bytes, uint32_t length);
// Pads, appends the bit count and writes the 33-byte text.
void ClassYStd_MD5Finalize(char* text, YMD5_CONTEXT* context);
void ClassYStd_MD5Transform(uint32_t state[4], const uint8_t block[64]);
void ClassYStd_MD5Encode(uint8_t* out, const uint32_t* words, uint32_t length);  // length in bytes
void ClassYStd_MD5Decode(uint32_t* words, const uint8_t* in, uint32_t length);   // length in bytes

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
