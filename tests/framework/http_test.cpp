// The HTTP/1.0 client: request texts and what they refuse, URLs, the text
// functions against published vectors, the response parser over every way
// a header can be cut into chunks, and whole exchanges with a server thread
// of the test's own and with Python's http.server (a handler of the test's
// own in data/http_peer.py, whose answers are what Python's parsers made of
// each request).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ymod_file.h"
#include "framework/yhttp.h"
#include "net_peers.h"
#include "platform/host.h"
#include "tests/support/loopback.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

const uint8_t* U8(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

// ---- text functions ----

TEST(HttpText, Base64AgainstThePublishedVectors) {
  const struct {
    const char* plain;
    const char* encoded;
  } cases[] = {
      {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},  // RFC 4648
      {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},           // RFC 2617
  };
  for (const auto& c : cases) {
    char out[64];
    EXPECT_EQ(ClassYConnect::Base64Encode(out, c.plain), std::strlen(c.encoded));
    EXPECT_STREQ(out, c.encoded);
    EXPECT_EQ(ClassYConnect::Base64Decode(out, c.encoded), std::strlen(c.plain));
    EXPECT_STREQ(out, c.plain);
  }
  const uint8_t bytes[] = {0xFB, 0xFF, 0x00, 0x10};
  char out[16];
  ClassYConnect::Base64Encode(out, bytes, 4);
  EXPECT_STREQ(out, "+/8AEA==");
}

TEST(HttpText, UrlEncodingAndDecoding) {
  const struct {
    const char* plain;
    const char* encoded;
  } cases[] = {
      {"a b", "a+b"},         {"x&y", "x%26y"},   {"AZaz09-_.!~*'()", "AZaz09-_.!~*'()"},
      {"100%", "100%25"},     {"\r\n", "%0D%0A"}, {"\xC3\xA9/?=+", "%C3%A9%2F%3F%3D%2B"},
  };
  for (const auto& c : cases) {
    char out[64];
    EXPECT_EQ(ClassYConnect::UrlEncode(out, c.plain), std::strlen(c.encoded));
    EXPECT_STREQ(out, c.encoded);
    ClassYConnect::UrlDecode(out, c.encoded);
    EXPECT_STREQ(out, c.plain);
  }
  char out[32];
  ClassYConnect::UrlDecode(out, "%4a%4A%zz%4");  // either case; broken escapes stay
  EXPECT_STREQ(out, "JJ%zz%4");
}

TEST(HttpText, ExpandStringAppendsOnlyWhatFitsWithItsTerminator) {
  char text[8] = "ab";
  uint32_t length = 2;
  EXPECT_EQ(ClassYConnect::ExpandString(text, length, "cdefg", sizeof(text)), 1u);
  EXPECT_STREQ(text, "abcdefg");
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(ClassYConnect::ExpandString(text, length, "h", sizeof(text)), 0u);
  EXPECT_STREQ(text, "abcdefg");
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(ClassYConnect::ExpandString(text, length, "", sizeof(text)), 1u);
  uint32_t beyond = 9;
  EXPECT_EQ(ClassYConnect::ExpandString(text, beyond, "", sizeof(text)), 0u);
}

TEST(HttpText, TheBoundaryIsDashesEndingInTheClockInHexadecimal) {
  ycHostClockSetVirtual(true, 0xABC123ull * 1000);
  char boundary[YHTTP_BOUNDARY + 1];
  ClassYConnect::GenerateBoundary(boundary, YHTTP_BOUNDARY);
  EXPECT_EQ(std::string(boundary), std::string(34, '-') + "ABC123");
  char shorter[5];
  ClassYConnect::GenerateBoundary(shorter, 4);
  EXPECT_STREQ(shorter, "C123");
  ycHostClockSetVirtual(false, 0);
}

TEST(HttpText, SplitUrlFillsHostAndPathOnlyWhenBothFit) {
  char host[YHTTP_FIELD];
  char path[YHTTP_FIELD];
  EXPECT_EQ(ClassYConnect::SplitURL("hTtP://example.org/a/b", host, path, 22), 1u);
  EXPECT_STREQ(host, "example.org");
  EXPECT_STREQ(path, "/a/b");
  EXPECT_EQ(ClassYConnect::SplitURL("example.org/a/b?q", host, path, 15), 1u);
  EXPECT_STREQ(path, "/a/b");
  EXPECT_EQ(ClassYConnect::SplitURL("example.org", host, path, 11), 1u);
  EXPECT_STREQ(path, "/");
  EXPECT_EQ(ClassYConnect::SplitURL("ftp://x/y", host, path, 9), 1u);  // only http:// is skipped
  EXPECT_STREQ(host, "ftp:");
  const std::string longHost(511, 'h');
  const std::string url = "http://" + longHost + "/" + std::string(510, 'p');
  EXPECT_EQ(ClassYConnect::SplitURL(url.c_str(), host, path, static_cast<uint32_t>(url.size())), 1u);
  EXPECT_EQ(std::strlen(host), 511u);
  EXPECT_EQ(std::strlen(path), 511u);
  const std::string hostTooLong = "http://" + longHost + "h/";
  EXPECT_EQ(ClassYConnect::SplitURL(hostTooLong.c_str(), host, path, static_cast<uint32_t>(hostTooLong.size())), 0u);
  EXPECT_STREQ(host, "");
  const std::string pathTooLong = url + "p";
  EXPECT_EQ(ClassYConnect::SplitURL(pathTooLong.c_str(), host, path, static_cast<uint32_t>(pathTooLong.size())), 0u);
  EXPECT_STREQ(path, "");
}

TEST(HttpRequest, AUrlGivesHostPortPathAndParameters) {
  YHTTPRequest r("http://127.0.0.1:8080/p/x?a=1&b=hello+world&c=%41%42&=skip&d&a=2");
  EXPECT_STREQ(r.host, "127.0.0.1");
  EXPECT_EQ(r.port, 8080u);
  EXPECT_STREQ(r.path, "/p/x");
  std::vector<std::string> pairs;
  for (uint32_t i = 0; i < r.entryCount; ++i)
    pairs.push_back(std::string(r.names[i]) + "=" + reinterpret_cast<char*>(r.values[i]));
  EXPECT_EQ(pairs, (std::vector<std::string>{"a=1", "b=hello world", "c=AB", "d=", "a=2"}));
  EXPECT_EQ(r.dataLengths[1], 12u);  // value length + 1
  EXPECT_EQ(r.contentTypes[0], nullptr);

  YHTTPRequest plain("HTTP://example");
  EXPECT_STREQ(plain.host, "example");
  EXPECT_STREQ(plain.path, "/");
  EXPECT_EQ(plain.port, 80u);
  EXPECT_EQ(plain.connectionMode, 0);
  EXPECT_EQ(std::string(plain.userAgent).rfind("YARVLIB/3.28 (", 0), 0u);
  EXPECT_EQ(plain.userAgent[std::strlen(plain.userAgent) - 1], ')');
  YHTTPRequest noPort("example:/x");
  EXPECT_EQ(noPort.port, 80u);
  const std::string tooLong = "http://" + std::string(600, 'h') + "/x?a=1";
  YHTTPRequest refused(tooLong.c_str());
  EXPECT_STREQ(refused.host, "");
  EXPECT_STREQ(refused.path, "");
  const std::string beyondSplit = "http://h/" + std::string(800, 'p') + "?a=1";
  YHTTPRequest unsplit(beyondSplit.c_str());
  EXPECT_STREQ(unsplit.host, "");
  EXPECT_EQ(unsplit.entryCount, 1u);
}

TEST(HttpRequest, EntriesFilesAndMimeTypes) {
  const struct {
    const char* name;
    const char* type;
  } mimes[] = {
      {"photo.jpeg", "image/jpeg"}, {"notes.TXT", "application/octet-stream"}, {"a.c", "text/plain"},
      {"a.cc", "text/plain"},       {"x.html", "text/html"},    {"x.htm", "text/html"},
      {"x.mpeg", "video/mpeg"},     {"x.mpga", "audio/mpeg"},   {"x.js", "application/x-javascript"},
      {"zip", "application/octet-stream"}, {"", "application/octet-stream"},
  };
  for (const auto& m : mimes) {
    char out[32];
    YHTTPRequest::GetMimeType(out, m.name);
    EXPECT_STREQ(out, m.type) << m.name;
    std::u16string wide(m.name, m.name + std::strlen(m.name));
    YHTTPRequest::GetMimeType(out, wide.c_str());
    EXPECT_STREQ(out, m.type) << m.name;
  }
  char out[32];
  YHTTPRequest::GetMimeType(out, static_cast<const char*>(nullptr));
  EXPECT_STREQ(out, "application/octet-stream");

  YHTTPRequest r;
  for (int i = 0; i < 70; ++i) ASSERT_EQ(r.AddParam("n", i), 1u);  // beyond two blocks of 32
  EXPECT_STREQ(reinterpret_cast<char*>(r.values[69]), "69");
  ASSERT_EQ(r.AddData("blob", U8("xyz"), 3, nullptr, nullptr), 1u);
  EXPECT_STREQ(r.fileNames[70], "file71");
  EXPECT_STREQ(r.contentTypes[70], "application/octet-stream");
  EXPECT_EQ(r.dataLengths[70], 3u);
  ASSERT_EQ(r.AddData("pic", U8("\x89PNG"), 4, "a.png", nullptr), 1u);
  EXPECT_STREQ(r.contentTypes[71], "image/png");
  EXPECT_EQ(r.AddParam(nullptr, "v"), 0u);
  EXPECT_EQ(r.entryCount, 72u);

  TempDir dir;
  WriteFile(dir.file("page.html"), "<p>hi</p>");
  WriteFile(dir.file("empty.txt"), "");
  ASSERT_EQ(r.AddFile("doc", dir.file("page.html").c_str(), nullptr), 1u);
  EXPECT_EQ(std::string(r.fileNames[72]), dir.file("page.html"));
  EXPECT_STREQ(r.contentTypes[72], "text/html");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.values[72]), r.dataLengths[72]), "<p>hi</p>");
  EXPECT_EQ(r.AddFile("e", dir.file("empty.txt").c_str(), nullptr), 0u);
  EXPECT_EQ(r.AddFile("m", dir.file("missing").c_str(), nullptr), 0u);
  ClassYFile file;
  ASSERT_NE(file.Open(dir.file("page.html").c_str(), 1), 0u);
  char skip[3];
  file.Read(skip, 3);
  ASSERT_EQ(r.AddFile("again", &file, "text/x-mine"), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.values[73]), r.dataLengths[73]), "<p>hi</p>");
  EXPECT_EQ(std::string(r.fileNames[73]), dir.file("page.html"));
  EXPECT_STREQ(r.contentTypes[73], "text/x-mine");
}

