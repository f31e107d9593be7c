// The cost of one game frame on a busy level: the whole program runs
// headless (the framework's loop, the game's screen driver, the level
// screen with its entities and status display, the overlay console, the
// flip) on the game's own packs, with the sound off.
//
// A loading screen of its own fills the graphics, then level kLevel starts;
// once it plays, kCrowd bouncers join the level's own entities (about 60 on
// the level besides its tiles), and a few frames later the frames are counted:
//   - under qemu-arm (bench/insn/count_insns.py runs it) the instructions
//     between the markers: the frame that enters the level (reading it and
//     its background), then one job of FRAMES frames;
//   - natively the frames per second of the headless run over those frames.
// Usage: game_frame [PACK_FOLDER] [FRAMES]; the folder holds gfx.ypk and the
// other packs (default: the build's), FRAMES the counted frames.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bench/game/bench_program.h"
#include "game/level.h"
#include "game/main.h"
#include "game/play.h"
#include "game/screen_level.h"

extern "C" {
// The instruction counter's markers (as in bench/insn/insn_bench.cpp).
__attribute__((noinline)) void InsnBegin() { __asm__ volatile("" ::: "memory"); }
__attribute__((noinline)) void InsnEnd() { __asm__ volatile("" ::: "memory"); }
}

namespace {

constexpr uint32_t kLevel = 11;  // the forest: ledges, ladders, creatures
#if defined(__arm__)
// Every instruction of the run, counted or not, passes through qemu's log:
// few frames before the count.
constexpr uint32_t kSettle = 4;  // level frames before the crowd is added
constexpr uint32_t kWarm = 4;    // and after, before counting
#else
constexpr uint32_t kSettle = 30;
constexpr uint32_t kWarm = 30;
#endif
constexpr uint16_t kCrowd = 37;   // bouncers added to the level's own entities
constexpr uint32_t kEntryGoal = 30000000;  // instructions of the frame that enters the level

struct Run {
  uint32_t loadStep = 0;
  uint32_t levelFrames = 0;
  uint32_t counted = 0;  // frames to count
  uint16_t inUse = 0, notGround = 0, added = 0;
  bool entered = false, entering = false;  // the level's first frame: counted, being counted
  bool opened = false;  // the level's opening has begun
  bool finished = false;
  std::chrono::steady_clock::time_point t0;
  double seconds = 0;
};
Run& State() {
  static Run run;
  return run;
}

// Slots in use; of them, those that are not solid ground (tiles, ledges).
uint16_t SlotsInUse(const ClassLevel& level, uint16_t* notGround = nullptr) {
  uint16_t n = 0, m = 0;
  for (const ClassEntity& e : level.slots) {
    n += e.type != 0 ? 1 : 0;
    m += e.type != 0 && (e.flags & ENTITY_SOLID) == 0 ? 1 : 0;
  }
  if (notGround != nullptr) *notGround = m;
  return n;
}

// Bouncers of five families, big and middle-sized, over the room's upper part.
void AddCrowd(ClassLevel& level) {
  Run& run = State();
  static const uint16_t kTypes[] = {125, 128, 131, 134, 137, 126, 129, 132, 135, 138};
  const int32_t w = level.header.width * 16, h = level.header.height * 16;
  for (uint32_t i = 0; i < kCrowd; ++i) {
    const uint16_t type = kTypes[i % 10];
    const uint16_t s = level.slots[0].SearchAvailable(type);
    if (s == kNoSlot) break;
    const int32_t x = 24 + static_cast<int32_t>((i * 53) % static_cast<uint32_t>(w > 48 ? w - 48 : 1));
    const int32_t y = 24 + static_cast<int32_t>((i * 29) % static_cast<uint32_t>(h > 96 ? h / 2 : 1));
    level.slots[s].OnCreate(x, y, type, 0, 1, 1, 0, 0);
    level.slots[s].flags &= static_cast<uint16_t>(~ENTITY_HARMFUL);  // the hero lives on among them
    ++run.added;
  }
}

// Slot 1: one graphics step a frame, then the level.
uint32_t LoadScreen(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message, int32_t*,
                    uint32_t) {
  Run& run = State();
  if (*message == MSG_ATTACH) return 0;
  if (!bench::LoadStep(app, buffer, screen, message, run.loadStep)) return 0;
  // A new adventure, as the title and the map start one.
  app->player.gameType = GAME_ADVENTURE;
  app->player.InitReset(&app->mainData);
  *screen = SCREEN_LEVEL;
  *message = MSG_LEVEL + kLevel;
  return 0;
}

uint32_t Play(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message, int32_t* keys,
              uint32_t elapsed) {
  return kGameScreenModules[SCREEN_LEVEL](app, buffer, screen, message, keys, elapsed);
}

// Slot 4: the game's level screen, with the crowd added and the frames
// counted from the start of one call to the start of another.
uint32_t LevelScreen(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message, int32_t* keys,
                     uint32_t elapsed) {
  Run& run = State();
  // Entering the level: from the call that loads it to the next call.
  if (run.entering) {
    InsnEnd();
    run.entering = false;
  }
  if (*message >= MSG_LEVEL && !run.entered) {
    run.entered = run.entering = true;
    std::printf("job level_entry 1 frame %u\n", kEntryGoal);
    std::fflush(stdout);
    InsnBegin();
    return Play(app, buffer, screen, message, keys, elapsed);
  }
  if (*message != MSG_ATTACH && !run.finished) {
    // Frames are counted from the first that plays, after the opening.
    if (app->level.playState == PLAY_OPENING) run.opened = true;
    if (run.levelFrames == 0 && (!run.opened || app->level.playState != PLAY_RUNNING))
      return Play(app, buffer, screen, message, keys, elapsed);
    const uint32_t f = run.levelFrames++;
    if (f == kSettle) AddCrowd(app->level);
    if (f == kSettle + kWarm) {
      run.inUse = SlotsInUse(app->level, &run.notGround);
      std::printf("job game_frame %u frame\n", run.counted);
      std::fflush(stdout);
      run.t0 = std::chrono::steady_clock::now();
      InsnBegin();
    }
    if (f == kSettle + kWarm + run.counted) {
      InsnEnd();
      run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.t0).count();
      run.finished = true;
      *screen = SCREEN_QUIT;
      return 0;
    }
  }
  return Play(app, buffer, screen, message, keys, elapsed);
}

