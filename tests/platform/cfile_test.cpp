#include "platform/cfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/chelper.h"
#include "platform/host.h"
#include "tests/support/sync_watch.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Narrow(const char16_t* s) {
  std::string out;
  while (*s) out.push_back(static_cast<char>(*s++));
  return out;
}

std::string Utf8(const std::u16string& units) {
  std::string bytes(units.size() * 4 + 1, 0);
  ycStrToUtf8(bytes.data(), units.c_str(), -1);
  return bytes.c_str();
}

// A file written through this layer under the units' name; what it holds is
// read through the system under its bytes.
bool CreateThrough(const std::u16string& name, const std::string& content) {
  int32_t error;
  YC_FILE* f = ycFOpen(error, name.c_str(), 6);
  if (f == nullptr) return false;
  const bool written = ycFWrite(f, content.data(), static_cast<uint32_t>(content.size())) == 1;
  return ycFClose(f) == 0 && written;
}

TEST(PlatformFile, OpenModes) {
  TempDir dir;
  std::u16string name = dir.wfile("a.bin");
  int32_t error = -1;
  struct Case {
    uint8_t flags;
    bool opens;
  } refused[] = {{2, false}, {5, false}, {7, false}};
  for (const Case& c : refused) {
    EXPECT_EQ(nullptr, ycFOpen(error, name.c_str(), c.flags));
    EXPECT_EQ(3, error);
  }
  EXPECT_EQ(-1, access(dir.file("a.bin").c_str(), F_OK)) << "a refused open creates nothing";

  EXPECT_EQ(nullptr, ycFOpen(error, name.c_str(), 0)) << "r+b does not create";
  EXPECT_EQ(3, error);

  YC_FILE* f = ycFOpen(error, name.c_str(), 4);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(0, error);
  EXPECT_EQ(1u, ycFWrite(f, "hello", 5));
  EXPECT_EQ(5, ycFSeek(f, 0, 2));
  EXPECT_EQ(1, ycFSeek(f, 1, 0));
  char buf[8] = {};
  EXPECT_EQ(1u, ycFRead(f, buf, 4));
  EXPECT_STREQ("ello", buf);
  EXPECT_EQ(0u, ycFRead(f, buf, 1)) << "a short read is a failure";
  ycFClose(f);

  f = ycFOpen(error, name.c_str(), 3);  // 3 opens read-only like 1
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(0u, ycFWrite(f, "x", 1));
  ycFClose(f);
  EXPECT_EQ("hello", ReadFile(dir.file("a.bin")));
}

TEST(PlatformFile, BackslashesSeparate) {
  TempDir dir;
  WriteFile(dir.file("x.txt"), "x");
  std::u16string name = Widen(dir.path() + "\\x.txt");
  int32_t error;
  YC_FILE* f = ycFOpen(error, name.c_str(), 1);
  ASSERT_NE(nullptr, f);
  ycFClose(f);
}

TEST(PlatformFile, StatAttributesAndDates) {
  TempDir dir;
  WriteFile(dir.file("f"), "12345");
  YC_FILESTAT st{};
  ASSERT_EQ(0u, ycFStat(dir.wfile("f").c_str(), &st, false));
  EXPECT_EQ(7u, st.attributes);
  EXPECT_EQ(5u, st.size);
  struct stat raw;
  ASSERT_EQ(0, stat(dir.file("f").c_str(), &raw));
  struct tm t;
  gmtime_r(&raw.st_mtime, &t);
  EXPECT_EQ(static_cast<uint32_t>(t.tm_year + 1900), st.dateModified.year);
  EXPECT_EQ(t.tm_mon + 1, st.dateModified.month);
  EXPECT_EQ(t.tm_mday, st.dateModified.day);
  EXPECT_EQ(t.tm_hour, st.dateModified.hour);
  EXPECT_EQ(t.tm_min, st.dateModified.minute);
  EXPECT_EQ(t.tm_sec, st.dateModified.second);

  ASSERT_EQ(0u, ycFStat(Widen(dir.path()).c_str(), &st, true));
  EXPECT_TRUE(st.attributes & YC_FATTR_FOLDER);
  EXPECT_FALSE(st.attributes & YC_FATTR_REGULAR);

  YC_FILESTAT kept{};
  kept.size = 99;
  EXPECT_EQ(2u, ycFStat(dir.wfile("missing").c_str(), &kept, true));
  EXPECT_EQ(99u, kept.size) << "a failed stat leaves the record as it was";
}

