/*
 * Replays scripted key input through the game's level screen without a window and reports how the
 * run ended. Script text becomes one held-key mask per frame (Replay_Parse), and Replay_Write
 * turns masks back into text. LevelReplay's Impl builds the display, loaders and game context
 * once, in the constructor. Begin resets the seed, configuration, player and keys and enters a
 * level, and each Frame runs one step of the level module until the module or message leaves the
 * level. Result hashes the frame buffer and counters into a checksum. Save and Restore copy the
 * game state raw so a run can be branched, and Look summarises the entities.
 */
#include "tools/replay/level_replay.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "foundation/records/yarvrecords.h"
#include "foundation/records/yinputrecords.h"
#include "foundation/ymod_math.h"
#include "foundation/ymod_memory.h"
#include "framework/ymod_input.h"
#include "game/behave_bouncers.h"
#include "game/entinfo.h"
#include "game/entity_scripts.h"
#include "game/gamecfg.h"
#include "game/graphics.h"
#include "game/keystate.h"
#include "game/level.h"
#include "game/maindata.h"
#include "game/play.h"
#include "game/player.h"
#include "game/screen_level.h"
#include "graphics/ymod_dsp.h"
#include "loaders/yldr_3ds.h"
#include "loaders/yldr_bmp.h"
#include "loaders/yldr_png.h"
#include "platform/cinstance.h"
#include "platform/host.h"