class FrameShell : public ClassMain {
 public:
  FrameShell() {
    modules[SCREEN_INTRO] = LoadScreen;
    modules[SCREEN_LEVEL] = LevelScreen;
  }
};

}  // namespace

ClassYarv* YarvMain(YARVSTARTUP*) { return new (std::nothrow) FrameShell(); }

int main(int argc, char** argv) {
#if defined(__arm__)
  uint32_t frames = 4;  // every instruction passes through qemu's log
#else
  uint32_t frames = 1000;
#endif
  std::vector<std::string> plain;
  const std::string packs = bench::PackFolder(argc, argv, plain);
  if (plain.size() > 1) frames = static_cast<uint32_t>(std::strtoul(plain[1].c_str(), nullptr, 10));
  Run& run = State();
  run.counted = frames;
  const int rc = bench::RunHeadless("game_frame", packs, 13 + 200 + kSettle + kWarm + frames);
  if (rc < 0) return 1;
  if (!run.finished) {
    std::fprintf(stderr, "the level did not run %u frames (program returned %d)\n", frames, rc);
    return 1;
  }
  std::printf("level %u: %u slots in use, %u of them not ground (%u bouncers added), %u frames counted\n", kLevel,
              run.inUse, run.notGround, run.added, run.counted);
  std::printf("headless host run: %.0f frames per second\n", run.seconds > 0 ? run.counted / run.seconds : 0.0);
  return 0;
}
