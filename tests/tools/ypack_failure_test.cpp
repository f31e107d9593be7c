// Every change the pack tool makes, with each of its writes and syncs made to
// fail in turn (the host storage's injected failures): afterwards the folder
// holds, byte for byte, either everything as it was or everything as the
// change makes it, never anything else (no half pack, no stray temporary
// file), and the exit status says which. The expected states come from the
// test's own fixture writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/host.h"
#include "tests/foundation/pack_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/ypack_run.h"

namespace {

namespace fs = std::filesystem;
using fixture::Entry;

// A folder's contents: relative path to bytes; folders end in "/".
using Tree = std::map<std::string, std::string>;

// Walks the whole tree, so a stray temporary file or folder at any depth also shows up as a
// difference. Folder keys end in "/", which keeps an empty folder apart from an empty file.
Tree Snapshot(const std::string& root) {
  Tree tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    std::string relative = fs::relative(item.path(), root).string();
    if (item.is_directory())
      tree[relative + "/"] = "";
    else
      tree[relative] = ReadFile(item.path().string());
  }
  return tree;
}

void Restore(const std::string& root, const Tree& tree) {
  // Empties the folder first, so whatever a failed run left behind cannot carry over into the next
  // run.
  for (const auto& item : fs::directory_iterator(root)) fs::remove_all(item.path());
  for (const auto& [path, bytes] : tree) {
    // std::map orders keys, and "in/" sorts before "in/new.txt", so each folder is created before
    // the files in it; WriteFile makes no parent folders.
    if (path.back() == '/')
      fs::create_directories(root + "/" + path);
    else
      WriteFile(root + "/" + path, bytes);
  }
}

// Names and sizes only, so a mismatch in pack bytes still gives a short message.
std::string Describe(const Tree& tree) {
  std::string text;
  for (const auto& [path, bytes] : tree) text += "  " + path + " (" + std::to_string(bytes.size()) + " bytes)\n";
  return text;
}

// Sets both times to one value; the changes below use 5, the value they pass after -t.
Entry Made(const std::string& name, const std::string& bytes, uint32_t time) {
  Entry e = fixture::Stored(name, bytes);
  e.fileTime = time;
  e.addedTime = time;
  return e;
}

const std::string kOne = fixture::Text(700);
const std::string kTwo = fixture::Noise(300, 3);
const std::string kNew = fixture::Text(90);

std::vector<Entry> Base() {
  Entry packed = Made("packed.txt", "", 1000);  // stored with zlib, copied as it stands
  packed.stored = fixture::Deflate(std::string(500, 'p'));
  packed.originalSize = 500;
  packed.method = 2;
  return {Made("one.txt", kOne, 1000), Made("two.dat", kTwo, 1000), packed};
}

// The fold expression appends each extra entry in argument order.
template <typename... More>
std::vector<Entry> With(std::vector<Entry> entries, More... more) {
  (entries.push_back(more), ...);
  return entries;
}

struct Change {
  const char* what;
  Tree before, after;
  std::vector<std::string> args;  // "@" stands for the folder
};

// Lets gtest print a parameter by its name instead of dumping its trees.
void PrintTo(const Change& change, std::ostream* os) { *os << change.what; }

std::vector<Change> Changes() {
  // The pack bytes are built once and shared by the before states; base is a separate copy for
  // building the expected after states.
  std::string pack = fixture::Ypk2(Base());
  std::vector<Entry> base = Base();
  std::vector<Entry> replaced = base;
  // Same name with new content and time, keeping its place as the second entry.
  replaced[1] = Made("two.dat", kNew, 5);
  return {
      {"add to a new pack",
       {{"in/", ""}, {"in/new.txt", kNew}},
       {{"in/", ""}, {"in/new.txt", kNew}, {"p.ypk", fixture::Ypk2({Made("new.txt", kNew, 5)}, "YARV")}},
       {"add", "-m", "store", "-t", "5", "@p.ypk", "@in/new.txt"}},
      {"add",
       {{"p.ypk", pack}, {"in/", ""}, {"in/new.txt", kNew}},
       {{"p.ypk", fixture::Ypk2(With(base, Made("new.txt", kNew, 5)))}, {"in/", ""}, {"in/new.txt", kNew}},
       {"add", "-m", "store", "-t", "5", "@p.ypk", "@in/new.txt"}},
      {"replace",
       {{"p.ypk", pack}, {"in/", ""}, {"in/two.dat", kNew}},
       {{"p.ypk", fixture::Ypk2(replaced)}, {"in/", ""}, {"in/two.dat", kNew}},
       {"add", "-o", "-m", "store", "-t", "5", "@p.ypk", "@in/two.dat"}},
      {"delete",
       {{"p.ypk", pack}},
       {{"p.ypk", fixture::Ypk2({base[0], base[2]})}},
       {"delete", "@p.ypk", "TWO.DAT"}},
      {"convert",
       {{"p.ypk", fixture::Ypck({fixture::Stored("gfx/one.txt", kOne), fixture::Stored("two.dat", kTwo)})}},
       {{"p.ypk", fixture::Ypk2({fixture::Stored("one.txt", kOne), fixture::Stored("two.dat", kTwo)}, "OLDP")}},
       {"convert", "@p.ypk"}},
      {"extract",
       {{"p.ypk", pack}, {"out/", ""}},
       {{"p.ypk", pack}, {"out/", ""}, {"out/two.dat", kTwo}},
       {"extract", "@p.ypk", "@out", "two.dat"}},
      {"extract over a file",
       {{"p.ypk", pack}, {"out/", ""}, {"out/two.dat", "an older file"}},
       {{"p.ypk", pack}, {"out/", ""}, {"out/two.dat", kTwo}},
       {"extract", "-o", "@p.ypk", "@out", "two.dat"}},
  };
}

