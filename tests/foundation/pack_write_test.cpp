// Pack archive writing: the writer's files are compared byte for byte with
// packs from the test's own fixture writer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/ymod_file.h"
#include "foundation/ymod_ini.h"
#include "foundation/ymod_memory.h"
#include "platform/host.h"
#include "tests/foundation/pack_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using fixture::Entry;

// A fixed added time goes to every write, so packs from the writer compare byte for byte with
// fixture packs built with the same value.
constexpr uint32_t kAdded = 1700000000;

// The entry the writer is expected to produce for data it keeps uncompressed: stored bytes, method
// 0, the given file time and kAdded.
Entry Made(const std::string& name, const std::string& bytes, uint32_t fileTime = 0) {
  Entry e = fixture::Stored(name, bytes);
  e.fileTime = fileTime;
  e.addedTime = kAdded;
  return e;
}

class PackWrite : public ::testing::Test {
 protected:
  std::string path() const { return dir.file("w.ypk"); }
  std::string Bytes() const { return ReadFile(path()); }
  void NewPack(const char* vendor = "TEST") { ASSERT_EQ(YPK_OK, pack.PackNew(path().c_str(), vendor)); }
  // The name goes through as given; the writer strips folders, as the first test shows. The result
  // code is returned unchecked so tests can expect failures.
  uint32_t Add(const std::string& name, const std::string& bytes, uint8_t method = 0, bool overwrite = false,
               uint32_t fileTime = 0) {
    return pack.PackAddFileData(name.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()),
                                static_cast<uint32_t>(bytes.size()), overwrite, method, fileTime, kAdded);
  }
  std::string Data(uint32_t index) {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(YPK_OK, pack.PackGetFileData(data, size, index));
    // A null buffer, as for an empty entry, yields an empty string rather than a read through a
    // null pointer.
    std::string out(reinterpret_cast<char*>(data), data ? size : 0);
    ClassYMemory::DeAlloc(data);
    return out;
  }
  TempDir dir;
  ClassYFile pack;
};

TEST_F(PackWrite, NewPackAndOneEntry) {
  NewPack("GAME");
  // A new pack is exactly the 28-byte header with no entries.
  EXPECT_EQ(fixture::Ypk2({}, "GAME"), Bytes());
  std::string data = fixture::Noise(1000, 4);
  // The folder part of the name is dropped: the expected pack stores "Entry.bin".
  ASSERT_EQ(YPK_OK, Add("dir/Entry.bin", data, 0, false, 1234));
  std::string bytes = Bytes();
  // Header 28 + record 92 + data 1000 + one 4-byte table slot = 1124 bytes, with the table at the
  // end.
  EXPECT_EQ(28u + 92 + 1000 + 4, bytes.size());
  // The single table slot holds 28, the record's position directly after the header.
  EXPECT_EQ(28u, fixture::Le32(bytes, bytes.size() - 4));
  EXPECT_EQ(fixture::Ypk2({Made("Entry.bin", data, 1234)}, "GAME"), bytes);
  // After a write the pack reads as valid and the entry can be read back at once.
  EXPECT_TRUE(pack.PackValid()) << "reopened valid";
  EXPECT_EQ(data, Data(0));
  EXPECT_EQ(YPK_EXISTS, pack.PackNew(path().c_str(), "GAME"));
  ClassYFile other;
  // Without a vendor the new pack gets "YARV".
  EXPECT_EQ(YPK_OK, other.PackNew(dir.file("default.ypk").c_str(), static_cast<const char*>(nullptr)));
  char vendor[5];
  other.PackGetVendor(vendor);
  EXPECT_STREQ("YARV", vendor);
}

