// The host's window back end on an X server of the test's own (Xvfb): a
// known frame read back from the window, the keyboard as the keypad, closing
// and restoring the window, and SDL2's audio as the default sound output.
// Skipped where Xvfb cannot be started.
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework_rig.h"
#include "tests/support/temp_dir.h"
#include "platform/cwindow_sdl.h"
#include "sound/yss_driver.h"
#include "sound/yss_sdl_driver.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOSTREL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VOSTREL_ASAN 1
#endif
#ifdef VOSTREL_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using Log = std::vector<std::string>;

class Window : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* program = "/usr/bin/Xvfb";
    if (access(program, X_OK) != 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    xvfb_ = fork();
    if (xvfb_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server goes with the test, however it ends
      close(fds[0]);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      dup2(quiet, 2);
      const std::string fd = std::to_string(fds[1]);
      execl(program, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (xvfb_ > 0 && poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      StopXvfb();
      return;
    }
    display_ = ":" + number;
  }
  static void TearDownTestSuite() { StopXvfb(); }
  static void StopXvfb() {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
    xvfb_ = -1;
  }

  void SetUp() override {
    if (display_.empty()) GTEST_SKIP() << "no Xvfb to show a window on";
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ResetHost();
    ycHostRunMode(YC_HOSTRUN_WINDOW, 2);
  }
  void TearDown() override {
    g_makeApp = nullptr;
    ResetHost();
  }

  // Runs a LogApp that draws the known frame, for at most `frames` frames.
  Log Run(uint32_t frames, std::function<void(LogApp&, uint32_t)> onFrame) {
    Log log;
    ycHostRunFrameLimit(frames);
    g_makeApp = [&](YARVSTARTUP*) {
      auto* app = new LogApp(&log);
      app->logKeys = true;
      app->onFrame = [&](LogApp& a, uint32_t frame) {
        Y2DSurface& b = a.display.buffer;
        tagRECT left, right;
        SetRect(&left, 0, 0, 160, 240);
        SetRect(&right, 160, 0, 320, 240);
        b.FillRect(&left, 0x0000FF, 0, 0);   // red (0x00BBGGRR)
        b.FillRect(&right, 0xFF0000, 0, 0);  // blue
        b.PutPixel(10, 20, 0x00FF00, 0, 0);  // one green pixel
        if (onFrame) onFrame(a, frame);
      };
      return app;
    };
    // What SDL2 loads and keeps for the process's life (its X11 and session
    // bus libraries) is not the engine's: the leak check leaves the run out.
    // The same code paths run under it headless.
#ifdef VOSTREL_ASAN
    __lsan_disable();
#endif
    RunProcess();
#ifdef VOSTREL_ASAN
    __lsan_enable();
#endif
    return log;
  }

  static pid_t xvfb_;
  static std::string display_;
};

pid_t Window::xvfb_ = -1;
std::string Window::display_;

uint32_t WindowPixel(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t x, uint32_t y) {
  return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF;
}

// The panel holds 5:6:5: how its low bits widen is the renderer's choice.
bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -7 || d > 7) return false;
  }
  return true;
}

TEST_F(Window, TheFrameShowsScaledInTheWindow) {
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  bool open = false;
  Run(3, [&](LogApp&, uint32_t frame) {
    // The second frame finds the first one presented.
    if (frame == 2) {
      open = ycHostRunWindowOpen();
      EXPECT_TRUE(ycSdlReadWindow(pixels, width, height));
    }
  });
  ASSERT_TRUE(open);
  ASSERT_EQ(width, 640u);
  ASSERT_EQ(height, 480u);
  // Every panel pixel is a 2 x 2 block of the window.
  for (uint32_t y = 0; y < 480; ++y)
    for (uint32_t x = 0; x < 640; ++x) {
      const uint32_t px = x / 2, py = y / 2;
      const uint32_t expected = px == 10 && py == 20 ? 0x00FF00 : px < 160 ? 0xFF0000 : 0x0000FF;
      ASSERT_TRUE(Near(WindowPixel(pixels, width, x, y), expected))
          << x << "," << y << ": " << std::hex << WindowPixel(pixels, width, x, y);
    }
  EXPECT_FALSE(ycHostRunWindowOpen());  // closed with the framebuffer
  EXPECT_EQ(ycHostRunPasses(), 3u);
}

void Push(Uint32 type, SDL_Keycode key = 0, Uint8 windowEvent = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_KEYDOWN || type == SDL_KEYUP) e.key.keysym.sym = key;
  if (type == SDL_WINDOWEVENT) e.window.event = windowEvent;
  SDL_PushEvent(&e);
}

