// ClassYConnect's HTTP/1.0 requests and their text functions.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/ymod_memory.h"
#include "foundation/ymod_std.h"
#include "foundation/ymod_vtimer.h"
#include "framework/yhttp.h"
#include "framework/ymod_connect.h"

namespace {

// A character's position in this alphabet is its 6-bit value: Base64Encode indexes it by 6-bit
// groups, and Base64Value searches it.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Upper-case digits for the %XX escapes; HexValue accepts either case when decoding.
constexpr char kHex[] = "0123456789ABCDEF";
// Room for the formatted URL in SendFormatted, terminator included, so the URL text holds at most
// 2047 bytes.
constexpr uint32_t kFormattedUrl = 2048;

// Letters, digits and the nine listed marks pass unchanged; every other byte is escaped by
// EncodeUrlByte.
bool KeepsUrlByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("-_.!~*'()", c) != nullptr;
}

// The URL encoding of one byte into out (3 bytes of room); its length.
uint32_t EncodeUrlByte(unsigned char c, char* out) {
  // The zero test is needed because strchr also finds the terminator for 0, which would make
  // KeepsUrlByte(0) true.
  if (c != 0 && KeepsUrlByte(c)) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  // Space becomes "+", which UrlDecode turns back into a space.
  if (c == ' ') {
    out[0] = '+';
    return 1;
  }
  // Any other byte becomes three characters from its two nibbles, e.g. 0x2F: high nibble 2, low
  // nibble 15, giving "%2F".
  out[0] = '%';
  out[1] = kHex[c >> 4];
  out[2] = kHex[c & 15];
  return 3;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Same zero guard as EncodeUrlByte: without it strchr would match the terminator and answer 64.
int Base64Value(char c) {
  const char* at = c != 0 ? std::strchr(kBase64, c) : nullptr;
  return at != nullptr ? static_cast<int>(at - kBase64) : -1;
}

// A request text being built in a block of `room` bytes; with no block it
// only counts (in 64 bits). Anything that does not fit marks it full.
struct Text {
  uint8_t* data;
  uint32_t room;
  uint32_t length = 0;
  // Counted in 64 bits so that measuring a multipart body whose parts add up beyond 4 GiB still
  // gives its true size, which SendHTTPPostMultipart then refuses.
  uint64_t counted = 0;
  // Once full is set, every later Add or AddBytes is ignored, and the callers drop the whole text.
  bool full = false;

  // Writes through ExpandString, which keeps the text terminated and refuses a piece that would
  // leave no byte for the terminator.
  void Add(const char* s) {
    if (data == nullptr) {
      counted += std::strlen(s);
    } else if (!full && !ClassYConnect::ExpandString(reinterpret_cast<char*>(data), length, s, room)) {
      full = true;
    }
  }
  void AddBytes(const uint8_t* bytes, uint32_t n) {
    if (data == nullptr) {
      counted += n;
      return;
    }
    // The room must hold the n bytes plus one terminator after them; e.g. room 10 and length 6
    // take at most 3 bytes.
    if (full || room - length < n + 1u) {
      full = true;
      return;
    }
    // The bytes may contain zeros (file contents), so length, not strlen, tracks the end.
    if (n != 0) std::memcpy(data + length, bytes, n);
    length += n;
    data[length] = 0;
  }
  void AddNumber(uint32_t value) {
    char digits[16];
    ClassYStd::IntToStr(digits, static_cast<int32_t>(value), 10, false);
    Add(digits);
  }
  void AddEncoded(const char* value) {
    for (const char* c = value; *c != 0 && !full; ++c) {
      // An encoded byte takes at most 3 characters, so the fourth byte stays zero as the
      // terminator.
      char piece[4] = {};
      EncodeUrlByte(static_cast<unsigned char>(*c), piece);
      Add(piece);
    }
  }
  uint64_t Size() const { return data == nullptr ? counted : length; }
};

// A field the application filled: terminated within its room, no CR or LF
// (which would start a header line of their own), and, where `quoted`, no
// quotation mark (which would end the quoted text early).
bool FieldOk(const char* field, uint32_t room, bool quoted = false) {
  if (field == nullptr) return false;
  for (uint32_t i = 0; i < room; ++i) {
    const char c = field[i];
    if (c == 0) return true;
    if (c == '\r' || c == '\n' || (quoted && c == '"')) return false;
  }
  // No terminator within room: an overlong field is refused, never cut short.
  return false;
}

// No bound on the length; only the CR, LF and quotation-mark rules apply.
bool TextOk(const char* text, bool quoted = false) { return FieldOk(text, 0xFFFFFFFFu, quoted); }

// An entry without a content type is a plain parameter; one with a content type is a file part.
bool IsParam(const YHTTPRequest& r, uint32_t i) { return r.contentTypes[i] == nullptr; }

bool RequestOk(const YHTTPRequest& r, bool multipart) {
  if (!FieldOk(r.host, sizeof(r.host)) || !FieldOk(r.path, sizeof(r.path)) ||
      !FieldOk(r.referer, sizeof(r.referer)) || !FieldOk(r.userAgent, sizeof(r.userAgent)) ||
      !FieldOk(r.user, sizeof(r.user)) || !FieldOk(r.password, sizeof(r.password))) {
    return false;
  }
  if (r.host[0] == 0 || r.path[0] == 0 || r.port == 0 || r.port > 65535) return false;
  for (uint32_t i = 0; i < r.entryCount; ++i) {
    // A GET or form POST leaves file entries out, so they are not checked here.
    if (!multipart && !IsParam(r, i)) continue;
    if (!TextOk(r.names[i], multipart)) return false;
    // A parameter's dataLengths counts its terminator, which AddMultipartBody subtracts; refusing
    // 0 keeps that subtraction from wrapping.
    if (IsParam(r, i) && r.dataLengths[i] == 0) return false;
    // A file name is quoted in its part header, so it may hold no quotation mark; in multipart the
    // names are checked the same way at the line above.
    if (multipart && !IsParam(r, i) && (!TextOk(r.fileNames[i], true) || !TextOk(r.contentTypes[i]))) return false;
  }
  return true;
}

// The lines every request ends its header with, and the blank line.
void AddHeaderTail(Text& t, const YHTTPRequest& r) {
  // Mode 2 sends close, mode 1 Keep-Alive, and any other value sends no Connection line.
  if (r.connectionMode == 2) t.Add("\r\nConnection: close");
  if (r.connectionMode == 1) t.Add("\r\nConnection: Keep-Alive");
  t.Add("\r\nAccept: */*\r\nUser-Agent: ");
  t.Add(r.userAgent);
  if (r.referer[0] != 0) {
    t.Add("\r\nReferer: ");
    t.Add(r.referer);
  }
  if (r.user[0] != 0) {
    // Sized for the longest user, a ":" and the longest password: each field's own terminator byte
    // pays for the colon and the final terminator.
    char credentials[sizeof(r.user) + sizeof(r.password)];
    ClassYStd::StrCpy(credentials, r.user, sizeof(r.user));
    ClassYStd::StrCat(credentials, ":");
    ClassYStd::StrCat(credentials, r.password);
    // 4 x ceil(bytes / 3) + 1, the room Base64Encode needs for the whole buffer.
    char encoded[(sizeof(credentials) + 2) / 3 * 4 + 1];
    ClassYConnect::Base64Encode(encoded, credentials);
    t.Add("\r\nAuthorization: Basic ");
    t.Add(encoded);
  }
  if (r.acceptGzip) t.Add("\r\nAccept-Encoding: gzip");
  t.Add("\r\n\r\n");
}

// name=URL-encoded value of every plain parameter, joined by "&".
void AddParams(Text& t, const YHTTPRequest& r) {
  // first puts "&" only between parameters, never before the first.
  bool first = true;
  for (uint32_t i = 0; i < r.entryCount; ++i) {
    if (!IsParam(r, i)) continue;
    if (!first) t.Add("&");
    first = false;
    t.Add(r.names[i]);
    t.Add("=");
    // The value is URL-encoded up to its first zero byte, while the name goes in unencoded.
    t.AddEncoded(reinterpret_cast<const char*>(r.values[i]));
  }
}

bool HasParams(const YHTTPRequest& r) {
  for (uint32_t i = 0; i < r.entryCount; ++i) {
    if (IsParam(r, i)) return true;
  }
  return false;
}

// Each part is a boundary line, its Content-Disposition, a filename and Content-Type for a file, a
// blank line, the raw value bytes and CRLF; a closing boundary ending in "--" follows the last
// part. Counting and writing pass through the same calls, so both passes see the same pieces.
void AddMultipartBody(Text& t, const YHTTPRequest& r, const char* boundary) {
  for (uint32_t i = 0; i < r.entryCount; ++i) {
    t.Add("--");
    t.Add(boundary);
    t.Add("\r\nContent-Disposition: form-data; name=\"");
    t.Add(r.names[i]);
    t.Add("\"");
    uint32_t bytes = r.dataLengths[i];
    if (IsParam(r, i)) {
      --bytes;  // the stored length counts the terminator, which is not sent
    } else {
      t.Add("; filename=\"");
      t.Add(r.fileNames[i]);
      t.Add("\"\r\nContent-Type: ");
      t.Add(r.contentTypes[i]);
    }
    t.Add("\r\n\r\n");
    t.AddBytes(r.values[i], bytes);
    t.Add("\r\n");
  }
  t.Add("--");
  t.Add(boundary);
  t.Add("--\r\n");
}

uint8_t* NewBlock(uint32_t room) { return static_cast<uint8_t*>(ClassYMemory::Alloc(room)); }

}  // namespace

