// ClassYIni: key-and-value settings files.
#include "foundation/ymod_ini.h"

#include <cstring>

#include "foundation/ymod_file_detail.h"
#include "foundation/ymod_memory.h"
#include "foundation/ymod_std.h"

using yfile_detail::WideName;

namespace {

// Starting cursor equals this, so the first NextChar finds the buffer used up and fills it.
constexpr uint32_t kDefaultBuffer = 4096;

bool WritePiece(ClassYFile* file, const char* text, uint32_t& written) {
  uint32_t n = ClassYStd::StrLen(text, ClassYStd::kMaxLength);
  if (n == 0) return true;  // the file layer counts empty transfers as failures
  written += n;
  return file->Write(text, n);
}

}  // namespace

// Example: text such as  "a b"  with spaces around it becomes a b; a single quote character (n =
// 1) is kept. memmove is used because the ranges overlap.
void YIni_QuoteTrim(char* text) {
  ClassYStd::StrTrim(text);
  uint32_t n = ClassYStd::StrLen(text, ClassYStd::kMaxLength);
  if (n >= 2 && text[0] == '"' && text[n - 1] == '"') {
    std::memmove(text, text + 1, n - 2);
    text[n - 2] = 0;
  }
}

// position (ClassYIni passes size) moves past the new bytes only when every piece was written;
// with fewer than two bytes before it, no line-end check is made.
uint32_t YIni_WriteLine(ClassYFile* file, uint32_t& position, const char* key, const char* value, bool quote,
                        bool comment) {
  if (file == nullptr || key == nullptr || (!comment && value == nullptr)) return 0;
  uint32_t at = position;
  if (at >= 2) {
    char last[2];
    file->Seek(at - 2);
    // No LF in the last two bytes means the last line is unfinished; a failed read skips the CR
    // LF.
    if (file->Read(last, 2) && last[0] != '\n' && last[1] != '\n') {
      file->Seek(at);
      if (!file->Write("\r\n", 2)) return 0;
      at += 2;
    }
  }
  file->Seek(at);
  uint32_t written = 0;
  bool ok;
  if (comment) {
    ok = WritePiece(file, "# ", written) && WritePiece(file, key, written);
  } else {
    const char* mark = quote ? "\"" : "";
    ok = WritePiece(file, key, written) && WritePiece(file, " = ", written) && WritePiece(file, mark, written) &&
         WritePiece(file, value, written) && WritePiece(file, mark, written);
  }
  ok = ok && WritePiece(file, "\r\n", written);
  if (!ok) return 0;
  position = at + written;
  return 1;
}

ClassYIni::ClassYIni()
    : data(nullptr),
      buffer(nullptr),
      cursor(kDefaultBuffer),
      size(0),
      consumed(0),
      bufferSize(kDefaultBuffer),
      isOpen(0),
      fromMemory(0) {}

ClassYIni::~ClassYIni() { Close(); }

// Shared tail of Open and New; on a failed allocation the just-opened file is closed again.
uint32_t ClassYIni::SetUpFile() {
  bufferSize = kDefaultBuffer;
  buffer = static_cast<uint8_t*>(ClassYMemory::Alloc(bufferSize));
  if (buffer == nullptr) {
    ClassYFile::Close();
    return 0;
  }
  cursor = bufferSize;
  consumed = 0;
  fromMemory = 0;
  isOpen = 1;
  return 1;
}

uint32_t ClassYIni::Open(const char16_t* name, uint8_t mode) {
  Close();
  if (!ClassYFile::Open(name, mode)) return 0;
  Y_FILEINFO info;
  // Unreadable file information counts as an empty file, so ReadLine returns false at once.
  size = GetInformation(&info, static_cast<const char16_t*>(nullptr), false) ? info.size : 0;
  return SetUpFile();
}

uint32_t ClassYIni::Open(const char* name, uint8_t mode) { return Open(WideName(name).get(), mode); }

uint32_t ClassYIni::New(const char16_t* name) {
  Close();
  if (!ClassYFile::New(name)) return 0;
  size = 0;
  return SetUpFile();
}

uint32_t ClassYIni::New(const char* name) { return New(WideName(name).get()); }

// Nothing is allocated: NextChar reads data in place through a window of bufferSize bytes.
uint32_t ClassYIni::OpenData(const void* block, uint32_t blockSize) {
  Close();
  if (block == nullptr || blockSize == 0) return 0;
  data = static_cast<const uint8_t*>(block);
  size = blockSize;
  bufferSize = kDefaultBuffer;
  cursor = bufferSize;
  consumed = 0;
  fromMemory = 1;
  isOpen = 1;
  return 1;
}

// Memory mode has no buffer or file to release, so it returns 1; every Open, New and OpenData
// calls it first.
uint32_t ClassYIni::Close() {
  uint32_t closed = 1;
  if (!fromMemory) {
    ClassYMemory::DeAlloc(buffer);
    closed = ClassYFile::Close();
  }
  buffer = nullptr;
  data = nullptr;
  isOpen = 0;
  fromMemory = 0;
  return closed;
}

// Both modes restart reading at the first byte; for a file the old buffer is freed only after the
// new one exists.
void ClassYIni::SetParseBufferSize(uint32_t newSize) {
  if (!isOpen || newSize == 0) return;  // a 0-byte buffer would never fill
  if (!fromMemory) {
    uint8_t* replacement = static_cast<uint8_t*>(ClassYMemory::Alloc(newSize));
    if (replacement == nullptr) return;  // keep the old buffer and position
    ClassYMemory::DeAlloc(buffer);
    buffer = replacement;
    Seek(0);
  }
  bufferSize = newSize;
  cursor = newSize;
  consumed = 0;
}