// ---- the response parser ----

const char kResponse[] =
    "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nServer: peer/1\r\nContent-Length: 5\r\n"
    "Date: Mon, 01 Jan 2024 00:00:00 GMT\r\n\r\nhello";

TEST(HttpStack, TheHeaderIsFoundWhereverTheChunksAreCut) {
  const std::string all = kResponse;
  const size_t blank = all.find("\r\n\r\n");
  for (size_t cut = 1; cut < all.size(); ++cut) {
    for (size_t second = cut; second <= std::min(all.size() - 1, blank + 4); ++second) {
      YHTTPStack s;
      ASSERT_EQ(s.Alloc(256), 1u);
      ASSERT_EQ(s.Push(all.data(), static_cast<uint32_t>(cut)), 1u);
      ASSERT_EQ(s.Push(all.data() + cut, static_cast<uint32_t>(second - cut)), 1u);
      ASSERT_EQ(s.Push(all.data() + second, static_cast<uint32_t>(all.size() - second)), 1u);
      ASSERT_EQ(s.headerLength, blank + 4) << cut << " " << second;
      char body[8];
      uint32_t size = sizeof(body);
      ASSERT_EQ(s.GetBody(body, size), 1u);
      EXPECT_EQ(std::string(body, size), "hello");
      YHTTPRESPONSE_INFO info;
      ASSERT_EQ(s.GetResponseInfo(&info), 1u);
      EXPECT_EQ(info.status, 200);
      EXPECT_EQ(info.contentLength, 5u);
      EXPECT_STREQ(info.contentType, "text/plain");
      EXPECT_STREQ(info.server, "peer/1");
      EXPECT_STREQ(info.date, "Mon, 01 Jan 2024 00:00:00 GMT");
    }
  }
}

