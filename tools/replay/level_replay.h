// One level of the game's own packs played headless from a key script: the
// level screen (ClassLevel::Manage) with the game's entity table, behaviours,
// sprite sheet, fonts and backgrounds on an off-screen host display, entered
// the way the island map enters a level (screen 4, message 0x10000 + n) or
// the title starts an instant game, then driven one fixed frame time a frame
// with the ten game keys of the script held or released, as the screen
// driver presses them. Used by the replay tests (tests/game) and the solver
// (tools/solver). Host device stand-ins only.
//
// A script is text, one step a line: a frame number (the entering frame is
// frame 0) and then "+Key" (held from that frame on) or "-Key" for any
// number of the keys Up, Down, Left, Right, Fire, Jump, JumpLeft, JumpRight,
// Weapon, Pause; "#" starts a comment. Its first line is the header,
//   # replay level 7 result complete flags 1 frames 2410 score 5130 checksum 1f2e3d4c
//   # replay instant C 5 result complete ...     (letter, instant counter)
// which says what to start and what the replay must end with.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Every replay plays frames of this many ms.
constexpr uint32_t kReplayFrameMs = 16;
// The engine's random generator starts every replay from this seed.
constexpr uint32_t kReplaySeed = 20240611;
// A replay that has not ended after this many frames stops (unfinished).
constexpr uint32_t kReplayMaxFrames = 30000;

// Game keys (key-state entries 0-9) as bits of a held mask.
constexpr uint32_t ReplayKey(uint32_t entry) { return 1u << entry; }

enum class ReplayEnd : uint8_t {
  RUNNING,     // not ended (yet)
  COMPLETE,    // the level screen reported a result to the map, or an instant stage went on
  GAMEOVER,    // the game-over banner: back to the title
  BACK,        // back to the map without a result (time up with lives left)
  PAUSED,      // the pause menu was asked for
};
const char* Replay_EndName(ReplayEnd end);

// What to start.
struct ReplayStart {
  bool instant = false;
  uint8_t level = 1;        // adventure level 1-50
  uint8_t letter = '@';     // instant game '@' .. 'D'
  uint32_t counter = 0;     // its instant counter (Marathon, Hot tour stage)
};

struct ReplayResult {
  ReplayEnd end = ReplayEnd::RUNNING;
  uint32_t flags = 0;   // of a completed adventure level: 1 target score, 2 the map flag
  uint32_t frames = 0;  // frames played, the entering frame included
  uint32_t score = 0;   // the player's level score (after the tally)
  uint32_t checksum = 0;  // CRC-32 of the last frame's pixels, score, total and lives
};

// A parsed script file.
struct ReplayScript {
  ReplayStart start;
  bool hasExpect = false;
  ReplayResult expect;
  std::vector<uint32_t> held;  // held mask of every frame the script names (index: frame)
};

// Parses a script (header and steps). False with a message on a bad line.
bool Replay_Parse(const std::string& text, ReplayScript& out, std::string& error);
// The text of a script: header from start and result, then the steps that
// turn the held masks of frames 0.. into each other.
std::string Replay_Write(const ReplayStart& start, const ReplayResult& result, const std::vector<uint32_t>& held);
// The held mask of frame f: the script's last named frame holds on.
uint32_t Replay_HeldAt(const std::vector<uint32_t>& held, uint32_t frame);

class LevelReplay {
 public:
  // packDir: the folder holding gfx.ypk, misc.ypk, levels.ypk, instant.ypk.
  explicit LevelReplay(const std::string& packDir);
  ~LevelReplay();
  LevelReplay(const LevelReplay&) = delete;
  LevelReplay& operator=(const LevelReplay&) = delete;

  // The packs loaded (entity table, sprite sheet, fonts): replays can run.
  bool Ready() const;
  // A new game of the start's kind, seeded, and its entering frame (frame 0)
  // played with the keys held.
  void Begin(const ReplayStart& start, uint32_t held = 0);
  // One more frame with these keys held; the end so far.
  ReplayEnd Frame(uint32_t held);
  ReplayEnd End() const;
  uint32_t Frames() const;
  // The result as it stands (checksum over the frame last drawn).
  ReplayResult Result() const;
  // Plays a whole script from its start until the level ends or maxFrames.
  ReplayResult Play(const ReplayScript& script, uint32_t maxFrames = kReplayMaxFrames);

  // What the solver looks at.
  struct View {
    bool heroAlive;
    int32_t heroX, heroY;  // centre, pixels
    int32_t heroState;
    uint32_t bouncers;     // bouncers alive
    uint32_t bouncerMass;  // the same weighted by what they still split into
    int32_t nearestBouncerDx, nearestBouncerDy;  // from the hero; 0 when none
    int32_t clearance;  // the least gap between the hero's box and a bouncer's, pixels (9999 none)
    uint32_t collected, goalCount, goalKind;
    uint32_t lives, score, timeLeftMs;
    uint32_t items;                       // goal items present (type 52)
    uint32_t levelWidth, levelHeight;     // pixels
    uint32_t playState, levelDone;        // the play loop's state; ms the hero has cheered
    uint32_t headHits;                    // hits the head creature has taken (its last one starts its dying)
    int32_t headX;                        // the head's centre, pixels (-1 when there is none)
    struct Box {
      int32_t left, top, right, bottom;  // pixels
    };
    std::vector<Box> goalItems, ladders;  // goal items shown, climbable things
  };
  View Look() const;

  // The whole game state, saved and put back in place (the same objects, so
  // every pointer between them stays right). For the solver.
  class State;
  std::shared_ptr<State> Save() const;
  void Restore(const State& state);

  // The frame last drawn, as 0x00RRGGBB pixels (320 x 240), for pictures.
  std::vector<uint32_t> Pixels() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

// Reads a file whole; false when it does not open.
bool Replay_ReadFile(const std::string& path, std::string& out);
// Writes the frame as a binary PPM.
bool Replay_WritePpm(const std::string& path, const std::vector<uint32_t>& pixels);
