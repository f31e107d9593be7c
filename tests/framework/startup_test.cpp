// Start-up and shut-down of an application through the core events: the
// order of the callbacks, each failure with its message, the return value.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "framework_rig.h"
#include "loaders/yldr_3ds.h"
#include "loaders/yldr_bmp.h"
#include "loaders/yldr_gif.h"
#include "loaders/yldr_jpg.h"
#include "loaders/yldr_ms3d.h"
#include "loaders/yldr_png.h"
#include "loaders/yldr_register.h"
#include "loaders/yldr_tga.h"
#include "loaders/yldr_y3d.h"
#include "tests/support/temp_dir.h"

namespace startup_test {

using Log = std::vector<std::string>;

std::string Narrow(const char16_t* text) {
  std::string s;
  for (; *text != 0; ++text) s += static_cast<char>(*text);
  return s;
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetHost(); }
  void TearDown() override {
    g_makeApp = nullptr;
    EXPECT_EQ(ycHostWinOpenCount(), 0u) << "a descriptor or mapping was left open";
    ResetHost();
  }

  // Runs a LogApp that quits in its frame `frames`; the factory sets the
  // start-up record's result. Answers the process's return value.
  int Run(uint32_t frames = 2, uint32_t factoryResult = 0) {
    g_makeApp = [this, frames, factoryResult](YARVSTARTUP* s) {
      s->result = factoryResult;
      auto* app = new LogApp(&log);
      app->logKeys = false;
      app->answer = [this](const std::string& name) {
        auto it = answers.find(name);
        return it == answers.end() ? 0 : it->second;
      };
      app->changeFramework = frameworkConfig;
      app->changeDisplay = displayConfig;
      app->onFrame = [frames](LogApp& a, uint32_t frame) {
        if (frame == frames) a.Quit();
      };
      app->onDestroy = [this](LogApp& a) {
        errorText = Narrow(a.errorText);
        finalStatus = a.status;
        connections = 0;
        for (ClassYConnect* c : a.coreData.connect) connections += c != nullptr;
        connectionCount = a.frameworkConfig.connections;
      };
      return app;
    };
    return RunProcess();
  }

  Log log;
  std::map<std::string, int> answers;
  std::function<void(YFRAMEWORKCONFIG*)> frameworkConfig;
  std::function<void(YDISPLAYCONFIG*)> displayConfig;
  std::string errorText;
  int finalStatus = -1;
  int connections = -1;
  int connectionCount = -1;
};

const Log kStartup = {"OnFrameworkConfig", "OnDisplayConfig", "OnInit", "OnPluginLoad", "OnDisplayInit"};