namespace {

// A key's index here is its bit number for ReplayKey and its slot in keys[]. Parsing, writing and
// Press all rely on this order.
const char* const kKeyNames[10] = {"Up", "Down", "Left", "Right", "Fire", "Jump", "JumpLeft", "JumpRight", "Weapon", "Pause"};
constexpr uint16_t kGoalItem = 52;
constexpr uint16_t kHeadType = 122;
constexpr uint32_t kInstantMessage[5] = {MSG_ENTER, MSG_LEVEL + 2, MSG_LEVEL + 1, 0, 0};

// Exact, case-sensitive match. An unknown name gives -1, which the parser rejects.
int32_t KeyEntry(const std::string& name) {
  for (int32_t i = 0; i < 10; ++i)
    if (name == kKeyNames[i]) return i;
  return -1;
}

// A whole decimal (or hex) number of at most 32 bits; false for anything else.
bool Number(const std::string& text, int base, uint32_t& out) {
  // Takes no sign or prefix and at most ten digits. "4294967296" passes the length test but fails
  // the range check below.
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    // Ten digits in base 16 stay below 2^40, so the 64-bit accumulator cannot overflow before the
    // range check.
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  if (v > 0xFFFFFFFFu) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

void Put32(uint8_t* out, uint32_t v) {
  // Writes little-endian, so the checksum bytes do not depend on the machine's byte order.
  for (int b = 0; b < 4; ++b) out[b] = static_cast<uint8_t>(v >> (8 * b));
}

}  // namespace

const char* Replay_EndName(ReplayEnd end) {
  switch (end) {
    case ReplayEnd::COMPLETE: return "complete";
    case ReplayEnd::GAMEOVER: return "gameover";
    case ReplayEnd::BACK: return "back";
    case ReplayEnd::PAUSED: return "paused";
    // The default covers RUNNING, so "unfinished" is the name Replay_Parse accepts for it.
    default: return "unfinished";
  }
}

// --- Script text ---------------------------------------------------------------

bool Replay_Parse(const std::string& text, ReplayScript& out, std::string& error) {
  // Resets the output so nothing from an earlier script survives. The error string is set only on
  // failure.
  out = ReplayScript();
  std::istringstream lines(text);
  std::string line;
  uint32_t n = 0;
  std::vector<std::pair<uint32_t, std::pair<int32_t, bool>>> steps;  // frame, key, down
  uint32_t last = 0;
  while (std::getline(lines, line)) {
    ++n;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(n) + ": " + why;
      return false;
    };
    // The header reads "# replay level N" or "# replay instant L C", followed by name/value pairs.
    // For example "# replay level 3 result complete frames 812" starts level 3 and expects a
    // completed run of 812 frames. It is tested before comments are stripped because it begins
    // with '#'.
    if (line.rfind("# replay ", 0) == 0) {
      std::istringstream w(line.substr(9));
      std::string kind;
      w >> kind;
      if (kind == "level") {
        std::string word;
        uint32_t level = 0;
        if (!(w >> word) || !Number(word, 10, level) || level < 1 || level > 255) return fail("bad level");
        out.start.level = static_cast<uint8_t>(level);
      } else if (kind == "instant") {
        std::string letter, counter;
        // The letter must be a single character from '@' to 'D'. The counter is decimal.
        if (!(w >> letter >> counter) || letter.size() != 1 || letter[0] < '@' || letter[0] > 'D' ||
            !Number(counter, 10, out.start.counter))
          return fail("bad instant game");
        out.start.instant = true;
        out.start.letter = static_cast<uint8_t>(letter[0]);
      } else {
        return fail("level or instant expected");
      }
      for (std::string key; w >> key;) {
        std::string value;
        if (!(w >> value)) return fail("no value for " + key);
        // Any pair at all turns on the expectation, even when only one field is given.
        out.hasExpect = true;
        if (key == "result") {
          bool known = false;
          for (ReplayEnd e : {ReplayEnd::RUNNING, ReplayEnd::COMPLETE, ReplayEnd::GAMEOVER, ReplayEnd::BACK,
                              ReplayEnd::PAUSED})
            if (value == Replay_EndName(e)) {
              out.expect.end = e;
              known = true;
            }
          if (!known) return fail("unknown result " + value);
        } else {
          uint32_t* field = key == "flags"      ? &out.expect.flags
                            : key == "frames"   ? &out.expect.frames
                            : key == "score"    ? &out.expect.score
                            : key == "checksum" ? &out.expect.checksum
                                                : nullptr;
          if (field == nullptr) return fail("unknown field " + key);
          // The checksum is read as hex without a prefix, matching the %08x that Replay_Write
          // produces. The other fields are decimal.
          if (!Number(value, key == "checksum" ? 16 : 10, *field)) return fail("bad number for " + key);
        }
      }
      continue;
    }
    // On any other line, everything from '#' onward is a comment.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream w(line);
    std::string first;
    if (!(w >> first)) continue;  // blank
    uint32_t frame;
    if (!Number(first, 10, frame)) return fail("frame number expected");
    // The frame limit bounds the size of the per-frame vector built below.
    if (frame > kReplayMaxFrames) return fail("frame past the limit");
    for (std::string step; w >> step;) {
      // A step is a sign followed by a key name: "+Jump" presses key 5 and "-Left" releases key 2.
      // A step of one character gets -1 and is rejected.
      const int32_t key = step.size() > 1 ? KeyEntry(step.substr(1)) : -1;
      if ((step[0] != '+' && step[0] != '-') || key < 0) return fail("bad key step " + step);
      steps.push_back({frame, {key, step[0] == '+'}});
    }
    // A line with a frame number but no steps still raises last, which lengthens the mask vector.
    if (frame > last) last = frame;
  }
  // With no steps, held stays empty, and Replay_HeldAt then gives 0 for every frame.
  if (steps.empty()) return true;
  // Steps may come in any order; those of one frame in the order written.
  std::vector<std::vector<std::pair<int32_t, bool>>> byFrame(last + 1);
  for (const auto& s : steps) byFrame[s.first].push_back(s.second);
  out.held.resize(last + 1);
  uint32_t held = 0;
  for (uint32_t f = 0; f <= last; ++f) {
    // Each frame starts from the previous frame's mask and applies that frame's steps in written
    // order. "0 +Left" and "10 -Left +Fire" give Left for frames 0–9 and Fire from 10 on. If one
    // frame has both +Key and -Key, the later step wins.
    for (const auto& k : byFrame[f]) held = k.second ? held | ReplayKey(k.first) : held & ~ReplayKey(k.first);
    out.held[f] = held;
  }
  return true;
}

