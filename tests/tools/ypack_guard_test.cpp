// The pack tool against a hostile user: a second writer while one works,
// names that the format would store as another file's name or as no file
// name, and messages that must say which file and why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/ymod_file.h"
#include "foundation/ymod_memory.h"
#include "platform/cfile.h"
#include "platform/host.h"
#include "tests/foundation/pack_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/ypack_run.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PackToolGuard : public ::testing::Test {
 protected:
  std::string pack() const { return dir.file("p.ypk"); }
  // Makes the parent folder one level deep; when it already exists mkdir just fails, so several
  // files can go into one folder.
  void File(const std::string& name, const std::string& bytes = "x") {
    std::string path = dir.file(name);
    mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
    WriteFile(path, bytes);
  }
  TempDir dir;
};

TEST_F(PackToolGuard, ASecondWriterIsRefused) {
  File("in/a.txt", "alpha");
  File("in/b.txt", "beta");
  ASSERT_EQ(0, RunYpack({"add", pack(), dir.file("in/a.txt")}).status);
  const std::string before = ReadFile(pack());

  // Another process writing the pack holds its exclusive lock.
  ClassYFile writer;
  ASSERT_EQ(1u, writer.Open(pack().c_str(), 0));
  // While this exclusive lock is held, each writing command below must be refused with the same
  // message and the pack must keep its bytes.
  ASSERT_EQ(0u, ycFLock(writer.file, YC_FLOCK_EXCLUSIVE));
  for (std::vector<std::string> args : {std::vector<std::string>{"add", pack(), dir.file("in/b.txt")},
                                        {"delete", pack(), "a.txt"},
                                        {"convert", pack()}}) {
    ToolRun r = RunYpack(args);
    EXPECT_EQ(1, r.status) << args[0];
    EXPECT_TRUE(Has(r.err, pack() + ": in use by another process; refusing a second writer")) << r.err;
  }
  // A listing is refused too while the exclusive lock is held, with its own message.
  ToolRun list = RunYpack({"list", pack()});
  EXPECT_EQ(1, list.status);
  EXPECT_TRUE(Has(list.err, "being written by another process")) << list.err;
  EXPECT_EQ(before, ReadFile(pack()));

  // A reader shares its lock with readers only.
  ASSERT_EQ(0u, ycFLock(writer.file, YC_FLOCK_SHARED));
  EXPECT_EQ(0, RunYpack({"list", pack()}).status);
  EXPECT_EQ(1, RunYpack({"add", pack(), dir.file("in/b.txt")}).status);
  writer.Close();
  EXPECT_EQ(0, RunYpack({"add", pack(), dir.file("in/b.txt")}).status);
  EXPECT_TRUE(Has(RunYpack({"list", pack()}).out, "2 entries"));
}

struct NameCase {
  const char* what;
  std::vector<std::string> files;  // created under in/, all added at once
  std::vector<std::string> quoted;  // what the message must quote
};