TEST_F(PackWrite, ReplaceInPlace) {
  NewPack();
  ASSERT_EQ(YPK_OK, Add("a", "first"));
  ASSERT_EQ(YPK_OK, Add("b", "second entry"));
  ASSERT_EQ(YPK_OK, Add("c", "third"));
  std::string before = Bytes();
  // "A" matches the existing "a" because names ignore case; without overwrite the call fails and
  // the file is not touched.
  EXPECT_EQ(YPK_EXISTS, Add("A", "other"));
  EXPECT_EQ(before, Bytes());
  // Longer and shorter replacements move the entries behind them.
  ASSERT_EQ(YPK_OK, Add("B", "a much longer second entry", 0, true));
  // The replacement takes the new spelling "B" and keeps its place between a and c; the longer
  // data moves c's record and data further back.
  EXPECT_EQ(fixture::Ypk2({Made("a", "first"), Made("B", "a much longer second entry"), Made("c", "third")}),
            Bytes());
  // A shorter replacement moves the entries behind it forward, leaving no gap.
  ASSERT_EQ(YPK_OK, Add("a", "1", 0, true));
  EXPECT_EQ(fixture::Ypk2({Made("a", "1"), Made("B", "a much longer second entry"), Made("c", "third")}), Bytes());
  ASSERT_EQ(YPK_OK, Add("c", "", 0, true));
  EXPECT_EQ(fixture::Ypk2({Made("a", "1"), Made("B", "a much longer second entry"), Made("c", "")}), Bytes());
  EXPECT_EQ(3u, pack.PackContainFiles());
}

TEST_F(PackWrite, CompressionKeepsTheSmallerForm) {
  NewPack();
  std::string run(100, 'r');
  // A run of 100 identical bytes deflates far below its length, so the zlib form is kept.
  ASSERT_EQ(YPK_OK, Add("z", run, 2));
  Entry z = Made("z", run);
  z.stored = fixture::Deflate(run);  // zlib's default level, as the writer uses
  z.method = 2;
  std::string text = fixture::Text(4000);
  ASSERT_EQ(YPK_OK, Add("l", text, 1));
  Entry l = Made("l", text);
  l.stored = fixture::Lzw(text);
  l.method = 1;
  // Tiny and incompressible data stay raw, whatever the method asked.
  ASSERT_EQ(YPK_OK, Add("t3", "abc", 1));
  ASSERT_EQ(YPK_OK, Add("t1", "x", 1));
  ASSERT_EQ(YPK_OK, Add("t0", "", 2));
  std::string noise = fixture::Noise(300, 9);
  ASSERT_EQ(YPK_OK, Add("n", noise, 2));
  // An unknown method 9 falls back to storing the data raw, as the expected Made entry shows.
  ASSERT_EQ(YPK_OK, Add("odd", "data", 9));
  // The list order is the order of the Adds, so z and l are entries 0 and 1 for the reads below.
  EXPECT_EQ(fixture::Ypk2({z, l, Made("t3", "abc"), Made("t1", "x"), Made("t0", ""), Made("n", noise),
                           Made("odd", "data")}),
            Bytes());
  EXPECT_EQ(run, Data(0));
  EXPECT_EQ(text, Data(1));
}

TEST_F(PackWrite, Delete) {
  NewPack();
  ASSERT_EQ(YPK_OK, Add("one", "1111"));
  ASSERT_EQ(YPK_OK, Add("two", "22"));
  ASSERT_EQ(YPK_OK, Add("three", "333333"));
  // Index 3 is one past the last of three entries.
  EXPECT_EQ(YPK_NOTFOUND, pack.PackDeleteFile(3u));
  EXPECT_EQ(YPK_NOTFOUND, pack.PackDeleteFile("four"));
  // Deleting entry 0 shifts the others down one index and removes its record, its data and its
  // table slot.
  ASSERT_EQ(YPK_OK, pack.PackDeleteFile(0u));
  EXPECT_EQ(fixture::Ypk2({Made("two", "22"), Made("three", "333333")}), Bytes());
  // Lookup for deletion ignores case and accepts char16_t names.
  ASSERT_EQ(YPK_OK, pack.PackDeleteFile(u"THREE"));
  EXPECT_EQ(fixture::Ypk2({Made("two", "22")}), Bytes());
  ASSERT_EQ(YPK_OK, pack.PackDeleteFile("two"));
  EXPECT_EQ(fixture::Ypk2({}), Bytes());
  // With the last entry gone only the 28-byte header remains.
  EXPECT_EQ(28u, Bytes().size());
}

