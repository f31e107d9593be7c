// How the game tells of failures of its own files: each text once a run, on
// stderr and in "log.txt", which the first line of a run starts afresh; and
// the lines for a pack, its entry and the fault, here for the entity table
// (a pack built by the independent writer).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "foundation/ymod_file.h"
#include "game/entinfo.h"
#include "game/report.h"
#include "platform/host.h"
#include "tests/game/storage_faults.h"
#include "tests/foundation/pack_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// A scratch folder as the current one: the log goes there.
struct InScratchFolder {
  TempDir dir;
  char previous[4096] = {};
  InScratchFolder() {
    EXPECT_NE(nullptr, getcwd(previous, sizeof previous));
    EXPECT_EQ(0, chdir(dir.path().c_str()));
  }
  ~InScratchFolder() { EXPECT_EQ(0, chdir(previous)); }
};

// The file beside the log that this process writes a fresh log into.
std::string OwnFreshLog() { return "log.txt.new." + std::to_string(getpid()); }

TEST(GameReport, EachTextOnceARunInALogThatTheRunStartsAfresh) {
  InScratchFolder here;
  WriteFile("log.txt", "a line of an earlier run\r\n");
  GameReport_NewRun();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(GameReport("%s %d", "one", 1));
  EXPECT_FALSE(GameReport("one 1"));
  EXPECT_TRUE(GameReport("two"));
  EXPECT_EQ("vostrel: one 1\nvostrel: two\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ("one 1\r\ntwo\r\n", ReadFile("log.txt"));

  // A run that tells nothing leaves the last log alone; the next line told
  // starts it afresh, and what was told before may be told again.
  GameReport_NewRun();
  EXPECT_EQ("one 1\r\ntwo\r\n", ReadFile("log.txt"));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(GameReport("two"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ("two\r\n", ReadFile("log.txt"));
}

// A run on a full disk once emptied the last run's log and then failed to
// write its own lines: both lost. The old log stays until a new line is on
// the medium; a failure at any step of writing the first line leaves it
// byte for byte, and nothing beside it.
TEST(GameReport, ALogThatCannotBeWrittenKeepsTheOldOne) {
  InScratchFolder here;
  const std::string old = "a line of an earlier run\r\n";
  for (const StorageCall& call : kStorageCalls) {
    if (std::string(call.name) == "rename") continue;  // counted below
    for (bool every : {false, true}) {
      const std::string what = std::string(call.name) + (every ? " and after" : "");
      WriteFile("log.txt", old);
      GameReport_NewRun();
      ycHostFileReset();
      call.fail(1, every);
      testing::internal::CaptureStderr();
      EXPECT_TRUE(GameReport("first"));
      ycHostFileReset();
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(old, ReadFile("log.txt")) << what;
      EXPECT_NE(0, access("log.txt.new", F_OK)) << what;
      EXPECT_NE(0, access(OwnFreshLog().c_str(), F_OK)) << what;
      // The next line, once the disk writes again, starts the log afresh.
      testing::internal::CaptureStderr();
      EXPECT_TRUE(GameReport("second"));
      testing::internal::GetCapturedStderr();
      EXPECT_EQ("second\r\n", ReadFile("log.txt")) << what;
    }
  }
  WriteFile("log.txt", old);
  GameReport_NewRun();
  ycHostFileReset();
  ycHostFileFailRename(1, true);
  testing::internal::CaptureStderr();
  GameReport("first");
  testing::internal::GetCapturedStderr();
  ycHostFileReset();
  EXPECT_EQ(old, ReadFile("log.txt"));
  EXPECT_NE(0, access("log.txt.new", F_OK));
  EXPECT_NE(0, access(OwnFreshLog().c_str(), F_OK));
}

// A leftover at the log's temporary name, a link to another file of the
// player's, is removed, never written through: at this game's own name and
// at the one name older games shared. Another game's file, still being
// written, is left alone; one of a game that no longer runs goes.
TEST(GameReport, ALinkLeftBesideTheLogIsNeverFollowed) {
  const std::string own = "log.txt.new." + std::to_string(getpid());
  for (const std::string& planted : {std::string("log.txt.new"), own}) {
    SCOPED_TRACE(planted);
    InScratchFolder here;
    TempDir outside;
    WriteFile(outside.file("notes.txt"), "notes");
    ASSERT_EQ(0, symlink(outside.file("notes.txt").c_str(), planted.c_str()));
    WriteFile("log.txt.new.1", "another game's first line");  // the first process always runs
    WriteFile("log.txt.new.2147483000", "a killed game's");    // no process has that id
    GameReport_NewRun();
    testing::internal::CaptureStderr();
    GameReport("told");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ("notes", ReadFile(outside.file("notes.txt")));
    EXPECT_EQ("told\r\n", ReadFile("log.txt"));
    EXPECT_NE(0, access("log.txt.new", F_OK));
    EXPECT_NE(0, access(own.c_str(), F_OK));
    EXPECT_EQ("another game's first line", ReadFile("log.txt.new.1"));
    EXPECT_NE(0, access("log.txt.new.2147483000", F_OK));
  }
}

TEST(GameReport, APackLineNamesThePackAsOnDiskTheEntryTheFaultAndWhatFollows) {
  InScratchFolder here;
  GameReport_NewRun();
  const struct {
    const char* entry;
    uint8_t fault;
    const char* line;
  } cases[] = {
      {nullptr, GAMEDATA_NOT_OPEN, "res/x.ypk: the pack cannot be opened (missing or unreadable); so it goes"},
      {"entry \"a\"", GAMEDATA_NOT_PACK,
       "res/x.ypk, entry \"a\": not a valid pack (empty, cut short or damaged); so it goes"},
      {"entry \"a\"", GAMEDATA_NO_ENTRY,
       "res/x.ypk, entry \"a\": no such entry in the pack (or the pack is cut short); so it goes"},
      {"entry 2", GAMEDATA_DAMAGED, "res/x.ypk, entry 2: the entry is damaged; so it goes"},
      {"entry 2", GAMEDATA_NO_MEMORY, "res/x.ypk, entry 2: out of memory; so it goes"},
      {"entry 2", GAMEDATA_UNUSABLE, "res/x.ypk, entry 2: the entry does not load; so it goes"},
  };
  std::string log;
  for (const auto& c : cases) {
    GameReport_Data("res\\x.ypk", c.entry, c.fault, "so it goes");
    log += std::string(c.line) + "\r\n";
  }
  EXPECT_EQ(log, ReadFile("log.txt"));

  // The faults behind failed pack calls.
  ClassYFile none;
  EXPECT_EQ(GAMEDATA_NOT_PACK, GameReport_LookupFault(none));
  WriteFile("p.ypk", fixture::Ypk2({fixture::Stored("a", "bytes")}));
  ClassYFile pack;
  ASSERT_TRUE(pack.Open("p.ypk", 1));
  EXPECT_EQ(GAMEDATA_NO_ENTRY, GameReport_LookupFault(pack));
  EXPECT_EQ(GAMEDATA_NO_ENTRY, GameReport_ReadFault(pack, YPK_NOTFOUND, 1));
  EXPECT_EQ(GAMEDATA_DAMAGED, GameReport_ReadFault(pack, YPK_NOTFOUND, 0)) << "counted, but its record unreadable";
  EXPECT_EQ(GAMEDATA_DAMAGED, GameReport_ReadFault(pack, YPK_BADDATA));
  EXPECT_EQ(GAMEDATA_DAMAGED, GameReport_ReadFault(pack, YPK_FAILED));
  EXPECT_EQ(GAMEDATA_NO_MEMORY, GameReport_ReadFault(pack, YPK_NOMEMORY));
  EXPECT_EQ(GAMEDATA_NOT_PACK, GameReport_ReadFault(pack, YPK_NOPACK));
}

// An entity table cut short keeps the records it holds, and says how many
// of its count are missing; a whole one says nothing.
TEST(GameReport, AnEntityTableCutShortIsTold) {
  InScratchFolder here;
  GameReport_NewRun();
  std::string table(2 + 44 * 3, '\0');
  table[0] = 10;  // ten records counted, three there
  WriteFile("misc.ypk", fixture::Ypk2({fixture::Stored("entinfo.dat", table)}));
  static ENTITYINFO info[kEntityInfoCount];
  EXPECT_EQ(3u, EntityInfo_Load(info, "misc.ypk"));
  EXPECT_EQ("misc.ypk, entry \"entinfo.dat\": the entry is damaged; only 3 of its 10 records are there; the others "
            "stay empty\r\n",
            ReadFile("log.txt"));
  table[0] = 3;
  WriteFile("whole.ypk", fixture::Ypk2({fixture::Stored("entinfo.dat", table)}));
  unlink("log.txt");
  EXPECT_EQ(3u, EntityInfo_Load(info, "whole.ypk"));
  EXPECT_NE(0, access("log.txt", F_OK));
}

}  // namespace
