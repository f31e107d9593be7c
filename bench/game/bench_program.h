// What the whole-program benchmarks (game_frame, replay_frames) share: a
// loading screen of their own that fills the graphics one step a frame, and
// the headless run of the program in a scratch folder over the game's packs.
#pragma once
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/cevent.h"
#include "game/main.h"
#include "platform/host.h"

namespace bench {

// One graphics step a frame on the loading screen's slot; true once every
// step has run (a failed step has set the quit index and said so).
inline bool LoadStep(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message, uint32_t& step) {
  if (*message == MSG_ENTER) {
    step = 1;
    *message = MSG_FRAME;
  }
  app->graphics.Clear(buffer, 0);
  if (step > 12) return true;
  if (!app->graphics.ScriptLoad(step)) {
    std::fprintf(stderr, "loading step %u failed\n", step);
    *screen = SCREEN_QUIT;
  }
  ++step;
  return false;
}

// A name taken from the current folder.
inline std::string Absolute(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return name;
  return std::string(cwd) + "/" + name;
}

// The pack folder: the build's (VOSTREL_BENCH_PACKS), or the first argument
// that is not an option; plain gets the arguments that are not options
// (Google Benchmark's, which scripts/bench passes to every program, are not
// ours). Relative names are taken from the current folder.
inline std::string PackFolder(int argc, char** argv, std::vector<std::string>& plain) {
#ifdef VOSTREL_BENCH_PACKS
  std::string packs = VOSTREL_BENCH_PACKS;
#else
  std::string packs = "res";
#endif
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--", 2) != 0) plain.push_back(argv[i]);
  if (!plain.empty()) packs = plain[0];
  return Absolute(packs);
}

// Runs the program headless for at most frames frames, sound off, seed 7, in
// a scratch folder of its own whose res/ is packs, and removes what the run
// leaves there (game.cfg, log.txt, the last frame's picture). The program's result,
// or -1 when there is no folder to run in.
inline int RunHeadless(const char* name, const std::string& packs, uint32_t frames) {
  char folder[] = "/tmp/vostrel_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0 || symlink(packs.c_str(), "res") != 0) {
    std::fprintf(stderr, "no working folder\n");
    return -1;
  }
  setenv("VOSTREL_SOUND", "fail", 1);
  ycHostRunReset();
  std::vector<std::string> args = {name, "--headless", "--frames", std::to_string(frames), "--seed", "7"};
  std::vector<char*> av;
  for (std::string& a : args) av.push_back(&a[0]);
  const int rc = ycMain(static_cast<int>(av.size()), av.data());
  if (DIR* dumps = opendir("frames")) {
    while (dirent* e = readdir(dumps))
      if (e->d_name[0] != '.') unlink((std::string("frames/") + e->d_name).c_str());
    closedir(dumps);
    rmdir("frames");
  }
  unlink("res");
  unlink("game.cfg");
  unlink("log.txt");
  if (chdir("/") == 0) rmdir(folder);
  return rc;
}

}  // namespace bench
