// The log ("log.txt" in the current folder, read back here with stdio) and
// the message console, which prepares its texts and shows nothing.
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "framework/yarvframe.h"
#include "platform/host.h"
#include "tests/support/file_mark.h"
#include "tests/support/rendezvous.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs each test in a folder of its own, the log's current folder.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(previous_), 0); }
  std::string Text() const { return ReadFile(dir_.file("log.txt")); }
  bool Exists() const {
    struct stat st;
    return stat(dir_.file("log.txt").c_str(), &st) == 0;
  }

  TempDir dir_;
  char previous_[PATH_MAX];
};

TEST_F(LogTest, EntriesAreAppendedWithCrLfWhereAsked) {
  WriteFile(dir_.file("log.txt"), "old\r\n");
  ClassYarv::Log("kept", true);
  EXPECT_EQ(Text(), "old\r\nkept\r\n");
  ClassYarv::NewLogFile("ignored.txt");
  EXPECT_TRUE(Exists());
  EXPECT_EQ(Text(), "");
  ClassYarv::Log("first", true);
  ClassYarv::Log("second", true);
  ClassYarv::Log("no end ", false);
  ClassYarv::Log(-2147483647 - 1, false);
  ClassYarv::Log(42, true);
  ClassYarv::Log("", true);
  ClassYarv::Log(static_cast<const char*>(nullptr), true);
  EXPECT_EQ(Text(), "first\r\nsecond\r\nno end -214748364842\r\n\r\n\r\n");
  struct stat st;
  EXPECT_NE(stat(dir_.file("ignored.txt").c_str(), &st), 0);  // the name is always "log.txt"
}

TEST_F(LogTest, TheFirstEntryCreatesTheLog) {
  ASSERT_FALSE(Exists());
  _ti_yarvlib_log("made", false);
  _ti_yarvlib_log(u"wide", true);
  _ti_yarvlib_log(7, true);
  EXPECT_EQ(Text(), "madewide\r\n7\r\n");
}

TEST_F(LogTest, WideTextKeepsTheLowByteOfEachUnit) {
  ClassYarv::NewLogFile(nullptr);
  ClassYarv::Log(u"A\u00e9\u0141!", true);  // e-acute stays one byte, L-stroke keeps 0x41
  // Long texts go through a temporary block, whole.
  std::u16string longText(3000, u'x');
  longText[2999] = u'y';
  ClassYarv::Log(longText.c_str(), false);
  EXPECT_EQ(Text(), std::string("A\xe9" "A!\r\n") + std::string(2999, 'x') + "y");
}

TEST_F(LogTest, EachEntryIsOnTheMediumAndTheFileClosedBetweenEntries) {
  ClassYarv::NewLogFile(nullptr);
  ClassYarv::Log("one", true);
  // Another reader sees the entry at once.
  EXPECT_EQ(Text(), "one\r\n");
  // A log that was still open would take the next entry into the removed
  // file; a closed one is made anew.
  ASSERT_EQ(std::remove(dir_.file("log.txt").c_str()), 0);
  ClassYarv::Log("two", true);
  EXPECT_EQ(Text(), "two\r\n");
  ASSERT_EQ(std::rename(dir_.file("log.txt").c_str(), dir_.file("moved.txt").c_str()), 0);
  ClassYarv::Log("three", true);
  EXPECT_EQ(Text(), "three\r\n");
  EXPECT_EQ(ReadFile(dir_.file("moved.txt")), "two\r\n");
}