uint32_t ClassYConnect::StartRequest(uint8_t* text, uint32_t length, const YHTTPRequest* request) {
  // Ending the whole connection first keeps a new request from sharing a socket with an earlier
  // one.
  Disconnect(0);
  // Frees any earlier request text still held, then takes ownership of text; it stays in pending
  // even when SearchHost answers 0.
  ClassYMemory::DeAlloc(pending);
  pending = text;
  pendingLength = length;
  // With a host, SearchHost runs in client mode, and the pending bytes go out once the connect
  // completes.
  return SearchHost(request->host, request->port);
}

uint32_t ClassYConnect::SendHTTPGet(YHTTPRequest* request) {
  // Every check runs before allocating, so a refused request costs no memory.
  if (type == YNET_NONE || request == nullptr || !RequestOk(*request, false)) return 0;
  Text t{NewBlock(YHTTP_REQUESTROOM), YHTTP_REQUESTROOM};
  if (t.data == nullptr) return 0;
  t.Add("GET ");
  t.Add(request->path);
  if (HasParams(*request)) {
    t.Add("?");
    AddParams(t, *request);
  }
  t.Add(" HTTP/1.0\r\nHost: ");
  t.Add(request->host);
  AddHeaderTail(t, *request);
  // Any piece that did not fit in the 8192 bytes drops the whole request rather than sending a cut
  // one.
  if (t.full) {
    ClassYMemory::DeAlloc(t.data);
    return 0;
  }
  return StartRequest(t.data, t.length, request);
}

