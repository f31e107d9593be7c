// vostrel_solver: plays, stamps and searches key scripts of one level of the
// game's packs (tools/replay/level_replay.h).
//
//   vostrel_solver PACKS play FILE [--dump DIR] [--every N]
//       replays FILE, prints its result; with --dump writes every Nth frame
//       (and the last) as DIR/frameNNNNN.ppm
//   vostrel_solver PACKS stamp FILE
//       replays FILE and writes its header line (result, frames, score,
//       checksum) in place of the one it has
//   vostrel_solver PACKS solve (level N | instant L C) OUT [--beam B] [--step K]
//                  [--seconds S] [--prefix FILE] [--look L]
//       searches a winning script: a beam search over macro-actions (a move
//       held for K frames, fire tapped on the first), scored by what is left
//       to do, lives, score and the hero's place; writes OUT with its header
//
// PACKS is the build's res folder (<build>/res).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/behave_hero.h"
#include "game/play.h"
#include "tools/replay/level_replay.h"

namespace {

enum : uint32_t { UP = 1, DOWN = 2, LEFT = 4, RIGHT = 8, FIRE = 16, JUMP = 32, JUMPLEFT = 64, JUMPRIGHT = 128 };

int Usage() {
  std::fprintf(stderr,
               "usage: vostrel_solver PACKS play FILE [--dump DIR] [--every N]\n"
               "       vostrel_solver PACKS stamp FILE\n"
               "       vostrel_solver PACKS solve (level N | instant L C) OUT [--beam B] [--step K] [--seconds S]"
               " [--prefix FILE] [--look L]\n");
  return 2;
}

bool Load(const std::string& path, ReplayScript& script) {
  std::string text, error;
  if (!Replay_ReadFile(path, text)) {
    std::fprintf(stderr, "%s: cannot read\n", path.c_str());
    return false;
  }
  if (!Replay_Parse(text, script, error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

void Print(const char* what, const ReplayResult& r) {
  std::printf("%s: %s flags %u frames %u score %u checksum %08x\n", what, Replay_EndName(r.end), r.flags, r.frames,
              r.score, r.checksum);
}

bool WriteText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

// Plays the script; the held masks actually used, up to the end.
ReplayResult PlayAll(LevelReplay& game, const ReplayScript& script, std::vector<uint32_t>* used,
                     const std::string& dump = "", uint32_t every = 0) {
  game.Begin(script.start, Replay_HeldAt(script.held, 0));
  if (used != nullptr) used->assign(1, Replay_HeldAt(script.held, 0));
  while (game.End() == ReplayEnd::RUNNING && game.Frames() < kReplayMaxFrames) {
    const uint32_t f = game.Frames();
    if (!dump.empty() && every != 0 && (f - 1) % every == 0) {
      char name[64];
      std::snprintf(name, sizeof name, "/frame%05u.ppm", f - 1);
      Replay_WritePpm(dump + name, game.Pixels());
    }
    const uint32_t held = Replay_HeldAt(script.held, f);
    if (std::getenv("VOSTREL_SOLVER_TRACE") != nullptr && f % 100 == 0) {
      const LevelReplay::View v = game.Look();
      std::printf("frame %u: bouncers %u mass %u goal %u collected %u score %u lives %u hero %d,%d\n", f, v.bouncers,
                  v.bouncerMass, v.goalKind, v.collected, v.score, v.lives, v.heroX, v.heroY);
    }
    if (used != nullptr) used->push_back(held);
    game.Frame(held);
  }
  if (!dump.empty()) {
    char name[64];
    std::snprintf(name, sizeof name, "/frame%05u.ppm", game.Frames() - 1);
    Replay_WritePpm(dump + name, game.Pixels());
  }
  return game.Result();
}

// --- The search -------------------------------------------------------------------

struct Node {
  std::shared_ptr<LevelReplay::State> state;
  std::vector<uint32_t> held;  // every frame's keys so far
  double score = 0;
  uint32_t lives = 0;
};

struct Options {
  uint32_t beam = 12;
  uint32_t step = 8;
  uint32_t seconds = 600;
  uint32_t look = 16;  // frames played on (move held, no fire) to see a hit coming
  std::string prefix;
};

// How far the hero is from a goal item: straight there when the item is
// within a jump above, else by way of the ladder that makes the climb
// shortest.
double Route(const LevelReplay::View& v, const LevelReplay::View::Box& item) {
  const int32_t ix = (item.left + item.right) / 2, iy = (item.top + item.bottom) / 2;
  const int32_t dx = std::abs(ix - v.heroX), dy = iy - v.heroY;
  if (dy > -56) return dx + std::abs(dy);
  double best = 1e9;
  for (const LevelReplay::View::Box& l : v.ladders) {
    if (l.top > iy + 40 || l.bottom < v.heroY) continue;  // reaches from the hero's floor to the item's
    const int32_t lx = (l.left + l.right) / 2;
    const double d = std::abs(lx - v.heroX) + std::abs(ix - lx) + 1.5 * -dy;
    if (d < best) best = d;
  }
  return best < 1e9 ? best : dx + 2.0 * -dy;
}

// Higher is better: what is done of the goal weighs most, then staying
// alive, then being somewhere useful (under a bouncer, near an item) and
// not too near a bouncer.
double Value(const LevelReplay::View& v, uint32_t startLives, ReplayEnd end) {
  if (end == ReplayEnd::COMPLETE) return 1e12;
  if (end != ReplayEnd::RUNNING) return -1e12;
  double s = 0;
  // Won, waiting for the hero to land and cheer: the sooner the better.
  if (v.playState == PLAY_COMPLETE) return 1e9 + 100.0 * v.levelDone;
  s -= 100000.0 * (startLives > v.lives ? startLives - v.lives : 0);
  s -= 3000.0 * v.bouncerMass;
  const bool collect = v.goalKind == 2 || v.goalKind == 3;
  if (collect) s += 5000.0 * v.collected;
  s += 0.5 * v.score;
  s += 40000.0 * v.headHits;
  if (!v.heroAlive || v.heroState == HERO_HURT) return s - 100000;  // the life is as good as lost
  if (v.clearance < 40) s -= 200.0 * (40 - v.clearance);
  const bool wantItems = collect && (v.goalKind == 3 || v.bouncers == 0) && v.items != 0;
  if (wantItems) {
    double best = 1e9;
    for (const LevelReplay::View::Box& item : v.goalItems) best = std::min(best, Route(v, item));
    if (best < 1e9) s -= 4.0 * best;
  } else if (v.bouncers != 0) {
    s -= 2.0 * std::abs(v.nearestBouncerDx);
    if (v.nearestBouncerDy > 0) s -= 3.0 * v.nearestBouncerDy;  // the harpoon only flies up
  }
  if (v.headX >= 0) s -= (v.bouncers != 0 ? 0.5 : 2.0) * std::abs(v.headX - v.heroX);  // under the head

  return s;
}

uint64_t Key(const LevelReplay::View& v) {
  return (uint64_t(uint32_t(v.heroX) / 12) << 40) ^ (uint64_t(uint32_t(v.heroY) / 12) << 24) ^
         (uint64_t(v.bouncerMass) << 12) ^ (uint64_t(v.collected) << 6) ^ v.lives ^ (uint64_t(v.headHits) << 56);
}

int Solve(LevelReplay& game, const ReplayStart& start, const std::string& out, const Options& o) {
  const std::vector<uint32_t> actions = {0,           LEFT,         RIGHT,        FIRE,     LEFT | FIRE,
                                         RIGHT | FIRE, JUMP,        JUMPLEFT,     JUMPRIGHT, UP,
                                         DOWN,        UP | FIRE,    JUMP | FIRE};
  std::vector<uint32_t> prefix;
  if (!o.prefix.empty()) {
    ReplayScript p;
    if (!Load(o.prefix, p)) return 1;
    prefix = p.held;
  }
  game.Begin(start, Replay_HeldAt(prefix, 0));
  std::vector<uint32_t> held(1, Replay_HeldAt(prefix, 0));
  while (held.size() < prefix.size() && game.End() == ReplayEnd::RUNNING) {
    held.push_back(prefix[held.size()]);
    game.Frame(held.back());
  }
  const uint32_t startLives = game.Look().lives;
  std::vector<Node> beam(1);
  beam[0].state = game.Save();
  beam[0].held = held;
  const uint32_t maxDepth = o.seconds * 1000 / kReplayFrameMs / o.step;
  for (uint32_t depth = 0; depth < maxDepth; ++depth) {
    std::vector<Node> next;
    std::map<uint64_t, size_t> seen;
    for (const Node& n : beam) {
      for (uint32_t a : actions) {
        game.Restore(*n.state);
        Node c;
        c.held = n.held;
        for (uint32_t k = 0; k < o.step && game.End() == ReplayEnd::RUNNING; ++k) {
          const uint32_t h = k == 0 ? a : (a & ~FIRE);
          c.held.push_back(h);
          game.Frame(h);
        }
        const LevelReplay::View v = game.Look();
        c.score = Value(v, startLives, game.End());
        c.lives = v.lives;
        std::shared_ptr<LevelReplay::State> after;
        if (o.look != 0 && game.End() == ReplayEnd::RUNNING) {
          after = game.Save();
          for (uint32_t k = 0; k < o.look && game.End() == ReplayEnd::RUNNING; ++k) game.Frame(a & ~FIRE);
          const LevelReplay::View w = game.Look();
          if (game.End() == ReplayEnd::RUNNING && (w.lives < v.lives || !w.heroAlive || w.heroState == HERO_HURT))
            c.score -= 60000;
          game.Restore(*after);
        }
        if (game.End() == ReplayEnd::COMPLETE) {
          ReplayScript s;
          s.start = start;
          s.held = c.held;
          const ReplayResult r = PlayAll(game, s, nullptr);
          Print("found", r);
          if (r.end != ReplayEnd::COMPLETE) {
            std::fprintf(stderr, "the replay from the start differs: state copies are not exact\n");
            return 1;
          }
          // Trim to the frames played.
          s.held.resize(std::min<size_t>(s.held.size(), r.frames));
          return WriteText(out, Replay_Write(start, r, s.held)) ? 0 : 1;
        }
        if (game.End() != ReplayEnd::RUNNING) continue;
        const uint64_t key = Key(v);
        auto it = seen.find(key);
        if (it != seen.end()) {
          if (next[it->second].score >= c.score) continue;
          c.state = after ? after : game.Save();
          next[it->second] = std::move(c);
          continue;
        }
        c.state = after ? after : game.Save();
        seen[key] = next.size();
        next.push_back(std::move(c));
      }
    }
    if (next.empty()) {
      std::fprintf(stderr, "every line of play ended without the level complete\n");
      WriteText(out + ".partial", Replay_Write(start, ReplayResult(), beam[0].held));
      return 1;
    }
    std::stable_sort(next.begin(), next.end(), [](const Node& a, const Node& b) { return a.score > b.score; });
    if (next.size() > o.beam) next.resize(o.beam);
    beam = std::move(next);
    if (depth % 25 == 0) {
      game.Restore(*beam[0].state);
      const LevelReplay::View v = game.Look();
      std::printf("t %5.1f s  best %.0f  bouncers %u (mass %u)  collected %u/%u  lives %u  score %u\n",
                  double(beam[0].held.size()) * kReplayFrameMs / 1000.0, beam[0].score, v.bouncers, v.bouncerMass,
                  v.collected, v.goalCount, v.lives, v.score);
      std::fflush(stdout);
    }
  }
  std::fprintf(stderr, "no win within %u s of play\n", o.seconds);
  // Keep the best line for a look.
  return WriteText(out + ".partial", Replay_Write(start, ReplayResult(), beam[0].held)) ? 1 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string packs = argv[1], cmd = argv[2];
  LevelReplay game(packs);
  if (!game.Ready()) {
    std::fprintf(stderr, "the packs in %s do not load\n", packs.c_str());
    return 1;
  }
  if (cmd == "play" || cmd == "stamp") {
    ReplayScript script;
    if (!Load(argv[3], script)) return 1;
    std::string dump;
    uint32_t every = 60;
    for (int i = 4; i + 1 < argc; i += 2) {
      if (std::strcmp(argv[i], "--dump") == 0) dump = argv[i + 1];
      if (std::strcmp(argv[i], "--every") == 0) every = static_cast<uint32_t>(std::atoi(argv[i + 1]));
    }
    std::vector<uint32_t> used;
    const ReplayResult r = PlayAll(game, script, &used, dump, every);
    Print(argv[3], r);
    if (std::getenv("VOSTREL_SOLVER_LOOK") != nullptr) {
      const LevelReplay::View v = game.Look();
      std::printf("hero %d,%d state %d\n", v.heroX, v.heroY, v.heroState);
      for (const auto& b : v.ladders) std::printf("ladder %d,%d-%d,%d\n", b.left, b.top, b.right, b.bottom);
      for (const auto& b : v.goalItems) std::printf("item %d,%d-%d,%d\n", b.left, b.top, b.right, b.bottom);
    }
    if (cmd == "stamp") {
      used.resize(std::min<size_t>(used.size(), std::max<size_t>(script.held.size(), 1)));
      return WriteText(argv[3], Replay_Write(script.start, r, used)) ? 0 : 1;
    }
    if (script.hasExpect && (r.end != script.expect.end || r.frames != script.expect.frames ||
                             r.checksum != script.expect.checksum || r.score != script.expect.score)) {
      std::printf("differs from the header\n");
      return 1;
    }
    return 0;
  }
  if (cmd == "solve") {
    ReplayStart start;
    int i = 3;
    if (argc > 5 && std::strcmp(argv[3], "level") == 0) {
      start.level = static_cast<uint8_t>(std::atoi(argv[4]));
      i = 5;
    } else if (argc > 6 && std::strcmp(argv[3], "instant") == 0) {
      start.instant = true;
      start.letter = static_cast<uint8_t>(argv[4][0]);
      start.counter = static_cast<uint32_t>(std::atoi(argv[5]));
      i = 6;
    } else {
      return Usage();
    }
    if (i >= argc) return Usage();
    const std::string out = argv[i++];
    Options o;
    for (; i + 1 < argc; i += 2) {
      const std::string opt = argv[i];
      if (opt == "--beam") o.beam = static_cast<uint32_t>(std::atoi(argv[i + 1]));
      else if (opt == "--step") o.step = static_cast<uint32_t>(std::atoi(argv[i + 1]));
      else if (opt == "--seconds") o.seconds = static_cast<uint32_t>(std::atoi(argv[i + 1]));
      else if (opt == "--prefix") o.prefix = argv[i + 1];
      else if (opt == "--look") o.look = static_cast<uint32_t>(std::atoi(argv[i + 1]));
      else return Usage();
    }
    if (o.beam == 0 || o.step == 0) return Usage();
    return Solve(game, start, out, o);
  }
  return Usage();
}