TEST_F(PackWrite, ChangeVendor) {
  NewPack();
  ASSERT_EQ(YPK_OK, Add("a", "x"));
  // The result is a bool rather than a result code.
  EXPECT_TRUE(pack.PackChangeVendor(u"NEWV"));
  pack.Close();
  // The file is compared only after Close.
  EXPECT_EQ(fixture::Ypk2({Made("a", "x")}, "NEWV"), Bytes());
  ClassYFile reread;
  ASSERT_EQ(1u, reread.Open(path().c_str(), 1));
  EXPECT_TRUE(reread.PackValid());
  ClassYFile none;
  // An object with no pack open cannot change a vendor.
  EXPECT_FALSE(none.PackChangeVendor("ABCD"));
}

TEST_F(PackWrite, AddFilesFromDisk) {
  NewPack();
  WriteFile(dir.file("empty.txt"), "");
  WriteFile(dir.file("data.bin"), fixture::Noise(5000, 2));
  // Requested method 2 and no time: the empty file becomes entry 0 with empty data.
  EXPECT_EQ(YPK_OK, pack.PackAddFile(dir.file("empty.txt").c_str(), false, 2)) << "an empty file is an empty entry";
  // The time argument 5555 becomes both the file time and the added time of entry 1, as checked
  // below.
  EXPECT_EQ(YPK_OK, pack.PackAddFile(dir.file("data.bin").c_str(), false, 1, 5555));
  // The stored name is the same "data.bin", so a second add without overwrite fails.
  EXPECT_EQ(YPK_EXISTS, pack.PackAddFile(dir.file("data.bin").c_str(), false, 1));
  EXPECT_EQ(YPK_NOTFOUND, pack.PackAddFile(dir.file("missing").c_str(), false, 0));
  EXPECT_EQ(2u, pack.PackContainFiles());
  EXPECT_EQ("", Data(0));
  EXPECT_EQ(fixture::Noise(5000, 2), Data(1));
  YPK_FILEINFO info;
  ASSERT_EQ(1u, pack.PackGetFileInfo(&info, 1u, false));
  EXPECT_EQ(5555u, info.fileTime);
  EXPECT_EQ(5555u, info.addedTime);
  ASSERT_EQ(1u, pack.PackGetFileInfo(&info, 0u, false));
  struct stat st;
  ASSERT_EQ(0, stat(dir.file("empty.txt").c_str(), &st));
  // Without a time argument the file's modification time is used as the entry's file time.
  EXPECT_EQ(static_cast<uint32_t>(st.st_mtime), info.fileTime) << "the file's time in UTC";
  // Relative names resolve against the pack object's current folder.
  WriteFile(dir.file("rel.txt"), "relative");
  pack.SetCurrentFolder(dir.path().c_str());
  // A name without a folder is looked up in the folder set by SetCurrentFolder.
  EXPECT_EQ(YPK_OK, pack.PackAddFile("rel.txt", false, 0));
}

TEST_F(PackWrite, FixedTimesMakeIdenticalPacks) {
  WriteFile(dir.file("a.txt"), fixture::Text(2000));
  WriteFile(dir.file("b.bin"), fixture::Noise(100, 1));
  std::string first;
  for (int round = 0; round < 2; ++round) {
    ClassYFile p;
    std::string name = dir.file("r" + std::to_string(round) + ".ypk");
    ASSERT_EQ(YPK_OK, p.PackNew(name.c_str(), "REPR"));
    // The same source files and the same explicit time argument 0 in both rounds; the two packs
    // must then match byte for byte.
    ASSERT_EQ(YPK_OK, p.PackAddFile(dir.file("a.txt").c_str(), false, 1, 0));
    ASSERT_EQ(YPK_OK, p.PackAddFile(dir.file("b.bin").c_str(), false, 2, 0));
    p.Close();
    if (round == 0)
      first = ReadFile(name);
    else
      EXPECT_EQ(first, ReadFile(name));
  }
}