// The kind of a file is its type, not a bit of it: a socket's type holds the
// regular file's bit and the folder's, a block device's the folder's. Only
// a regular file is one, only a folder (or a link to one) is a folder; the
// same for the status of the open file where the kind opens at all.
TEST(PlatformFile, OnlyARegularFileIsAFileAndOnlyAFolderAFolder) {
  TempDir dir;
  const bool root = geteuid() == 0;
  const std::string socketName = dir.file("socket");
  const struct {
    const char* what;
    std::function<bool(const std::string&)> make;
    uint32_t kind;  // YC_FATTR_REGULAR, YC_FATTR_FOLDER or 0
    bool opens;     // whether ycFFStat can be asked too
    bool rootOnly;
  } kinds[] = {
      {"file", [](const std::string& at) { WriteFile(at, "abc"); return true; }, YC_FATTR_REGULAR, true, false},
      {"folder", [](const std::string& at) { return mkdir(at.c_str(), 0755) == 0; }, YC_FATTR_FOLDER, true, false},
      {"link-to-folder", [&](const std::string& at) { return symlink(dir.path().c_str(), at.c_str()) == 0; },
       YC_FATTR_FOLDER, true, false},
      {"fifo", [](const std::string& at) { return mkfifo(at.c_str(), 0644) == 0; }, 0, true, false},
      {"socket", [](const std::string& at) { return MakeSocket(at); }, 0, false, false},
      {"link-to-socket", [&](const std::string& at) { return symlink(socketName.c_str(), at.c_str()) == 0; }, 0, false,
       false},
      // The null device's numbers (1, 3): it opens.
      {"character-device",
       [](const std::string& at) { return mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }, 0, true, true},
      {"block-device", [](const std::string& at) { return mknod(at.c_str(), S_IFBLK | 0600, makedev(240, 7)) == 0; },
       0, false, true},
  };
  for (const auto& k : kinds) {
    const std::string at = dir.file(k.what);
    if (k.rootOnly && (!root || !k.make(at))) {
      std::cout << "skipped " << k.what << ": no device can be made here (mknod needs root)\n";
      continue;
    }
    if (!k.rootOnly) {
      ASSERT_TRUE(k.make(at)) << k.what;
    }
    YC_FILESTAT st{};
    ASSERT_EQ(0u, ycFStat(Widen(at).c_str(), &st, false)) << k.what;
    EXPECT_EQ(k.kind, st.attributes & (YC_FATTR_REGULAR | YC_FATTR_FOLDER)) << k.what;
    if (!k.opens) continue;
    alarm(20);  // an open that waits ends the test here
    int32_t error;
    YC_FILE* f = ycFOpen(error, Widen(at).c_str(), 1);
    alarm(0);
    ASSERT_NE(nullptr, f) << k.what;
    YC_FILESTAT open{};
    EXPECT_EQ(0u, ycFFStat(f, &open, false)) << k.what;
    EXPECT_EQ(k.kind, open.attributes & (YC_FATTR_REGULAR | YC_FATTR_FOLDER)) << k.what;
    ycFClose(f);
  }
}

// Deliberate: the status of an open file is that of the file the handle
// holds, not of whatever its name names by now (a FIFO renamed over it, say):
// a caller that checked it opened a regular file is not told of another.
TEST(PlatformFile, DeliberateFStatAsksTheOpenFileNotTheNameItWasOpenedBy) {
  TempDir dir;
  int32_t error;
  YC_FILE* f = ycFOpen(error, dir.wfile("g").c_str(), 4);
  ASSERT_NE(nullptr, f);
  ycFWrite(f, "abc", 3);
  ycFSeek(f, 0, 0);  // flushes the stream
  YC_FILESTAT st{};
  EXPECT_EQ(0u, ycFFStat(f, &st, true));
  EXPECT_EQ(3u, st.size);
  ASSERT_EQ(0, mkfifo(dir.file("fifo").c_str(), 0644));
  ASSERT_EQ(0, rename(dir.file("fifo").c_str(), dir.file("g").c_str()));
  st = YC_FILESTAT{};
  EXPECT_EQ(0u, ycFFStat(f, &st, true));
  EXPECT_EQ(static_cast<uint32_t>(YC_FATTR_REGULAR), st.attributes & (YC_FATTR_REGULAR | YC_FATTR_FOLDER));
  EXPECT_EQ(3u, st.size);
  ycFClose(f);
}

TEST(PlatformFile, RenameGivesTheExistingFileTheNewName) {
  TempDir dir;
  WriteFile(dir.file("b"), "bee");
  EXPECT_EQ(0u, ycFRename(dir.wfile("a").c_str(), dir.wfile("b").c_str()));
  EXPECT_EQ("bee", ReadFile(dir.file("a")));
  EXPECT_EQ(2u, ycFRename(dir.wfile("c").c_str(), dir.wfile("missing").c_str()));
}

TEST(PlatformFile, TruncateAndRemove) {
  TempDir dir;
  WriteFile(dir.file("t"), "abcdef");
  EXPECT_EQ(0u, ycFTruncate(dir.wfile("t").c_str(), 2));
  EXPECT_EQ("ab", ReadFile(dir.file("t")));
  EXPECT_EQ(0u, ycFTruncate(dir.wfile("t").c_str(), 4));
  EXPECT_EQ(std::string("ab\0\0", 4), ReadFile(dir.file("t")));
  EXPECT_EQ(0u, ycFRemove(dir.wfile("t").c_str()));
  EXPECT_EQ(2u, ycFRemove(dir.wfile("t").c_str()));
  EXPECT_EQ(2u, ycFTruncate(dir.wfile("t").c_str(), 1));
}