uint32_t ClassYConnect::SendHTTPPost(YHTTPRequest* request) {
  if (type == YNET_NONE || request == nullptr || !RequestOk(*request, false)) return 0;
  // The form body is built in its own block first, so its length is known for Content-Length.
  Text body{NewBlock(YHTTP_FORMROOM), YHTTP_FORMROOM};
  Text t{NewBlock(YHTTP_REQUESTROOM), YHTTP_REQUESTROOM};
  if (body.data != nullptr && t.data != nullptr) {
    AddParams(body, *request);
    t.Add("POST ");
    t.Add(request->path);
    t.Add(" HTTP/1.0\r\nHost: ");
    t.Add(request->host);
    t.Add("\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: ");
    t.AddNumber(body.length);
    AddHeaderTail(t, *request);
    // The body is copied raw after the header; e.g. the body "a=1&b=2" was announced as
    // Content-Length: 7.
    t.AddBytes(body.data, body.length);
  }
  // The body block is freed in every case, since its bytes have been copied into t.
  const bool ok = body.data != nullptr && t.data != nullptr && !body.full && !t.full;
  ClassYMemory::DeAlloc(body.data);
  if (!ok) {
    ClassYMemory::DeAlloc(t.data);
    return 0;
  }
  return StartRequest(t.data, t.length, request);
}