TEST(HttpStack, BeforeTheHeaderEndsNothingIsHandedOut) {
  YHTTPStack s;
  EXPECT_EQ(s.Push("x", 1), 0u);  // no buffer
  ASSERT_EQ(s.Alloc(64), 1u);
  ASSERT_EQ(s.Push("HTTP/1.0 200 OK\r\nA: b\r\n", 23), 1u);
  EXPECT_EQ(s.BodySize(), 0u);
  char out[64];
  uint32_t size = sizeof(out);
  EXPECT_EQ(s.GetBody(out, size), 0u);
  YHTTPRESPONSE_INFO info;
  EXPECT_EQ(s.GetResponseInfo(&info), 0u);
  EXPECT_EQ(s.GetResponseInfo(out), 0u);
  EXPECT_EQ(s.Push(std::string(42, 'z').data(), 42), 0u);  // 23 + 42 > 64: refused whole
  EXPECT_EQ(s.used, 23u);
}

// Deliberate: a field is a line that starts with its name and a colon, the
// first such line counts, and the value starts after any blanks. The plain
// rule finds the name anywhere in the header ("location:" inside
// "Content-Location:" or a value) and takes the value one byte after the
// colon.
TEST(HttpStack, DeliberateHeaderNamesMatchWholeAtLineStartsInAnyCase) {
  const char text[] =
      "HTTP/1.0 302 Found\r\nContent-Location: /wrong\r\nX-Location: /wrong\r\nx-content-length: 9\r\n"
      "LOCATION:/right?a=1\r\nlocation: /second\r\ncontent-LENGTH:   12\r\nCONTENT-ENCODING: X-GZIP\r\n\r\n";
  YHTTPStack s;
  ASSERT_EQ(s.Alloc(1024), 1u);
  ASSERT_EQ(s.Push(text, sizeof(text) - 1), 1u);
  EXPECT_EQ(s.info.status, 302);
  EXPECT_STREQ(s.info.location, "/right?a=1");
  EXPECT_EQ(s.info.contentLength, 12u);
  EXPECT_STREQ(s.info.contentEncoding, "X-GZIP");
  EXPECT_EQ(s.gzip, 1);
}