void ClassYIni::ResetCursor() {
  if (!isOpen) return;
  if (!fromMemory) Seek(0);
  consumed = 0;
  cursor = bufferSize;
}

// Example, size 5000 and bufferSize 4096: the first fill puts 4096 bytes at 0; the second puts the
// last 904 at 3192, with cursor 3192 and consumed 5000. Memory mode copies nothing.
bool ClassYIni::HandleFilebuf() {
  if (!isOpen || consumed >= size || cursor < bufferSize) return false;
  uint32_t rest = size - consumed;
  uint32_t n = rest >= bufferSize ? bufferSize : rest;
  // A short rest goes to the end of the buffer, so the buffer always ends at consumed.
  uint32_t at = bufferSize - n;
  if (!fromMemory) {
    Seek(consumed);
    if (buffer == nullptr || !Read(buffer + at, n)) {
      consumed = size;  // a failed read ends the data
      return false;
    }
  }
  cursor = at;
  consumed += n;
  return true;
}

int32_t ClassYIni::NextChar() {
  if (cursor >= bufferSize && !HandleFilebuf()) return -1;
  // The window ends at consumed, so buffer index cursor is byte consumed - bufferSize + cursor:
  // consumed 5000 and cursor 3192 give byte 4096. On short data the 64-bit difference wraps below
  // zero, and adding cursor undoes the wrap.
  uint8_t c = fromMemory ? data[static_cast<uint64_t>(consumed) - bufferSize + cursor] : buffer[cursor];
  ++cursor;
  return c;
}

// A line that ends without a key (blank, comment-only, or the LF after a CR) makes the outer loop
// read the next line.
bool ClassYIni::ReadLine(char* key, char* value) {
  if (!isOpen || key == nullptr || value == nullptr) return false;
  if (consumed >= size && cursor >= bufferSize) return false;
  for (;;) {
    bool comment = false, afterEquals = false, quoted = false, lineEnd = false, dataEnd = false;
    uint32_t index = 0;
    key[0] = 0;
    value[0] = 0;
    for (;;) {
      int32_t c = NextChar();
      if (c < 0) {
        dataEnd = true;
        break;
      }
      // Any line end outside quotes ends the pair, CR LF and lone LF alike.
      if ((c == '\r' || c == '\n') && !quoted) {
        lineEnd = true;
        break;
      }
      // Outside quotes, # or ; drops the rest of the line.
      if ((c == '#' || c == ';') && !quoted) comment = true;
      if (comment) continue;
      // Quotes stay in the text; YIni_QuoteTrim later strips an enclosing pair.
      if (c == '"') {
        quoted = !quoted;
      } else if (c == '=' && !quoted) {
        afterEquals = true;
        index = 0;
        value[0] = 0;
        continue;
      }
      char* out = afterEquals ? value : key;
      // key and value share index; text past YINI_MAXTEXT - 1 characters is dropped.
      if (index + 1 < YINI_MAXTEXT) {
        out[index++] = static_cast<char>(c);
        out[index] = 0;
      }
    }
    YIni_QuoteTrim(key);
    YIni_QuoteTrim(value);
    if (dataEnd || key[0] != 0 || !lineEnd) break;
  }
  // A last line without a line end still counts when its key is not empty.
  return key[0] != 0;
}

// Reads pairs until one whose key (or value) equals wanted; copies the other half out.
uint32_t ClassYIni::FindPair(const char* wanted, char* out, bool matchValue, bool caseSensitive) {
  // Searches onward from the current read position and leaves it past the match, or at the end on
  // a miss; ResetCursor restarts the search. out needs YINI_MAXTEXT bytes.
  if (wanted == nullptr || out == nullptr) return 0;
  char k[YINI_MAXTEXT], v[YINI_MAXTEXT];
  while (ReadLine(k, v)) {
    if (ClassYStd::StrEqual(matchValue ? v : k, wanted, caseSensitive)) {
      const char* other = matchValue ? k : v;
      std::memcpy(out, other, std::strlen(other) + 1);
      return 1;
    }
  }
  return 0;
}

uint32_t ClassYIni::FindKey(const char* key, char* value, bool caseSensitive) {
  return FindPair(key, value, false, caseSensitive);
}

uint32_t ClassYIni::FindValue(char* key, const char* value, bool caseSensitive) {
  return FindPair(value, key, true, caseSensitive);
}

uint32_t ClassYIni::WriteLine(const char* key, const char* value) {
  if (!isOpen || fromMemory) return 0;
  return YIni_WriteLine(this, size, key, value, true, false);
}

uint32_t ClassYIni::WriteLine(const char* key, int32_t value) {
  if (!isOpen || fromMemory) return 0;
  // Fits -2147483648 and its terminator.
  char text[16];
  ClassYStd::IntToStr(text, value, 10, true);
  return YIni_WriteLine(this, size, key, text, false, false);
}

uint32_t ClassYIni::WriteComment(const char* text) {
  if (!isOpen || fromMemory) return 0;
  return YIni_WriteLine(this, size, text, nullptr, false, true);
}

// No unfinished-line check here, unlike YIni_WriteLine.
uint32_t ClassYIni::WriteNewline() {
  if (!isOpen || fromMemory) return 0;
  Seek(size);
  if (!Write("\r\n", 2)) return 0;
  size += 2;
  return 1;
}