uint32_t ClassYConnect::SendHTTPPostMultipart(YHTTPRequest* request) {
  if (type == YNET_NONE || request == nullptr || !RequestOk(*request, true)) return 0;
  char boundary[YHTTP_BOUNDARY + 1];
  GenerateBoundary(boundary, YHTTP_BOUNDARY);
  // A first pass with no block only counts the body; the second writes it into a block of body
  // size plus YHTTP_MULTIPARTHEADROOM.
  Text measure{nullptr, 0};
  AddMultipartBody(measure, *request, boundary);
  const uint64_t bodySize = measure.Size();
  // Keeps the block's room within a positive int32.
  if (bodySize > 0x7FFFFFFFu - YHTTP_MULTIPARTHEADROOM) return 0;
  const auto room = static_cast<uint32_t>(bodySize + YHTTP_MULTIPARTHEADROOM);
  Text t{NewBlock(room), room};
  if (t.data == nullptr) return 0;
  t.Add("POST ");
  t.Add(request->path);
  t.Add(" HTTP/1.0\r\nHost: ");
  t.Add(request->host);
  t.Add("\r\nContent-Type: multipart/form-data; boundary=");
  t.Add(boundary);
  t.Add("\r\nContent-Length: ");
  t.AddNumber(static_cast<uint32_t>(bodySize));
  AddHeaderTail(t, *request);
  const uint32_t headerSize = t.length;
  AddMultipartBody(t, *request, boundary);
  // The written body must equal the counted size, so the announced Content-Length is always true.
  if (t.full || t.length - headerSize != bodySize) {
    ClassYMemory::DeAlloc(t.data);
    return 0;
  }
  return StartRequest(t.data, t.length, request);
}

uint32_t ClassYConnect::SendHTTPGet(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const uint32_t result = SendFormatted(false, format, arguments);
  va_end(arguments);
  return result;
}

uint32_t ClassYConnect::SendHTTPPost(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const uint32_t result = SendFormatted(true, format, arguments);
  va_end(arguments);
  return result;
}

uint32_t ClassYConnect::SendFormatted(bool post, const char* format, va_list arguments) {
  char url[kFormattedUrl];
  if (type == YNET_NONE || format == nullptr) return 0;
  // vsnprintf answers the full length even when it truncates, so n of 2048 or more means the URL
  // did not fit and it is refused rather than cut.
  const int n = std::vsnprintf(url, sizeof(url), format, arguments);
  if (n < 0 || static_cast<uint32_t>(n) >= sizeof(url)) return 0;
  YHTTPRequest request(url);
  return post ? SendHTTPPost(&request) : SendHTTPGet(&request);
}

uint32_t ClassYConnect::UrlEncode(char* out, const char* text) {
  uint32_t n = 0;
  // A null text gives an empty result and 0.
  for (const char* c = text; c != nullptr && *c != 0; ++c) n += EncodeUrlByte(static_cast<unsigned char>(*c), out + n);
  out[n] = 0;
  return n;
}

uint32_t ClassYConnect::UrlDecode(char* out, const char* text) {
  uint32_t n = 0;
  for (const char* c = text; c != nullptr && *c != 0; ++c) {
    if (*c == '+') {
      out[n++] = ' ';
    } else if (*c == '%' && HexValue(c[1]) >= 0 && HexValue(c[2]) >= 0) {
      out[n++] = static_cast<char>(HexValue(c[1]) * 16 + HexValue(c[2]));
      c += 2;
    } else {
      out[n++] = *c;
    }
  }
  out[n] = 0;
  return n;
}

uint32_t ClassYConnect::Base64Encode(char* out, const uint8_t* data, uint32_t length) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < length; i += 3) {
    const uint32_t left = length - i;
    // Missing bytes of the last group count as zero; e.g. length 4: i = 0 turns 3 bytes into 4
    // characters, i = 3 has left 1 and gives 2 characters plus "==", 8 in all.
    const uint32_t group = (static_cast<uint32_t>(data[i]) << 16) | (left > 1 ? data[i + 1] << 8 : 0) |
                           (left > 2 ? data[i + 2] : 0);
    out[n++] = kBase64[(group >> 18) & 63];
    out[n++] = kBase64[(group >> 12) & 63];
    out[n++] = left > 1 ? kBase64[(group >> 6) & 63] : '=';
    out[n++] = left > 2 ? kBase64[group & 63] : '=';
  }
  out[n] = 0;
  return n;
}

