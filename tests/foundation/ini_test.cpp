// ClassYIni: reading pairs from memory and files, writing lines.
#include "foundation/ymod_ini.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Collects pairs until ReadLine returns false, so it returns everything from the current read
// position to the end.
Pairs ReadAll(ClassYIni& ini) {
  Pairs out;
  char key[YINI_MAXTEXT], value[YINI_MAXTEXT];
  while (ini.ReadLine(key, value)) out.emplace_back(key, value);
  return out;
}

// Returns an empty list when OpenData refuses the text; a bufferSize of 0 keeps the parse buffer
// OpenData set up.
Pairs Parse(const std::string& text, uint32_t bufferSize = 0) {
  ClassYIni ini;
  if (!ini.OpenData(text.data(), static_cast<uint32_t>(text.size()))) return {};
  if (bufferSize) ini.SetParseBufferSize(bufferSize);
  return ReadAll(ini);
}

TEST(Ini, Lines) {
  // Rules checked per text: lines of '#' or ';' and blank lines give nothing, an unquoted value
  // stops before '#' and loses trailing blanks while quotes keep '#', '=' and ';', a key alone
  // gets an empty value, an empty key gives no pair, and with two '=' the value is what follows
  // the last.
  struct Case {
    const char* text;
    Pairs expected;
  } cases[] = {
      {"key1 = value1\r\nkey2=value2\r\n", {{"key1", "value1"}, {"key2", "value2"}}},
      {"q = \"a b # c\"\r\n", {{"q", "a b # c"}}},
      {"q = a b # c\r\n", {{"q", "a b"}}},
      {"# comment\r\n\r\n   \r\n; other\r\nk=v", {{"k", "v"}}},
      {"lonely\r\n = x\r\nnext=1\r\n", {{"lonely", ""}, {"next", "1"}}},
      // Unix line ends end a pair as well as CR LF does.
      {"key=value\nnext=1\n", {{"key", "value"}, {"next", "1"}}},
      {"a=1\rb=2", {{"a", "1"}, {"b", "2"}}},
      {"k = one = two\r\n", {{"k", "two"}}},
      {"\"spaced key\" = \" padded \"\r\n", {{"spaced key", " padded "}}},
      {"k = \"x=y;z\"", {{"k", "x=y;z"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, Parse(c.text)) << c.text;
}

TEST(Ini, SmallBuffersAndLongTexts) {
  std::string text;
  Pairs expected;
  for (int i = 0; i < 50; ++i) {
    text += "key" + std::to_string(i) + " = value" + std::to_string(i * 7) + "\n";
    expected.emplace_back("key" + std::to_string(i), "value" + std::to_string(i * 7));
  }
  // The 50 pairs must come out the same for every parse buffer size, from 1 byte up to 4096.
  for (uint32_t size : {1u, 3u, 7u, 64u, 4096u}) EXPECT_EQ(expected, Parse(text, size)) << size;
  // Texts longer than the buffers are cut, never overrun.
  Pairs cut = Parse(std::string(1000, 'k') + "=" + std::string(1000, 'v'));
  ASSERT_EQ(1u, cut.size());
  // A 1000-character key and value each come back as their first 255 characters.
  EXPECT_EQ(std::string(255, 'k'), cut[0].first);
  EXPECT_EQ(std::string(255, 'v'), cut[0].second);
}

TEST(Ini, FindKeyAndValue) {
  std::string text = "alpha = 1\r\nbeta = 2\r\ngamma = 3\r\n";
  ClassYIni ini;
  ASSERT_EQ(1u, ini.OpenData(text.data(), static_cast<uint32_t>(text.size())));
  char value[YINI_MAXTEXT], key[YINI_MAXTEXT];
  // With the flag false the match ignores case, so "BETA" finds "beta"; with it true, "Gamma"
  // below misses "gamma".
  EXPECT_EQ(1u, ini.FindKey("BETA", value, false));
  EXPECT_STREQ("2", value);
  EXPECT_EQ(0u, ini.FindKey("alpha", value, true)) << "searching goes on from the position";
  ini.ResetCursor();
  EXPECT_EQ(1u, ini.FindKey("alpha", value, true));
  EXPECT_EQ(0u, ini.FindKey("Gamma", value, true));
  ini.ResetCursor();
  EXPECT_EQ(1u, ini.FindValue(key, "3", true));
  EXPECT_STREQ("gamma", key);
  // A zero size is refused and leaves the reader closed, so nothing more can be read.
  EXPECT_EQ(0u, ini.OpenData(text.data(), 0));
  EXPECT_FALSE(ini.ReadLine(key, value)) << "closed";
}

TEST(Ini, WriteAndReadBack) {
  TempDir dir;
  std::string name = dir.file("game.ini");
  {
    ClassYIni ini;
    ASSERT_EQ(1u, ini.New(name.c_str()));
    EXPECT_EQ(1u, ini.WriteLine("k", "v"));
    EXPECT_EQ(1u, ini.WriteLine("level", -42));
    EXPECT_EQ(1u, ini.WriteComment("note"));
    EXPECT_EQ(1u, ini.WriteNewline());
  }
  // The file is read after ini leaves its scope: strings are quoted, numbers bare, comments start
  // with "# " and every line ends in CR LF.
  EXPECT_EQ("k = \"v\"\r\nlevel = -42\r\n# note\r\n\r\n", ReadFile(name));
  // Appending to a file whose last line is unfinished ends it first.
  WriteFile(name, "a = 1");
  ClassYIni ini;
  ASSERT_EQ(1u, ini.Open(name.c_str(), 0));
  EXPECT_EQ(1u, ini.WriteLine("b", "2"));
  EXPECT_EQ((Pairs{{"a", "1"}, {"b", "2"}}), ReadAll(ini));
  ini.Close();
  EXPECT_EQ("a = 1\r\nb = \"2\"\r\n", ReadFile(name));
  // Mode 1 opens read-only, so writing fails; mode 0 above allowed it.
  ASSERT_EQ(1u, ini.Open(name.c_str(), 1));
  EXPECT_EQ(0u, ini.WriteLine("c", "3")) << "read-only file";
  std::string text = "x=1";
  ASSERT_EQ(1u, ini.OpenData(text.data(), 3));
  EXPECT_EQ(0u, ini.WriteLine("c", "3")) << "memory is read-only";
  EXPECT_EQ(0u, ini.WriteNewline());
}

TEST(Ini, ParseBufferSize) {
  TempDir dir;
  std::string name = dir.file("s.ini");
  WriteFile(name, "one = 1\r\ntwo = 2\r\n");
  ClassYIni ini;
  ASSERT_EQ(1u, ini.Open(name.c_str(), 1));
  char key[YINI_MAXTEXT], value[YINI_MAXTEXT];
  ASSERT_TRUE(ini.ReadLine(key, value));
  uint8_t* before = ini.buffer;
  ini.SetParseBufferSize(0x7FFFFFFFu + 1u);  // cannot be had: nothing changes
  EXPECT_EQ(before, ini.buffer);
  EXPECT_EQ(4096u, ini.bufferSize);
  // The refused resize kept the read position, so this read gives the second pair.
  ASSERT_TRUE(ini.ReadLine(key, value));
  EXPECT_STREQ("two", key);
  // Zero is ignored as well, and the 4096-byte buffer stays.
  ini.SetParseBufferSize(0);
  EXPECT_EQ(4096u, ini.bufferSize);
  ini.SetParseBufferSize(5);  // restarts from the beginning
  EXPECT_EQ((Pairs{{"one", "1"}, {"two", "2"}}), ReadAll(ini));
  EXPECT_FALSE(ini.HandleFilebuf());
}

}  // namespace