Log Concat(Log a, const Log& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(StartupTest, AWholeRunCallsEverySlotOfItsLifeInOrder) {
  EXPECT_EQ(Run(3, 42), 42);  // the factory's result is the process's
  EXPECT_EQ(log, Concat(kStartup, {"OnNextFrame", "OnNextFrame", "OnNextFrame", "OnExit", "~"}));
  EXPECT_EQ(finalStatus, YARV_ENDED);
  EXPECT_EQ(errorText, "");
  EXPECT_EQ(ycHostRunPasses(), 3u);  // Quit ends the loop after the pass it came in
}

TEST_F(StartupTest, ConfigurationCallbacksThatFailEndTheProgramWithoutOnExit) {
  answers["OnFrameworkConfig"] = 5;
  EXPECT_EQ(Run(1, 9), 9);
  EXPECT_EQ(log, (Log{"OnFrameworkConfig", "~"}));
  EXPECT_EQ(finalStatus, YARV_STARTING);
  log.clear();
  answers = {{"OnDisplayConfig", 1}};
  Run(1);
  EXPECT_EQ(log, (Log{"OnFrameworkConfig", "OnDisplayConfig", "~"}));
}

struct ConfigCase {
  uint8_t orientation;
  uint32_t maxFps;
  const char* error;  // null: starts
};

TEST_F(StartupTest, ChecksOfTheConfiguration) {
  const ConfigCase cases[] = {
      {0, 0, nullptr},  // no cap
      {0, 5, nullptr},
      {7, 60, nullptr},
      {0, 1, "FPS can't be locked below 5"},
      {0, 4, "FPS can't be locked below 5"},
      {8, 60, "Unknown display rotation"},
      {8, 3, "Unknown display rotation"},  // the rotation is checked first
  };
  for (const ConfigCase& c : cases) {
    log.clear();
    frameworkConfig = [c](YFRAMEWORKCONFIG* f) { f->maxFps = c.maxFps; };
    displayConfig = [c](YDISPLAYCONFIG* d) {
      d->orientation = c.orientation;
    };
    Run(1);
    SCOPED_TRACE(std::to_string(c.orientation) + " / " + std::to_string(c.maxFps));
    if (c.error == nullptr) {
      EXPECT_EQ(log, Concat(kStartup, {"OnNextFrame", "OnExit", "~"}));
      EXPECT_EQ(errorText, "");
    } else {
      EXPECT_EQ(log, (Log{"OnFrameworkConfig", "OnDisplayConfig", "~"}));
      EXPECT_EQ(errorText, c.error);
    }
  }
}

TEST_F(StartupTest, ConnectionsAreCreatedUpToSixteen) {
  for (uint8_t asked : {0, 1, 16, 20}) {
    frameworkConfig = [asked](YFRAMEWORKCONFIG* f) { f->connections = asked; };
    Run(1);
    const int expected = asked > 16 ? 16 : asked;
    EXPECT_EQ(connections, expected) << int(asked);
    EXPECT_EQ(connectionCount, expected) << int(asked);
  }
}

TEST_F(StartupTest, AWindowThatCannotBeCreatedEndsStartUpClosingWhatOpened) {
  // "/dev/mem" failing or its registers not mapping fail like "/dev/fb0":
  // with the message, no event 18 or 19, nothing left open (TearDown).
  for (uint32_t failure : {YC_HOSTWIN_FAIL_FRAMEBUFFER, YC_HOSTWIN_FAIL_MEMORY, YC_HOSTWIN_FAIL_MAP}) {
    log.clear();
    ResetHost();
    ycHostWinFail(failure);
    EXPECT_EQ(Run(1, 3), 3);
    EXPECT_EQ(log, (Log{"OnFrameworkConfig", "OnDisplayConfig", "~"})) << failure;
    EXPECT_EQ(errorText, "Can't create window") << failure;
    EXPECT_EQ(finalStatus, YARV_STARTING);
    EXPECT_EQ(ycHostRunPasses(), 0u);
  }
}

TEST_F(StartupTest, CallbacksThatFailAfterTheWindowEndStartUpWithOnExit) {
  const char* failing[] = {"OnInit", "OnPluginLoad", "OnDisplayInit"};
  for (const char* name : failing) {
    log.clear();
    answers = {{name, 6}};
    Run(1);
    Log expected = {"OnFrameworkConfig", "OnDisplayConfig"};
    for (const std::string step : {"OnInit", "OnPluginLoad", "OnDisplayInit"}) {
      expected.push_back(step);
      if (step == name) break;
    }
    expected.push_back("OnExit");  // no frame, but the shut-down runs
    expected.push_back("~");
    EXPECT_EQ(log, expected) << name;
    EXPECT_EQ(finalStatus, YARV_ENDED);
    EXPECT_EQ(ycHostRunPasses(), 0u);
  }
}

TEST_F(StartupTest, ADisplayThatDoesNotOpenEndsStartUpWithItsMessage) {
  ycHostDspFail(YC_HOSTDSP_FAIL_CREATE);
  Run(1);
  EXPECT_EQ(log, Concat(Log{"OnFrameworkConfig", "OnDisplayConfig", "OnInit", "OnPluginLoad"}, {"OnExit", "~"}));
  EXPECT_EQ(errorText, "Couldn't open the display device");
  log.clear();
  ycHostDspReset();
  ycHostDspSetMode(320, 240, 12);  // a depth the display cannot use
  Run(1);
  EXPECT_EQ(log, Concat(Log{"OnFrameworkConfig", "OnDisplayConfig", "OnInit", "OnPluginLoad"}, {"OnExit", "~"}));
}

TEST_F(StartupTest, TheApplicationSeesItsCommandLineAndFolder) {
  std::string commandLine, folder;
  g_makeApp = [&](YARVSTARTUP* s) {
    commandLine = s->commandLine;
    auto* app = new LogApp(nullptr);
    app->onFrame = [&](LogApp& a, uint32_t) {
      EXPECT_STREQ(a.yarvData.commandLine, "level 3");
      folder = Narrow(a.yarvData.wideText);
      a.Quit();
    };
    return app;
  };
  int32_t error = 0;
  YC_INSTANCEOBJ* instance = ycInstCreate(error, 0);
  ASSERT_NE(instance, nullptr);
  ycInstSetCommandline(instance, u"level 3");
  ycEvent event{YC_EVENT_START, 0, 0, 0};
  ycOnEvent(instance, &event);
  event.type = YC_EVENT_EXIT;
  ycOnEvent(instance, &event);
  EXPECT_EQ(ycInstGetGlobal(instance, 0), 0u);  // the application is gone
  ycInstDelete(instance);
  EXPECT_EQ(commandLine, "level 3");
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
}

TEST_F(StartupTest, WithoutAnApplicationTheFactorysResultIsReturned) {
  g_makeApp = [](YARVSTARTUP* s) {
    s->result = 17;
    return nullptr;
  };
  EXPECT_EQ(RunProcess(), 17);
}

TEST_F(StartupTest, TheApplicationIdIsAnsweredWithoutAnApplication) {
  int32_t error = 0;
  YC_INSTANCEOBJ* instance = ycInstCreate(error, 0);
  ycEvent event{YC_EVENT_APPID, 0, 0, 0};
  EXPECT_EQ(ycOnEvent(instance, &event), 1u);
  EXPECT_EQ(event.param1, 0x10202C78u);
  event = {YC_EVENT_FRAME, 0, 0, 0};
  EXPECT_EQ(ycOnEvent(instance, &event), 0u);  // no application: nothing to do
  ycInstDelete(instance);
}

// Under a file size limit of 0 (ulimit -f 0) the first write to a file once
// ended the process (SIGXFSZ), the file cut short and nothing told; a write
// to a pipe whose reader had gone (stderr piped into `head`, a sound FIFO
// whose player quit) ended it too (SIGPIPE), its game unsaved. For the run
// both signals are ignored: the writes fail with EFBIG and EPIPE, which the
// writers see and tell. The process gets its own dispositions back after
// the run.
TEST_F(StartupTest, DeliberateAWritePastTheFileSizeLimitOrIntoAPipeNoOneReadsFailsInsteadOfEndingTheProcess) {
  TempDir dir;
  const std::string file = dir.file("written");
  const pid_t child = fork();
  if (child == 0) {
    // The outcome is the child's status: 0 the writes failed with EFBIG and
    // EPIPE and the default dispositions came back; 10 the file write went
    // through; 11 it failed otherwise; 12 no application ran; 13 not given
    // back; 14 the pipe write went through or failed otherwise.
    signal(SIGXFSZ, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_FSIZE, &none) != 0) _exit(20);
    int ends[2];
    if (pipe(ends) != 0) _exit(21);
    close(ends[0]);  // no reader
    int outcome = 12;
    g_makeApp = [&](YARVSTARTUP*) {
      auto* app = new LogApp(nullptr);
      app->onFrame = [&](LogApp& a, uint32_t) {
        const int descriptor = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        errno = 0;
        outcome = write(descriptor, "x", 1) == 1 ? 10 : errno == EFBIG ? 0 : 11;
        close(descriptor);
        errno = 0;
        if (outcome == 0 && (write(ends[1], "x", 1) >= 0 || errno != EPIPE)) outcome = 14;
        a.Quit();
      };
      return app;
    };
    RunMain({"--headless", "--frames", "3", "--dump-dir", dir.path()});
    struct sigaction fileSize {};
    struct sigaction brokenPipe {};
    sigaction(SIGXFSZ, nullptr, &fileSize);
    sigaction(SIGPIPE, nullptr, &brokenPipe);
    _exit(outcome == 0 && (fileSize.sa_handler != SIG_DFL || brokenPipe.sa_handler != SIG_DFL) ? 13 : outcome);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ("", ReadFile(file));
}

}  // namespace