// Deliberate: the header ends at its first empty line, CR LF or a lone LF.
// The plain detector knows only CR, any byte, CR, any byte: a server whose
// lines end in LF alone never completes its header, and "\rx\ry" inside a
// line would end it there.
TEST(HttpStack, DeliberateStatusLinesAndLineEndsOfOneLf) {
  const struct {
    const char* text;
    uint16_t status;
    const char* body;
  } cases[] = {
      {"HTTP/1.0 404 Not Found\r\n\r\nmissing", 404, "missing"},
      {"HTTP/1.1 200 OK\nServer: lf\n\n\nbody", 200, "\nbody"},
      {"HTTP/1.0 200 OK\n\r\nx", 200, "x"},
      {"HTTP/1.0\r\n\r\n", 0, ""},
      {"HTTP/1.0 99999999 Big\r\n\r\n", 65535, ""},
      {"\r\n\r\nrest", 0, "rest"},
  };
  for (const auto& c : cases) {
    YHTTPStack s;
    ASSERT_EQ(s.Alloc(256), 1u);
    ASSERT_EQ(s.Push(c.text, static_cast<uint32_t>(std::strlen(c.text))), 1u);
    EXPECT_EQ(s.info.status, c.status) << c.text;
    char body[32];
    uint32_t size = sizeof(body);
    ASSERT_EQ(s.GetBody(body, size), 1u) << c.text;
    EXPECT_EQ(std::string(body, size), c.body);
  }
}

TEST(HttpStack, FieldsAreCutToTheirRoomAndTerminated) {
  std::string text = "HTTP/1.0 200 OK\r\nContent-Encoding: " + std::string(40, 'e') + "\r\nDate: " +
                     std::string(100, 'd') + "\r\nContent-Length: 99999999999\r\nLocation: " +
                     std::string(2000, 'l') + "\r\n\r\n";
  YHTTPStack s;
  ASSERT_EQ(s.Alloc(4096), 1u);
  ASSERT_EQ(s.Push(text.data(), static_cast<uint32_t>(text.size())), 1u);
  EXPECT_EQ(std::string(s.info.contentEncoding), std::string(15, 'e'));
  EXPECT_EQ(std::string(s.info.date), std::string(47, 'd'));
  EXPECT_EQ(std::string(s.info.location), std::string(1023, 'l'));
  EXPECT_EQ(s.info.contentLength, 0xFFFFFFFFu);
  EXPECT_EQ(s.gzip, 0);
}

TEST(HttpStack, HeaderAndBodyStayWholeAndApart) {
  const std::string header = "HTTP/1.0 200 OK\r\nServer: s\r\n\r\n";
  YHTTPStack s;
  ASSERT_EQ(s.Alloc(static_cast<uint32_t>(header.size())), 1u);  // the header fills the buffer
  ASSERT_EQ(s.Push(header.data(), static_cast<uint32_t>(header.size())), 1u);
  EXPECT_EQ(s.headerLength, header.size());
  EXPECT_EQ(s.BodySize(), 0u);
  EXPECT_EQ(s.Push("B", 1), 0u);
  std::vector<char> text(header.size() + 1);
  ASSERT_EQ(s.GetResponseInfo(text.data()), 1u);
  EXPECT_EQ(std::string(text.data()), header);
  char small[6];
  ASSERT_EQ(s.GetResponseInfo(small, sizeof(small)), 1u);
  EXPECT_STREQ(small, "HTTP/");

  // Body bytes keep their first byte, whatever comes later.
  ASSERT_EQ(s.Alloc(128), 1u);
  ASSERT_EQ(s.Push(header.data(), static_cast<uint32_t>(header.size())), 1u);
  ASSERT_EQ(s.Push("Xy", 2), 1u);
  ASSERT_EQ(s.Push("z", 1), 1u);
  char body[3];
  uint32_t size = 2;
  EXPECT_EQ(s.GetBody(body, size), 0u);  // no room for 3
  EXPECT_EQ(size, 2u);
  size = 3;
  ASSERT_EQ(s.GetBody(body, size), 1u);
  EXPECT_EQ(std::string(body, size), "Xyz");
  ASSERT_EQ(s.GetResponseInfo(text.data()), 1u);
  EXPECT_EQ(std::string(text.data()), header);
}

