// The pack tool end to end: a folder of files goes in, lists, comes back out
// byte for byte, and an old pack converts without losing a byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "tests/foundation/pack_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/ypack_run.h"

namespace {

// Five inputs: an empty file, generated text and noise, a 20000-byte run of one byte and a
// two-byte file. Built once as a function-local static, and iterated in sorted name order.
const std::map<std::string, std::string>& Files() {
  static const std::map<std::string, std::string> files = {
      {"empty.txt", ""},
      {"intro.txt", fixture::Text(5000)},
      {"noise.bin", fixture::Noise(3000, 21)},
      {"run.dat", std::string(20000, '\x07')},
      {"tiny", "ab"},
  };
  return files;
}

class YpackTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp creates in, out and in/nested, then writes every entry of Files() into in, so each
    // test starts from the same folder.
    mkdir(dir.file("in").c_str(), 0755);
    mkdir(dir.file("out").c_str(), 0755);
    // The "5 entries" the listings expect depends on this subfolder being left out of the pack.
    mkdir(dir.file("in/nested").c_str(), 0755);  // folders inside are not entries
    for (const auto& [name, bytes] : Files()) WriteFile(dir.file("in/" + name), bytes);
  }
  void ExpectExtracted(const std::string& folder) {
    // The file name is streamed into each failure so a mismatch shows which extracted file
    // differed.
    for (const auto& [name, bytes] : Files()) EXPECT_EQ(bytes, ReadFile(folder + "/" + name)) << name;
  }
  TempDir dir;
};

TEST_F(YpackTool, FolderRoundTripForEveryMethod) {
  // Each method gets its own pack and its own output folder under out, so the passes of the loop
  // cannot overwrite one another.
  for (const char* method : {"store", "lzw", "zlib"}) {
    std::string pack = dir.file(std::string(method) + ".ypk");
    ToolRun add = RunYpack({"add", "-m", method, "-v", "GAME", pack, dir.file("in")});
    ASSERT_EQ(0, add.status) << add.err;
    ToolRun list = RunYpack({"list", pack});
    ASSERT_EQ(0, list.status) << list.err;
    // The header line carries the format, the vendor given with -v and the entry count, which must
    // equal the five files.
    EXPECT_NE(std::string::npos, list.out.find("YPK2, vendor GAME, 5 entries")) << list.out;
    // Searching for a leading space and a trailing newline matches each name only as the last
    // field of a listing line.
    for (const auto& entry : Files()) EXPECT_NE(std::string::npos, list.out.find(" " + entry.first + "\n"));
    std::string out = dir.file(std::string("out/") + method);
    mkdir(out.c_str(), 0755);
    ToolRun extract = RunYpack({"extract", pack, out});
    ASSERT_EQ(0, extract.status) << extract.err;
    ExpectExtracted(out);
  }
  // Compression shows in the listing: the run is stored small.
  ToolRun list = RunYpack({"list", dir.file("lzw.ypk")});
  // This checks only that the original size 20000 and the method name appear in the listing. The
  // stored size is not compared.
  EXPECT_NE(std::string::npos, list.out.find("20000")) << list.out;
  EXPECT_NE(std::string::npos, list.out.find(" lzw ")) << list.out;
}

TEST_F(YpackTool, FixedTimesGiveIdenticalPacks) {
  // With -t 0 two separate adds of the same folder must give byte-identical packs. The empty check
  // keeps two failed writes from comparing equal.
  ASSERT_EQ(0, RunYpack({"add", "-t", "0", "-m", "lzw", dir.file("a.ypk"), dir.file("in")}).status);
  ASSERT_EQ(0, RunYpack({"add", "-t", "0", "-m", "lzw", dir.file("b.ypk"), dir.file("in")}).status);
  std::string a = ReadFile(dir.file("a.ypk"));
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, ReadFile(dir.file("b.ypk")));
}

TEST_F(YpackTool, AddExtractAndDeleteByName) {
  std::string pack = dir.file("p.ypk");
  ASSERT_EQ(0, RunYpack({"add", pack, dir.file("in/intro.txt"), dir.file("in/tiny")}).status);
  // Adding a name the pack already holds fails with status 1, and the message points to -o. The
  // same add with -o succeeds.
  ToolRun again = RunYpack({"add", pack, dir.file("in/tiny")});
  EXPECT_EQ(1, again.status);
  EXPECT_NE(std::string::npos, again.err.find("-o")) << again.err;
  EXPECT_EQ(0, RunYpack({"add", "-o", pack, dir.file("in/tiny")}).status);
  // The name is matched regardless of case: asking for INTRO.TXT writes out/intro.txt under the
  // stored name.
  EXPECT_EQ(0, RunYpack({"extract", pack, dir.file("out"), "INTRO.TXT"}).status);
  EXPECT_EQ(Files().at("intro.txt"), ReadFile(dir.file("out/intro.txt")));
  // The second extract fails because out/intro.txt now exists. The file is not overwritten.
  EXPECT_EQ(1, RunYpack({"extract", pack, dir.file("out"), "intro.txt"}).status) << "exists";
  EXPECT_EQ(0, RunYpack({"delete", pack, "intro.txt"}).status);
  // A second delete of the same name fails. Only tiny remains afterwards, so the listing shows "1
  // entries".
  EXPECT_EQ(1, RunYpack({"delete", pack, "intro.txt"}).status);
  ToolRun list = RunYpack({"list", pack});
  EXPECT_NE(std::string::npos, list.out.find("1 entries")) << list.out;
}

TEST_F(YpackTool, ConvertsOldPacks) {
  std::vector<fixture::Entry> entries;
  // Old entries are stored under a "res\" prefix, yet ExpectExtracted reads each file under its
  // bare name in out.
  for (const auto& [name, bytes] : Files()) entries.push_back(fixture::Stored("res\\" + name, bytes));
  std::string pack = dir.file("old.ypk");
  WriteFile(pack, fixture::Ypck(entries, "OLDP"));
  EXPECT_NE(std::string::npos, RunYpack({"list", pack}).out.find("YPCK, vendor OLDP, 5 entries"));
  // Convert rewrites the pack at the same path: it then lists as YPK2 and keeps the old vendor.
  // Converting it a second time still returns 0.
  ToolRun convert = RunYpack({"convert", pack});
  ASSERT_EQ(0, convert.status) << convert.err;
  EXPECT_NE(std::string::npos, RunYpack({"list", pack}).out.find("YPK2, vendor OLDP, 5 entries"));
  ASSERT_EQ(0, RunYpack({"extract", pack, dir.file("out")}).status);
  ExpectExtracted(dir.file("out"));
  EXPECT_EQ(0, RunYpack({"convert", pack}).status) << "already converted";
}

TEST_F(YpackTool, Usage) {
  // Status 2 marks usage errors: no command, an unknown command, an unknown method, a non-numeric
  // time or a missing pack argument. Status 1 marks a failed run, such as listing a file that is
  // not a pack.
  EXPECT_EQ(2, RunYpack({}).status);
  EXPECT_EQ(2, RunYpack({"frobnicate"}).status);
  EXPECT_EQ(2, RunYpack({"add", "-m", "rar", "p", "f"}).status);
  EXPECT_EQ(2, RunYpack({"add", "-t", "soon", "p", "f"}).status);
  EXPECT_EQ(2, RunYpack({"list"}).status);
  EXPECT_EQ(1, RunYpack({"list", dir.file("in/tiny")}).status);
}

}  // namespace
