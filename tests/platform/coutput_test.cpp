// Output files written whole through a temporary file of the process's own:
// what may stand at an output's name, leftovers of processes that no longer
// run, links at the name and at the temporary name, failures part-way, and
// two processes writing one name. Every case that could wait on a FIFO runs
// in a child process that an alarm ends, so that a wait fails the test
// instead of hanging it.
#include "platform/coutput.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "tests/game/unprivileged.h"
#include "tests/support/file_mark.h"
#include "tests/support/rendezvous.h"
#include "tests/support/sync_watch.h"
#include "tests/support/temp_dir.h"

namespace coutput_test {

// The body's result in a child process (0 for success); -1 when it did not
// end by itself within 20 seconds.
int InChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    alarm(20);
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
  closedir(d);
  return names;
}

mode_t Type(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

std::string Own(const std::string& name) { return name + ".new." + std::to_string(getpid()); }

TEST(PlatformOutput, WhatStandsAtTheNameDecidesWithoutOpeningIt) {
  TempDir outside;
  WriteFile(outside.file("target"), "the player's");
  ASSERT_EQ(0, mkfifo(outside.file("fifo").c_str(), 0600));
  struct Case {
    const char* what;
    std::function<bool(const TempDir&)> make;  // what stands at dir/out
    int checked, probed;
  };
  const Case cases[] = {
      {"nothing", [](const TempDir&) { return true; }, 0, 0},
      {"a file", [](const TempDir& d) { WriteFile(d.file("out"), "old"); return true; }, 0, 0},
      {"a folder", [](const TempDir& d) { return mkdir(d.file("out").c_str(), 0755) == 0; }, EISDIR, EISDIR},
      {"a FIFO", [](const TempDir& d) { return mkfifo(d.file("out").c_str(), 0600) == 0; }, YC_OUT_FIFO, YC_OUT_FIFO},
      {"a socket", [](const TempDir& d) { return MakeSocket(d.file("out")); }, YC_OUT_SOCKET, YC_OUT_SOCKET},
      {"a link to a file",
       [&](const TempDir& d) { return symlink(outside.file("target").c_str(), d.file("out").c_str()) == 0; }, 0, 0},
      {"a link to nothing",
       [&](const TempDir& d) { return symlink(outside.file("gone").c_str(), d.file("out").c_str()) == 0; }, 0, 0},
      {"a link to a FIFO",
       [&](const TempDir& d) { return symlink(outside.file("fifo").c_str(), d.file("out").c_str()) == 0; },
       YC_OUT_FIFO, YC_OUT_FIFO},
      {"a link to a device", [](const TempDir& d) { return symlink("/dev/null", d.file("out").c_str()) == 0; },
       YC_OUT_DEVICE, YC_OUT_DEVICE},
      // Its commit could not tell what stands there: refused before the run.
      {"a link loop", [](const TempDir& d) { return symlink("out", d.file("out").c_str()) == 0; }, ELOOP, ELOOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_TRUE(c.make(dir));
    const std::set<std::string> before = Listing(dir.path());
    const mode_t type = Type(dir.file("out"));
    const std::string name = dir.file("out");
    EXPECT_EQ(0, InChild([&] { return ycOutCheckName(name.c_str()) == c.checked ? 0 : 1; }));
    EXPECT_EQ(0, InChild([&] { return ycOutProbe(name.c_str()) == c.probed ? 0 : 1; }));
    // Nothing left behind, nothing changed.
    EXPECT_EQ(before, Listing(dir.path()));
    EXPECT_EQ(type, Type(dir.file("out")));
  }
  EXPECT_EQ("the player's", ReadFile(outside.file("target")));
  EXPECT_EQ(YC_OUT_DEVICE, ycOutCheckName("/dev/null"));
  EXPECT_EQ(ENOENT, ycOutProbe(outside.file("missing/out").c_str()));
  EXPECT_STREQ("it is a FIFO, not a file", ycOutReason(YC_OUT_FIFO));
  EXPECT_STREQ("it is a device, not a file", ycOutReason(YC_OUT_DEVICE));
  EXPECT_STREQ("it is a socket, not a file", ycOutReason(YC_OUT_SOCKET));
  EXPECT_STREQ(std::strerror(EISDIR), ycOutReason(EISDIR));
}

TEST(PlatformOutput, OnlyLeftoversOfProcessesThatNoLongerRunGo) {
  TempDir dir, outside;
  WriteFile(outside.file("target"), "the player's");
  // Process ids above any system's limit (2^22) never run.
  const std::string gone = "out.bin.new.2147483000";
  const std::string kept[] = {"out.bin.new.1",  // the first process always runs
                              Own("out.bin"),   // this one's: its output in progress
                              "out.bin.new.12x",         "out.bin.new.",          "out.bin.new.99999999999",
                              "out.bin.new.0",           "other.bin.new.2147483000", "out.bin",
                              "out.bin.part"};
  WriteFile(dir.file(gone), "half a picture");
  for (const std::string& k : kept) WriteFile(dir.file(k), "kept");
  ASSERT_EQ(0, mkdir(dir.file("out.bin.new.2147483001").c_str(), 0755));  // a folder is nobody's output
  ASSERT_EQ(0, symlink(outside.file("target").c_str(), dir.file("out.bin.new.2147483002").c_str()));
  EXPECT_EQ(2u, ycOutRemoveLeftovers(dir.file("out.bin").c_str()));
  std::set<std::string> want(std::begin(kept), std::end(kept));
  want.insert("out.bin.new.2147483001");
  EXPECT_EQ(want, Listing(dir.path()));
  for (const std::string& k : kept) EXPECT_EQ("kept", ReadFile(dir.file(k))) << k;
  EXPECT_EQ("the player's", ReadFile(outside.file("target")));
  // The probe clears them too; and the file of this process's id, which
  // only an earlier process of that id can have left before the run.
  WriteFile(dir.file(gone), "half a picture");
  EXPECT_EQ(0, ycOutProbe(dir.file("out.bin").c_str()));
  want.erase(Own("out.bin"));
  EXPECT_EQ(want, Listing(dir.path()));
}

TEST(PlatformOutput, AWholeFileTakesTheNameAndNoLinkIsWrittenThrough) {
  TempDir dir, outside;
  WriteFile(outside.file("a"), "the player's a");
  WriteFile(outside.file("b"), "the player's b");
  const std::string name = dir.file("picture.bmp");
  // A link planted at this process's temporary name, and one at the name.
  ASSERT_EQ(0, symlink(outside.file("a").c_str(), Own(name).c_str()));
  ASSERT_EQ(0, symlink(outside.file("b").c_str(), name.c_str()));
  EXPECT_EQ(0, ycOutWriteWhole(name.c_str(), "picture", 7));
  EXPECT_EQ("the player's a", ReadFile(outside.file("a")));
  EXPECT_EQ("the player's b", ReadFile(outside.file("b")));
  EXPECT_EQ(static_cast<mode_t>(S_IFREG), Type(name));
  EXPECT_EQ("picture", ReadFile(name));
  EXPECT_EQ(std::set<std::string>{"picture.bmp"}, Listing(dir.path()));
  // Written again: replaced whole.
  EXPECT_EQ(0, ycOutWriteWhole(name.c_str(), "2", 1));
  EXPECT_EQ("2", ReadFile(name));
  // Header fields written at their place later, as the WAV driver does.
  YC_OUTFILE out;
  ASSERT_EQ(0, ycOutBegin(out, name.c_str()));
  EXPECT_EQ("2", ReadFile(name)) << "the name keeps its file until the commit";
  EXPECT_EQ(0, ycOutWrite(out, "RIFF....data", 12));
  EXPECT_EQ(0, ycOutWriteAt(out, 4, "size", 4));
  EXPECT_EQ(0, ycOutCommit(out));
  EXPECT_EQ("RIFFsizedata", ReadFile(name));
  EXPECT_EQ(-1, out.descriptor);
}

TEST(PlatformOutput, AFailureAnywhereLeavesTheNameAsItWas) {
  TempDir dir;
  const std::string name = dir.file("run.rec");
  WriteFile(name, "old");
  // A file-size limit: the write fails part-way, as on a full disk.
  EXPECT_EQ(0, InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{10, 10};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    const std::string data(100, 'x');
    return ycOutWriteWhole(name.c_str(), data.data(), data.size()) == EFBIG ? 0 : 1;
  }));
  EXPECT_EQ("old", ReadFile(name));
  EXPECT_EQ(std::set<std::string>{"run.rec"}, Listing(dir.path()));
  // Every write went through, but the medium did not take the data (a
  // failing card, a network folder): only the sync tells.
  SyncFail(SyncCall::kData, 1);
  const int synced = ycOutWriteWhole(name.c_str(), "new", 3);
  SyncFailNone();
  EXPECT_EQ(EIO, synced);
  EXPECT_EQ("old", ReadFile(name));
  EXPECT_EQ(std::set<std::string>{"run.rec"}, Listing(dir.path()));

  // Something that is no file comes to stand at the name while the output
  // is written: left as it is, never written into or replaced.
  struct Case {
    const char* what;
    std::function<bool()> make;
    int result;
    mode_t type;
  };
  const Case cases[] = {
      {"a FIFO", [&] { return std::remove(name.c_str()) == 0 && mkfifo(name.c_str(), 0600) == 0; }, YC_OUT_FIFO,
       S_IFIFO},
      {"a folder", [&] { return std::remove(name.c_str()) == 0 && mkdir(name.c_str(), 0755) == 0; }, EISDIR,
       S_IFDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir.file("other"), "old");
    WriteFile(name, "old");
    YC_OUTFILE out;
    ASSERT_EQ(0, ycOutBegin(out, name.c_str()));
    EXPECT_EQ(0, ycOutWrite(out, "new", 3));
    ASSERT_TRUE(c.make());
    EXPECT_EQ(c.result, ycOutCommit(out));
    EXPECT_EQ(c.type, Type(name));
    EXPECT_EQ((std::set<std::string>{"other", "run.rec"}), Listing(dir.path()));
    std::remove(name.c_str());
    rmdir(name.c_str());
  }
}