TEST(PlatformFile, FoldersCreateListAndRemove) {
  TempDir dir;
  std::u16string sub = dir.wfile("sub");
  ASSERT_EQ(0u, ycDirNew(sub.c_str()));
  struct stat st;
  ASSERT_EQ(0, stat(dir.file("sub").c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0700) << "the owner can enter a new folder";
  EXPECT_EQ(2u, ycDirNew(sub.c_str()));
  WriteFile(dir.file("sub/one.png"), "1");
  WriteFile(dir.file("sub/two.txt"), "2");

  for (const char* pattern : {"/sub/*.png", "/sub/"}) {
    int32_t error;
    YC_DIR* d = ycDirOpen(error, Widen(dir.path() + pattern).c_str());
    ASSERT_NE(nullptr, d) << pattern;
    std::set<std::string> names;
    char16_t name[YC_MAXPATH];
    while (ycDirRead(d, name)) names.insert(Narrow(name));
    EXPECT_EQ(0, name[0]);
    ycDirClose(d);
    EXPECT_EQ((std::set<std::string>{".", "..", "one.png", "two.txt"}), names) << pattern;
  }
  int32_t error;
  EXPECT_EQ(nullptr, ycDirOpen(error, u"noslash"));
  EXPECT_EQ(2, error);
  EXPECT_EQ(2u, ycDirRemove(sub.c_str())) << "not empty";
  ycFRemove(Widen(dir.file("sub/one.png")).c_str());
  ycFRemove(Widen(dir.file("sub/two.txt")).c_str());
  EXPECT_EQ(0u, ycDirRemove(sub.c_str()));
}

TEST(PlatformFile, NonAsciiNamesRoundTrip) {
  TempDir dir;
  std::u16string name = Widen(dir.path() + "/") + u"\u00E9t\u00E9\u20AC.txt";
  int32_t error;
  YC_FILE* f = ycFOpen(error, name.c_str(), 6);
  ASSERT_NE(nullptr, f);
  ycFClose(f);
  EXPECT_EQ(0, access((dir.path() + "/\xC3\xA9t\xC3\xA9\xE2\x82\xAC.txt").c_str(), F_OK));
}

TEST(PlatformFile, OverlongNamesAreRefused) {
  std::u16string tooLong(600, u'a');
  int32_t error;
  EXPECT_EQ(nullptr, ycFOpen(error, tooLong.c_str(), 4));
  EXPECT_EQ(3, error);
  // 300 units that need 600 UTF-8 bytes: fits the wide buffer, not the UTF-8 one.
  std::u16string wide(300, u'\u00E9');
  EXPECT_EQ(nullptr, ycFOpen(error, wide.c_str(), 4));
  YC_FILESTAT st;
  EXPECT_EQ(2u, ycFStat(tooLong.c_str(), &st, true));
  EXPECT_EQ(2u, ycDirNew(wide.c_str()));
}

// A character beyond 16 bits takes two units and four bytes: a name is
// taken while its bytes fit 511, and refused, with nothing made, at 512.
TEST(PlatformFile, FourByteCharactersCountTheirBytes) {
  TempDir dir;
  const std::u16string smile = {0xD83D, 0xDE00};
  std::u16string folder = Widen(dir.path() + "/");
  for (int i = 0; i < 60; ++i) folder += smile;  // 240 bytes, within a name's 255
  ASSERT_EQ(0u, ycDirNew(folder.c_str()));
  folder += u"/";
  const size_t used = Utf8(folder).size();
  std::u16string name;
  while (used + Utf8(name).size() + 4 <= static_cast<size_t>(YC_MAXPATH - 1)) name += smile;
  while (used + Utf8(name).size() < static_cast<size_t>(YC_MAXPATH - 1)) name += u"x";
  ASSERT_EQ(static_cast<size_t>(YC_MAXPATH - 1), Utf8(folder + name).size());
  EXPECT_TRUE(CreateThrough(folder + name, "fits"));
  EXPECT_EQ("fits", ReadFile(Utf8(folder + name)));
  int32_t error;
  EXPECT_EQ(nullptr, ycFOpen(error, (folder + name + u"y").c_str(), 6));
  EXPECT_EQ(3, error);
  EXPECT_NE(0, access(Utf8(folder + name + u"y").c_str(), F_OK));
}

// ycFGetBinaryPath with the working folder at folder; the test's own is restored.
std::u16string BinaryPathIn(const std::string& folder) {
  const int here = open(".", O_RDONLY | O_DIRECTORY);
  std::u16string path = u"(the folder could not be entered)";
  if (here >= 0 && chdir(folder.c_str()) == 0) {
    char16_t out[YC_MAXPATH];
    ycFGetBinaryPath(out);
    path = out;
  }
  if (here >= 0 && fchdir(here) != 0) ADD_FAILURE() << "the working folder is not restored";
  if (here >= 0) close(here);
  return path;
}

struct FolderCase {
  const char* name;            // the folder's bytes
  std::vector<uint16_t> units;  // as the program sees them
  const char* decoy;           // a real folder a misread name would reach, or null
};

// Deliberate: the working folder's bytes were once widened one by one, and
// later decoded as UTF-8 of at most three bytes with bytes that are no
// UTF-8 misread, and a "\" in it then separated: a folder named otherwise
// than in plain text came back as another folder, or as one that does not
// exist. The folder is now the system's bytes, decoded so that they
// convert back to themselves, and a "\" in it is a unit that separates
// nothing.
TEST(PlatformFile, DeliberateTheBinaryPathNamesTheWorkingFolderWhateverItsName) {
  const FolderCase cases[] = {
      {"d\xC3\xA9j\xC3\xA0", {'d', 0xE9, 'j', 0xE0}, nullptr},
      {"p-\xF0\x9F\x98\x80", {'p', '-', 0xD83D, 0xDE00}, "p-\xEF\x98\x80"},
      {"caf\xE9", {'c', 'a', 'f', 0xDCE9}, nullptr},
      {"x\xA9y", {'x', 0xDCA9, 'y'}, "x\xC2\xA9y"},
      {"a\\b", {'a', YC_UNIT_BACKSLASH, 'b'}, "a/b"},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string folder = dir.file(c.name);
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    if (c.decoy != nullptr) {
      mkdir(dir.file("a").c_str(), 0755);
      ASSERT_EQ(0, mkdir(dir.file(c.decoy).c_str(), 0755));
    }
    const std::u16string path = BinaryPathIn(folder);
    EXPECT_EQ(Widen(dir.path() + "/") + std::u16string(c.units.begin(), c.units.end()) + u"/", path);
    EXPECT_EQ(folder + "/", Utf8(path));
    ASSERT_TRUE(CreateThrough(path + u"saved", "here"));
    EXPECT_EQ("here", ReadFile(folder + "/saved"));
    if (c.decoy != nullptr) {
      EXPECT_NE(0, access(dir.file(std::string(c.decoy) + "/saved").c_str(), F_OK));
    }
  }
}

// A folder under dir whose whole name is length bytes long; its last part
// is made of fill as far as it goes.
std::string FolderOfLength(const TempDir& dir, size_t length, const std::string& fill = "f") {
  std::string folder = dir.path();
  while (folder.size() < length) {
    const size_t left = length - folder.size();
    std::string part(left > 250 ? 200 : left - 1, 'f');
    if (left <= 250)
      for (size_t at = 0; at + fill.size() <= part.size(); at += fill.size()) part.replace(at, fill.size(), fill);
    folder += "/" + part;
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) ADD_FAILURE() << "cannot make " << folder;
  }
  return folder;
}

