// ClassYFile: paths, files, status and folders on the host file system.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#include "foundation/ymod_file.h"
#include "platform/chelper.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Cwd() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

std::string Narrow(const char16_t* s) {
  std::string out;
  for (; *s; ++s) out.push_back(static_cast<char>(*s));
  return out;
}

TEST(FilePath, RelativeNamesResolveAgainstTheWorkingFolder) {
  char16_t out[YC_MAXPATH], current[YC_MAXPATH] = {0};
  ASSERT_TRUE(YFile_CheckFileName(out, u"res\\gfx.ypk", u"", current));
  std::string cwd = Cwd();
  EXPECT_EQ(cwd + "/res/gfx.ypk", Narrow(out));
  EXPECT_EQ(cwd + "/", Narrow(current)) << "the current folder keeps the working folder";

  struct Case {
    const char16_t* name;
    const char* expected;
  } cases[] = {
      {u"/abs/x", "/abs/x"},
      {u"\\abs\\x", "/abs/x"},
      {u"C:\\games\\x", "C:/games/x"},
      {u"C:x", "/base/C:x"},  // a drive letter and colon alone stay relative
      {u"", "/base/"},
      {nullptr, "/last/file"},
  };
  char16_t base[YC_MAXPATH] = u"/base/";
  for (const Case& c : cases) {
    ASSERT_TRUE(YFile_CheckFileName(out, c.name, u"/last/file", base));
    EXPECT_EQ(c.expected, Narrow(out));
  }
  std::u16string huge(600, u'a');
  EXPECT_FALSE(YFile_CheckFileName(out, huge.c_str(), u"", base));
}

TEST(FilePath, FileAndFolderNames) {
  char text[64] = "a\\b/c\\name.png";
  ClassYFile::GetFileName(text);
  EXPECT_STREQ("name.png", text);
  char folder[64] = "a\\b/c\\name.png";
  ClassYFile::GetFolderName(folder);
  EXPECT_STREQ("a/b/c/", folder);
  char16_t wide[16] = u"dir/";
  ClassYFile::GetFileName(wide);
  EXPECT_EQ(std::u16string(u""), wide);
  char plain[16] = "plain";
  ClassYFile::GetFileName(plain);
  EXPECT_STREQ("plain", plain);
  ClassYFile::GetFolderName(plain);
  EXPECT_STREQ("", plain);
}

TEST(FilePath, FourCharacterCodes) {
  EXPECT_EQ(0x324B5059u, YFile_LongFCC("YPK2"));
  EXPECT_EQ(0x324B5059u, YFile_LongFCC(u"YPK2"));
  char back[5];
  YFile_CharFCC(back, YFile_LongFCC("GAME"));
  EXPECT_STREQ("GAME", back);
  char16_t wide[5];
  YFile_CharFCC(wide, 0x41424344u);
  EXPECT_EQ(std::u16string(u"DCBA"), wide);
}

TEST(File, ReadWriteSeekAndSize) {
  TempDir dir;
  ClassYFile f;
  std::string name = dir.file("data.bin");
  ASSERT_EQ(1u, f.New(name.c_str()));
  EXPECT_TRUE(f.Write("hello world", 11));
  EXPECT_FALSE(f.Write("x", 0));
  EXPECT_EQ(11u, f.Tell());
  f.Seek(6);
  char buffer[8] = {0};
  EXPECT_TRUE(f.Read(buffer, 5));
  EXPECT_STREQ("world", buffer);
  EXPECT_FALSE(f.Read(buffer, 1)) << "only whole transfers count";
  EXPECT_EQ(1u, f.SetSize(20));
  EXPECT_EQ(20u, f.Size(name.c_str()));
  EXPECT_EQ(1u, f.SetSize(5));
  EXPECT_EQ("hello", ReadFile(name));
  EXPECT_FALSE(f.PackValid());
  f.Close();
  EXPECT_FALSE(f.Read(buffer, 1));
  EXPECT_EQ(0u, f.Tell());
  f.Seek(3);  // nothing open: nothing happens

  EXPECT_EQ(0u, f.Open(name.c_str(), 2)) << "write-only is refused";
  EXPECT_EQ(0, f.fileOpen);
  EXPECT_EQ(0u, f.Open(dir.file("missing").c_str(), 1));
  EXPECT_EQ(1u, f.Open(name.c_str(), 1));
  EXPECT_FALSE(f.Write("x", 1)) << "read-only";
  // A null name means the file last opened.
  f.Close();
  EXPECT_EQ(1u, f.Open(static_cast<const char*>(nullptr), 1));
  EXPECT_EQ(5u, f.Size(static_cast<const char*>(nullptr)));
}