uint32_t Replay_HeldAt(const std::vector<uint32_t>& held, uint32_t frame) {
  if (held.empty()) return 0;
  // Past the end the last mask repeats. With 11 masks, frame 50 reads held[10].
  return frame < held.size() ? held[frame] : held.back();
}

std::string Replay_Write(const ReplayStart& start, const ReplayResult& r, const std::vector<uint32_t>& held) {
  char head[200];
  if (start.instant)
    std::snprintf(head, sizeof head, "# replay instant %c %u", start.letter, static_cast<unsigned>(start.counter));
  else
    std::snprintf(head, sizeof head, "# replay level %u", static_cast<unsigned>(start.level));
  char tail[200];
  std::snprintf(tail, sizeof tail, " result %s flags %u frames %u score %u checksum %08x\n", Replay_EndName(r.end),
                static_cast<unsigned>(r.flags), static_cast<unsigned>(r.frames), static_cast<unsigned>(r.score),
                static_cast<unsigned>(r.checksum));
  std::string text = std::string(head) + tail;
  text += "# frame, then +Key (held from that frame on) or -Key; frames of 16 ms, frame 0 enters the level\n";
  uint32_t before = 0;
  for (uint32_t f = 0; f < held.size(); ++f) {
    // Writes frame 0 always and then only frames whose mask changed. Trailing unchanged frames are
    // dropped, and Replay_HeldAt restores them by repeating the last mask.
    if (held[f] == before && f != 0) continue;
    std::string line = std::to_string(f);
    // Lists only the keys whose state differs from the previous written mask.
    for (uint32_t k = 0; k < 10; ++k) {
      const bool was = (before & ReplayKey(k)) != 0, is = (held[f] & ReplayKey(k)) != 0;
      if (was != is) line += std::string(" ") + (is ? "+" : "-") + kKeyNames[k];
    }
    text += line + "\n";
    before = held[f];
  }
  return text;
}

// --- The headless game -----------------------------------------------------------

struct LevelReplay::Impl {
  // The paths are kept as members because their c_str() pointers are stored in graphics and level
  // below, so these strings must outlive those objects.
  std::string packs, folder, levels, instant, misc;
  // The display the framework would open, on the host panel stand-in.
  ClassYMemory memory;
  ClassYMath math;
  YFRAMEWORKCONFIG framework{};
  YDISPLAYCONFIG config{};
  YC_INSTANCEOBJ instance{};
  ClassYDisplay display;
  ClassYInput input;
  YCD ycd{};
  YBUTTONLIST buttons{};
  // The game's shared context, as ClassMain keeps it.
  ClassGraphics graphics;
  ClassPlayer player;
  uint8_t cfg[kGameCfgSize] = {};
  // The level and the shared context live on the heap and are deleted before the display closes.
  MAINDATA* data = new MAINDATA{};
  ClassLevel* level = new ClassLevel;
  int32_t keys[GK_COUNT] = {};
  // The driver's current screen module and message word. Frame compares them to tell whether the
  // level is still running.
  uint32_t module = SCREEN_LEVEL, message = MSG_FRAME;
  uint32_t frames = 0;
  ReplayEnd end = ReplayEnd::RUNNING;
  bool ready = false;

  ~Impl() {
    delete level;
    delete data;
    display.Close();
  }