// The longest name the program joins to its folder: the save's temporary
// file of the largest process id.
const std::u16string kLongestJoined = u"game.cfg.new.4294967295";
// The longest folder named: it, its "/", the longest name and the
// terminator fill a name buffer.
constexpr size_t kLastNamed = YC_MAXPATH - 2 - YC_MAXJOINEDNAME;

// Named in full up to 510 bytes, a folder once left too little room for
// the names of the files in it: from 488 bytes the save's temporary file
// (of a 10-digit process id) could not be made there, and nearer 510 the
// packs could not be opened.
// A folder that leaves no room for the longest name joined to it is "./",
// and every name made from the folder opens in it, whatever the length.
// Bytes count, not units: a folder of two-byte characters has fewer units.
TEST(PlatformFile, TheBinaryPathLeavesRoomForTheLongestNameJoinedToIt) {
  ASSERT_EQ(static_cast<size_t>(YC_MAXJOINEDNAME), kLongestJoined.size());
  for (const std::string fill : {"f", "\xC3\xA9"}) {
    for (size_t length = 480; length <= 515; ++length) {
      SCOPED_TRACE(std::to_string(length) + " bytes of " + fill);
      TempDir dir;
      const std::string folder = FolderOfLength(dir, length, fill);
      ASSERT_EQ(length, folder.size());
      const std::u16string path = BinaryPathIn(folder);
      if (length <= kLastNamed)
        EXPECT_EQ(folder + "/", Utf8(path));
      else
        EXPECT_EQ(u"./", path);
      const int here = open(".", O_RDONLY | O_DIRECTORY);
      ASSERT_EQ(0, chdir(folder.c_str()));
      const bool created = CreateThrough(path + kLongestJoined, "joined");
      ASSERT_EQ(0, fchdir(here));
      close(here);
      EXPECT_TRUE(created);
      EXPECT_EQ("joined", ReadFile(folder + "/" + Utf8(kLongestJoined)));
    }
  }
}

// Deliberate: a working folder the system could not name once gave "/", and
// one whose name did not fit the buffer was cut short: both name another
// folder, which could be written in. Such a folder is now "./", the working
// folder itself, which every name resolves in.
TEST(PlatformFile, DeliberateAWorkingFolderThatCannotBeNamedIsTheWorkingFolderItself) {
  {
    TempDir dir;
    // Its name, "/" and the longest name joined to it fill 511 bytes of the 512: named.
    const std::string fits = FolderOfLength(dir, kLastNamed);
    ASSERT_EQ(kLastNamed, fits.size());
    EXPECT_EQ(fits + "/", Utf8(BinaryPathIn(fits)));
    const std::string longer = FolderOfLength(dir, YC_MAXPATH - 1);
    ASSERT_EQ(static_cast<size_t>(YC_MAXPATH - 1), longer.size());
    const std::u16string path = BinaryPathIn(longer);
    EXPECT_EQ(u"./", path);
    const int here = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(0, chdir(longer.c_str()));
    const bool created = CreateThrough(path + u"saved", "long");
    ASSERT_EQ(0, fchdir(here));
    close(here);
    EXPECT_TRUE(created);
    EXPECT_EQ("long", ReadFile(longer + "/saved"));
  }
  {
    TempDir dir;
    const std::string gone = dir.file("gone");
    ASSERT_EQ(0, mkdir(gone.c_str(), 0755));
    const int here = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(0, chdir(gone.c_str()));
    ASSERT_EQ(0, rmdir(gone.c_str()));
    char16_t out[YC_MAXPATH];
    ycFGetBinaryPath(out);
    ASSERT_EQ(0, fchdir(here));
    close(here);
    EXPECT_EQ(std::u16string(u"./"), out);
  }
}

// Entries come back under names that open the very same files: a "\" in one
// is no separator, bytes that are no UTF-8 stay those bytes.
TEST(PlatformFile, ListedNamesOpenTheFilesListed) {
  TempDir dir;
  const std::string names[] = {"a\\b", "caf\xE9", "p\xF0\x9F\x98\x80", "\xC0\xAF", "\xED\xA0\x80", "plain"};
  for (const std::string& name : names) WriteFile(dir.file(name), name);
  ASSERT_EQ(0, mkdir(dir.file("a").c_str(), 0755));
  WriteFile(dir.file("a/b"), "decoy");
  int32_t error;
  YC_DIR* listing = ycDirOpen(error, Widen(dir.path() + "/").c_str());
  ASSERT_NE(nullptr, listing);
  std::set<std::string> seen;
  char16_t entry[YC_MAXPATH];
  while (ycDirRead(listing, entry)) {
    const std::u16string name = entry;
    if (name == u"." || name == u".." || name == u"a") continue;
    seen.insert(Utf8(name));
    YC_FILE* f = ycFOpen(error, (Widen(dir.path() + "/") + name).c_str(), 1);
    ASSERT_NE(nullptr, f) << Utf8(name);
    char content[16] = {};
    ycFRead(f, content, static_cast<uint32_t>(Utf8(name).size()));
    ycFClose(f);
    EXPECT_EQ(Utf8(name), content);
  }
  ycDirClose(listing);
  EXPECT_EQ(std::set<std::string>(std::begin(names), std::end(names)), seen);
}

