// The process entry and the host's headless runner: command line, key
// scripts, frame limit, fixed seed, frame dumps, and a run repeated bit for
// bit; the instance's own functions and the hand-over to the menu.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/demo/ydemo.h"
#include "framework_rig.h"
#include "platform/cmenu.h"
#include "tests/support/temp_dir.h"

namespace {

// The pixel (x, y) of a 24-bit bottom-up BMP as 0xRRGGBB, read by hand.
uint32_t BmpPixel(const std::string& file, uint32_t x, uint32_t y) {
  // Assembles a little-endian 32-bit value from four bytes; each byte goes through unsigned char
  // first so bytes above 0x7F are not sign-extended into the higher bits.
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(file[at]) | static_cast<unsigned char>(file[at + 1]) << 8 |
                                 static_cast<unsigned char>(file[at + 2]) << 16 |
                                 static_cast<uint32_t>(static_cast<unsigned char>(file[at + 3])) << 24);
  };
  // Standard BMP header fields: pixel data offset at byte 10, width at 18, height at 22.
  const uint32_t offset = u32(10), width = u32(18), height = u32(22);
  // Rows are stored bottom-up, so row y lies height-1-y rows in, and each row is padded to a
  // multiple of 4 bytes: width 320 gives 960 bytes as is, width 5 gives 15 rounded to 16.
  const size_t at = offset + static_cast<size_t>(height - 1 - y) * ((width * 3 + 3) & ~3u) + x * 3;
  // A file too short for the pixel yields 0xFFFFFFFF, a value no 24-bit colour can equal, so the
  // caller's comparison fails instead of reading past the end.
  if (file.size() < at + 3) return 0xFFFFFFFF;
  // Pixels are stored blue, green, red, so the bytes are reassembled in reverse as 0xRRGGBB.
  return static_cast<unsigned char>(file[at + 2]) << 16 | static_cast<unsigned char>(file[at + 1]) << 8 |
         static_cast<unsigned char>(file[at]);
}

class Runner : public ::testing::Test {
 protected:
  void SetUp() override { ResetHost(); }
  // Clearing the factory matters because several factories capture a test's locals by reference; a
  // later run must not call one after those locals are gone.
  void TearDown() override {
    g_makeApp = nullptr;
    ResetHost();
  }
  // The program's own way in: options for the runner, the rest for the application.
  int Main(std::vector<std::string> args) { return RunMain(std::move(args)); }
  TempDir dir;
};

TEST_F(Runner, AScriptedRunDumpsTheSameFramesTwice) {
  // Each script line is a frame number followed by +Key presses and -Key releases, with # starting
  // a comment; the same script runs twice into separate folders so frame 49 can be compared byte
  // for byte.
  g_makeApp = [](YARVSTARTUP*) { return new ClassYDemo(); };
  const std::string script = dir.file("keys.txt");
  WriteFile(script, "# right, then down with A pressed\n5 +Right\n25 -Right +Down\n30 +A\n31 -A\n40 -Down\n");
  std::string first[2];
  for (int run = 0; run < 2; ++run) {
    const std::string folder = dir.file("run" + std::to_string(run));
    ASSERT_EQ(Main({"--headless", "--keys", script, "--frames", "50", "--dump", "0,49", "--dump-dir", folder}), 0);
    EXPECT_EQ(ycHostRunPasses(), 50u);
    EXPECT_EQ(ycHostRunDumpsWritten(), 2u);
    first[run] = ReadFile(folder + "/frame00049.bmp");
    // 54 header bytes plus 320 x 240 x 3 pixel bytes; a 960-byte row needs no padding.
    ASSERT_EQ(first[run].size(), 54u + 320 * 240 * 3);
    if (run == 0) {
      // Frame 0: the square in its first colour, in the middle.
      const std::string start = ReadFile(folder + "/frame00000.bmp");
      EXPECT_EQ(BmpPixel(start, 160, 120), 0xF06020u);
      EXPECT_NE(start, first[run]);
    }
  }
  EXPECT_TRUE(first[0] == first[1]) << "two runs of the same script differ";
  // After the script: moved right and down, in the colour A chose.
  EXPECT_NE(BmpPixel(first[0], 160, 120), 0x60D030u);
  EXPECT_EQ(BmpPixel(first[0], 160 + 40, 120 + 32), 0x60D030u);
}