TEST_F(PackWrite, ExtractStaysInsideTheFolder) {
  // Crafted names with folders, a root and dots.
  std::vector<Entry> entries = {Made("../escape.txt", "e"), Made("/abs.txt", "a"), Made("..", "d"),
                                Made("", "n"), Made("ok.txt", "fine")};
  // The pack is written by the fixture, because these names contain folders, a leading root and
  // dots.
  WriteFile(path(), fixture::Ypk2(entries));
  ASSERT_EQ(1u, pack.Open(path().c_str(), 1));
  std::string out = dir.file("out");
  mkdir(out.c_str(), 0755);
  // "../escape.txt" is extracted as escape.txt inside out, never into out's parent, as the next
  // check shows.
  EXPECT_EQ(YPK_OK, pack.PackExtractFile(out.c_str(), 0u, false));
  EXPECT_EQ("e", ReadFile(out + "/escape.txt"));
  EXPECT_FALSE(pack.Exists(dir.file("escape.txt").c_str()));
  EXPECT_EQ(YPK_OK, pack.PackExtractFile(out.c_str(), 1u, false));
  // The leading "/" is dropped, so the file lands in out rather than at the root.
  EXPECT_EQ("a", ReadFile(out + "/abs.txt"));
  // ".." and the empty name have no usable file name, so both extractions fail.
  EXPECT_EQ(YPK_FAILED, pack.PackExtractFile(out.c_str(), 2u, false));
  EXPECT_EQ(YPK_FAILED, pack.PackExtractFile(out.c_str(), 3u, false));
  // No final "/" on the folder: one is put in.
  EXPECT_EQ(YPK_OK, pack.PackExtractFile(out.c_str(), "OK.TXT", false));
  EXPECT_EQ("fine", ReadFile(out + "/ok.txt"));
  // ok.txt exists from the previous extraction; without overwrite the result is EXISTS.
  EXPECT_EQ(YPK_EXISTS, pack.PackExtractFile(out.c_str(), 4u, false));
  // With a trailing "/" already on the folder, the path is still built correctly, and overwrite
  // replaces the file.
  EXPECT_EQ(YPK_OK, pack.PackExtractFile((out + "/").c_str(), 4u, true));
  EXPECT_EQ(YPK_NOTFOUND, pack.PackExtractFile(out.c_str(), 5u, true));
  // A missing entry gives NOTFOUND before the folder "x" matters.
  EXPECT_EQ(YPK_NOTFOUND, pack.PackExtractFile(u"x", u"nothing", true));
}