  // Each failing step returns early and leaves ready false. Only the full sequence, ending with
  // the attach message to the level, marks the game usable.
  void Open(const std::string& packDir) {
    packs = packDir;
    folder = packDir + "/../";
    levels = packDir + "/levels.ypk";
    instant = packDir + "/instant.ypk";
    misc = packDir + "/misc.ypk";
    ycHostDspReset();
    ycHostDspSetMode(320, 240, 32);
    config.width = 320;
    config.height = 240;
    config.displayType = 32;
    config.bufferType = 32;
    config.surfaceMemory = 1;
    config.rotateSurfaces = 1;
    instance.window = 3;
    math.Init();
    ycd.display = &display;
    ycd.memory = &memory;
    ycd.math = &math;
    ycd.input = &input;
    ycd.frameworkConfig = &framework;
    ycd.displayConfig = &config;
    display.RegisterLoader(new YLoader_BMP());
    display.RegisterLoader(new YLoader_PNG());
    display.RegisterLoader(new YLoader_3DS());
    if (display.Open(&instance, nullptr, &ycd) != 0) return;

    data->graphics = &graphics;
    data->player = &player;
    data->config = cfg;
    data->buttonList = &buttons;
    data->coreData = &ycd;
    EntityScripts_Attach(data->entityScripts);
    if (EntityInfo_Load(data->entityInfo, misc.c_str()) == 0) return;
    graphics.Init(&display, data);
    graphics.packFolder = folder.c_str();
    // All twelve graphics script steps must return 1. Any other result aborts the setup.
    for (uint32_t step = 1; step <= 12; ++step)
      if (graphics.ScriptLoad(step) != 1) return;
    level->levelPackName = levels.c_str();
    level->instantPackName = instant.c_str();
    uint32_t word = MSG_ATTACH;
    level->Manage(nullptr, nullptr, &word, AttachArgument(data), 0);
    ready = true;
  }

  // A released key drops to 0. A newly held key becomes 1, while a key already held keeps whatever
  // value the game code has given it.
  void Press(uint32_t held) {
    for (uint32_t k = 0; k < 10; ++k) {
      if ((held & ReplayKey(k)) == 0)
        keys[k] = 0;
      else if (keys[k] == 0)
        keys[k] = 1;
    }
  }

  // One frame of the screen driver: the frame-time skip, the keys, the
  // combined keys, the module, the repeat and the end of the frame.
  void Frame(uint32_t held) {
    uint32_t ms = kReplayFrameMs;
    // A pending skip flag makes this frame's elapsed time 0 and is cleared, so it affects only one
    // frame.
    if (data->skipFrameTime != 0) {
      ms = 0;
      data->skipFrameTime = 0;
    }
    Press(held);
    GameKeys_Combine(keys);
    level->Manage(&display.buffer, &module, &message, keys, ms);
    GameKeys_CheckInputRates(keys, ms);
    ++frames;
    // The level screen with MSG_FRAME means the run continues. Any other module or message ends
    // it, and the branches below choose which end.
    if (module == SCREEN_LEVEL && message == MSG_FRAME) return;
    if (module == SCREEN_TITLE && message == LEVEL_RESULT)
      end = ReplayEnd::GAMEOVER;
    else if (module == SCREEN_TITLE)
      end = ReplayEnd::PAUSED;
    else if (module == SCREEN_MAP && message > LEVEL_RESULT && message <= LEVEL_RESULT + 3)
      end = ReplayEnd::COMPLETE;
    else if (module == SCREEN_MAP && message == LEVEL_RESULT)
      end = ReplayEnd::COMPLETE;
    else if (module == SCREEN_MAP)
      end = ReplayEnd::BACK;
    else if (module == SCREEN_LEVEL && message >= MSG_LEVEL)
      end = level->playState == PLAY_NEXT_STAGE ? ReplayEnd::COMPLETE : ReplayEnd::BACK;
    else
      end = ReplayEnd::BACK;
  }
};

// Setup happens in the constructor, and Ready reports whether it got all the way through.
LevelReplay::LevelReplay(const std::string& packDir) : impl(new Impl) { impl->Open(packDir); }
LevelReplay::~LevelReplay() = default;

bool LevelReplay::Ready() const { return impl->ready; }