TEST_F(PackToolGuard, NamesThatWouldCollideOrNameNoFileAreRefused) {
  // 70 characters is more than the 63 that "cut to 63" names, so the two long names of that case
  // differ only after the cut.
  const std::string longName(70, 'n');
  const NameCase cases[] = {
      {"case", {"f1.txt", "F1.TXT"}, {"in/F1.TXT and ", "in/f1.txt", "\"f1.txt\""}},
      {"cut to 63", {longName + "_1.png", longName + "_2.png"}, {longName + "_1.png and "}},
      {"kept to 8 bits", {"\xC4\xA9.txt", ").txt"}, {"\").txt\""}},  // U+0129 keeps 0x29
      {"narrowed to ..", {"\xC4\xAE\xC4\xAE"}, {"\"..\", which names no file"}},  // U+012E twice
      {"narrowed to nothing", {"\xC4\x80z"}, {"\"\", which names no file"}},    // U+0100 keeps 0
  };
  // Each case gets a fresh folder, so one case's pack or files cannot affect the next.
  for (const NameCase& c : cases) {
    TempDir inner;
    mkdir(inner.file("in").c_str(), 0755);
    for (const std::string& f : c.files) WriteFile(inner.file("in/" + f), f);
    ToolRun r = RunYpack({"add", "-o", inner.file("p.ypk"), inner.file("in")});
    EXPECT_EQ(1, r.status) << c.what;
    for (const std::string& q : c.quoted) EXPECT_TRUE(Has(r.err, q)) << c.what << ": " << r.err;
    // The refusal comes before anything is written: no pack file may exist afterwards.
    EXPECT_NE(0, access(inner.file("p.ypk").c_str(), F_OK)) << c.what << ": nothing is made";
  }

  // A folder of 9 files of which two pairs collide: nothing is added.
  for (const char* f : {"a.txt", "A.txt", "b.txt", "c.txt", "C.TXT", "d.txt", "e.txt", "f.txt", "g.txt"})
    File(std::string("nine/") + f, f);
  ToolRun nine = RunYpack({"add", "-o", pack(), dir.file("nine")});
  EXPECT_EQ(1, nine.status);
  // The message must name both colliding pairs, so all names are checked before the tool gives up.
  EXPECT_TRUE(Has(nine.err, "\"a.txt\"") && Has(nine.err, "\"c.txt\"")) << nine.err;
  // Nothing goes to standard output, in line with nothing having been added.
  EXPECT_EQ("", nine.out);
}

TEST_F(PackToolGuard, AnEntryIsReplacedOnlyUnderItsOwnName) {
  const std::string longName(70, 'n');
  File("in/a.txt", "first");
  File("in/" + longName + "_1.png", "one");
  ASSERT_EQ(0, RunYpack({"add", pack(), dir.file("in")}).status);
  const std::string before = ReadFile(pack());
  File("other/A.TXT", "second");
  File("other/" + longName + "_2.png", "two");
  // Each file is a case variant or a long name that matches an entry in its first 63 characters;
  // -o must still not replace that entry.
  for (const std::string& f : {std::string("A.TXT"), longName + "_2.png"}) {
    ToolRun r = RunYpack({"add", "-o", pack(), dir.file("other/" + f)});
    EXPECT_EQ(1, r.status) << f;
    EXPECT_TRUE(Has(r.err, "under another name; delete that entry first")) << r.err;
  }
  EXPECT_EQ(before, ReadFile(pack()));
  File("in/a.txt", "replaced");
  EXPECT_EQ(0, RunYpack({"add", "-o", pack(), dir.file("in/a.txt")}).status) << "the same name replaces";
  uint8_t* data = nullptr;
  uint32_t size = 0;
  ClassYFile reread;
  ASSERT_EQ(1u, reread.Open(pack().c_str(), 1));
  // Reads the entry back through the pack reader, so the test checks the new content and not only
  // the exit status.
  ASSERT_EQ(YPK_OK, reread.PackGetFileData(data, size, "a.txt"));
  EXPECT_EQ("replaced", std::string(reinterpret_cast<char*>(data), size));
  // The buffer from PackGetFileData is given back through ClassYMemory.
  ClassYMemory::DeAlloc(data);
}