TEST_F(Runner, AFixedSeedIsInPlaceWhenTheApplicationStarts) {
  uint32_t seen = 0;
  std::string commandLine;
  // The factory sets s->result to 4, and that is what Main returns.
  g_makeApp = [&](YARVSTARTUP* s) {
    commandLine = s->commandLine;
    auto* app = new LogApp(nullptr);
    app->onFrame = [&](LogApp& a, uint32_t) { seen = a.math.GetRandSeed(); };
    s->result = 4;
    return app;
  };
  const uint32_t before = ycHostMenuHandOvers();
  // The runner's options are interleaved with the application's words; only "level" and "3" may
  // reach the command line.
  EXPECT_EQ(Main({"--headless", "level", "--seed", "12345", "--frames", "1", "3", "--dump-dir", dir.path()}), 4);
  EXPECT_EQ(seen, 12345u);
  EXPECT_EQ(commandLine, "level 3");  // the runner's options are taken out
  EXPECT_EQ(ycHostMenuHandOvers(), before + 1);
}

TEST_F(Runner, HelpAndBadOptionsEndAtOnce) {
  bool made = false;
  g_makeApp = [&](YARVSTARTUP*) {
    made = true;
    return nullptr;
  };
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Main({"--help"}), 0);
  const std::string help = ::testing::internal::GetCapturedStdout();
  for (const char* option : {"--window", "--headless", "--scale", "--keys", "--dump", "--frames", "--seed"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  ::testing::internal::CaptureStderr();
  // Each bad option returns 2: a zero scale, a non-numeric frame count, a missing key file, and a
  // script with a malformed line.
  EXPECT_EQ(Main({"--scale", "0"}), 2);
  EXPECT_EQ(Main({"--frames", "x"}), 2);
  EXPECT_EQ(Main({"--keys", dir.file("missing")}), 2);
  WriteFile(dir.file("bad.txt"), "1 +A\n2 A\n");
  EXPECT_EQ(Main({"--keys", dir.file("bad.txt")}), 2);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("line 2"), std::string::npos) << errors;
  // No failed or help-only run may reach the application factory.
  EXPECT_FALSE(made);
}

TEST_F(Runner, KeyScripts) {
  uint32_t bad = 0;
  EXPECT_TRUE(ycHostRunKeyScript("", &bad));
  // Blank and whitespace-only lines, trailing comments, lowercase names and the numbered key +32
  // are all accepted, and frame numbers may go down, from 10 to 3.
  EXPECT_TRUE(ycHostRunKeyScript("# nothing\n\n  \t\n10 +a -B +volup +32 # comment\n3 +UPLEFT\n", &bad));
  const std::pair<const char*, uint32_t> wrong[] = {
      {"x +A", 1}, {"1 +A\n5", 2}, {"5 +Foo", 1}, {"5 A", 1}, {"5 +33", 1}, {"5 +0", 1}, {"-1 +A", 1},
      {"1 +A\n\n99999999999 +A", 3}, {"5 +", 1},
  };
  for (const auto& w : wrong) {
    bad = 0;
    EXPECT_FALSE(ycHostRunKeyScript(w.first, &bad)) << w.first;
    EXPECT_EQ(bad, w.second) << w.first;
  }
}

TEST_F(Runner, TheCommandLineIsJoinedWithBlanksAndKeptInItsField) {
  std::string seen;
  g_makeApp = [&](YARVSTARTUP* s) {
    seen = s->commandLine;
    return nullptr;
  };
  // The empty argument stays as an empty word, which leaves two blanks in a row.
  Main({"--headless", "first", "two words", "", "last"});
  EXPECT_EQ(seen, "first two words  last");
  // An argument list longer than the field is cut at its end.
  Main({"--headless", std::string(3000, 'a'), std::string(3000, 'b')});
  EXPECT_EQ(seen.size(), YC_COMMANDLINE - 1);
  // 3000 a's and a blank take 3001 characters, leaving YC_COMMANDLINE - 3002 b's and one place for
  // the terminator.
  EXPECT_EQ(seen, std::string(3000, 'a') + " " + std::string(YC_COMMANDLINE - 3002, 'b'));
}