TEST(HttpStack, ClearForgetsTheLastResponse) {
  YHTTPStack s;
  ASSERT_EQ(s.Alloc(512), 1u);
  const char first[] = "HTTP/1.0 301 Moved\r\nLocation: /old\r\nContent-Type: a/b\r\nContent-Encoding: gzip\r\n\r\n";
  ASSERT_EQ(s.Push(first, sizeof(first) - 1), 1u);
  EXPECT_EQ(s.gzip, 1);
  s.Clear();
  EXPECT_EQ(s.BodySize(), 0u);
  const char second[] = "HTTP/1.0 200 OK\r\n\r\n";
  ASSERT_EQ(s.Push(second, sizeof(second) - 1), 1u);
  EXPECT_EQ(s.info.status, 200);
  EXPECT_STREQ(s.info.location, "");
  EXPECT_STREQ(s.info.contentType, "");
  EXPECT_EQ(s.gzip, 0);
}

// ---- requests over a connection ----

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(conn.Init(YNET_TCPIP, &app), 0u);
    ASSERT_EQ(response.Alloc(1u << 20), 1u);
    app.react = [&](const NetMessage& m) {
      if (m.code == YNET_MSG_DATA && response.Push(m.data.data(), static_cast<uint32_t>(m.data.size())) != 1)
        pushFailed = true;
    };
  }
  // Runs the connection until it ends (the server closed).
  bool Finish() { return Pump({&conn}, [&] { return !app.Of(YNET_MSG_DISCONNECTED).empty(); }); }
  // The text of the request the connection sent (message 255).
  std::string Sent() {
    EXPECT_TRUE(Pump({&conn}, [&] { return app.Of(YNET_MSG_PENDINGSENT).size() > requestsSeen; }));
    const std::vector<NetMessage> sent = app.Of(YNET_MSG_PENDINGSENT);
    requestsSeen = sent.size();
    return sent.empty() ? "" : sent.back().data;
  }
  std::string Body() {
    std::string body(response.BodySize(), 0);
    uint32_t size = static_cast<uint32_t>(body.size());
    if (response.GetBody(body.data(), size) != 1) return "<no body>";
    return body;
  }
  void ToListener(YHTTPRequest& r) {
    std::strcpy(r.host, "127.0.0.1");
    r.port = listener.port();
  }

  NetApp app;
  ClassYConnect conn;
  YHTTPStack response;
  bool pushFailed = false;
  size_t requestsSeen = 0;
  LoopbackListener listener;
};

TEST_F(HttpTest, AGetNamesItsParametersAndNoOptionalLines) {
  YHTTPRequest r;
  ToListener(r);
  std::strcpy(r.path, "/a");
  r.AddParam("q", "a b");
  r.AddParam("w", "x&y");
  ASSERT_EQ(conn.SendHTTPGet(&r), 1u);
  const std::string text = Sent();
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "GET /a?q=a+b&w=x%26y HTTP/1.0");
  EXPECT_EQ(text.find("Connection"), std::string::npos);
  EXPECT_EQ(text.find("Referer"), std::string::npos);
  EXPECT_EQ(text.find("Authorization"), std::string::npos);
  EXPECT_EQ(text.find("Accept-Encoding"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
  // The server received exactly that.
  int served = listener.Accept();
  EXPECT_EQ(ReadHttpRequest(served), text);
  CloseSocket(served);
}

TEST_F(HttpTest, EveryOptionalLineInItsPlace) {
  YHTTPRequest r;
  ToListener(r);
  std::strcpy(r.path, "/p");
  std::strcpy(r.userAgent, "agent/1");
  std::strcpy(r.referer, "http://ref/");
  std::strcpy(r.user, "Aladdin");
  std::strcpy(r.password, "open sesame");
  r.acceptGzip = 1;
  r.connectionMode = 1;
  r.AddData("f", U8("zz"), 2, "z.bin", nullptr);  // a file: not part of a GET
  ASSERT_EQ(conn.SendHTTPGet(&r), 1u);
  EXPECT_EQ(Sent(),
            "GET /p HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: Keep-Alive\r\nAccept: */*\r\nUser-Agent: agent/1\r\n"
            "Referer: http://ref/\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
            "Accept-Encoding: gzip\r\n\r\n");
  r.connectionMode = 2;
  std::strcpy(r.user, "");
  ASSERT_EQ(conn.SendHTTPPost(&r), 1u);
  EXPECT_EQ(Sent(),
            "POST /p HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: 0\r\nConnection: close\r\nAccept: */*\r\nUser-Agent: agent/1\r\nReferer: http://ref/\r\n"
            "Accept-Encoding: gzip\r\n\r\n");
}

TEST_F(HttpTest, AFormPostCountsTheBytesItSends) {
  YHTTPRequest r;
  ToListener(r);
  std::strcpy(r.path, "/form");
  r.AddParam("a", "1 2");
  r.AddParam("b", "&=");
  ASSERT_EQ(conn.SendHTTPPost(&r), 1u);
  const std::string text = Sent();
  const std::string body = "a=1+2&b=%26%3D";
  EXPECT_NE(text.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - body.size() - 4), "\r\n\r\n" + body);
}

