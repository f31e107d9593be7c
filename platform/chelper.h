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

// limit < 0: no limit; 0: nothing written; else at most limit - 1 bytes of whole characters.
void ycStrToUtf8(char* dst, const char16_t* src, int32_t limit);
// Number of UTF-8 bytes ycStrToUtf8 produces for src without a limit.
uint32_t ycUtf8Length(const char16_t* src);
// limit < 0: no limit; 0: nothing written; 1: empty string.
void ycUtf8ToStr(char16_t* dst, const char* src, int32_t limit);

// Copies src turning every "\" and "/" into "/".
void ycExScanFilename(char16_t* dst, const char16_t* src);

// table[0] answers codes the table does not cover; table[k + 1] answers code k.
int32_t ycExMapError(int32_t code, const int32_t* table, int32_t entries);