TEST_F(PackToolGuard, MessagesSayWhichFileAndWhy) {
  File("in/a.txt", "alpha");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"add", dir.path(), dir.file("in/a.txt")}, dir.path() + ": cannot open for writing: " + std::strerror(EISDIR)},
      {{"add", pack(), dir.file("in/missing")}, dir.file("in/missing") + ": cannot read: " + std::strerror(ENOENT)},
      {{"list", dir.file("in/a.txt")}, dir.file("in/a.txt") + ": not a pack"},
      {{"list", dir.file("none.ypk")}, dir.file("none.ypk") + ": cannot open: " + std::strerror(ENOENT)},
  };
  // Each message is "ypack: ", the path, then the cause, with the cause in strerror's words so
  // that the expected text matches the system's own.
  for (const Case& c : cases) {
    ToolRun r = RunYpack(c.args);
    EXPECT_EQ(1, r.status) << c.says;
    EXPECT_TRUE(Has(r.err, "ypack: " + c.says)) << r.err;
  }

  // A full disk while adding: the pack, the cause, and that nothing changed.
  ASSERT_EQ(0, RunYpack({"add", pack(), dir.file("in/a.txt")}).status);
  File("in/b.txt", "beta");
  ycHostFileReset();
  // The first write fails as on a full disk; the reset after the run lets later commands write
  // normally.
  ycHostFileFailWrite(1, true);
  ToolRun full = RunYpack({"add", pack(), dir.file("in/b.txt")});
  ycHostFileReset();
  EXPECT_EQ(1, full.status);
  EXPECT_TRUE(Has(full.err, pack() + ": cannot add " + dir.file("in/b.txt") + ": " + std::strerror(ENOSPC) +
                                "; the pack is unchanged"))
      << full.err;

  // A temporary file left in the way is named.
  File("p.ypk_tmp", "left over");
  // A file already at the pack's temporary name blocks the delete: the tool must name it and leave
  // its content as it was.
  ToolRun blocked = RunYpack({"delete", pack(), "a.txt"});
  EXPECT_EQ(1, blocked.status);
  EXPECT_TRUE(Has(blocked.err, "p.ypk_tmp is in the way")) << blocked.err;
  EXPECT_EQ("left over", ReadFile(dir.file("p.ypk_tmp")));

  if (geteuid() != 0) {  // the superuser may write anything
    // The pack becomes read-only, so opening it for writing must fail with EACCES.
    chmod(pack().c_str(), 0444);
    ToolRun readOnly = RunYpack({"add", pack(), dir.file("in/b.txt")});
    EXPECT_TRUE(Has(readOnly.err, pack() + ": cannot open for writing: " + std::strerror(EACCES))) << readOnly.err;
  }
}

TEST_F(PackToolGuard, OutputThatCannotBeWrittenFailsTheCommand) {
  File("in/a.txt", "alpha");
  ASSERT_EQ(0, RunYpack({"add", pack(), dir.file("in/a.txt")}).status);
  // Every write to /dev/full fails with ENOSPC.
  FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  // The listing goes to /dev/full: a command whose output is lost must exit with 1 and say why.
  ToolRun r = RunYpack({"list", pack()}, full);
  std::fclose(full);
  EXPECT_EQ(1, r.status);
  EXPECT_TRUE(Has(r.err, std::string("cannot write the output: ") + std::strerror(ENOSPC))) << r.err;
}

TEST_F(PackToolGuard, ControlBytesInNamesArePrintedEscaped) {
  fixture::Entry sneaky = fixture::Stored("a\x1b[2J\rb\x85", "s");
  fixture::Entry accented = fixture::Stored("caf\xE9.txt", "c");
  WriteFile(pack(), fixture::Ypk2({sneaky, accented}, "V\x07ND"));
  ToolRun list = RunYpack({"list", pack()});
  ASSERT_EQ(0, list.status) << list.err;
  // Control bytes in a name are printed as backslash-x escapes, so a name cannot act on the
  // terminal.
  EXPECT_TRUE(Has(list.out, " a\\x1b[2J\\x0db\\x85\n")) << list.out;
  EXPECT_TRUE(Has(list.out, " caf\xC3\xA9.txt\n")) << "Latin-1 shown in UTF-8: " << list.out;
  EXPECT_TRUE(Has(list.out, "vendor V\\x07ND")) << list.out;
  mkdir(dir.file("out").c_str(), 0755);
  ToolRun extract = RunYpack({"extract", pack(), dir.file("out")});
  EXPECT_EQ(0, extract.status) << extract.err;
  // Checks list output, extract output and extract errors: none of them may hold a byte below 0x20
  // other than a newline.
  for (const std::string* text : {&list.out, &extract.out, &extract.err})
    for (char c : *text) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << *text;
}

}  // namespace