TEST_F(HttpTest, AMultipartPostFramesEveryEntry) {
  ycHostClockSetVirtual(true, 0x1234ull * 1000);
  YHTTPRequest r;
  ToListener(r);
  std::strcpy(r.path, "/up");
  r.AddParam("title", "hi there");
  const std::string data("\x00\r\n--\xFF", 6);
  r.AddData("file", U8(data.data()), 6, "d.gif", nullptr);
  ASSERT_EQ(conn.SendHTTPPostMultipart(&r), 1u);
  ycHostClockSetVirtual(false, 0);
  const std::string boundary = std::string(36, '-') + "1234";
  const std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nhi there\r\n" +
                           "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"d.gif\"" +
                           "\r\nContent-Type: image/gif\r\n\r\n" + data + "\r\n--" + boundary + "--\r\n";
  const std::string text = Sent();
  EXPECT_EQ(text.substr(0, 88), "POST /up HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=" +
                                    boundary.substr(0, 8));
  EXPECT_NE(text.find("boundary=" + boundary + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"),
            std::string::npos);
  EXPECT_EQ(text.substr(text.size() - body.size()), body);
}

// Deliberate: a host, path, referer, user agent, name, file name or type
// holding a line break (or a quotation mark where it stands quoted), or a
// field without its terminator, refuses the request; copied into the text
// as they stand, a caller's value could add header lines of its own.
TEST_F(HttpTest, DeliberateRequestsThatDoNotFitOrWouldInjectLinesAreRefused) {
  auto refused = [&](const std::function<void(YHTTPRequest&)>& change, bool multipartOnly = false) {
    YHTTPRequest r;
    ToListener(r);
    std::strcpy(r.path, "/");
    change(r);
    const uint32_t get = multipartOnly ? 0 : conn.SendHTTPGet(&r);
    const uint32_t multipart = conn.SendHTTPPostMultipart(&r);
    return get == 0 && multipart == 0 && conn.socket == nullptr && conn.pending == nullptr;
  };
  EXPECT_TRUE(refused([](YHTTPRequest& r) { std::strcpy(r.host, "127.0.0.1\r\nX: y"); }));
  EXPECT_TRUE(refused([](YHTTPRequest& r) { std::strcpy(r.path, "/a\nb"); }));
  EXPECT_TRUE(refused([](YHTTPRequest& r) { std::strcpy(r.referer, "r\r"); }));
  EXPECT_TRUE(refused([](YHTTPRequest& r) { std::strcpy(r.userAgent, "a\r\nEvil: 1"); }));
  EXPECT_TRUE(refused([](YHTTPRequest& r) { r.AddParam("n\r\nX", "v"); }));
  EXPECT_TRUE(refused([](YHTTPRequest& r) { r.AddData("n\"x", U8("v"), 1, "f", "t"); }, true));
  EXPECT_TRUE(refused([](YHTTPRequest& r) { r.AddData("n", U8("v"), 1, "f\r\n", "t"); }, true));
  EXPECT_TRUE(refused([](YHTTPRequest& r) { r.AddData("n", U8("v"), 1, "f", "t\nX: y"); }, true));
  EXPECT_TRUE(refused([](YHTTPRequest& r) { std::memset(r.host, 'a', sizeof(r.host)); }));  // no terminator
  EXPECT_TRUE(refused([](YHTTPRequest& r) { std::memset(r.userAgent, 'a', sizeof(r.userAgent)); }));
  EXPECT_TRUE(refused([](YHTTPRequest& r) { r.host[0] = 0; }));
  EXPECT_TRUE(refused([](YHTTPRequest& r) { r.port = 70000; }));
  EXPECT_TRUE(refused([](YHTTPRequest& r) { r.port = 0; }));
  EXPECT_TRUE(app.messages.empty());

  // GET and form bounds: 8192 bytes of request, 4096 of form body.
  YHTTPRequest r;
  ToListener(r);
  std::strcpy(r.path, "/");
  r.AddParam("v", std::string(2500, '&').c_str());  // 7500 encoded
  EXPECT_EQ(conn.SendHTTPGet(&r), 1u);
  r.AddParam("w", std::string(300, '&').c_str());
  EXPECT_EQ(conn.SendHTTPGet(&r), 0u);
  EXPECT_EQ(conn.SendHTTPPost(&r), 0u);
  YHTTPRequest form;
  ToListener(form);
  std::strcpy(form.path, "/");
  form.AddParam("v", std::string(4090, 'a').c_str());  // "v=" + 4090 = 4092 bytes
  EXPECT_EQ(conn.SendHTTPPost(&form), 1u);
  form.AddParam("w", "abc");  // 4098
  EXPECT_EQ(conn.SendHTTPPost(&form), 0u);

  // The longest header every field allows still fits a multipart text.
  YHTTPRequest full;
  ToListener(full);
  std::memset(full.path, 'p', sizeof(full.path) - 1);
  full.path[sizeof(full.path) - 1] = 0;
  std::memset(full.referer, 'r', sizeof(full.referer) - 1);
  full.referer[sizeof(full.referer) - 1] = 0;
  for (char* f : {full.userAgent, full.user, full.password}) {
    std::memset(f, 'u', 127);
    f[127] = 0;
  }
  full.connectionMode = 1;
  full.acceptGzip = 1;
  full.AddParam("x", "y");
  EXPECT_EQ(conn.SendHTTPPostMultipart(&full), 1u);
}

TEST_F(HttpTest, AnUninitialisedConnectionSendsNothing) {
  ClassYConnect idle;
  YHTTPRequest r("http://127.0.0.1/");
  EXPECT_EQ(idle.SendHTTPGet(&r), 0u);
  EXPECT_EQ(idle.SendHTTPGet("http://127.0.0.1:%d/", 1), 0u);
  EXPECT_EQ(idle.pending, nullptr);
}

// Serves one connection on a thread of its own: reads the request, writes
// the response in the given pieces and closes.
class OneShotServer {
 public:
  explicit OneShotServer(std::vector<std::string> pieces)
      : thread_([this, pieces] {
          const int fd = listener.Accept();
          request = ReadHttpRequest(fd);
          for (const std::string& p : pieces) WriteAll(fd, p);
          CloseSocket(fd);
        }) {}
  ~OneShotServer() { thread_.join(); }
  LoopbackListener listener;
  std::string request;

 private:
  std::thread thread_;
};

TEST_F(HttpTest, AServerThreadsAnswerArrivesInChunksWithItsBodyWhole) {
  std::string body(5000, 0);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 13);
  OneShotServer server({"HTTP/1.0 200 OK\r", "\nContent-Length: 5000\r\n\r", "\n" + body.substr(0, 1), body.substr(1)});
  ASSERT_EQ(conn.SendHTTPGet("http://127.0.0.1:%u/data?id=%d", server.listener.port(), 7), 1u);
  ASSERT_TRUE(Finish());
  EXPECT_FALSE(pushFailed);
  EXPECT_EQ(response.info.status, 200);
  EXPECT_EQ(response.info.contentLength, 5000u);
  EXPECT_EQ(Body(), body);
  EXPECT_GE(app.Of(YNET_MSG_DATA).size(), 5u);  // 1024-byte chunks at most
  EXPECT_EQ(server.request.rfind("GET /data?id=7 HTTP/1.0\r\nHost: 127.0.0.1\r\n", 0), 0u);
}

