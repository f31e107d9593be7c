// The cost of every frame of whole levels as they are played: the program
// runs headless on the game's own packs with the sound off, as game_frame
// does, and plays the winning key scripts of content/replays (the level
// screen with the script's keys and the replays' fixed frame time and seed,
// as tools/replay plays them), one after another. Each frame, from one call
// of the level screen to the next (its play, drawing, status display,
// overlay console and flip), is one job for the instruction counter, named
// after its level: count_insns.py --plugin reports the costliest frame of
// each level beside the goal. Natively the program prints the slowest frame
// of each level in microseconds.
//
// Usage: replay_frames [PACK_FOLDER] [SCRIPT...]; the folder holds gfx.ypk
// and the other packs (default: the build's), the scripts are key scripts of
// adventure levels (default: those of levels 1 and 48).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bench/game/bench_program.h"
#include "game/gamecfg.h"
#include "game/keystate.h"
#include "game/main.h"
#include "game/screen_level.h"
#include "tools/replay/level_replay.h"

extern "C" {
// The instruction counter's markers (as in bench/insn/insn_bench.cpp).
__attribute__((noinline)) void InsnBegin() { __asm__ volatile("" ::: "memory"); }
__attribute__((noinline)) void InsnEnd() { __asm__ volatile("" ::: "memory"); }
}

namespace {

constexpr uint32_t kGoal = 500000;  // instructions of the costliest frame of a level
constexpr uint32_t kEntryGoal = 30000000;  // and of the frame that enters it

struct Level {
  std::string name;  // the job's name: "level01"
  ReplayScript script;
  uint32_t frames = 0;
  ReplayEnd end = ReplayEnd::RUNNING;
  uint32_t score = 0;
  double slowest = 0;  // seconds, natively
};

struct Run {
  std::vector<Level> levels;
  size_t current = 0;
  uint32_t loadStep = 0;
  bool counting = false;  // a frame's job is open
  int32_t keys[GK_COUNT] = {};  // the script's key state, as the replays keep it
  std::chrono::steady_clock::time_point t0;
};
Run& State() {
  static Run run;
  return run;
}

void CloseFrame() {
  Run& run = State();
  if (!run.counting) return;
  InsnEnd();
  run.counting = false;
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.t0).count();
  Level& level = run.levels[run.current];
  if (level.frames > 1 && s > level.slowest) level.slowest = s;  // the entering frame apart
}

// The entering frame (reading the level and its background) is a job of its
// own, beside its own goal.
void OpenFrame() {
  Run& run = State();
#if defined(__arm__)
  // For the counter under qemu-arm only: natively thousands of lines say nothing.
  const Level& level = run.levels[run.current];
  if (level.frames == 0)
    std::printf("job %s_entry 1 frame %u\n", level.name.c_str(), kEntryGoal);
  else
    std::printf("job %s 1 frame %u\n", level.name.c_str(), kGoal);
  std::fflush(stdout);
#endif
  run.counting = true;
  run.t0 = std::chrono::steady_clock::now();
  InsnBegin();
}

// A new game on the replays' seed, entering the current script's level.
void Begin(ClassMain* app, uint32_t* screen, uint32_t* message) {
  Run& run = State();
  if (run.current >= run.levels.size()) {
    *screen = SCREEN_QUIT;
    return;
  }
  app->math.SetRandSeed(kReplaySeed);
  GameCfg_Reset(app->config, &app->buttonList);
  std::memset(run.keys, 0, sizeof run.keys);
  app->mainData.skipFrameTime = 0;
  app->mainData.saveRequest = 0;
  app->player = ClassPlayer();
  app->player.gameType = GAME_ADVENTURE;
  app->player.InitReset(&app->mainData);
  *screen = SCREEN_LEVEL;
  *message = MSG_LEVEL + run.levels[run.current].script.start.level;
}

// Slot 1: one graphics step a frame, then the first level.
uint32_t LoadScreen(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message, int32_t*,
                    uint32_t) {
  Run& run = State();
  if (*message == MSG_ATTACH) return 0;
  if (!bench::LoadStep(app, buffer, screen, message, run.loadStep)) return 0;
  Begin(app, screen, message);
  return 0;
}

// Slots 2 and 3, where a level's end leads: the next script, or the end.
uint32_t NextLevel(ClassMain* app, Y2DSurface*, uint32_t* screen, uint32_t* message, int32_t*, uint32_t) {
  if (*message == MSG_ATTACH) return 0;
  CloseFrame();
  ++State().current;
  Begin(app, screen, message);
  return 0;
}