// Puts every piece of state that affects play back to a fixed start, including the seed, so the
// same script always gives the same run. Then runs the first frame with the given mask.
void LevelReplay::Begin(const ReplayStart& start, uint32_t held) {
  Impl& m = *impl;
  m.math.SetRandSeed(kReplaySeed);
  GameCfg_Reset(m.cfg, &m.buttons);
  std::memset(m.keys, 0, sizeof m.keys);
  m.data->skipFrameTime = 0;
  m.data->saveRequest = 0;
  m.player = ClassPlayer();
  m.player.gameType = start.instant ? GAME_INSTANT : GAME_ADVENTURE;
  m.player.letter = start.instant ? start.letter : 0;
  m.player.InitReset(m.data);
  m.frames = 0;
  m.end = ReplayEnd::RUNNING;
  m.module = SCREEN_LEVEL;
  if (!start.instant) {
    m.message = MSG_LEVEL + start.level;
  } else {
    m.player.instantCounter = start.counter;
    // An index outside the table falls back to its first entry. Because the subtraction is
    // unsigned, a letter below INSTANT_ENDURANCE wraps to a large value and falls back the same
    // way.
    const uint32_t game = static_cast<uint32_t>(start.letter - INSTANT_ENDURANCE);
    if (start.letter == INSTANT_MARATHON || start.letter == INSTANT_HOTTOUR)
      m.message = Level_NextStageMessage(start.letter, start.counter, 0);
    else
      m.message = kInstantMessage[game < 5 ? game : 0];
    m.data->skipFrameTime = 1;  // as the title starts a game
  }
  m.Frame(held);
}

ReplayEnd LevelReplay::Frame(uint32_t held) {
  // Once the run has ended, further calls change nothing and keep returning the same end.
  if (impl->end == ReplayEnd::RUNNING) impl->Frame(held);
  return impl->end;
}

ReplayEnd LevelReplay::End() const { return impl->end; }
uint32_t LevelReplay::Frames() const { return impl->frames; }

ReplayResult LevelReplay::Result() const {
  const Impl& m = *impl;
  ReplayResult r;
  r.end = m.end;
  // Flags are set only for a completed run that reached the map: the message's offset above
  // LEVEL_RESULT, from 0 to 3. Otherwise they are 0.
  r.flags = m.end == ReplayEnd::COMPLETE && m.module == SCREEN_MAP ? m.message - LEVEL_RESULT : 0;
  r.frames = m.frames;
  r.score = m.player.score;
  // The pixels as the surface reads them back, then the scores and lives,
  // little-endian: the same bytes on every machine.
  std::vector<uint8_t> bytes;
  Y2DSurface& s = const_cast<Y2DSurface&>(m.display.buffer);
  // The reserve assumes 320 × 240 pixels of four bytes plus the 16-byte tail. The loop itself
  // follows the surface's real size.
  bytes.reserve(4 * 320 * 240 + 16);
  for (uint32_t y = 0; y < s.GetHeight(); ++y)
    for (uint32_t x = 0; x < s.GetWidth(); ++x) {
      uint8_t b[4];
      Put32(b, s.GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y)));
      bytes.insert(bytes.end(), b, b + 4);
    }
  uint8_t tail[16];
  Put32(tail, m.player.score);
  Put32(tail + 4, m.player.carryScore);
  Put32(tail + 8, m.player.lives);
  Put32(tail + 12, m.frames);
  bytes.insert(bytes.end(), tail, tail + 16);
  // The zlib CRC-32 of the pixels and the tail together. It changes if any pixel, score, life or
  // frame count differs.
  r.checksum = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
  return r;
}

ReplayResult LevelReplay::Play(const ReplayScript& script, uint32_t maxFrames) {
  // Begin has already counted frame 0, so the loop's first call reads the mask for frame 1.
  // maxFrames includes that first frame.
  Begin(script.start, Replay_HeldAt(script.held, 0));
  while (End() == ReplayEnd::RUNNING && Frames() < maxFrames) Frame(Replay_HeldAt(script.held, Frames()));
  return Result();
}

