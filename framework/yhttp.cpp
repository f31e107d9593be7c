/*
 * Builds HTTP request descriptions and collects HTTP responses. YHTTPRequest keeps its entries in
 * five parallel arrays indexed by entry number. AddEntry grows those arrays together in blocks of
 * 32, and every AddParam, AddData and AddFile overload goes through it. The URL constructor fills
 * host, path and port and turns the query into parameters. YHTTPStack takes a response in chunks
 * through Push into one fixed buffer sized by Alloc, keeping a small state across chunks to find
 * the blank line that ends the header, and then parses that header once into info and the gzip
 * flag; Alloc must come before Push, and Clear readies the stack for the next response.
 */
#include "framework/yhttp.h"

#include <cstring>

#include "foundation/ymod_device.h"
#include "foundation/ymod_file.h"
#include "foundation/ymod_memory.h"
#include "foundation/ymod_std.h"

namespace {

// AddEntry grows all five entry arrays by this many slots at once, so the first entry allocates
// room for 32 and the 33rd allocates room for 64.
constexpr uint32_t kEntryBlock = 32;
constexpr uint32_t kSplitLimit = 768;  // URLs (before the query) this long or longer are not split
// Defaults appends the device model and a closing parenthesis to this prefix to form userAgent.
constexpr char kUserAgent[] = "YARVLIB/3.28 (";

struct MimeEnding {
  const char* ending;
  const char* type;
};

// GetMimeType tests these endings against the end of the name in table order and takes the first
// match; the test is byte-exact, so "A.JPG" matches nothing.
constexpr MimeEnding kMimeTypes[] = {
    {".avi", "video/x-msvideo"},  {".c", "text/plain"},
    {".cc", "text/plain"},        {".cpp", "text/plain"},
    {".css", "text/css"},         {".doc", "application/msword"},
    {".gif", "image/gif"},        {".gz", "application/x-gzip"},
    {".h", "text/plain"},         {".htm", "text/html"},
    {".html", "text/html"},       {".jpe", "image/jpeg"},
    {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},
    {".js", "application/x-javascript"}, {".mid", "audio/midi"},
    {".midi", "audio/midi"},      {".mov", "video/quicktime"},
    {".mp2", "audio/mpeg"},       {".mp3", "audio/mpeg"},
    {".mpe", "video/mpeg"},       {".mpeg", "video/mpeg"},
    {".mpg", "video/mpeg"},       {".mpga", "audio/mpeg"},
    {".png", "image/png"},        {".rtf", "text/rtf"},
    {".rtx", "text/richtext"},    {".tif", "image/tiff"},
    {".tiff", "image/tiff"},      {".txt", "text/plain"},
    {".vrml", "model/vrml"},      {".wav", "audio/x-wav"},
    {".wrl", "model/vrml"},       {".xbm", "image/x-xbitmap"},
    {".xml", "text/xml"},         {".zip", "application/zip"},
};
constexpr char kDefaultMime[] = "application/octet-stream";

// Copies the text with its terminator into a block from ClassYMemory; returns null when the
// allocation fails, which callers treat as out of memory.
char* CopyText(const char* text) {
  const size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(ClassYMemory::Alloc(static_cast<uint32_t>(n + 1)));
  if (copy != nullptr) std::memcpy(copy, text, n + 1);
  return copy;
}

// Grows one entry array to `room` entries; the old block is freed only by the caller.
template <typename T>
T* Grown(T* old, uint32_t used, uint32_t room) {
  // The new block holds `room` entries, but only the first `used` are copied; the slots past them
  // stay uninitialised until AddEntry writes them.
  auto* grown = static_cast<T*>(ClassYMemory::Alloc(room * static_cast<uint32_t>(sizeof(T))));
  if (grown != nullptr && used != 0) std::memcpy(grown, old, used * sizeof(T));
  return grown;
}

// Compares `length` bytes of a against the whole of the terminated text b, ignoring ASCII case
// only; a length differing from strlen(b) fails at once, so "Date" with length 4 matches "date"
// but not "dates".
bool SameText(const char* a, uint32_t length, const char* b) {
  if (std::strlen(b) != length) return false;
  for (uint32_t i = 0; i < length; ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Up to 15 decimal digits at the start, saturating at the limit.
uint32_t Digits(const char* text, uint32_t length, uint32_t limit) {
  // The value is held in 64 bits and clamped after every digit, so 15 digits cannot overflow;
  // "70000" with limit 0xFFFF yields 65535, and text starting with a non-digit yields 0.
  uint64_t value = 0;
  for (uint32_t i = 0; i < length && i < 15 && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    if (value > limit) value = limit;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

// ---- YHTTPRequest ----

YHTTPRequest::YHTTPRequest() { Defaults(); }

// Only the part before the last '?' is split into host and path; when that part is 768 bytes or
// longer, SplitURL is skipped and host and path keep the empty values from Defaults.
YHTTPRequest::YHTTPRequest(const char* url) {
  Defaults();
  if (url == nullptr) return;
  const size_t length = std::strlen(url);
  const char* query = std::strrchr(url, '?');
  const size_t before = query != nullptr ? static_cast<size_t>(query - url) : length;
  if (before < kSplitLimit) ClassYConnect::SplitURL(url, host, path, static_cast<uint32_t>(before));
  // A port suffix is cut off the host at its first colon: "h:8080" gives host "h" and port 8080,
  // while "h:" or "h:x" gives port 80, because the port is only taken when a digit follows the
  // colon.
  char* colon = std::strchr(host, ':');
  if (colon != nullptr) {
    *colon = 0;
    const uint32_t given = Digits(colon + 1, static_cast<uint32_t>(std::strlen(colon + 1)), 0xFFFFFFFFu);
    port = (colon[1] >= '0' && colon[1] <= '9') ? given : 80;
  }
  if (query == nullptr) return;
  // name=value pairs joined by "&"; values are URL-decoded, names kept.
  const char* pair = query + 1;
  // Each pair is copied into its own terminated buffer so '=' can be overwritten in place. In
  // "?a=1&&b", a gets "1", the empty pair is skipped because its name is empty, and b gets an
  // empty value because it has no '='.
  while (*pair != 0) {
    const char* end = std::strchr(pair, '&');
    const size_t pairLength = end != nullptr ? static_cast<size_t>(end - pair) : std::strlen(pair);
    auto* text = static_cast<char*>(ClassYMemory::Alloc(static_cast<uint32_t>(pairLength + 1)));
    // Running out of memory stops the parse; the parameters already added stay.
    if (text == nullptr) break;
    std::memcpy(text, pair, pairLength);
    text[pairLength] = 0;
    char* equals = std::strchr(text, '=');
    const char* encoded = "";
    if (equals != nullptr) {
      *equals = 0;
      encoded = equals + 1;
    }
    if (text[0] != 0) {
      // The buffer is sized to the encoded text plus a terminator. It is freed right after
      // AddParam, because AddEntry keeps its own copy.
      auto* value = static_cast<char*>(ClassYMemory::Alloc(static_cast<uint32_t>(std::strlen(encoded) + 1)));
      if (value != nullptr) {
        ClassYConnect::UrlDecode(value, encoded);
        AddParam(text, value);
        ClassYMemory::DeAlloc(value);
      }
    }
    ClassYMemory::DeAlloc(text);
    if (end == nullptr) break;
    pair = end + 1;
  }
}

// Frees each entry's value, file name, name and type, then the five arrays; the arrays are
// released even when entryCount is 0.
YHTTPRequest::~YHTTPRequest() {
  for (uint32_t i = 0; i < entryCount; ++i) {
    ClassYMemory::DeAlloc(values[i]);
    ClassYMemory::DeAlloc(fileNames[i]);
    ClassYMemory::DeAlloc(names[i]);
    ClassYMemory::DeAlloc(contentTypes[i]);
  }
  ClassYMemory::DeAlloc(dataLengths);
  ClassYMemory::DeAlloc(values);
  ClassYMemory::DeAlloc(fileNames);
  ClassYMemory::DeAlloc(names);
  ClassYMemory::DeAlloc(contentTypes);
}

// Shared by both constructors, so that every pointer and count is valid before the URL constructor
// can exit early.
void YHTTPRequest::Defaults() {
  dataLengths = nullptr;
  values = nullptr;
  fileNames = nullptr;
  names = nullptr;
  contentTypes = nullptr;
  entryCount = 0;
  entryRoom = 0;
  acceptGzip = 0;
  host[0] = 0;
  path[0] = 0;
  referer[0] = 0;
  user[0] = 0;
  password[0] = 0;
  connectionMode = 0;
  port = 80;
  // The model buffer is zero-filled and its last byte forced to 0, so the text stays terminated
  // whatever GetModelName writes.
  char model[64] = {};
  ClassYDevice device;
  device.GetModelName(model);
  model[sizeof(model) - 1] = 0;
  ClassYStd::StrCpy(userAgent, kUserAgent, sizeof(userAgent));
  const uint32_t used = ClassYStd::StrLen(userAgent, sizeof(userAgent));
  // The model copy is bounded by the room left after the prefix, less one byte, which keeps room
  // for the ")" appended next.
  ClassYStd::StrCpy(userAgent + used, model, static_cast<int32_t>(sizeof(userAgent) - used - 1));
  ClassYStd::StrCat(userAgent, ")");
}

// Either appends a complete entry and returns 1, or returns 0 with the arrays, counts and existing
// entries unchanged. All five arrays are grown before any old one is freed, and all copies are
// made before any slot is written. storedLength becomes dataLengths for the entry.
uint32_t YHTTPRequest::AddEntry(const char* name, const uint8_t* value, uint32_t length, uint32_t storedLength,
                                const char* fileName, const char* contentType) {
  if (name == nullptr || (value == nullptr && length != 0)) return 0;
  if (entryCount == entryRoom) {
    const uint32_t room = entryRoom + kEntryBlock;
    uint32_t* newLengths = Grown(dataLengths, entryCount, room);
    uint8_t** newValues = Grown(values, entryCount, room);
    char** newFileNames = Grown(fileNames, entryCount, room);
    char** newNames = Grown(names, entryCount, room);
    char** newTypes = Grown(contentTypes, entryCount, room);
    if (!newLengths || !newValues || !newFileNames || !newNames || !newTypes) {
      ClassYMemory::DeAlloc(newLengths);
      ClassYMemory::DeAlloc(newValues);
      ClassYMemory::DeAlloc(newFileNames);
      ClassYMemory::DeAlloc(newNames);
      ClassYMemory::DeAlloc(newTypes);
      return 0;
    }
    ClassYMemory::DeAlloc(dataLengths);
    ClassYMemory::DeAlloc(values);
    ClassYMemory::DeAlloc(fileNames);
    ClassYMemory::DeAlloc(names);
    ClassYMemory::DeAlloc(contentTypes);
    dataLengths = newLengths;
    values = newValues;
    fileNames = newFileNames;
    names = newNames;
    contentTypes = newTypes;
    entryRoom = room;
  }
  // The value gets one extra byte that is always set to 0, so parameter values can be read as
  // terminated text; a zero-length value still allocates one byte.
  auto* valueCopy = static_cast<uint8_t*>(ClassYMemory::Alloc(length + 1));
  char* nameCopy = CopyText(name);
  char* fileCopy = fileName != nullptr ? CopyText(fileName) : nullptr;
  char* typeCopy = contentType != nullptr ? CopyText(contentType) : nullptr;
  if (!valueCopy || !nameCopy || (fileName && !fileCopy) || (contentType && !typeCopy)) {
    ClassYMemory::DeAlloc(valueCopy);
    ClassYMemory::DeAlloc(nameCopy);
    ClassYMemory::DeAlloc(fileCopy);
    ClassYMemory::DeAlloc(typeCopy);
    return 0;
  }
  if (length != 0) std::memcpy(valueCopy, value, length);
  valueCopy[length] = 0;
  dataLengths[entryCount] = storedLength;
  values[entryCount] = valueCopy;
  fileNames[entryCount] = fileCopy;
  names[entryCount] = nameCopy;
  contentTypes[entryCount] = typeCopy;
  ++entryCount;
  return 1;
}

uint32_t YHTTPRequest::AddParam(const char* name, const char* value) {
  if (value == nullptr) value = "";
  const auto length = static_cast<uint32_t>(std::strlen(value));
  // The stored length counts the terminator: AddParam("a", "xy") stores length 3. A null value is
  // stored as the empty text with stored length 1.
  return AddEntry(name, reinterpret_cast<const uint8_t*>(value), length, length + 1, nullptr, nullptr);
}

uint32_t YHTTPRequest::AddParam(const char* name, int32_t value) {
  char text[16];
  ClassYStd::IntToStr(text, value, 10, true);
  return AddParam(name, text);
}

uint32_t YHTTPRequest::AddData(const char* name, const uint8_t* data, uint32_t size, const char* fileName,
                               const char* contentType) {
  // The generated name uses the number the entry will get: with two entries already present, the
  // new one is named "file3". Such a name has no known ending, so its type falls back to
  // "application/octet-stream".
  char madeName[24];
  if (fileName == nullptr) {
    ClassYStd::StrCpy(madeName, "file", sizeof(madeName));
    ClassYStd::StrCat(madeName, static_cast<int32_t>(entryCount + 1), 10, false);
    fileName = madeName;
  }
  char type[32];
  if (contentType == nullptr) {
    GetMimeType(type, fileName);
    contentType = type;
  }
  return AddEntry(name, data, size, size, fileName, contentType);
}

uint32_t YHTTPRequest::AddFile(const char* name, const char* filePath, const char* contentType) {
  if (name == nullptr || filePath == nullptr) return 0;
  ClassYFile file;
  // The whole file is read into a temporary block, which AddData copies; the block is freed on
  // every path after it is allocated.
  if (!file.Open(filePath, 1)) return 0;
  const uint32_t size = file.Size(static_cast<const char16_t*>(nullptr));
  if (size == 0) return 0;
  auto* data = static_cast<uint8_t*>(ClassYMemory::Alloc(size));
  if (data == nullptr) return 0;
  const uint32_t result = file.Read(data, size) ? AddData(name, data, size, filePath, contentType) : 0;
  ClassYMemory::DeAlloc(data);
  return result;
}

uint32_t YHTTPRequest::AddFile(const char* name, ClassYFile* file, const char* contentType) {
  // The open file is rewound with Seek(0) before reading, so data comes from its start whatever
  // its position was. The name buffer has room for three bytes per path unit plus a terminator for
  // the UTF-8 form of lastPath.
  if (name == nullptr || file == nullptr || file->file == nullptr) return 0;
  const uint32_t size = file->Size(static_cast<const char16_t*>(nullptr));
  if (size == 0) return 0;
  auto* data = static_cast<uint8_t*>(ClassYMemory::Alloc(size));
  if (data == nullptr) return 0;
  char fileName[YC_MAXPATH * 3 + 1];
  ClassYStd::StrToUtf8(fileName, file->lastPath, sizeof(fileName));
  file->Seek(0);
  const uint32_t result = file->Read(data, size) ? AddData(name, data, size, fileName, contentType) : 0;
  ClassYMemory::DeAlloc(data);
  return result;
}

void YHTTPRequest::GetMimeType(char* out, const char* fileName) {
  const char* type = kDefaultMime;
  // A null name gives length 0, so no ending matches and the default type is written.
  const size_t length = fileName != nullptr ? std::strlen(fileName) : 0;
  for (const MimeEnding& m : kMimeTypes) {
    const size_t n = std::strlen(m.ending);
    if (length >= n && std::memcmp(fileName + length - n, m.ending, n) == 0) {
      type = m.type;
      break;
    }
  }
  ClassYStd::StrCpy(out, type, 32);
}

void YHTTPRequest::GetMimeType(char* out, const char16_t* fileName) {
  // Only the ending counts: its last 8 units, kept when all are 8-bit.
  char ending[9] = {};
  const uint32_t length = fileName != nullptr ? ClassYStd::StrLen(fileName, 16384) : 0;
  // "photo.jpg" has 9 units, so the last 8, "hoto.jpg", are taken and still end in ".jpg". A unit
  // of 0x80 or above becomes 0x7F, which no ending contains, so any ending that spans such a unit
  // fails to match.
  const uint32_t take = length < 8 ? length : 8;
  for (uint32_t i = 0; i < take; ++i) {
    const char16_t unit = fileName[length - take + i];
    ending[i] = unit < 0x80 ? static_cast<char>(unit) : '\x7F';
  }
  GetMimeType(out, ending);
}

// ---- YHTTPStack ----

YHTTPStack::YHTTPStack()
    : info{}, buffer(nullptr), capacity(0), used(0), headerLength(0), crCount(0), lfCount(0), gzip(0) {}

YHTTPStack::~YHTTPStack() { ClassYMemory::DeAlloc(buffer); }

// The new block is allocated before the old one is freed, so on failure the stack keeps its old
// buffer and contents. On success, everything received so far is discarded.
uint32_t YHTTPStack::Alloc(uint32_t size) {
  auto* block = static_cast<uint8_t*>(ClassYMemory::Alloc(size));
  if (block == nullptr) return 0;
  ClassYMemory::DeAlloc(buffer);
  buffer = block;
  capacity = size;
  Clear();
  return 1;
}

void YHTTPStack::ClearInfo() {
  info = YHTTPRESPONSE_INFO{};
  gzip = 0;
}

void YHTTPStack::Clear() {
  used = 0;
  headerLength = 0;
  crCount = 0;
  lfCount = 0;
  ClearInfo();
}

uint32_t YHTTPStack::Push(const void* data, uint32_t length) {
  // used never exceeds capacity, so capacity - used cannot wrap. A chunk that does not fit is
  // refused whole, with no partial copy.
  if (buffer == nullptr || (data == nullptr && length != 0) || length > capacity - used) return 0;
  if (length == 0) return 1;
  std::memcpy(buffer + used, data, length);
  const uint32_t from = used;
  used += length;
  // Once the header is found, later chunks are only appended as body and never scanned. Before
  // that, only the new bytes are scanned, with lfCount and crCount carrying the state across
  // chunks, so an end such as "\r\n" + "\r\n" split over two pushes is still found.
  if (headerLength != 0) return 1;
  // The header ends with its first empty line: LF, an optional CR, LF.
  for (uint32_t i = from; i < used; ++i) {
    const uint8_t b = buffer[i];
    // Trace of "\r\n\r\n": the first CR is ignored, the LF sets lfCount, the CR sets crCount, and
    // the second LF gives headerLength 4. A second CR after an LF, as in "\n\r\r\n", resets the
    // state.
    if (b == '\n') {
      if (lfCount != 0) {
        headerLength = i + 1;
        break;
      }
      lfCount = 1;
      crCount = 0;
    } else if (b == '\r' && lfCount != 0 && crCount == 0) {
      crCount = 1;
    } else if (b != '\r' || lfCount != 0) {
      lfCount = 0;
      crCount = 0;
    }
  }
  // Called once, on the push that completes the header; body bytes in the same chunk stay after
  // headerLength.
  if (headerLength != 0) ParseHeader();
  return 1;
}

void YHTTPStack::ParseHeader() {
  // The status is the number right after the first space of the first line, so "HTTP/1.0 200 OK"
  // gives 200. A first line without a space leaves status 0.
  ClearInfo();
  const auto* text = reinterpret_cast<const char*>(buffer);
  const uint32_t length = headerLength;
  uint32_t lineEnd = 0;
  while (lineEnd < length && text[lineEnd] != '\n') ++lineEnd;
  for (uint32_t i = 0; i < lineEnd; ++i) {
    if (text[i] == ' ') {
      info.status = static_cast<uint16_t>(Digits(text + i + 1, lineEnd - i - 1, 0xFFFF));
      break;
    }
  }
  struct Field {
    const char* name;
    char* value;
    uint32_t room;
  };
  const Field fields[] = {
      {"date", info.date, sizeof(info.date)},
      {"server", info.server, sizeof(info.server)},
      {"content-type", info.contentType, sizeof(info.contentType)},
      {"content-encoding", info.contentEncoding, sizeof(info.contentEncoding)},
      {"location", info.location, sizeof(info.location)},
  };
  bool lengthSeen = false;
  uint32_t seen = 0;  // bit per field: the first line of a name counts
  // Each line is split at its first colon. The value skips leading spaces and tabs and ends at the
  // first CR or at the LF, and lines without a colon, including the closing blank line, are
  // ignored.
  for (uint32_t start = lineEnd + 1; start < length;) {
    uint32_t end = start;
    while (end < length && text[end] != '\n') ++end;
    uint32_t colon = start;
    while (colon < end && text[colon] != ':') ++colon;
    if (colon < end) {
      uint32_t value = colon + 1;
      while (value < end && (text[value] == ' ' || text[value] == '\t')) ++value;
      uint32_t valueEnd = value;
      while (valueEnd < end && text[valueEnd] != '\r') ++valueEnd;
      const char* name = text + start;
      const uint32_t nameLength = colon - start;
      // Only the first Content-Length line counts; a value with no leading digit gives 0.
      if (!lengthSeen && SameText(name, nameLength, "content-length")) {
        info.contentLength = Digits(text + value, valueEnd - value, 0xFFFFFFFFu);
        lengthSeen = true;
      }
      for (uint32_t f = 0; f < sizeof(fields) / sizeof(fields[0]); ++f) {
        // Bit f of seen marks field f as filled, so a repeated header line keeps its first value;
        // values longer than the field are cut to room - 1 bytes and terminated.
        if ((seen & (1u << f)) != 0 || !SameText(name, nameLength, fields[f].name)) continue;
        seen |= 1u << f;
        uint32_t n = valueEnd - value;
        if (n > fields[f].room - 1) n = fields[f].room - 1;
        std::memcpy(fields[f].value, text + value, n);
        fields[f].value[n] = 0;
      }
    }
    start = end + 1;
  }
  // Decided once per header from the stored encoding, with case ignored; the body itself is left
  // as received.
  gzip = (ClassYStd::StrEqual(info.contentEncoding, "gzip", false) ||
          ClassYStd::StrEqual(info.contentEncoding, "x-gzip", false))
             ? 1
             : 0;
}

// Counts the body bytes received so far, not Content-Length.
uint32_t YHTTPStack::BodySize() const { return headerLength == 0 ? 0 : used - headerLength; }

uint32_t YHTTPStack::GetBody(void* out, uint32_t& size) const {
  if (headerLength == 0) return 0;
  const uint32_t body = used - headerLength;
  // size carries the room in and the body length out; with an empty body, out may be null and size
  // becomes 0.
  if (size < body || (out == nullptr && body != 0)) return 0;
  if (body != 0) std::memcpy(out, buffer + headerLength, body);
  size = body;
  return 1;
}

uint32_t YHTTPStack::GetResponseInfo(YHTTPRESPONSE_INFO* out) const {
  if (headerLength == 0 || out == nullptr) return 0;
  *out = info;
  return 1;
}

uint32_t YHTTPStack::GetResponseInfo(char* out) const {
  // The room is one more than the header length, so the whole header and its blank line are
  // copied; the caller must supply that much.
  return GetResponseInfo(out, headerLength + 1);
}

uint32_t YHTTPStack::GetResponseInfo(char* out, uint32_t room) const {
  if (headerLength == 0 || out == nullptr || room == 0) return 0;
  // A room smaller than headerLength + 1 cuts the header to room - 1 bytes, and the copy is always
  // terminated.
  const uint32_t n = headerLength < room - 1 ? headerLength : room - 1;
  std::memcpy(out, buffer, n);
  out[n] = 0;
  return 1;
}