TEST(File, InformationAndAttributes) {
  TempDir dir;
  ClassYFile f;
  WriteFile(dir.file("ro.txt"), "abc");
  chmod(dir.file("ro.txt").c_str(), 0444);
  Y_FILEINFO info;
  ASSERT_EQ(1u, f.GetInformation(&info, dir.file("ro.txt").c_str(), false));
  EXPECT_EQ(3u, info.attributes);
  EXPECT_EQ(3u, info.size);
  EXPECT_GE(info.dateModified.year, 2020u);
  ASSERT_EQ(1u, f.GetInformation(&info, dir.path().c_str(), true));
  EXPECT_EQ(32u, info.attributes);
  EXPECT_TRUE(f.Exists(dir.path().c_str()));
  EXPECT_TRUE(f.IsFolder(dir.path().c_str()));
  EXPECT_FALSE(f.IsFolder(dir.file("ro.txt").c_str()));
  EXPECT_FALSE(f.Exists(dir.file("nothing").c_str()));
  EXPECT_EQ(0u, f.GetInformation(&info, static_cast<const char16_t*>(nullptr), false)) << "no open file";
}

TEST(File, DeleteRenameAndFolders) {
  TempDir dir;
  ClassYFile f;
  WriteFile(dir.file("a"), "1");
  EXPECT_EQ(0u, f.Rename(static_cast<const char*>(nullptr), dir.file("a").c_str()));
  EXPECT_EQ(1u, f.Rename(dir.file("b").c_str(), dir.file("a").c_str()));
  EXPECT_FALSE(f.Exists(dir.file("a").c_str()));
  EXPECT_EQ(1u, f.Delete(dir.file("b").c_str()));
  EXPECT_EQ(0u, f.Delete(dir.file("b").c_str()));
  EXPECT_EQ(0u, f.Delete(static_cast<const char*>(nullptr)));

  EXPECT_EQ(1u, f.NewFolder(dir.file("sub").c_str()));
  EXPECT_EQ(1u, f.RenameFolder(dir.file("sub2").c_str(), dir.file("sub").c_str()));
  WriteFile(dir.file("sub2/x.png"), "p");
  WriteFile(dir.file("sub2/y.txt"), "t");
  EXPECT_EQ(0u, f.DeleteFolder(dir.file("sub2").c_str())) << "not empty";

  // The pattern names a type, yet every entry is listed.
  ASSERT_EQ(1u, f.OpenFolder((dir.file("sub2") + "/").c_str(), "*.png"));
  std::set<std::string> names;
  char name[YC_MAXPATH];
  while (f.ReadFolder(name)) names.insert(name);
  EXPECT_EQ((std::set<std::string>{".", "..", "x.png", "y.txt"}), names);
  EXPECT_EQ(0, f.folderOpen) << "the end closes the listing";
  EXPECT_EQ(0u, f.ReadFolder(name));
  // Without a final "/" the parent is listed.
  ASSERT_EQ(1u, f.OpenFolder(dir.file("sub2").c_str(), static_cast<const char*>(nullptr)));
  names.clear();
  char16_t wide[YC_MAXPATH];
  while (f.ReadFolder(wide)) names.insert(Narrow(wide));
  EXPECT_TRUE(names.count("sub2"));
  f.CloseFolder();
}

TEST(File, CurrentFolder) {
  TempDir dir;
  ClassYFile f;
  EXPECT_EQ(Cwd() + "/", f.GetCurrentFolderC());
  f.SetCurrentFolder(dir.path().c_str());
  EXPECT_EQ(dir.path() + "/", f.GetCurrentFolderC());
  f.SetCurrentFolder("sub\\deeper");
  EXPECT_EQ(dir.path() + "/sub/deeper/", f.GetCurrentFolderC());
  f.SetCurrentFolder(dir.path().c_str());
  WriteFile(dir.file("rel.txt"), "relative");
  ASSERT_EQ(1u, f.Open("rel.txt", 1));
  char buffer[9] = {0};
  EXPECT_TRUE(f.Read(buffer, 8));
  EXPECT_STREQ("relative", buffer);
  // A folder that would outgrow the path buffer is refused, the old one kept.
  f.SetCurrentFolder(std::string(600, 'x').c_str());
  EXPECT_EQ(dir.path() + "/", f.GetCurrentFolderC());
  EXPECT_EQ(0u, f.Open(std::string(600, 'y').c_str(), 1));
}

