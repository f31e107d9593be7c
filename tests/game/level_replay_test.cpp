// Every key script of content/replays played on the game's own packs: each
// must end as its header says (adventure levels and the stages of the
// Marathon and the Hot tour complete; the endurance test, gold mine and
// skyscraper in game over at a score) on the frame it names, with the same
// checksum of the last frame, on the host and on the console build. A new
// start forgets the last replay and a saved state plays on alike. Also the
// script text itself: steps, keys that stay held, bad lines.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/maindata.h"
#include "tools/replay/level_replay.h"

namespace {

std::vector<std::string> ScriptFiles() {
  std::vector<std::string> files;
  std::istringstream list(VOSTREL_REPLAY_FILES);
  for (std::string f; std::getline(list, f, '|');)
    if (!f.empty()) files.push_back(f);
  return files;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

LevelReplay& Game() {
  static LevelReplay replay(VOSTREL_PACK_DIR);
  return replay;
}

class LevelReplayScript : public testing::TestWithParam<std::string> {};

TEST_P(LevelReplayScript, EndsAsItsHeaderSays) {
  std::string text, error;
  ASSERT_TRUE(Replay_ReadFile(GetParam(), text)) << GetParam();
  ReplayScript script;
  ASSERT_TRUE(Replay_Parse(text, script, error)) << error;
  ASSERT_TRUE(script.hasExpect) << "no header with the expected result";
  const bool endless = script.start.instant && script.start.letter <= 'B';
  EXPECT_EQ(endless ? ReplayEnd::GAMEOVER : ReplayEnd::COMPLETE, script.expect.end)
      << "what a winning script of this level ends with";
  if (!script.start.instant) {
    EXPECT_EQ(script.start.level % 10 == 8, (script.expect.flags & 2) != 0) << "the map flag: exit levels only";
  }
  ASSERT_TRUE(Game().Ready()) << "the packs in " << VOSTREL_PACK_DIR;
  const ReplayResult r = Game().Play(script, script.expect.frames + 1);
  EXPECT_STREQ(Replay_EndName(script.expect.end), Replay_EndName(r.end));
  EXPECT_EQ(script.expect.flags, r.flags);
  EXPECT_EQ(script.expect.frames, r.frames);
  EXPECT_EQ(script.expect.score, r.score);
  EXPECT_EQ(script.expect.checksum, r.checksum) << std::hex << r.checksum;
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
  std::string name = BaseName(info.param);
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Content, LevelReplayScript, testing::ValuesIn(ScriptFiles()), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LevelReplayScript);

// The docks' script, played twice in one game object and cut in two by a
// saved state: a new start forgets the last replay, and a state put back
// plays on to the same frames as the game that was never interrupted.
TEST(LevelReplayGame, StartsAfreshAndPlaysOnFromASavedState) {
  std::string text, error;
  ASSERT_TRUE(Replay_ReadFile(std::string(VOSTREL_SOURCE_DIR) + "/content/replays/level01.keys", text));
  ReplayScript script;
  ASSERT_TRUE(Replay_Parse(text, script, error)) << error;
  LevelReplay& game = Game();
  ASSERT_TRUE(game.Ready());
  const ReplayResult first = game.Play(script, 700);
  EXPECT_EQ(ReplayEnd::RUNNING, first.end);
  EXPECT_EQ(700u, first.frames);
  const ReplayResult again = game.Play(script, 700);
  EXPECT_EQ(first.checksum, again.checksum) << "a new start keeps nothing of the last replay";

  game.Begin(script.start, Replay_HeldAt(script.held, 0));
  while (game.Frames() < 400) game.Frame(Replay_HeldAt(script.held, game.Frames()));
  const std::shared_ptr<LevelReplay::State> saved = game.Save();
  const uint32_t before = game.Result().checksum;
  // Somewhere else: the hero walks left and fires for a while.
  for (int i = 0; i < 150; ++i) game.Frame(ReplayKey(GK_LEFT) | (i % 20 == 0 ? ReplayKey(GK_FIRE) : 0));
  EXPECT_NE(before, game.Result().checksum);
  game.Restore(*saved);
  EXPECT_EQ(400u, game.Frames());
  while (game.Frames() < 700) game.Frame(Replay_HeldAt(script.held, game.Frames()));
  EXPECT_EQ(first.checksum, game.Result().checksum) << "the saved state plays on as the game did";
}

TEST(LevelReplayText, StepsHoldKeysUntilTheyAreLetUp) {
  ReplayScript s;
  std::string error;
  ASSERT_TRUE(Replay_Parse("# replay level 7 result complete flags 3 frames 90 score 1200 checksum 00abcdef\n"
                           "3 +Right +Fire # comment\n"
                           "1 +Jump\n"
                           "5 -Fire -Jump +JumpLeft\n",
                           s, error))
      << error;
  EXPECT_FALSE(s.start.instant);
  EXPECT_EQ(7, s.start.level);
  EXPECT_EQ(ReplayEnd::COMPLETE, s.expect.end);
  EXPECT_EQ(3u, s.expect.flags);
  EXPECT_EQ(90u, s.expect.frames);
  EXPECT_EQ(1200u, s.expect.score);
  EXPECT_EQ(0xabcdefu, s.expect.checksum);
  const uint32_t right = ReplayKey(3), fire = ReplayKey(4), jump = ReplayKey(5), jumpLeft = ReplayKey(6);
  const std::vector<uint32_t> want = {0, jump, jump, jump | right | fire, jump | right | fire, right | jumpLeft};
  EXPECT_EQ(want, s.held);
  EXPECT_EQ(right | jumpLeft, Replay_HeldAt(s.held, 500)) << "the last step holds on";
  // Written and read again: the same keys frame by frame.
  ReplayResult r;
  r.end = ReplayEnd::COMPLETE;
  r.frames = 90;
  ReplayScript again;
  ASSERT_TRUE(Replay_Parse(Replay_Write(s.start, r, s.held), again, error)) << error;
  EXPECT_EQ(s.held, again.held);
  ASSERT_TRUE(Replay_Parse("# replay instant C 5\n0 +Left\n", again, error)) << error;
  EXPECT_TRUE(again.start.instant);
  EXPECT_EQ('C', again.start.letter);
  EXPECT_EQ(5u, again.start.counter);
}

TEST(LevelReplayText, BadLinesAreRefusedWithTheirNumber) {
  const char* const bad[] = {
      "0 +Jump\n1 Fire\n",         "0 +Sneeze\n",
      "x +Jump\n",                 "# replay level 0\n",
      "# replay instant E 1\n",    "# replay level 3 result won\n",
      "# replay level 3 frames\n", "# replay map 3\n",
      "99999999 +Up\n",           "99999999999999999999 +Up\n",
      "# replay level 3 frames 12x\n", "# replay level 3 checksum 1234567890abc\n",
      "# replay instant C -1\n",     "-4 +Up\n",
  };
  for (const char* text : bad) {
    ReplayScript s;
    std::string error;
    EXPECT_FALSE(Replay_Parse(text, s, error)) << text;
    EXPECT_EQ(0u, error.rfind("line ", 0)) << error;
  }
}

}  // namespace