class PackToolFailures : public ::testing::TestWithParam<Change> {
 protected:
  // Runs the change from its old state with a failure set up by inject.
  template <typename Inject>
  ToolRun Run(Inject inject) {
    Restore(dir.path(), GetParam().before);
    std::vector<std::string> args;
    // An "@" prefix becomes the temporary folder: "@in/new.txt" turns into the folder's path plus
    // "/in/new.txt".
    for (const std::string& a : GetParam().args) args.push_back(a[0] == '@' ? dir.path() + "/" + a.substr(1) : a);
    // Clearing before inject keeps counts and failures from earlier runs out of this one; clearing
    // after leaves no failure set for the code that follows.
    ycHostFileReset();
    inject();
    ToolRun r = RunYpack(args);
    // The counters are read before the reset clears them; those of the clean run set how many
    // failures the test injects.
    writes = ycHostFileWrites();
    syncs = ycHostFileSyncs();
    ycHostFileReset();
    return r;
  }
  // Old state with a failure, new state with success, nothing else.
  void Expect(const ToolRun& r, const std::string& failure) {
    Tree now = Snapshot(dir.path());
    // The exit status picks the expected state: success must show the whole change, and failure
    // the untouched old state.
    const Tree& expected = r.status == 0 ? GetParam().after : GetParam().before;
    EXPECT_TRUE(now == expected) << failure << ", status " << r.status << ":\n"
                                 << Describe(now) << "expected:\n"
                                 << Describe(expected) << r.err;
    if (r.status != 0) {
      // A failure must exit with exactly 1 and print a message that starts with "ypack: ".
      EXPECT_EQ(1, r.status) << failure;
      EXPECT_NE(std::string::npos, r.err.find("ypack: ")) << failure << ": no message";
    }
    // outcomes[0] counts the runs that failed, outcomes[1] those that succeeded.
    ++outcomes[r.status == 0];
  }
  TempDir dir;
  uint32_t writes = 0, syncs = 0;
  int outcomes[2] = {0, 0};
};

TEST_P(PackToolFailures, EveryWriteAndSyncFailingLeavesTheOldStateOrTheNew) {
  // The clean run checks that the change works and counts its writes and syncs, which set how many
  // runs with injected failures follow.
  ToolRun clean = Run([] {});
  ASSERT_EQ(0, clean.status) << clean.err;
  ASSERT_TRUE(Snapshot(dir.path()) == GetParam().after) << Describe(Snapshot(dir.path()));
  const uint32_t cleanWrites = writes, cleanSyncs = syncs;
  ASSERT_GT(cleanWrites, 0u);
  ASSERT_GT(cleanSyncs, 0u);
  // Each n fails only the nth write of its own run: 6 clean writes give 12 runs, as an ordinary
  // failure and as a full disk.
  for (uint32_t n = 1; n <= cleanWrites; ++n) {
    for (bool full : {false, true}) {
      ToolRun r = Run([&] { ycHostFileFailWrite(n, full); });
      Expect(r, "write " + std::to_string(n) + (full ? " on a full disk" : " failing"));
    }
  }
  // One injected sync failure per run, the nth sync in run n.
  for (uint32_t n = 1; n <= cleanSyncs; ++n) Expect(Run([&] { ycHostFileFailSync(n); }), "sync " + std::to_string(n));
  // Checks that the injection reached the tool at all: at least one run must have failed.
  EXPECT_GT(outcomes[0], 0) << "no injected failure failed the change";
}

INSTANTIATE_TEST_SUITE_P(Changes, PackToolFailures, ::testing::ValuesIn(Changes()),
                         [](const ::testing::TestParamInfo<Change>& info) {
                           std::string name;
                           // Test names may hold only letters, digits and underscores, so "add to
                           // a new pack" becomes "add_to_a_new_pack".
                           for (const char* c = info.param.what; *c != 0; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace
