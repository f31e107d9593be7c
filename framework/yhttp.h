// The HTTP/1.0 client's records: YHTTPRequest describes a request (URL
// parts, parameters, files, user agent, referer, basic authentication,
// connection mode) for ClassYConnect's SendHTTPGet, SendHTTPPost and
// SendHTTPPostMultipart; YHTTPStack collects one response from the chunks of
// message 4, finds the end of its header, parses the status and six header
// fields and hands out the body. Content is never decoded and redirects are
// not followed (the Location field is there for the application).
// Main thread only.
#pragma once
#include <cstdint>

#include "framework/ymod_connect.h"

class ClassYFile;

class YHTTPRequest {
 public:
  YHTTPRequest();
  // Host, path and port from the URL, its query as parameters. A URL whose
  // host or path does not fit leaves both empty (the request is refused).
  explicit YHTTPRequest(const char* url);
  ~YHTTPRequest();
  YHTTPRequest(const YHTTPRequest&) = delete;
  YHTTPRequest& operator=(const YHTTPRequest&) = delete;

  // Each appends an entry with copies of its texts and data: 1, or 0 (no
  // memory, a null name) with the request as it was.
  uint32_t AddParam(const char* name, const char* value);
  uint32_t AddParam(const char* name, int32_t value);
  // No file name: "file" + the entry's number from 1; no type: the MIME type
  // of the file name.
  uint32_t AddData(const char* name, const uint8_t* data, uint32_t size, const char* fileName,
                   const char* contentType);
  // The whole file; its path is the file name. 0 for an empty or unreadable file.
  uint32_t AddFile(const char* name, const char* path, const char* contentType);
  // The whole of an open file, from its start; its last path is the file name.
  uint32_t AddFile(const char* name, ClassYFile* file, const char* contentType);
  // The MIME type of a file name's ending (case matters), or
  // "application/octet-stream"; out needs 32 bytes.
  static void GetMimeType(char* out, const char* fileName);
  static void GetMimeType(char* out, const char16_t* fileName);

  // Fields, in order. Entries without a content type are plain parameters.
  uint32_t* dataLengths;  // per entry: value length + 1 for parameters, data length for files
  uint8_t** values;       // value text or file data
  char** fileNames;       // files only
  char** names;
  char** contentTypes;    // null for parameters
  uint32_t entryCount;
  uint8_t acceptGzip;  // 1: "Accept-Encoding: gzip"
  char host[YHTTP_FIELD];
  char path[YHTTP_FIELD];
  char referer[1024];   // empty: no Referer line
  char userAgent[128];
  char user[128];       // empty: no Authorization line
  char password[128];
  uint8_t connectionMode;  // 0 no Connection line, 1 "Keep-Alive", 2 "close"
  uint32_t port;           // 80

 private:
  void Defaults();
  uint32_t AddEntry(const char* name, const uint8_t* value, uint32_t length, uint32_t storedLength,
                    const char* fileName, const char* contentType);
  uint32_t entryRoom;  // entries the arrays hold (blocks of 32)
};

struct YHTTPRESPONSE_INFO {
  char contentEncoding[16];
  char contentType[128];
  char server[256];
  char location[1024];
  char date[48];
  uint32_t contentLength;
  uint16_t status;
};

class YHTTPStack {
 public:
  YHTTPStack();
  ~YHTTPStack();
  YHTTPStack(const YHTTPStack&) = delete;
  YHTTPStack& operator=(const YHTTPStack&) = delete;

  // A new buffer of `size` bytes (header and body), everything cleared. 1 / 0.
  uint32_t Alloc(uint32_t size);
  // Appends the chunk whole (1) or refuses it (0: no buffer, no room) and
  // watches for the blank line that ends the header (lines end in CR LF or LF).
  uint32_t Push(const void* data, uint32_t length);
  // Empties the buffer and every parsed field for the next response.
  void Clear();
  // 0 until the header is complete; then the body bytes received.
  uint32_t BodySize() const;
  // Copies the body received so far when size (in: room) holds it; size out:
  // its bytes. 0 before the header is complete or when it does not fit.
  uint32_t GetBody(void* out, uint32_t& size) const;
  // Once the header is complete: the parsed fields; the header text (with
  // its blank line) and a terminator, which needs headerLength + 1 bytes, or
  // at most room - 1 bytes of it. 1 / 0.
  uint32_t GetResponseInfo(YHTTPRESPONSE_INFO* out) const;
  uint32_t GetResponseInfo(char* out) const;
  uint32_t GetResponseInfo(char* out, uint32_t room) const;

  // Fields, in order.
  YHTTPRESPONSE_INFO info;
  uint8_t* buffer;  // owned; the header's bytes, then the body's, as received
  uint32_t capacity;
  uint32_t used;
  uint32_t headerLength;  // bytes of the header with its blank line; 0 until complete
  uint8_t crCount;        // header-end detector: a CR after the last LF
  uint8_t lfCount;        // header-end detector: LFs of the current line end
  uint8_t gzip;           // the content encoding is gzip or x-gzip

 private:
  void ParseHeader();
  void ClearInfo();
};