TEST_F(HttpTest, ALocationIsParsedAndNotFollowed) {
  {
    OneShotServer server({"HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:1/next\r\nContent-Length: 0\r\n\r\n"});
    ASSERT_EQ(conn.SendHTTPGet("http://127.0.0.1:%u/", server.listener.port()), 1u);
    ASSERT_TRUE(Finish());
  }
  EXPECT_EQ(response.info.status, 302);
  EXPECT_STREQ(response.info.location, "http://127.0.0.1:1/next");
  for (int i = 0; i < 10; ++i) conn.CheckSockets();
  EXPECT_EQ(app.Of(YNET_MSG_CONNECTED).size(), 1u);
  EXPECT_EQ(conn.socket, nullptr);
}

TEST_F(HttpTest, AServerThatNeverAnswersBlocksNoFrameAndDisconnectReturns) {
  YHTTPRequest r;
  ToListener(r);
  std::strcpy(r.path, "/slow");
  ASSERT_EQ(conn.SendHTTPGet(&r), 1u);
  const int served = listener.Accept();
  ASSERT_GE(served, 0);
  EXPECT_FALSE(Sent().empty());
  ASSERT_TRUE(WaitReadable(served));
  for (int frame = 0; frame < 50; ++frame) conn.CheckSockets();
  EXPECT_TRUE(app.Of(YNET_MSG_DATA).empty());
  conn.Disconnect(0);
  EXPECT_EQ(app.Of(YNET_MSG_DISCONNECTED).size(), 1u);
  EXPECT_EQ(ReadHttpRequest(served).rfind("GET /slow", 0), 0u);
  EXPECT_EQ(ReadToEnd(served), "");  // and then our end
  CloseSocket(served);
}