TEST_F(Window, PcKeysAreTheKeypad) {
  const Log log = Run(6, [](LogApp&, uint32_t frame) {
    if (frame == 2) {
      Push(SDL_KEYDOWN, SDLK_RIGHT);
      Push(SDL_KEYDOWN, SDLK_RETURN);
      Push(SDL_KEYDOWN, SDLK_a);
      Push(SDL_KEYDOWN, SDLK_EQUALS);
    }
    if (frame == 3) {
      Push(SDL_KEYUP, SDLK_RIGHT);
      Push(SDL_KEYDOWN, SDLK_KP_MINUS);
    }
  });
  Log keys;
  for (const std::string& e : log)
    if (e.rfind("down", 0) == 0 || (e.rfind("up ", 0) == 0 && e != "up 1" && keys.size() > 0)) keys.push_back(e);
  EXPECT_EQ(keys, (Log{"down 7", "down 9", "down 13", "down 24", "up 7", "down 23"}));
}

// The program's own command line in a window, with no picture asked for
// (a window keeps none unless --dump names it): the checks made before the
// run once looked at the first picture of an empty list and crashed.
TEST_F(Window, TheCommandLineOpensTheWindowWithNoPictureAsked) {
  Log log;
  g_makeApp = [&](YARVSTARTUP*) { return new LogApp(&log); };
  TempDir dir;
  char previous[PATH_MAX];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(0, chdir(dir.path().c_str()));
  ASSERT_EQ(0, mkdir("frames", 0755));  // where pictures go, from an earlier run
  testing::internal::CaptureStderr();
#ifdef VOSTREL_ASAN
  __lsan_disable();
#endif
  const int status = RunMain({"--window", "--frames", "3"});
#ifdef VOSTREL_ASAN
  __lsan_enable();
#endif
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(0, chdir(previous));
  EXPECT_EQ(0, status);
  EXPECT_NE(said.find("vostrel: running in a window"), std::string::npos) << said;
  EXPECT_EQ(3u, ycHostRunPasses());
  EXPECT_EQ(0u, ycHostRunDumpsWritten());
  EXPECT_NE(std::find(log.begin(), log.end(), "OnExit"), log.end());
}

TEST_F(Window, ClosingTheWindowEndsTheLoop) {
  const Log log = Run(100, [](LogApp&, uint32_t frame) {
    if (frame == 2) Push(SDL_QUIT);
  });
  EXPECT_EQ(ycHostRunPasses(), 3u);  // the pass that saw it closed was the last
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "OnExit");
}

TEST_F(Window, RestoringTheWindowBringsTheApplicationBack) {
  Log frames;
  const Log log = Run(4, [](LogApp& a, uint32_t frame) {
    if (frame != 2) return;
    a.Minimize();
    Push(SDL_WINDOWEVENT, 0, SDL_WINDOWEVENT_MINIMIZED);
    Push(SDL_WINDOWEVENT, 0, SDL_WINDOWEVENT_RESTORED);
  });
  for (const std::string& e : log)
    if (e == "OnNextFrame" || e == "OnMinimize" || e == "OnRestore") frames.push_back(e);
  EXPECT_EQ(frames, (Log{"OnNextFrame", "OnNextFrame", "OnMinimize", "OnRestore", "OnNextFrame", "OnNextFrame"}));
}

TEST_F(Window, SoundGoesToSdl2WhileTheWindowIsOpen) {
  unsetenv("VOSTREL_SOUND");
  bool chosen = false;
  int opened = -99;
  Run(2, [&](LogApp&, uint32_t frame) {
    if (frame != 1) return;
    std::unique_ptr<yssDriver> driver(yssCreateDefaultDriver());
    chosen = dynamic_cast<yssSdlDriver*>(driver.get()) != nullptr;
    AudioSpec spec{44100, 0x12, 2};
    opened = driver->open(&spec, 2048, [](void*, unsigned char* buffer, int bytes) { std::memset(buffer, 0, bytes); },
                          nullptr);
    if (opened == 0) driver->close();
  });
  EXPECT_TRUE(chosen);
  EXPECT_EQ(opened, 0);
  // Without a window the host's old choice stands.
  std::unique_ptr<yssDriver> driver(yssCreateDefaultDriver());
  EXPECT_EQ(dynamic_cast<yssSdlDriver*>(driver.get()), nullptr);
}

}  // namespace