TEST_F(LogTest, ALogThatCannotBeOpenedIsSkipped) {
  ASSERT_EQ(mkdir(dir_.file("log.txt").c_str(), 0700), 0);  // a folder in the log's place
  ClassYarv::NewLogFile(nullptr);
  ClassYarv::Log("lost", true);
  ClassYarv::Log(u"lost", true);
  ClassYarv::Log(1, true);
  struct stat st;
  ASSERT_EQ(stat(dir_.file("log.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// In a folder marked append-only a file can be made but never renamed over
// the log or removed: each run's fresh start once left its file there for
// good. The fresh start makes nothing there, and the old log stays.
TEST_F(LogTest, DeliberateAFreshLogInAFolderThatLetsNoFileBeRenamedLeavesNothing) {
  WriteFile(dir_.file("log.txt"), "the last run's\r\n");
  FileMark marked(dir_.path(), FS_APPEND_FL);
  if (!marked.set()) GTEST_SKIP() << "the file system or the user cannot mark a folder append-only";
  EXPECT_FALSE(ClassYarv::LogAfresh("this run's", true));
  std::set<std::string> names;
  DIR* listing = opendir(".");
  ASSERT_NE(listing, nullptr);
  while (const dirent* e = readdir(listing))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
  closedir(listing);
  marked.Clear();
  EXPECT_EQ(names, std::set<std::string>{"log.txt"});
  EXPECT_EQ(Text(), "the last run's\r\n");
  EXPECT_TRUE(ClassYarv::LogAfresh("this run's", true)) << "unmarked";
  EXPECT_EQ(Text(), "this run's\r\n");
}

// Two games in one folder that start their logs at the same moment: each
// writes its first line through a file of its own beside the log, and
// neither removes nor takes the other's. (One name for every game once let
// the second remove the first one's file while it was written: the first
// game's line was lost.)
struct LogStartPause {
  Rendezvous meet;
  bool paused = false;
};

TEST_F(LogTest, TwoGamesStartingTheirLogsAtOnceEachUseAFileOfTheirOwn) {
  LogStartPause pause;
  ASSERT_TRUE(pause.meet.made());
  const pid_t child = fork();
  if (child == 0) {
    alarm(20);
    // The first game stops before it writes its line, its file made.
    ycHostFileStep(
        [](const char* call, void* data) {
          auto* p = static_cast<LogStartPause*>(data);
          if (p->paused || std::strcmp(call, "write") != 0) return;
          p->paused = true;
          if (!p->meet.Stop()) _exit(3);
        },
        &pause);
    _exit(ClassYarv::LogAfresh("the first game", true) ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  ASSERT_TRUE(pause.meet.AwaitStop());
  EXPECT_TRUE(ClassYarv::LogAfresh("the second game", true));
  EXPECT_EQ(Text(), "the second game\r\n");
  ASSERT_TRUE(pause.meet.Go());
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Text(), "the first game\r\n");
  // Nothing beside the log.
  DIR* listing = opendir(".");
  ASSERT_NE(listing, nullptr);
  std::set<std::string> names;
  while (const dirent* e = readdir(listing))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
  closedir(listing);
  EXPECT_EQ(names, std::set<std::string>{"log.txt"});
}

TEST(Console, TakesEveryMessageAndShowsNothing) {
  ClassYConsole console;
  EXPECT_EQ(console.instance, nullptr);
  int platform = 0;
  console.LinkInstance(&platform, 5);
  EXPECT_EQ(console.instance, &platform);
  const std::string longText(5000, 'm');
  const std::u16string longWide(5000, u'w');
  console.Empty();
  console.ShowMsg("short", true);
  console.ShowMsg(longText.c_str(), false);
  console.ShowMsg(static_cast<const char*>(nullptr), true);
  console.ShowMsg(u"wide", true);
  console.ShowMsg(longWide.c_str(), true);
  console.ShowMsg(-2147483647 - 1, true);
  console.MsgWindow("title", "text");
  console.MsgWindow(longText.c_str(), longText.c_str());  // widened through temporary blocks
  console.MsgWindow(static_cast<const char*>(nullptr), nullptr);
  console.MsgWindow(12345, longText.c_str());
  console.MsgWindow(u"title", u"text");
  EXPECT_EQ(console.instance, &platform);
}

}  // namespace