// Opens a name for reading and writing, created when create is set.
YC_FILE* OpenFile(const std::u16string& name, uint8_t flags) {
  int32_t error;
  return ycFOpen(error, name.c_str(), flags);
}

TEST(PlatformFile, ExclusiveCreateNeverEmptiesAFile) {
  TempDir dir;
  WriteFile(dir.file("kept"), "kept");
  for (uint8_t flags : {4 | YC_FOPEN_EXCLUSIVE, 6 | YC_FOPEN_EXCLUSIVE}) {
    int32_t error;
    ycFClearError();
    EXPECT_EQ(nullptr, ycFOpen(error, dir.wfile("kept").c_str(), flags));
    EXPECT_EQ(3, error);
    EXPECT_EQ(EEXIST, ycFLastError());
  }
  EXPECT_EQ("kept", ReadFile(dir.file("kept")));
  YC_FILE* f = OpenFile(dir.wfile("new"), 4 | YC_FOPEN_EXCLUSIVE);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(1u, ycFWrite(f, "n", 1));
  EXPECT_EQ(0u, ycFClose(f));
  EXPECT_EQ("n", ReadFile(dir.file("new")));
}

// A link at the name is refused like any name that exists: neither the file
// it points to nor a missing one it names is opened or made.
TEST(PlatformFile, ExclusiveCreateNeverFollowsALink) {
  TempDir dir;
  WriteFile(dir.file("notes"), "notes");
  ASSERT_EQ(0, symlink(dir.file("notes").c_str(), dir.file("to-notes").c_str()));
  ASSERT_EQ(0, symlink(dir.file("none").c_str(), dir.file("dangling").c_str()));
  for (const char* name : {"to-notes", "dangling"}) {
    int32_t error;
    ycFClearError();
    EXPECT_EQ(nullptr, ycFOpen(error, dir.wfile(name).c_str(), 6 | YC_FOPEN_EXCLUSIVE)) << name;
    EXPECT_EQ(EEXIST, ycFLastError()) << name;
  }
  EXPECT_EQ("notes", ReadFile(dir.file("notes")));
  EXPECT_NE(0, access(dir.file("none").c_str(), F_OK));
}

