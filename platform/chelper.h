// Platform string helpers: bounded 8-bit and UTF-16 copies, integer text,
// UTF-8 conversion for the operating system, separator cleaning and the
// mapping of platform result codes to module codes.
// Stateless; used by the file, folder, socket and display layers below the
// foundation library (which has its own ClassYStd).
#pragma once
#include <cstdint>

// Units counted before the terminator, at most max.
uint32_t ycStrLen(const char16_t* s, uint32_t max);
uint32_t ycStrLen(const char* s, uint32_t max);

// limit < 0 means 16384, 0 writes nothing, else at most limit - 1 units + terminator.
void ycStrCpy(char* dst, const char* src, int32_t limit);
void ycStrCpy(char* dst, const char16_t* src, int32_t limit);
void ycStrCpy(char16_t* dst, const char* src, int32_t limit);
void ycStrCpy(char16_t* dst, const char16_t* src, int32_t limit);

// Appends at most 16383 units; the destination's room is the caller's affair.
void ycStrCat(char* dst, const char* src);
void ycStrCat(char16_t* dst, const char* src);
void ycStrCat(char* dst, const char16_t* src);
void ycStrCat(char16_t* dst, const char16_t* src);

// Base 2..36, else nothing is written. Needs room for 33 units + sign + terminator.
void ycIntToStr(char* dst, int32_t value, uint8_t base, bool isSigned);
void ycIntToStr(char16_t* dst, int32_t value, uint8_t base, bool isSigned);

// 0 on any malformed text; wraps in 32 bits.
int32_t ycStrToInt(const char16_t* text, uint8_t base);
int32_t ycStrToInt(const char* text, uint8_t base);

// UTF-8 and UTF-16 convert so that every byte string the system gives comes
// back as the same bytes: a four-byte sequence is a surrogate pair, and each
// byte that starts no valid shortest sequence (a stray continuation, an
// overlong form, an encoded surrogate, 0xF5-0xFF, a sequence cut short) is
// the reserved unit 0xDC00 + byte, written back as that byte.
constexpr char16_t YC_UNIT_RAWBYTE = 0xDC00;
// The "\" of a name the system gave (ycUtf8ToName): not a separator to any
// name rule above this layer, written back as "\".
constexpr char16_t YC_UNIT_BACKSLASH = YC_UNIT_RAWBYTE + '\\';

// limit < 0: no limit; 0: nothing written; else at most limit - 1 bytes of
// whole characters. A surrogate pair is one four-byte character; a reserved
// unit its one byte; any other lone surrogate becomes U+FFFD.
void ycStrToUtf8(char* dst, const char16_t* src, int32_t limit);
// Number of UTF-8 bytes ycStrToUtf8 produces for src without a limit.
uint32_t ycUtf8Length(const char16_t* src);
// limit < 0: no limit; 0: nothing written; 1: empty string. A pair is not
// split: when only one unit is left for it, the conversion stops before it.
void ycUtf8ToStr(char16_t* dst, const char* src, int32_t limit);
// A name from the system (the working folder, a folder's entries): as
// ycUtf8ToStr, with each "\" taken as YC_UNIT_BACKSLASH, so that it stays a
// character of the name where the program's own names separate with "\".
void ycUtf8ToName(char16_t* dst, const char* src, int32_t limit);

// Copies src turning every "\" and "/" into "/".
void ycExScanFilename(char16_t* dst, const char16_t* src);

// table[0] answers codes the table does not cover; table[k + 1] answers code k.
int32_t ycExMapError(int32_t code, const int32_t* table, int32_t entries);