LevelReplay::View LevelReplay::Look() const {
  const Impl& m = *impl;
  const ClassLevel& lv = *m.level;
  View v{};
  const uint16_t hero = lv.FindVostrel();
  v.heroAlive = hero != kNoHero;
  if (v.heroAlive) {
    const ClassEntity& h = lv.slots[hero];
    // Positions are fixed point with eight fraction bits; this gives the hero's centre in pixels.
    v.heroX = (h.x >> 8) + h.width / 2;
    v.heroY = (h.y >> 8) + h.height / 2;
    v.heroState = h.param;
  }
  // A bouncer weighs 1, the type it transforms into adds 2, the next 4, for up to six steps while
  // the type stays a bouncer. A bouncer that turns into one more bouncer and then into something
  // else weighs 1+2 = 3.
  auto mass = [&](uint16_t t) {
    uint32_t n = 0, weight = 1;
    for (int depth = 0; depth < 6 && IsBouncer(t); ++depth) {
      n += weight;
      weight *= 2;
      t = m.data->entityInfo[t].transformType;
    }
    return n;
  };
  int64_t bestB = -1;
  v.clearance = 9999;
  v.headX = -1;
  for (const ClassEntity& e : lv.slots) {
    if (e.type == 0) continue;
    const int32_t cx = (e.x >> 8) + e.width / 2, cy = (e.y >> 8) + e.height / 2;
    // The squared distance is held in 64 bits so large offsets cannot overflow.
    const int64_t d = static_cast<int64_t>(cx - v.heroX) * (cx - v.heroX) + static_cast<int64_t>(cy - v.heroY) * (cy - v.heroY);
    // Types 148 and kGhost count as bouncers here but add a mass of only 1.
    if (IsBouncer(e.type) || e.type == 148 || e.type == kGhost) {
      ++v.bouncers;
      v.bouncerMass += IsBouncer(e.type) ? mass(e.type) : 1;
      if (v.heroAlive) {
        const ClassEntity& h = lv.slots[hero];
        const int32_t gx = std::abs(cx - v.heroX) - (e.width + h.width) / 2 + 8;   // the hero's side insets
        const int32_t gy = std::abs(cy - v.heroY) - (e.height + h.height) / 2 + 4;
        // Takes the larger of the two axis gaps between the boxes, so a negative value means
        // overlap. The clearance stays 9999 when there is no hero or no bouncer.
        const int32_t gap = gx > gy ? gx : gy;
        if (gap < v.clearance) v.clearance = gap;
      }
      if (bestB < 0 || d < bestB) {
        bestB = d;
        v.nearestBouncerDx = cx - v.heroX;
        v.nearestBouncerDy = cy - v.heroY;
      }
    } else if ((m.data->entityInfo[e.type].flags & ENTITY_CLIMBABLE) != 0) {
      // A ladder's box spans its tile size times its tile count on each axis.
      v.ladders.push_back({e.x >> 8, e.y >> 8, (e.x >> 8) + e.width * e.tilesX, (e.y >> 8) + e.height * e.tilesY});
    } else if (e.type == kHeadType) {
      v.headX = cx;
      // Hits are the boss's lost health plus one more when the head's param has reached 12.
      v.headHits = static_cast<uint32_t>(m.player.bossHealthMax - m.player.bossHealth) + (e.param >= 12 ? 1u : 0u);
    } else if (e.type == kGoalItem) {
      // Blinking goal items still count in items but get no box.
      if ((e.flags & ENTITY_BLINK) == 0) v.goalItems.push_back({e.x >> 8, e.y >> 8, (e.x >> 8) + e.width, (e.y >> 8) + e.height});
      ++v.items;
    }
  }
  v.collected = m.player.collected;
  v.goalCount = lv.header.goalCount;
  v.goalKind = lv.header.goalKind;
  v.lives = m.player.lives;
  v.score = m.player.score;
  v.timeLeftMs = m.player.timeLeft;
  v.playState = lv.playState;
  v.levelDone = m.player.levelDone;
  // The header gives the level size in 16-pixel tiles.
  v.levelWidth = lv.header.width * 16u;
  v.levelHeight = lv.header.height * 16u;
  return v;
}