namespace startup_test {

struct Filler : ClassYLoaderBase {};

TEST(RegisterDisplayLoaders, ReadersGoInTheirOrderUntilTheDisplayIsFull) {
  {
    ClassYDisplay display;
    EXPECT_EQ(RegisterDisplayLoaders(&display), 1u);
    EXPECT_NE(dynamic_cast<YLoader_BMP*>(display.loaders[0]), nullptr);
    EXPECT_NE(dynamic_cast<YLoader_GIF*>(display.loaders[1]), nullptr);
    EXPECT_NE(dynamic_cast<YLoader_PNG*>(display.loaders[2]), nullptr);
    EXPECT_NE(dynamic_cast<YLoader_JPG*>(display.loaders[3]), nullptr);
    EXPECT_NE(dynamic_cast<YLoader_TGA*>(display.loaders[4]), nullptr);
    EXPECT_NE(dynamic_cast<YLoader_3DS*>(display.loaders[5]), nullptr);
    EXPECT_NE(dynamic_cast<YLoader_MS3D*>(display.loaders[6]), nullptr);
    EXPECT_NE(dynamic_cast<YLoader_Y3D*>(display.loaders[7]), nullptr);
    EXPECT_EQ(display.loaders[8], nullptr);
  }
  ClassYDisplay display;
  for (int i = 0; i < 14; ++i) ASSERT_EQ(display.RegisterLoader(new Filler), 1u);
  EXPECT_EQ(RegisterDisplayLoaders(&display), 0u);  // PNG finds no slot and is deleted
  EXPECT_NE(dynamic_cast<YLoader_BMP*>(display.loaders[14]), nullptr);
  EXPECT_NE(dynamic_cast<YLoader_GIF*>(display.loaders[15]), nullptr);
}

}  // namespace