TEST_F(PackWrite, ConvertOldPacks) {
  std::string text = fixture::Text(2000);
  Entry lzw;
  lzw.name = "gfx/font.bmp";
  lzw.stored = fixture::Lzw(text);
  lzw.originalSize = 2000;
  lzw.method = 1;
  std::vector<Entry> old = {fixture::Stored("snd/jump.wav", "RIFF"), lzw, fixture::Stored("empty", "")};
  WriteFile(path(), fixture::Ypck(old, "OLDP"));
  // Mode 0 opens the file for writing, which conversion and changes require.
  ASSERT_EQ(1u, pack.Open(path().c_str(), 0));
  ASSERT_TRUE(pack.ConvertPackFile());
  Entry jump = fixture::Stored("jump.wav", "RIFF");
  Entry font = lzw;
  font.name = "font.bmp";
  Entry empty = fixture::Stored("empty", "");
  // Conversion keeps the entries in order and keeps the vendor. Folder parts are dropped from
  // names, and the LZW bytes are carried over unchanged with method 1.
  EXPECT_EQ(fixture::Ypk2({jump, font, empty}, "OLDP"), Bytes());
  EXPECT_TRUE(pack.PackValid());
  // The conversion goes through a file named with "_tmp" added, and that file is gone once it
  // succeeds.
  EXPECT_FALSE(pack.Exists((path() + "_tmp").c_str()));
  // A pack that is already YPK2 is not converted again, and the call returns false.
  EXPECT_FALSE(pack.ConvertPackFile()) << "already YPK2";
  EXPECT_EQ(text, Data(1));

  // A change to an old pack converts it first, then proceeds.
  WriteFile(path(), fixture::Ypck(old, "OLDP"));
  ASSERT_EQ(1u, pack.Open(path().c_str(), 0));
  ASSERT_EQ(YPK_OK, pack.PackDeleteFile("jump.wav"));
  // The delete on the old pack converts it first, then removes jump.wav from the converted YPK2.
  EXPECT_EQ(fixture::Ypk2({font, empty}, "OLDP"), Bytes());

  // An old pack of no entries converts too.
  WriteFile(path(), fixture::Ypck({}, "NONE"));
  ASSERT_EQ(1u, pack.Open(path().c_str(), 0));
  ASSERT_TRUE(pack.ConvertPackFile());
  EXPECT_EQ(fixture::Ypk2({}, "NONE"), Bytes());

  // A temporary file in the way: nothing changes.
  std::string original = fixture::Ypck(old, "OLDP");
  WriteFile(path(), original);
  // A foreign file at the temporary name blocks conversion; both it and the pack must survive
  // untouched.
  WriteFile(path() + "_tmp", "someone else's");
  ASSERT_EQ(1u, pack.Open(path().c_str(), 0));
  EXPECT_FALSE(pack.ConvertPackFile());
  // A change to an old pack needs conversion first, so it fails when conversion cannot proceed.
  EXPECT_EQ(YPK_FAILED, Add("new", "x"));
  EXPECT_EQ(original, Bytes());
  EXPECT_EQ("someone else's", ReadFile(path() + "_tmp"));
}

TEST_F(PackWrite, LongerHeadersAreNormalised) {
  // Header size 44 carries 16 padding bytes; after the Add the whole pack is rewritten with the
  // standard 28-byte header.
  WriteFile(path(), fixture::Ypk2({Made("a", "alpha"), Made("b", "beta")}, "TEST", 44));
  ASSERT_EQ(1u, pack.Open(path().c_str(), 0));
  ASSERT_TRUE(pack.PackValid());
  ASSERT_EQ(YPK_OK, Add("c", "gamma"));
  EXPECT_EQ(fixture::Ypk2({Made("a", "alpha"), Made("b", "beta"), Made("c", "gamma")}), Bytes());

  WriteFile(path(), fixture::Ypk2({Made("a", "alpha")}, "TEST", 44));
  ASSERT_EQ(1u, pack.Open(path().c_str(), 0));
  // The vendor change on a 44-byte header must also leave a pack that reopens as valid with the
  // new vendor.
  EXPECT_TRUE(pack.PackChangeVendor("VEND"));
  pack.Close();
  ClassYFile reread;
  ASSERT_EQ(1u, reread.Open(path().c_str(), 1));
  EXPECT_TRUE(reread.PackValid());
  char vendor[5];
  reread.PackGetVendor(vendor);
  EXPECT_STREQ("VEND", vendor);
}