// ---- against Python's http.server ----

// The peer script run by the system's python3, stopped when the test ends.
class PythonPeer {
 public:
  PythonPeer() {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string script = std::string(VOSTREL_SOURCE_DIR) + "/tests/framework/data/http_peer.py";
    char* argv[] = {const_cast<char*>("python3"), script.data(), nullptr};
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    char c;
    while (pid_ > 0 && WaitReadable(out[0]) && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    port_ = static_cast<uint16_t>(std::atoi(line.c_str()));
  }
  ~PythonPeer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  uint16_t port() const { return port_; }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

std::map<std::string, std::string> Lines(const std::string& body) {
  std::map<std::string, std::string> out;
  std::istringstream in(body);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

class PythonTest : public HttpTest {
 protected:
  void SetUp() override {
    HttpTest::SetUp();
    if (peer.port() == 0) GTEST_SKIP() << "python3 did not start the HTTP peer";
  }
  // The peer's answer to the request started, as key=value lines; then the
  // connection and the stack are ready for the next request.
  std::map<std::string, std::string> Answer(uint16_t status = 200) {
    EXPECT_TRUE(Finish());
    EXPECT_FALSE(pushFailed);
    EXPECT_EQ(response.info.status, status);
    std::map<std::string, std::string> lines = Lines(Body());
    EXPECT_EQ(app.Of(YNET_MSG_CONNECTED).size(), 1u);  // one connection: nothing followed
    app.messages.clear();
    requestsSeen = 0;
    return lines;
  }
  PythonPeer peer;
};

// One test, since starting Python is slow.
TEST_F(PythonTest, GetFormPostMultipartPostAndARedirect) {
  {
    SCOPED_TRACE("GET");
    YHTTPRequest r;
    std::strcpy(r.host, "127.0.0.1");
    r.port = peer.port();
    std::strcpy(r.path, "/look/here");
    std::strcpy(r.user, "u");
    std::strcpy(r.password, "p:w");
    r.AddParam("q", "a b&c=d");
    r.AddParam("n", -42);
    r.AddParam("empty", "");
    ASSERT_EQ(conn.SendHTTPGet(&r), 1u);
    auto a = Answer();
    EXPECT_EQ(a["method"], "GET");
    EXPECT_EQ(a["path"], "/look/here");
    EXPECT_EQ(a["host"], "127.0.0.1");
    EXPECT_EQ(a["q.q"], "a b&c=d");
    EXPECT_EQ(a["q.n"], "-42");
    EXPECT_EQ(a["q.empty"], "");
    EXPECT_EQ(a["auth"], "Basic dTpwOnc=");
    EXPECT_EQ(a["agent"], r.userAgent);
  }
  {
    SCOPED_TRACE("form POST");
    response.Clear();
    ASSERT_EQ(conn.SendHTTPPost("http://127.0.0.1:%u/form?x=%%41+b&y=%s", peer.port(), "%FF%0D%0A"), 1u);
    auto a = Answer();
    EXPECT_EQ(a["method"], "POST");
    EXPECT_EQ(a["received"], a["length"]);
    EXPECT_EQ(a["f.x"], "A b");
    EXPECT_EQ(a["f.y"], "\xFF\r");  // the answer's lines end at the LF
  }
  {
    SCOPED_TRACE("multipart POST");
    response.Clear();
    YHTTPRequest r;
    std::strcpy(r.host, "127.0.0.1");
    r.port = peer.port();
    std::strcpy(r.path, "/upload");
    std::string blob(1500, 0);
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<char>((i * 37) ^ (i >> 3));
    blob.replace(100, 4, "\r\n--");
    r.AddParam("title", "two words");
    r.AddData("pic", U8(blob.data()), static_cast<uint32_t>(blob.size()), "pic.png", nullptr);
    r.AddData("raw", U8("abc"), 3, nullptr, "text/x-raw");
    ASSERT_EQ(conn.SendHTTPPostMultipart(&r), 1u);
    auto a = Answer();
    EXPECT_EQ(a["received"], a["length"]);
    EXPECT_EQ(a["m.title"], "||9|" + Hex("two words"));
    EXPECT_EQ(a["m.pic"], "pic.png|image/png|1500|" + Hex(blob));
    EXPECT_EQ(a["m.raw"], "file3|text/x-raw|3|" + Hex("abc"));
  }
  {
    SCOPED_TRACE("redirect");
    response.Clear();
    ASSERT_EQ(conn.SendHTTPGet("http://127.0.0.1:%u/moved", peer.port()), 1u);
    auto a = Answer(302);
    EXPECT_STREQ(response.info.location, "http://127.0.0.1/elsewhere?x=1");
    EXPECT_EQ(a["moved"], "yes");
  }
}

}  // namespace