// Slot 4: the game's level screen with the script's keys and the replays'
// frame time; the end of the level as tools/replay judges it.
uint32_t LevelScreen(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message, int32_t* keys,
                     uint32_t elapsed) {
  Run& run = State();
  if (*message == MSG_ATTACH || run.current >= run.levels.size())
    return kGameScreenModules[SCREEN_LEVEL](app, buffer, screen, message, keys, elapsed);
  CloseFrame();
  Level& level = run.levels[run.current];
  const uint32_t held = Replay_HeldAt(level.script.held, level.frames);
  for (uint32_t k = 0; k < 10; ++k) {
    if ((held & ReplayKey(k)) == 0)
      run.keys[k] = 0;
    else if (run.keys[k] == 0)
      run.keys[k] = 1;
  }
  GameKeys_Combine(run.keys);
  // The driver has already made a skipped frame time 0.
  const uint32_t ms = elapsed == 0 ? 0 : kReplayFrameMs;
  OpenFrame();
  const uint32_t result = kGameScreenModules[SCREEN_LEVEL](app, buffer, screen, message, run.keys, ms);
  GameKeys_CheckInputRates(run.keys, ms);
  ++level.frames;
  if (*screen == SCREEN_LEVEL && *message == MSG_FRAME) return result;
  // The level has ended: completed when it reports a result to the map.
  level.end = *screen == SCREEN_MAP && *message >= LEVEL_RESULT && *message <= LEVEL_RESULT + 3
                  ? ReplayEnd::COMPLETE
                  : ReplayEnd::BACK;
  level.score = app->player.score;
  *screen = SCREEN_MAP;
  *message = MSG_ENTER;
  return result;
}

class ReplayShell : public ClassMain {
 public:
  ReplayShell() {
    modules[SCREEN_INTRO] = LoadScreen;
    modules[SCREEN_TITLE] = NextLevel;
    modules[SCREEN_MAP] = NextLevel;
    modules[SCREEN_LEVEL] = LevelScreen;
  }
};

std::string JobName(const ReplayScript& s) {
  char name[16];
  std::snprintf(name, sizeof name, "level%02u", static_cast<unsigned>(s.start.level));
  return name;
}

}  // namespace

ClassYarv* YarvMain(YARVSTARTUP*) { return new (std::nothrow) ReplayShell(); }

int main(int argc, char** argv) {
  std::vector<std::string> plain;
  const std::string packs = bench::PackFolder(argc, argv, plain);
  std::vector<std::string> files;
#ifdef VOSTREL_BENCH_REPLAYS
  const std::string replays = VOSTREL_BENCH_REPLAYS;
  files = {replays + "/level01.keys", replays + "/level48.keys"};
#endif
  if (plain.size() > 1) files.assign(plain.begin() + 1, plain.end());
  Run& run = State();
  uint32_t frames = 0;
  for (std::string& f : files) {
    f = bench::Absolute(f);
    Level level;
    std::string text, error;
    if (!Replay_ReadFile(f, text) || !Replay_Parse(text, level.script, error) || level.script.start.instant ||
        !level.script.hasExpect) {
      std::fprintf(stderr, "%s: not a key script of an adventure level with its result %s\n", f.c_str(),
                   error.c_str());
      return 1;
    }
    level.name = JobName(level.script);
    frames += level.script.expect.frames;
    run.levels.push_back(level);
  }
  if (run.levels.empty()) {
    std::fprintf(stderr, "no key script\n");
    return 1;
  }
  // Loading, the levels, and a few frames to spare for each level's end.
  const int rc = bench::RunHeadless("replay_frames", packs,
                                    static_cast<uint32_t>(13 + frames + 4 * run.levels.size() + 10));
  if (rc < 0) return 1;
  // The counts mean something only where the game played as the script says.
  int failed = 0;
  for (const Level& level : run.levels) {
    const ReplayResult& want = level.script.expect;
    const bool same = level.end == want.end && level.frames == want.frames && level.score == want.score;
    // On standard error: the counter reads standard output for its jobs.
    std::fprintf(stderr, "%s: %s after %u frames, score %u%s; slowest frame here %.0f us\n", level.name.c_str(),
                Replay_EndName(level.end), level.frames, level.score,
                same ? "" : " (NOT as the script's header says)", level.slowest * 1e6);
    failed += same ? 0 : 1;
  }
  if (failed != 0 || rc != 0) {
    std::fprintf(stderr, "the replays did not play as their scripts say (program returned %d)\n", rc);
    return 1;
  }
  return 0;
}