TEST_F(PackWrite, DamagedTablesAreNotWritten) {
  std::string bytes = fixture::Ypk2({Made("a", "alpha"), Made("b", "beta")});
  // Position 5 lies inside the 28-byte header, so the record would overlap it. The pack still
  // opens, but any write must refuse.
  fixture::SetLe32(bytes, bytes.size() - 4, 5);  // the second record before the header's end
  WriteFile(path(), bytes);
  ASSERT_EQ(1u, pack.Open(path().c_str(), 0));
  EXPECT_EQ(YPK_FAILED, Add("c", "gamma"));
  EXPECT_EQ(YPK_FAILED, pack.PackDeleteFile(0u));
  // After both refusals the file must be exactly as it was.
  EXPECT_EQ(bytes, Bytes());

  // A full pack refuses another file before reading anything.
  std::string full = fixture::Ypk2({});
  // A count of 32768 with 4 bytes of table per entry, resealed so the header is valid; the table
  // slots are all zero.
  full += std::string(4 * 32768, '\0');
  fixture::SetLe32(full, 16, 32768);
  fixture::Reseal(full);
  WriteFile(path(), full);
  WriteFile(dir.file("f"), "f");
  ASSERT_EQ(1u, pack.Open(path().c_str(), 0));
  // At this count AddFile returns FULL even though the source file exists and reads fine.
  EXPECT_EQ(YPK_FULL, pack.PackAddFile(dir.file("f").c_str(), false, 0));
  ClassYFile none;
  // An object with no pack open answers NOPACK to every pack operation, including one given a null
  // buffer.
  EXPECT_EQ(YPK_NOPACK, none.PackAddFile(dir.file("f").c_str(), false, 0));
  EXPECT_EQ(YPK_NOPACK, none.PackAddFileData("x", nullptr, 0, false, 0, 0));
  EXPECT_EQ(YPK_NOPACK, none.PackDeleteFile(0u));
  EXPECT_EQ(YPK_NOPACK, none.PackExtractFile("x", 0u, false));
}

TEST_F(PackWrite, MoveData) {
  ClassYFile f;
  ASSERT_EQ(1u, f.New(dir.file("m").c_str()));
  std::string data = fixture::Noise(1000, 8);
  ASSERT_TRUE(f.Write(data.data(), 1000));
  // From 1000 bytes: 700 bytes at offset 0 copied to offset 100. The ranges overlap, so the copy
  // must not overwrite source bytes it has not yet read.
  EXPECT_EQ(1u, f.MoveData(100, 0, 700, 64));  // up, overlapping
  EXPECT_EQ(1u, f.MoveData(50, 100, 700, 33));  // down, overlapping
  // A last argument of 0 is refused.
  EXPECT_EQ(0u, f.MoveData(0, 1, 10, 0));
  // Moving a range onto itself succeeds and changes nothing.
  EXPECT_EQ(1u, f.MoveData(5, 5, 10, 64));
  // 990 + 20 runs past the 1000-byte file, so the move is refused.
  EXPECT_EQ(0u, f.MoveData(0, 990, 20, 64)) << "reads past the end";
  f.Close();
  std::string expected = data;
  // The expected contents apply only the two overlapping moves, since the other calls change
  // nothing: first bytes 100 to 799 become the old 0 to 699.
  expected.replace(100, 700, data.substr(0, 700));
  std::string step = expected;
  // Then bytes 50 to 749 take what offsets 100 to 799 held after the first move.
  expected.replace(50, 700, step.substr(100, 700));
  EXPECT_EQ(expected.substr(0, 1000), ReadFile(dir.file("m")).substr(0, 1000));
  // After Close no file is open, so MoveData returns 0.
  EXPECT_EQ(0u, f.MoveData(0, 10, 10, 64)) << "no file open";
}