// Raw copies of the objects the game state lives in, put back into the same
// objects: the slots' links and the context's pointers stay valid.
class LevelReplay::State {
 public:
  // The level and player are kept as raw bytes of the objects themselves. The configuration is a
  // plain copy of its array.
  std::vector<uint8_t> level, player, cfg;
  int32_t keys[GK_COUNT];
  uint32_t seed, module, message, frames;
  uint8_t skip;
  ReplayEnd end;
  int32_t transitionSpeed;
  uint32_t transitionPos, transitionBounces;
};

namespace {
template <typename T>
std::vector<uint8_t> RawCopy(const T& object) {
  // Copies sizeof(T) bytes of the object as laid out in memory, without calling its copy
  // constructor.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(static_cast<const void*>(&object));
  return std::vector<uint8_t>(p, p + sizeof(T));
}
template <typename T>
void RawRestore(T& object, const std::vector<uint8_t>& bytes) {
  // Overwrites the live object with bytes taken by RawCopy from an object of the same type.
  std::memcpy(static_cast<void*>(&object), bytes.data(), sizeof(T));
}
}  // namespace

// The display buffer is not saved, so after Restore, Pixels still shows the last frame drawn until
// the next Frame runs.
std::shared_ptr<LevelReplay::State> LevelReplay::Save() const {
  const Impl& m = *impl;
  std::shared_ptr<State> s(new State);
  s->level = RawCopy(*m.level);
  s->player = RawCopy(m.player);
  s->cfg.assign(m.cfg, m.cfg + kGameCfgSize);
  std::memcpy(s->keys, m.keys, sizeof s->keys);
  s->seed = m.math.GetRandSeed();
  s->module = m.module;
  s->message = m.message;
  s->frames = m.frames;
  s->skip = m.data->skipFrameTime;
  s->end = m.end;
  s->transitionSpeed = m.graphics.transitionSpeed;
  s->transitionPos = m.graphics.transitionPos;
  s->transitionBounces = m.graphics.transitionBounces;
  return s;
}

void LevelReplay::Restore(const State& s) {
  Impl& m = *impl;
  RawRestore(*m.level, s.level);
  RawRestore(m.player, s.player);
  std::memcpy(m.cfg, s.cfg.data(), kGameCfgSize);
  std::memcpy(m.keys, s.keys, sizeof m.keys);
  m.math.SetRandSeed(s.seed);
  m.module = s.module;
  m.message = s.message;
  m.frames = s.frames;
  m.data->skipFrameTime = s.skip;
  m.end = s.end;
  m.graphics.transitionSpeed = s.transitionSpeed;
  m.graphics.transitionPos = s.transitionPos;
  m.graphics.transitionBounces = s.transitionBounces;
}

std::vector<uint32_t> LevelReplay::Pixels() const {
  Y2DSurface& s = const_cast<Y2DSurface&>(impl->display.buffer);
  std::vector<uint32_t> out;
  for (uint32_t y = 0; y < s.GetHeight(); ++y)
    for (uint32_t x = 0; x < s.GetWidth(); ++x) {
      const uint32_t p = s.GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y));  // 0x00BBGGRR
      // Swaps red and blue into 0x00RRGGBB. For example 0x000000FF becomes 0x00FF0000.
      out.push_back(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
    }
  return out;
}

// Reads the whole file as bytes. It fails only when the file cannot be opened.
bool Replay_ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

bool Replay_WritePpm(const std::string& path, const std::vector<uint32_t>& pixels) {
  // Accepts only a full 320 × 240 frame. It writes a binary PPM, top row first, three bytes a
  // pixel, and reports the stream state after all the writes.
  if (pixels.size() != 320u * 240u) return false;
  std::ofstream out(path, std::ios::binary);
  out << "P6\n320 240\n255\n";
  for (uint32_t p : pixels) {
    const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
    out.write(rgb, 3);
  }
  return static_cast<bool>(out);
}