TEST(Instance, GlobalsAndTextsKeepToTheirFields) {
  int32_t error = 5;
  YC_INSTANCEOBJ* instance = ycInstCreate(error, 0);
  ASSERT_NE(instance, nullptr);
  // A successful create sets error to 0 over the 5 passed in.
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(ycInstSetGlobal(instance, 77, 15));
  EXPECT_EQ(ycInstGetGlobal(instance, 15), 77u);
  // Index 15 is stored but 16 is refused and reads back 0.
  EXPECT_FALSE(ycInstSetGlobal(instance, 78, 16));
  EXPECT_EQ(ycInstGetGlobal(instance, 16), 0u);
  const std::u16string longText(500, u'e');
  ycInstSetErrorMessage(instance, longText.c_str());
  // The 500-character text is cut to YC_ERRORMESSAGE - 1 characters plus a terminator.
  EXPECT_EQ(std::u16string(instance->errorMessage), std::u16string(YC_ERRORMESSAGE - 1, u'e'));
  const std::u16string longLine(5000, u'c');
  ycInstSetCommandline(instance, longLine.c_str());
  char16_t back[YC_COMMANDLINE];
  ycInstGetCommandline(instance, back);
  EXPECT_EQ(std::u16string(back), std::u16string(YC_COMMANDLINE - 1, u'c'));
  int32_t rect[4] = {};
  yciInstSetRect(rect, 1, 2, 3, 4);
  EXPECT_EQ(rect[3], 4);
  EXPECT_EQ(ycInstGetWindowRect(instance, rect, false), 0);
  ycInstExit(instance);
  EXPECT_EQ(instance->running, 0);
  ycInstDelete(instance);
}

TEST(Instance, TheErrorTextAndTheCaptionKeepToTheirFields) {
  ResetHost();
  std::u16string caption;
  g_makeApp = [&](YARVSTARTUP*) {
    auto* app = new LogApp(nullptr);
    app->changeDisplay = [](YDISPLAYCONFIG* d) {
      for (char16_t& c : d->caption) c = u'k';  // not even terminated
    };
    app->onFrame = [&](LogApp& a, uint32_t) {
      caption = a.windowStyle->caption;
      a.SetErrorMsg(std::string(1000, 'z').c_str());
      EXPECT_EQ(std::u16string(a.errorText), std::u16string(YARV_ERRORTEXT - 1, u'z'));
      a.Quit();
    };
    return app;
  };
  RunProcess();
  g_makeApp = nullptr;
  EXPECT_EQ(caption, std::u16string(63, u'k'));
  ResetHost();
}

TEST(Menu, TheMenuStartsOnlyFromItsOwnFolder) {
  // The steps are captureless lambdas, so the state they share is kept in statics.
  static std::vector<std::string> calls;
  static int chdirResult = 0;
  const YC_MENUSTEPS steps = {
      [](const char* path) {
        calls.push_back(std::string("chdir ") + path);
        return chdirResult;
      },
      [](const char* program) {
        calls.push_back(std::string("exec ") + program);
        return -1;
      },
  };
  calls.clear();
  chdirResult = -1;
  // A failed chdir ends the run with YC_MENU_NOFOLDER before any exec.
  EXPECT_EQ(ycMenuRun(steps), YC_MENU_NOFOLDER);
  EXPECT_EQ(calls, (std::vector<std::string>{"chdir /usr/gp2x"}));  // no program started
  calls.clear();
  chdirResult = 0;
  // The exec stub returns -1, which is reported as YC_MENU_EXECFAILED after the chdir has
  // succeeded.
  EXPECT_EQ(ycMenuRun(steps), YC_MENU_EXECFAILED);
  EXPECT_EQ(calls, (std::vector<std::string>{"chdir /usr/gp2x", "exec gp2xmenu"}));
}

}  // namespace