// A change rewrites the pack into a new file; whoever held the old one
// locked holds the new one, before any other process can see it.
TEST_F(PackWrite, TheLockIsHandedToTheNewPack) {
  WriteFile(path(), fixture::Ypk2({Made("a", "alpha")}));
  ClassYFile late;
  // A reader opened on the old file before the rewrites, to show what a stale handle sees
  // afterwards.
  ASSERT_EQ(1u, late.Open(path().c_str(), 1));  // opened before the change
  ASSERT_EQ(1u, pack.Open(path().c_str(), 0));
  // In this test ycFLock returns 0 when the lock is taken.
  ASSERT_EQ(0u, ycFLock(pack.file, YC_FLOCK_EXCLUSIVE));
  ASSERT_EQ(YPK_OK, Add("b", "beta"));
  ASSERT_EQ(YPK_OK, pack.PackDeleteFile("a"));
  EXPECT_EQ(fixture::Ypk2({Made("b", "beta")}), Bytes());
  // A fresh descriptor opened on the path reaches the newly written pack, not the replaced one.
  int fd = open(path().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // The non-blocking shared lock is refused because pack still holds its exclusive lock on the new
  // file.
  EXPECT_NE(0, flock(fd, LOCK_SH | LOCK_NB));
  // The stale handle still points at the replaced file, and the test expects ycFLock to return 3
  // for it.
  EXPECT_EQ(3u, ycFLock(late.file, YC_FLOCK_SHARED)) << "a handle of the replaced pack guards nothing";
  EXPECT_EQ(1u, pack.Close());
  // Once pack is closed its lock is gone and a shared lock is granted.
  EXPECT_EQ(0, flock(fd, LOCK_SH | LOCK_NB));
  close(fd);
}

// The vendor change is not reachable from the pack tool: its failures are
// swept here. A refused or failed change leaves the pack byte for byte.
TEST_F(PackWrite, FailedVendorChangesLeaveThePack) {
  const std::string before = fixture::Ypk2({Made("a", "alpha"), Made("b", std::string(5000, 'b'))});
  const std::string after = fixture::Ypk2({Made("a", "alpha"), Made("b", std::string(5000, 'b'))}, "NEWV");
  uint32_t writes = 0, syncs = 0;
  // Each attempt starts from a fresh copy of before. It arms a fault after resetting the host
  // counters, records how many writes and syncs the change made, and resets again so Close is not
  // hit by the fault.
  auto attempt = [&](auto inject) {
    WriteFile(path(), before);
    EXPECT_EQ(1u, pack.Open(path().c_str(), 0));
    ycHostFileReset();
    inject();
    bool changed = pack.PackChangeVendor("NEWV");
    writes = ycHostFileWrites();
    syncs = ycHostFileSyncs();
    ycHostFileReset();
    pack.Close();
    // Either the change went through in full or the pack is exactly as it was, and no temporary
    // file is left behind.
    EXPECT_EQ(changed ? after : before, Bytes());
    EXPECT_FALSE(pack.Exists((path() + "_tmp").c_str()));
    return changed;
  };
  // The first run has no fault and counts every write and sync that a successful change performs.
  ASSERT_TRUE(attempt([] {}));
  const uint32_t allWrites = writes, allSyncs = syncs;
  for (uint32_t n = 1; n <= allWrites; ++n)
    for (bool full : {false, true}) EXPECT_FALSE(attempt([&] { ycHostFileFailWrite(n, full); })) << n;
  // The same is done for each sync.
  for (uint32_t n = 1; n <= allSyncs; ++n) EXPECT_FALSE(attempt([&] { ycHostFileFailSync(n); })) << n;
}

// Closing reports what may not have reached the medium, to every writer.
TEST_F(PackWrite, ClosingReportsLostData) {
  ClassYFile plain;
  ASSERT_EQ(1u, plain.New(dir.file("f").c_str()));
  ASSERT_TRUE(plain.Write("data", 4));
  ycHostFileReset();
  // The first sync after the reset fails, so Close of a file with written data returns 0.
  ycHostFileFailSync(1);
  EXPECT_EQ(0u, plain.Close());
  // A second Close with nothing open returns 1.
  EXPECT_EQ(1u, plain.Close()) << "nothing open";
  ClassYIni ini;
  ASSERT_EQ(1u, ini.New(dir.file("i.ini").c_str()));
  ini.WriteLine("key", "value");
  // The ini writer's Close must report a failed sync in the same way.
  ycHostFileFailSync(2);
  EXPECT_EQ(0u, ini.Close());
  ycHostFileReset();
  ClassYFile reader;
  ASSERT_EQ(1u, reader.Open(dir.file("i.ini").c_str(), 1));
  // A reader wrote nothing, so its Close returns 1 once the faults are cleared.
  EXPECT_EQ(1u, reader.Close());
}

}  // namespace