// A FIFO or device in a file's place: the open does not wait for a writer,
// reading does not wait for data, and the status says it is no file.
TEST(PlatformFile, NothingThatIsNoFileIsWaitedOn) {
  TempDir dir;
  ASSERT_EQ(0, mkfifo(dir.file("fifo").c_str(), 0644));
  for (const std::string& name : {dir.file("fifo"), std::string("/dev/zero")}) {
    alarm(20);  // an open or read that waits ends the test here
    int32_t error;
    YC_FILE* f = ycFOpen(error, Widen(name).c_str(), 1);
    ASSERT_NE(nullptr, f) << name;
    YC_FILESTAT st{};
    EXPECT_EQ(0u, ycFFStat(f, &st, false)) << name;
    EXPECT_EQ(0u, st.attributes & (YC_FATTR_REGULAR | YC_FATTR_FOLDER)) << name;
    char byte;
    ycFRead(f, &byte, 1);
    ycFClose(f);
    alarm(0);
  }
  // With a writer holding the FIFO open and writing nothing, a read fails.
  const int held = open(dir.file("fifo").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  alarm(20);
  int32_t error;
  YC_FILE* f = ycFOpen(error, dir.wfile("fifo").c_str(), 1);
  ASSERT_NE(nullptr, f);
  char byte;
  EXPECT_EQ(0u, ycFRead(f, &byte, 1));
  ycFClose(f);
  alarm(0);
  close(held);
  YC_FILESTAT st{};
  ASSERT_EQ(0u, ycFStat(dir.wfile("fifo").c_str(), &st, false));
  EXPECT_EQ(0u, st.attributes & (YC_FATTR_REGULAR | YC_FATTR_FOLDER));
}

TEST(PlatformFile, InjectedReadFailuresReachTheCaller) {
  TempDir dir;
  WriteFile(dir.file("r"), "abcdef");
  ycHostFileReset();
  ycHostFileFailRead(2, true);
  int32_t error;
  YC_FILE* f = ycFOpen(error, dir.wfile("r").c_str(), 1);
  ASSERT_NE(nullptr, f);
  char buffer[2];
  ycFClearError();
  EXPECT_EQ(1u, ycFRead(f, buffer, 2));
  EXPECT_EQ(0u, ycFRead(f, buffer, 2));
  EXPECT_EQ(EIO, ycFLastError());
  EXPECT_EQ(0u, ycFRead(f, buffer, 2));
  EXPECT_EQ(3u, ycHostFileReads());
  ycFClose(f);
  ycHostFileReset();
  EXPECT_EQ("abcdef", ReadFile(dir.file("r")));
}

TEST(PlatformFile, ProcessesThatRunAndThatEnded) {
  EXPECT_TRUE(ycFProcessRunning(ycFProcessId()));
  EXPECT_EQ(static_cast<uint32_t>(getpid()), ycFProcessId());
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_EQ(child, waitpid(child, nullptr, 0));
  EXPECT_FALSE(ycFProcessRunning(static_cast<uint32_t>(child)));
  EXPECT_FALSE(ycFProcessRunning(0));
  EXPECT_FALSE(ycFProcessRunning(0x80000000u));
}

// A process started with standard descriptors closed (`2>&-`) gets
// "/dev/null" on each, so that the next file it opens is not taken for one
// of them; those it was started with are left as they were.
TEST(PlatformFile, ClosedStandardDescriptorsAreOpenedOnNullAndOpenOnesKept) {
  struct stat null {};
  ASSERT_EQ(0, stat("/dev/null", &null));
  for (const std::vector<int>& closed : std::vector<std::vector<int>>{{2}, {1}, {0}, {0, 1, 2}, {0, 2}, {}}) {
    std::string shown;
    for (int d : closed) shown += std::to_string(d) + " ";
    SCOPED_TRACE("closed: " + shown);
    const pid_t child = fork();
    if (child == 0) {
      alarm(20);
      // An open one to keep: a pipe, which no "/dev/null" is.
      int kept[2];
      if (pipe(kept) != 0) _exit(90);
      for (int d = 0; d <= 2; ++d) {
        if (std::find(closed.begin(), closed.end(), d) != closed.end()) {
          close(d);
        } else if (dup2(d == 0 ? kept[0] : kept[1], d) != d) {
          _exit(91);
        }
      }
      if (kept[0] > 2) close(kept[0]);
      if (kept[1] > 2) close(kept[1]);
      int expected = 0;
      for (int d : closed) expected |= 1 << d;
      if (ycFOpenStandardDescriptors() != expected) _exit(92);
      for (int d = 0; d <= 2; ++d) {
        struct stat is {};
        if (fstat(d, &is) != 0) _exit(10 + d);
        const bool wasClosed = std::find(closed.begin(), closed.end(), d) != closed.end();
        const bool isNull = S_ISCHR(is.st_mode) && is.st_rdev == null.st_rdev;
        if (wasClosed != isNull || (!wasClosed && !S_ISFIFO(is.st_mode))) _exit(20 + d);
        // Readable or writable as its use asks; never closed at an exec.
        const int flags = fcntl(d, F_GETFL), descriptorFlags = fcntl(d, F_GETFD);
        if (wasClosed && (flags & O_ACCMODE) != (d == 0 ? O_RDONLY : O_WRONLY)) _exit(30 + d);
        if ((descriptorFlags & FD_CLOEXEC) != 0) _exit(40 + d);
      }
      // The next file opened is no standard descriptor.
      const int next = open("/dev/null", O_RDONLY);
      _exit(next > 2 ? 0 : 50);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(0, WEXITSTATUS(status));
  }
}

// The host syncs a file at its close only when it was created or written;
// an injected failure of that sync reaches the caller, and of a write too.
TEST(PlatformFile, CloseReportsWhatDidNotReachTheMedium) {
  TempDir dir;
  WriteFile(dir.file("read"), "read only");
  ycHostFileReset();
  const size_t mark = SyncMark();
  YC_FILE* f = OpenFile(dir.wfile("read"), 1);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(0u, ycFClose(f));
  f = OpenFile(dir.wfile("read"), 0);  // opened for writing, never written
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(0u, ycFClose(f));
  EXPECT_EQ(0u, ycHostFileSyncs()) << "nothing written, nothing synced";
  EXPECT_EQ(mark, SyncMark());

  f = OpenFile(dir.wfile("w"), 4);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(1u, ycFWrite(f, "12345678", 8));
  EXPECT_EQ(0u, ycFClose(f));
  EXPECT_EQ(1u, ycHostFileSyncs());
  EXPECT_TRUE(SyncReached(SyncCall::kData, dir.file("w"), mark)) << "the written file's data were synced";

  ycHostFileReset();
  ycHostFileFailSync(1);
  ycFClearError();
  f = OpenFile(dir.wfile("w"), 4);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(1u, ycFWrite(f, "12345678", 8));
  EXPECT_EQ(2u, ycFClose(f));
  EXPECT_EQ(EIO, ycFLastError());
  EXPECT_EQ("1234", ReadFile(dir.file("w"))) << "the stand-in loses what was buffered";

  // A write that fails stores half its bytes; on a full disk the rest fail.
  ycHostFileReset();
  ycHostFileFailWrite(2, true);
  f = OpenFile(dir.wfile("w"), 4);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(1u, ycFWrite(f, "ab", 2));
  EXPECT_EQ(0u, ycFWrite(f, "cdef", 4));
  EXPECT_EQ(ENOSPC, ycFLastError());
  EXPECT_EQ(0u, ycFWrite(f, "gh", 2));
  EXPECT_EQ(3u, ycHostFileWrites());
  EXPECT_EQ(0u, ycFClose(f));
  EXPECT_EQ("abcd", ReadFile(dir.file("w")));
  ycHostFileReset();
}

// A full disk shows at the flush (what was buffered is lost), a failing
// card at the close (the file cut short) or the rename (nothing renamed);
// each reaches the caller, once or from then on.
TEST(PlatformFile, InjectedFlushCloseAndRenameFailuresReachTheCaller) {
  TempDir dir;
  ycHostFileReset();
  ycHostFileFailFlush(1, false);
  YC_FILE* f = OpenFile(dir.wfile("w"), 4);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(1u, ycFWrite(f, "12345678", 8));
  EXPECT_EQ(2u, ycFClose(f));
  EXPECT_EQ(ENOSPC, ycFLastError());
  EXPECT_EQ("", ReadFile(dir.file("w")));
  EXPECT_EQ(1u, ycHostFileFlushes());
  EXPECT_EQ(0u, ycHostFileSyncs()) << "no sync after a failed flush";

  ycHostFileReset();
  ycHostFileFailClose(2, false);
  f = OpenFile(dir.wfile("r"), 4);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(0u, ycFClose(f)) << "the first close goes through";
  f = OpenFile(dir.wfile("w"), 4);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(1u, ycFWrite(f, "12345678", 8));
  EXPECT_EQ(2u, ycFClose(f));
  EXPECT_EQ(EIO, ycFLastError());
  EXPECT_EQ("1234", ReadFile(dir.file("w")));
  EXPECT_EQ(2u, ycHostFileCloses());

  ycHostFileReset();
  ycHostFileFailRename(1, true);
  WriteFile(dir.file("a"), "a");
  EXPECT_EQ(2u, ycFRename(dir.wfile("b").c_str(), dir.wfile("a").c_str()));
  EXPECT_EQ(2u, ycFRename(dir.wfile("b").c_str(), dir.wfile("a").c_str())) << "and every one after";
  EXPECT_EQ("a", ReadFile(dir.file("a")));
  EXPECT_NE(0, access(dir.file("b").c_str(), F_OK));
  EXPECT_EQ(2u, ycHostFileRenames());
  ycHostFileReset();
  EXPECT_EQ(0u, ycFRename(dir.wfile("b").c_str(), dir.wfile("a").c_str()));
  EXPECT_EQ("a", ReadFile(dir.file("b")));
}

// Opens and status queries fail with the error number a test chooses, so
// that a caller can be shown to tell "no such file" from every other failure.
TEST(PlatformFile, InjectedOpenAndStatusFailuresReachTheCaller) {
  TempDir dir;
  WriteFile(dir.file("f"), "file");
  ycHostFileReset();
  ycHostFileFailOpen(2, ENXIO);
  YC_FILE* f = OpenFile(dir.wfile("f"), 1);
  ASSERT_NE(nullptr, f) << "the first open goes through";
  ycFClearError();
  EXPECT_EQ(nullptr, OpenFile(dir.wfile("f"), 1));
  EXPECT_EQ(ENXIO, ycFLastError());
  EXPECT_EQ(2u, ycHostFileOpens());

  ycHostFileFailStatus(2, EIO, true);
  YC_FILESTAT st{};
  st.size = 99;
  EXPECT_EQ(0u, ycFStat(dir.wfile("f").c_str(), &st, false));
  EXPECT_EQ(4u, st.size);
  st.size = 99;
  EXPECT_EQ(2u, ycFFStat(f, &st, false)) << "the open file's status fails as well";
  EXPECT_EQ(2u, ycFStat(dir.wfile("f").c_str(), &st, false)) << "and every one after";
  EXPECT_EQ(99u, st.size);
  EXPECT_EQ(3u, ycHostFileStatuses());
  ycFClose(f);
  ycHostFileReset();
  EXPECT_EQ(0u, ycFStat(dir.wfile("f").c_str(), &st, false));
}

// A rename is made durable where it happened: the folder that holds the new
// name is synced after it. A folder sync that fails leaves the rename done
// and reported as done (the file is whole under its new name).
TEST(PlatformFile, DeliberateARenameSyncsTheFolderOfTheNewName) {
  TempDir dir;
  ASSERT_EQ(0, mkdir(dir.file("sub").c_str(), 0755));
  WriteFile(dir.file("a"), "a");
  ycHostFileReset();
  EXPECT_EQ(0u, ycFRename(dir.wfile("sub/b").c_str(), dir.wfile("a").c_str()));
  EXPECT_EQ(1u, ycHostFileFolderSyncs());
  EXPECT_EQ(dir.file("sub"), ycHostFileFolderSynced());
  // A failed rename has nothing to make durable.
  EXPECT_EQ(2u, ycFRename(dir.wfile("c").c_str(), dir.wfile("missing").c_str()));
  EXPECT_EQ(1u, ycHostFileFolderSyncs());

  ycHostFileReset();
  ycHostFileFailFolderSync(1);
  EXPECT_EQ(0u, ycFRename(dir.wfile("c").c_str(), dir.wfile("sub/b").c_str()));
  EXPECT_EQ(1u, ycHostFileFolderSyncs());
  EXPECT_STREQ("", ycHostFileFolderSynced());
  EXPECT_EQ("a", ReadFile(dir.file("c")));
  EXPECT_NE(0, access(dir.file("sub/b").c_str(), F_OK));
  ycHostFileReset();
}

// The syncs made so far at the last rename: those after it are the rename's.
struct RenameMark {
  size_t mark = 0;
  static void Hook(const char* call, void* data) {
    if (std::strcmp(call, "rename") == 0) static_cast<RenameMark*>(data)->mark = SyncMark();
  }
};

// Whether an fsync made after the last rename reached the folder at path
// (followed when a link): the same device and inode, not the same name.
::testing::AssertionResult SyncedFolderIs(const std::string& path, const RenameMark& rename) {
  struct stat folder {};
  if (stat(path.c_str(), &folder) != 0) return ::testing::AssertionFailure() << "no folder " << path;
  if (SyncReached(SyncCall::kFull, path, rename.mark)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no fsync after the rename reached " << path << " (inode " << folder.st_ino
                                       << ")";
}

// The folder made durable is the one that holds the new name, told by what
// the fsync reached rather than by a name: not the working folder, not the
// old name's folder, not the new one's parent; through a link, the real
// folder.
TEST(PlatformFile, ARenameSyncsTheVeryFolderThatHoldsTheNewName) {
  TempDir dir, elsewhere;
  for (const char* folder : {"old", "sub", "sub/inner"}) ASSERT_EQ(0, mkdir(dir.file(folder).c_str(), 0755));
  ASSERT_EQ(0, mkdir(elsewhere.file("real").c_str(), 0755));
  ASSERT_EQ(0, symlink(elsewhere.file("real").c_str(), dir.file("link").c_str()));
  WriteFile(dir.file("old/a"), "a");
  const int here = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(0, chdir(dir.path().c_str()));
  ycHostFileReset();
  RenameMark rename;
  ycHostFileStep(&RenameMark::Hook, &rename);
  // By relative names, from the working folder above both.
  EXPECT_EQ(0u, ycFRename(u"sub/inner/b", u"old/a"));
  EXPECT_TRUE(SyncedFolderIs(dir.file("sub/inner"), rename));
  // Into a folder reached through a link: the folder it leads to, elsewhere.
  EXPECT_EQ(0u, ycFRename(u"link/c", u"sub/inner/b"));
  EXPECT_TRUE(SyncedFolderIs(elsewhere.file("real"), rename));
  EXPECT_EQ(2u, ycHostFileFolderSyncs());
  ASSERT_EQ(0, fchdir(here));
  close(here);
  EXPECT_EQ("a", ReadFile(elsewhere.file("real/c")));
  // A sync that fails makes no folder durable.
  ycHostFileReset();
  ycHostFileFailFolderSync(1);
  ycHostFileStep(&RenameMark::Hook, &rename);
  EXPECT_EQ(0u, ycFRename(dir.wfile("old/d").c_str(), elsewhere.wfile("real/c").c_str()));
  EXPECT_FALSE(SyncReached(SyncCall::kFull, dir.file("old"), rename.mark));
  ycHostFileReset();
}

TEST(PlatformFile, LocksRefuseASecondHolderAndAReplacedName) {
  TempDir dir;
  WriteFile(dir.file("p"), "pack");
  YC_FILE* writer = OpenFile(dir.wfile("p"), 0);
  YC_FILE* reader = OpenFile(dir.wfile("p"), 1);
  ASSERT_NE(nullptr, writer);
  ASSERT_NE(nullptr, reader);
  EXPECT_EQ(0u, ycFLock(reader, YC_FLOCK_SHARED));
  EXPECT_EQ(3u, ycFLock(writer, YC_FLOCK_EXCLUSIVE)) << "a reader holds it";
  EXPECT_EQ(0u, ycFLock(reader, YC_FLOCK_NONE));
  EXPECT_EQ(0u, ycFLock(writer, YC_FLOCK_EXCLUSIVE));
  EXPECT_EQ(3u, ycFLock(reader, YC_FLOCK_SHARED)) << "a writer holds it";
  // Another process's lock, taken on a descriptor of its own, conflicts too.
  int fd = open(dir.file("p").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_NE(0, flock(fd, LOCK_SH | LOCK_NB));
  ycFClose(writer);
  EXPECT_EQ(0, flock(fd, LOCK_SH | LOCK_NB)) << "closing releases the lock";
  close(fd);

  // A handle opened before a new file was renamed over the name: its lock
  // would guard the old file only, so it is refused.
  WriteFile(dir.file("new"), "new pack");
  ASSERT_EQ(0u, ycFRename(dir.wfile("p").c_str(), dir.wfile("new").c_str()));
  EXPECT_EQ(3u, ycFLock(reader, YC_FLOCK_SHARED));
  ycFClose(reader);
}

TEST(PlatformFile, ReplaceHandsOnNameModeAndLock) {
  TempDir dir;
  WriteFile(dir.file("p"), "old");
  chmod(dir.file("p").c_str(), 0640);
  YC_FILE* original = OpenFile(dir.wfile("p"), 0);
  ASSERT_NE(nullptr, original);
  ASSERT_EQ(0u, ycFLock(original, YC_FLOCK_EXCLUSIVE));
  YC_FILE* temp = OpenFile(dir.wfile("p_tmp"), 4 | YC_FOPEN_EXCLUSIVE);
  ASSERT_NE(nullptr, temp);
  ASSERT_EQ(1u, ycFWrite(temp, "new", 3));

  // A failed sync changes nothing.
  ycHostFileReset();
  ycHostFileFailSync(1);
  EXPECT_EQ(2u, ycFReplace(temp, original));
  EXPECT_EQ("old", ReadFile(dir.file("p")));
  ycHostFileReset();
  ycFSeek(temp, 0, 0);
  ASSERT_EQ(1u, ycFWrite(temp, "new", 3));

  ASSERT_EQ(0u, ycFReplace(temp, original));
  EXPECT_EQ("new", ReadFile(dir.file("p")));
  EXPECT_EQ(-1, access(dir.file("p_tmp").c_str(), F_OK));
  struct stat st;
  ASSERT_EQ(0, stat(dir.file("p").c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 0777);
  int fd = open(dir.file("p").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_NE(0, flock(fd, LOCK_SH | LOCK_NB)) << "the new file is locked before it has the name";
  YC_FILESTAT status{};
  EXPECT_EQ(0u, ycFFStat(temp, &status, false)) << "the handle keeps the new name";
  EXPECT_EQ(3u, status.size);
  EXPECT_EQ(0u, ycFClose(temp));
  EXPECT_EQ(0, flock(fd, LOCK_SH | LOCK_NB));
  close(fd);
}

}  // namespace
