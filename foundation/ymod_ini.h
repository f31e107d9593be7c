// ClassYIni: settings files of "key = value" lines, read from a file or from
// a block of memory, written to a file (CR LF lines). No sections; keys are
// found by a linear search onward from the current read position.
// One instance lives in the application (YCD.ini). Main thread only.
#pragma once
#include <cstdint>

#include "foundation/ymod_file.h"

// Every key and value buffer handed to ReadLine, FindKey and FindValue holds
// this many characters with the terminator; longer texts are cut.
constexpr uint32_t YINI_MAXTEXT = 256;

class ClassYIni : public ClassYFile {
 public:
  ClassYIni();
  ~ClassYIni();

  uint32_t Open(const char16_t* name, uint8_t mode);  // the open flag
  uint32_t Open(const char* name, uint8_t mode);
  // Reads the caller's block in place; it must outlive the reading.
  uint32_t OpenData(const void* block, uint32_t blockSize);
  uint32_t New(const char16_t* name);
  uint32_t New(const char* name);
  // 1, or 0 when the written file's data may be incomplete (ClassYFile::Close).
  uint32_t Close();
  // Restarts reading with a parse buffer of this size; a size that cannot
  // be had (or 0) changes nothing.
  void SetParseBufferSize(uint32_t newSize);
  void ResetCursor();

  // The next pair; true when a key was read.
  bool ReadLine(char* key, char* value);
  uint32_t FindKey(const char* key, char* value, bool caseSensitive);
  uint32_t FindValue(char* key, const char* value, bool caseSensitive);
  // Lines go to the end of the file; 1 written, 0 not (closed, memory, failed).
  uint32_t WriteLine(const char* key, const char* value);  // value in quotes
  uint32_t WriteLine(const char* key, int32_t value);
  uint32_t WriteComment(const char* text);
  uint32_t WriteNewline();
  bool HandleFilebuf();  // refills the parse buffer; true when data came in

  // Fields, in this order: the data and the parse buffer, the cursor, the
  // size and consumed counts, the buffer size, then the open and memory-mode
  // bytes. In memory mode the buffer is the window
  // data[consumed - bufferSize, consumed) and no block of its own.
  const uint8_t* data;
  uint8_t* buffer;
  uint32_t cursor;    // read index in the buffer; bufferSize when used up
  uint32_t size;      // bytes of the file or block; where the next line is written
  uint32_t consumed;  // bytes brought into the buffer so far
  uint32_t bufferSize;
  uint8_t isOpen;
  uint8_t fromMemory;

 private:
  int32_t NextChar();  // -1 at the end of the data
  uint32_t FindPair(const char* wanted, char* out, bool matchValue, bool caseSensitive);
  uint32_t SetUpFile();
};

// Appends one line at position (a comment "# text" or "key = value"), first
// ending an unfinished last line with CR LF. 1 written, 0 not.
uint32_t YIni_WriteLine(ClassYFile* file, uint32_t& position, const char* key, const char* value, bool quote,
                        bool comment);
// Trims white space, then one pair of enclosing double quotes.
void YIni_QuoteTrim(char* text);