TEST(File, LongEightBitNamesUseAHeapCopy) {
  TempDir dir;
  ClassYFile f;
  std::string deep = dir.path();
  while (deep.size() < 300) {
    deep += "/" + std::string(40, 'd');
    ASSERT_EQ(1u, f.NewFolder(deep.c_str()));
  }
  std::string name = deep + "/file";
  ASSERT_GT(name.size(), 256u);
  ASSERT_EQ(1u, f.New(name.c_str()));
  EXPECT_TRUE(f.Write("x", 1));
  f.Close();
  EXPECT_TRUE(f.Exists(name.c_str()));
}

// Deliberate: an 8-bit name was once widened byte by byte and the folder
// and the names listed narrowed to the low byte of each unit, so that an
// 8-bit name in UTF-8 named another file, and a folder or entry beyond
// Latin-1 came back as bytes that name something else (or were cut at a
// unit whose low byte is 0). The 8-bit forms now take and give the
// system's bytes, whatever they are.
TEST(File, DeliberateEightBitNamesAreTheSystemsBytes) {
  TempDir dir;
  ClassYFile f;
  const std::string names[] = {"caf\xC3\xA9", "caf\xE9", "p\xF0\x9F\x98\x80", "\xC0\xAF", "\xC4\x80"};
  for (const std::string& name : names) {
    ASSERT_EQ(1u, f.New((dir.path() + "/" + name).c_str())) << name;
    EXPECT_TRUE(f.Write(name.data(), static_cast<uint32_t>(name.size())));
    EXPECT_EQ(1u, f.Close());
    EXPECT_EQ(name, ReadFile(dir.file(name))) << "made under its own bytes";
  }
  // A "\" in a listed name cannot be told in 8 bits, where it separates:
  // the 8-bit listing passes over it; a real a/b stands beside it.
  WriteFile(dir.file("a\\b"), "a\\b");
  ASSERT_EQ(0, mkdir(dir.file("a").c_str(), 0755));
  WriteFile(dir.file("a/b"), "decoy");
  ASSERT_EQ(1u, f.OpenFolder((dir.path() + "/").c_str(), static_cast<const char*>(nullptr)));
  std::set<std::string> listed;
  char entry[YC_MAXPATH];
  while (f.ReadFolder(entry)) {
    const std::string name = entry;
    if (name == "." || name == ".." || name == "a") continue;
    listed.insert(name);
    ClassYFile reader;
    ASSERT_EQ(1u, reader.Open((dir.path() + "/" + name).c_str(), 1)) << name;
    std::string content(name.size(), 0);
    EXPECT_TRUE(reader.Read(content.data(), static_cast<uint32_t>(content.size())));
    EXPECT_EQ(name, content);
  }
  EXPECT_EQ(std::set<std::string>(std::begin(names), std::end(names)), listed);
}

// The 8-bit current folder is the system's bytes; where those would not
// name it again ("\" separates in an 8-bit name) it is "./", which names it
// as a relative name.
TEST(File, DeliberateTheEightBitCurrentFolderNamesTheFolderItself) {
  TempDir dir;
  ClassYFile f;
  const std::string smile = dir.path() + "/p\xF0\x9F\x98\x80";
  ASSERT_EQ(0, mkdir(smile.c_str(), 0755));
  f.SetCurrentFolder((Widen(dir.path() + "/p") + u"\U0001F600").c_str());
  EXPECT_EQ(smile + "/", f.GetCurrentFolderC());

  ASSERT_EQ(0, mkdir(dir.file("a\\b").c_str(), 0755));
  ASSERT_EQ(0, mkdir(dir.file("a").c_str(), 0755));
  ASSERT_EQ(0, mkdir(dir.file("a/b").c_str(), 0755));
  const char16_t slash[] = {'a', YC_UNIT_BACKSLASH, 'b', 0};
  f.SetCurrentFolder((Widen(dir.path() + "/") + slash).c_str());
  EXPECT_EQ(Widen(dir.path() + "/") + slash + u"/", f.GetCurrentFolder()) << "the unit separates nothing";
  EXPECT_STREQ("./", f.GetCurrentFolderC());
  ASSERT_EQ(1u, f.New((std::string(f.GetCurrentFolderC()) + "game.cfg").c_str()));
  EXPECT_EQ(1u, f.Close());
  EXPECT_EQ(0, access(dir.file("a\\b/game.cfg").c_str(), F_OK));
  EXPECT_NE(0, access(dir.file("a/b/game.cfg").c_str(), F_OK));
}

}  // namespace