TEST(PlatformOutput, TwoProcessesWritingOneNameEachHaveTheirOwnTemporaryFile) {
  TempDir dir;
  const std::string name = dir.file("frame00001.bmp");
  Rendezvous meet;
  ASSERT_TRUE(meet.made());
  const pid_t child = fork();
  if (child == 0) {
    alarm(20);
    YC_OUTFILE out;
    int result = ycOutBegin(out, name.c_str());
    if (result == 0) result = ycOutWrite(out, "child's", 7);
    if (!meet.Stop()) _exit(3);
    // The other process wrote the same name meanwhile.
    if (result == 0) result = ycOutCommit(out);
    _exit(result == 0 ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  ASSERT_TRUE(meet.AwaitStop());
  EXPECT_EQ(0, ycOutWriteWhole(name.c_str(), "parent's", 8));
  EXPECT_EQ("parent's", ReadFile(name));
  ASSERT_TRUE(meet.Go());
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ("child's", ReadFile(name));
  EXPECT_EQ(std::set<std::string>{"frame00001.bmp"}, Listing(dir.path()));
}

// Deliberate: in a folder with the sticky bit (/tmp) another user's file,
// however writable, may not be replaced: the rename at the end of a run
// failed (EPERM) and the whole run's output was lost. What the check
// predicts is what the system then does, tried on each case.
TEST(PlatformOutput, DeliberateANameOnlyItsOwnerMayReplaceIsRefusedBeforeTheRun) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes files of two users";
  TempDir dir;
  ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
  const uid_t nobody = 65534;
  ASSERT_EQ(0, mkdir(dir.file("sticky").c_str(), 0777));
  ASSERT_EQ(0, chmod(dir.file("sticky").c_str(), 01777));
  ASSERT_EQ(0, mkdir(dir.file("open").c_str(), 0777));
  ASSERT_EQ(0, chmod(dir.file("open").c_str(), 0777));
  ASSERT_EQ(0, mkdir(dir.file("own").c_str(), 0777));
  ASSERT_EQ(0, chmod(dir.file("own").c_str(), 01777));
  ASSERT_EQ(0, chown(dir.file("own").c_str(), nobody, nobody));  // a sticky folder of the user's own
  struct Case {
    const char* name;
    bool link;      // a link, not a file
    uid_t owner;    // of what stands at the name
    int asNobody;   // the check's answer for the user
  };
  const Case cases[] = {
      {"sticky/roots.rec", false, 0, YC_OUT_NOT_OWNER},
      {"sticky/roots-link.rec", true, 0, YC_OUT_NOT_OWNER_LINK},  // the link is what a rename replaces
      {"sticky/own.rec", false, nobody, 0},
      {"sticky/new.rec", false, 0, 0},  // nothing there: made (owner unused)
      {"open/roots.rec", false, 0, 0},  // no sticky bit: the folder's writers may
      {"own/roots.rec", false, 0, 0},   // the folder's owner may
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = dir.file(c.name);
    if (std::string(c.name) != "sticky/new.rec") {
      if (c.link) {
        ASSERT_EQ(0, symlink("elsewhere", name.c_str()));
      } else {
        WriteFile(name, "kept");
        ASSERT_EQ(0, chmod(name.c_str(), 0666));
      }
      ASSERT_EQ(0, lchown(name.c_str(), c.owner, c.owner));
    }
    EXPECT_EQ(0, ycOutMayReplace(name.c_str())) << "root may replace anything";
    const int checked = RunUnprivileged([&] {
      const int check = ycOutMayReplace(name.c_str());
      const int probe = ycOutProbe(name.c_str());
      if (check != probe) return 100;
      // The system's own answer, with a file of the user's own.
      const std::string scratch = name + ".mine";
      FILE* f = std::fopen(scratch.c_str(), "w");
      if (f == nullptr) return 101;
      std::fclose(f);
      const bool renamed = std::rename(scratch.c_str(), name.c_str()) == 0;
      const int rename = renamed ? 0 : errno;
      if (!renamed) std::remove(scratch.c_str());
      if ((check == 0) != renamed || (check != 0 && rename != EPERM)) return 102;
      return check == YC_OUT_NOT_OWNER ? 1 : check == YC_OUT_NOT_OWNER_LINK ? 2 : check;
    });
    ASSERT_NE(kUnprivilegedNoDrop, checked);
    EXPECT_EQ(c.asNobody == YC_OUT_NOT_OWNER ? 1 : c.asNobody == YC_OUT_NOT_OWNER_LINK ? 2 : 0, checked);
  }
  EXPECT_EQ("kept", ReadFile(dir.file("sticky/roots.rec")));
  EXPECT_STREQ("it is another user's file, in a folder where only its owner may replace it",
               ycOutReason(YC_OUT_NOT_OWNER));
  EXPECT_STREQ("it is another user's link, in a folder where only its owner may replace it",
               ycOutReason(YC_OUT_NOT_OWNER_LINK));
}

// A file marked append-only or immutable is never replaced: the rename at
// the end of a run would fail. Both are told as marked, not with the
// system's "Operation not permitted" (an immutable file is not writable).
TEST(PlatformOutput, AnAppendOnlyOrImmutableFileIsNotReplaced) {
  for (const int mark : {FS_APPEND_FL, FS_IMMUTABLE_FL}) {
    SCOPED_TRACE(mark == FS_APPEND_FL ? "append-only" : "immutable");
    TempDir dir;
    const std::string name = dir.file("log.rec");
    WriteFile(name, "kept");
    FileMark marked(name, mark);
    if (!marked.set()) GTEST_SKIP() << "the file system or the user cannot mark a file";
    const int checked = ycOutMayReplace(name.c_str());
    const int probed = ycOutProbe(name.c_str());
    WriteFile(dir.file("scratch"), "new");
    const int renamed = std::rename(dir.file("scratch").c_str(), name.c_str()) == 0 ? 0 : errno;
    marked.Clear();
    EXPECT_EQ(EPERM, renamed) << "the system refuses the rename";
    EXPECT_EQ(YC_OUT_KEPT, checked);
    EXPECT_EQ(YC_OUT_KEPT, probed);
    EXPECT_EQ("kept", ReadFile(name));
    EXPECT_EQ(0, ycOutMayReplace(name.c_str())) << "unmarked again";
  }
  EXPECT_STREQ("it is marked append-only or immutable, so it cannot be replaced", ycOutReason(YC_OUT_KEPT));
}

// Deliberate: in a folder marked append-only a file can be made but never
// renamed or removed, so the run was played whole, its output then lost,
// and the check's own temporary file left behind, one more at every run.
// Such a folder (and an immutable one) is refused before anything is made
// in it; what the check says is what the system then does.
TEST(PlatformOutput, DeliberateAFolderWhereNoFileCanBeRenamedIsRefusedAndNothingLeftInIt) {
  for (const int mark : {FS_APPEND_FL, FS_IMMUTABLE_FL}) {
    SCOPED_TRACE(mark == FS_APPEND_FL ? "append-only" : "immutable");
    TempDir dir;
    const std::string folder = dir.file("kept");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    WriteFile(folder + "/old.rec", "old");
    FileMark marked(folder, mark);
    if (!marked.set()) GTEST_SKIP() << "the file system or the user cannot mark a folder";
    const int taken = ycOutFolderTakes(folder.c_str());
    const int probedNew = ycOutProbe((folder + "/y.rec").c_str());
    const int probedOld = ycOutProbe((folder + "/old.rec").c_str());
    const std::set<std::string> listed = Listing(folder);
    // The system's own answer: a file there does not take another name.
    const int renamed = std::rename((folder + "/old.rec").c_str(), (folder + "/y.rec").c_str()) == 0 ? 0 : errno;
    marked.Clear();
    EXPECT_EQ(EPERM, renamed);
    EXPECT_EQ(YC_OUT_FOLDER_KEPT, taken);
    EXPECT_EQ(YC_OUT_FOLDER_KEPT, probedNew);
    EXPECT_EQ(YC_OUT_FOLDER_KEPT, probedOld);
    EXPECT_EQ(std::set<std::string>{"old.rec"}, listed) << "nothing made, nothing left";
    EXPECT_EQ(0, ycOutFolderTakes(folder.c_str())) << "unmarked again";
    EXPECT_EQ(0, ycOutProbe((folder + "/y.rec").c_str()));
  }
  EXPECT_NE(nullptr, std::strstr(ycOutReason(YC_OUT_FOLDER_KEPT), "renamed or removed"));
}

// A file planted at the temporary name of a process that is to write an
// output, by another user, where that process may not remove it (a sticky
// folder): the create is exclusive, so the output fails and the planted
// file is never written into.
TEST(PlatformOutput, AFilePlantedAtTheTemporaryNameIsNeverWrittenInto) {
  if (geteuid() != 0) GTEST_SKIP() << "only root plants a file as another user";
  TempDir dir;
  ASSERT_EQ(0, chmod(dir.path().c_str(), 01777));
  const std::string name = dir.file("run.rec");
  Rendezvous meet;
  ASSERT_TRUE(meet.made());
  const pid_t child = fork();
  if (child == 0) {
    alarm(20);
    if (!meet.Stop() || !DropToNobody()) _exit(3);
    _exit(ycOutWriteWhole(name.c_str(), "the run's recording", 19) == EEXIST ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  ASSERT_TRUE(meet.AwaitStop());
  const std::string planted = name + ".new." + std::to_string(child);
  WriteFile(planted, "planted by root, writable by all");
  ASSERT_EQ(0, chmod(planted.c_str(), 0666));
  ASSERT_TRUE(meet.Go());
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ("planted by root, writable by all", ReadFile(planted));
  EXPECT_EQ(0, Type(name)) << "nothing took the name";
}

// What a commit made durable is the file that then stands at the name,
// also when the folder is reached through a link: an fdatasync reached it.
TEST(PlatformOutput, TheCommittedFileIsTheOneWhoseDataWereSynced) {
  TempDir dir;
  ASSERT_EQ(0, mkdir(dir.file("real").c_str(), 0755));
  ASSERT_EQ(0, symlink("real", dir.file("via").c_str()));
  WriteFile(dir.file("real/old.bmp"), "old");
  for (const char* leaf : {"real/picture.bmp", "via/old.bmp"}) {
    SCOPED_TRACE(leaf);
    const std::string name = dir.file(leaf);
    struct stat before {};
    const bool existed = stat(name.c_str(), &before) == 0;
    const size_t mark = SyncMark();
    ASSERT_EQ(0, ycOutWriteWhole(name.c_str(), "picture", 7));
    EXPECT_TRUE(SyncReached(SyncCall::kData, name, mark)) << "the file now at the name had its data synced";
    if (existed) {
      struct stat now {};
      ASSERT_EQ(0, stat(name.c_str(), &now));
      EXPECT_NE(before.st_ino, now.st_ino) << "a new file, not the old one";
    }
  }
  // A commit that fails before its sync syncs nothing.
  const size_t mark = SyncMark();
  YC_OUTFILE out;
  EXPECT_EQ(EBADF, ycOutCommit(out));
  EXPECT_EQ(mark, SyncMark());
}

// One run's outputs claim their names: the same file, however its folder
// is written, is claimed once.
TEST(PlatformOutput, TwoOutputsOfARunCannotNameOneFile) {
  TempDir dir;
  ASSERT_EQ(0, mkdir(dir.file("sub").c_str(), 0755));
  ASSERT_EQ(0, symlink("sub", dir.file("link").c_str()));
  ycOutClaimsClear();
  EXPECT_EQ(nullptr, ycOutClaim(dir.file("sub/x.rec").c_str(), "the recording"));
  EXPECT_EQ(nullptr, ycOutClaim(dir.file("sub/x.rec").c_str(), "the recording")) << "claimed again for the same";
  for (const char* other : {"sub/x.rec", "sub/./x.rec", "sub/../sub/x.rec", "link/x.rec", "sub//x.rec"}) {
    const char* taken = ycOutClaim(dir.file(other).c_str(), "the sound file");
    ASSERT_NE(nullptr, taken) << other;
    EXPECT_STREQ("the recording", taken) << other;
  }
  // Other leaves, and folders that do not exist yet, are free.
  EXPECT_EQ(nullptr, ycOutClaim(dir.file("sub/x.wav").c_str(), "the sound file"));
  EXPECT_EQ(nullptr, ycOutClaim(dir.file("sub/X.rec").c_str(), "the sound file"));
  EXPECT_EQ(nullptr, ycOutClaim(dir.file("missing/x.rec").c_str(), "the sound file"));
  EXPECT_EQ(nullptr, ycOutClaim(dir.file("missing/x.rec").c_str(), "a picture"));
  ycOutClaimsClear();
  EXPECT_EQ(nullptr, ycOutClaim(dir.file("link/x.rec").c_str(), "the sound file"));
  ycOutClaimsClear();
}

// An output named as another output's temporary file ("<name>.new.<id>")
// would be removed as that one's leftover, by this run or the next: refused
// whichever is claimed first. An input has no temporary files.
TEST(PlatformOutput, AnOutputNamedAsATemporaryFileOfAnotherIsRefused) {
  TempDir dir;
  ASSERT_EQ(0, mkdir(dir.file("sub").c_str(), 0755));
  ASSERT_EQ(0, symlink("sub", dir.file("link").c_str()));
  struct Case {
    const char* first;
    bool firstIsInput;
    const char* second;
    bool secondIsInput;
    const char* answer;  // null: both claimed
    const char* clash;   // the earlier claim's name, when it is the temporary file
  };
  const Case cases[] = {
      {"sub/game.cfg", false, "sub/game.cfg.new.99999", false, "a temporary file of the first", ""},
      {"sub/game.cfg", false, "link/game.cfg.new.7", false, "a temporary file of the first", ""},
      {"sub/x.rec.new.12", false, "sub/x.rec", false, "the first", "sub/x.rec.new.12"},
      {"sub/x.rec.new.12", true, "link/x.rec", false, "the first", "sub/x.rec.new.12"},
      {"sub/x.rec", false, "sub/x.rec.new.12", true, "a temporary file of the first", ""},
      // Read, never written: nothing removes leftovers of an input.
      {"sub/k.keys", true, "sub/k.keys.new.12", false, nullptr, ""},
      {"sub/k.keys.new.12", false, "sub/k.keys", true, nullptr, ""},
      // Not temporary names: no digits, other folders, other leaves.
      {"sub/x.rec", false, "sub/x.rec.new", false, nullptr, ""},
      {"sub/x.rec", false, "sub/x.rec.new.1a", false, nullptr, ""},
      {"sub/x.rec", false, "x.rec.new.12", false, nullptr, ""},
      {"sub/x.rec", false, "sub/y.rec.new.12", false, nullptr, ""},
  };
  auto claim = [&](const char* name, bool input, const char* what, std::string* clash) {
    return input ? ycOutClaimInput(dir.file(name).c_str(), what, clash)
                 : ycOutClaim(dir.file(name).c_str(), what, clash);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    ycOutClaimsClear();
    std::string clash = "unset";
    ASSERT_EQ(nullptr, claim(c.first, c.firstIsInput, "the first", &clash));
    EXPECT_EQ("", clash);
    const char* answer = claim(c.second, c.secondIsInput, "the second", &clash);
    if (c.answer == nullptr) {
      EXPECT_EQ(nullptr, answer);
      continue;
    }
    ASSERT_NE(nullptr, answer);
    EXPECT_STREQ(c.answer, answer);
    EXPECT_EQ(std::string(*c.clash != 0 ? dir.file(c.clash) : ""), clash);
  }
  ycOutClaimsClear();
  EXPECT_EQ("it is also the recording", ycOutClaimReason("the recording", ""));
  EXPECT_EQ("x.rec.new.5, an input of the run, has the name of one of its temporary files",
            ycOutClaimReason("an input of the run", "x.rec.new.5"));
}

// An input is the file its name reaches: an output named after that file,
// however either is written, would replace it. The link itself is claimed
// too (an output there would replace the link, never the file).
TEST(PlatformOutput, AnInputReachedThroughALinkClaimsTheFileItReaches) {
  TempDir dir;
  ASSERT_EQ(0, mkdir(dir.file("sub").c_str(), 0755));
  WriteFile(dir.file("sub/k.keys"), "10 +A\n");
  ASSERT_EQ(0, symlink("sub/k.keys", dir.file("klink").c_str()));
  ASSERT_EQ(0, symlink("klink", dir.file("klink2").c_str()));
  ASSERT_EQ(0, symlink("sub", dir.file("folder").c_str()));
  for (const char* input : {"klink", "klink2", "folder/k.keys"}) {
    SCOPED_TRACE(input);
    for (const char* output : {"sub/k.keys", "folder/k.keys", "sub/../sub/k.keys", input}) {
      SCOPED_TRACE(output);
      ycOutClaimsClear();
      ASSERT_EQ(nullptr, ycOutClaimInput(dir.file(input).c_str(), "an input of the run"));
      const char* answer = ycOutClaim(dir.file(output).c_str(), "the sound file");
      ASSERT_NE(nullptr, answer);
      EXPECT_STREQ("an input of the run", answer);
    }
  }
  // A link to nothing reaches no file; the name alone is claimed.
  ycOutClaimsClear();
  ASSERT_EQ(0, symlink("nothing", dir.file("gone").c_str()));
  EXPECT_EQ(nullptr, ycOutClaimInput(dir.file("gone").c_str(), "an input of the run"));
  EXPECT_EQ(nullptr, ycOutClaim(dir.file("nothing").c_str(), "the sound file"));
  ycOutClaimsClear();
}

}  // namespace coutput_test