uint32_t ClassYConnect::Base64Encode(char* out, const char* text) {
  return Base64Encode(out, reinterpret_cast<const uint8_t*>(text),
                      text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

uint32_t ClassYConnect::Base64Decode(char* out, const char* text) {
  uint32_t n = 0;
  uint32_t group = 0;
  uint32_t held = 0;  // characters in group
  for (const char* c = text; c != nullptr && *c != 0; ++c) {
    const int v = Base64Value(*c);
    if (v < 0) break;
    // group collects 6 bits per character; every 4 characters yield 3 bytes.
    group = (group << 6) | static_cast<uint32_t>(v);
    if (++held == 4) {
      out[n++] = static_cast<char>(group >> 16);
      out[n++] = static_cast<char>(group >> 8);
      out[n++] = static_cast<char>(group);
      group = 0;
      held = 0;
    }
  }
  // Leftovers: 2 characters hold 12 bits, shifted by 4 for one byte; 3 hold 18 bits, shifted by 10
  // and by 2 for two bytes (the char cast keeps the low 8 bits). A single leftover character
  // yields no byte.
  if (held >= 2) out[n++] = static_cast<char>(group >> (held * 6 - 8));
  if (held == 3) out[n++] = static_cast<char>(group >> 2);
  out[n] = 0;
  return n;
}

uint32_t ClassYConnect::SplitURL(const char* url, char* host, char* path, uint32_t length) {
  host[0] = 0;
  path[0] = 0;
  if (url == nullptr) return 0;
  uint32_t end = 0;
  while (end < length && url[end] != 0) ++end;
  uint32_t from = 0;
  if (end >= 7 && (url[0] | 0x20) == 'h' && (url[1] | 0x20) == 't' && (url[2] | 0x20) == 't' &&
      (url[3] | 0x20) == 'p' && url[4] == ':' && url[5] == '/' && url[6] == '/') {
    from = 7;
  }
  uint32_t slash = from;
  while (slash < end && url[slash] != '/') ++slash;
  const uint32_t hostLength = slash - from;
  const uint32_t pathLength = slash < end ? end - slash : 1;
  // Each part with its terminator must fit in YHTTP_FIELD bytes.
  if (hostLength >= YHTTP_FIELD || pathLength >= YHTTP_FIELD) return 0;
  std::memcpy(host, url + from, hostLength);
  host[hostLength] = 0;
  if (slash < end) {
    std::memcpy(path, url + slash, pathLength);
    path[pathLength] = 0;
  } else {
    path[0] = '/';
    path[1] = 0;
  }
  return 1;
}

void ClassYConnect::GenerateBoundary(char* out, uint8_t length) {
  std::memset(out, '-', length);
  out[length] = 0;
  char hex[16];
  ClassYStd::IntToStr(hex, static_cast<int32_t>(ClassYRTimer::Count()), 16, false);
  const uint32_t digits = ClassYStd::StrLen(hex, sizeof(hex));
  // e.g. length 40 and a count of 0x1A2B give 36 dashes then "1A2B"; when there are more digits
  // than length, only the last ones are kept.
  const uint32_t take = digits < length ? digits : length;
  std::memcpy(out + length - take, hex + digits - take, take);
}

uint32_t ClassYConnect::ExpandString(char* text, uint32_t& length, const char* more, uint32_t room) {
  if (text == nullptr) return 0;
  if (more == nullptr) more = "";
  const size_t n = std::strlen(more);
  // room - length must exceed n so the terminator fits: with room 10 and length 5, "abcd" fits and
  // "abcde" does not. Testing length >= room first keeps the subtraction from wrapping.
  if (length >= room || room - length <= n) return 0;
  std::memcpy(text + length, more, n + 1);
  length += static_cast<uint32_t>(n);
  return 1;
}
