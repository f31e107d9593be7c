// The real program (game/vostrel) and its command line: what it cannot do
// it refuses before anything runs, with a message naming the fault and
// status 2; an output that fails while it runs ends the run with status 1;
// SIGINT and SIGTERM end a headless run as quitting does, its recording and
// "game.cfg" written.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/game/unprivileged.h"
#include "tests/support/temp_dir.h"

namespace program_command_line {

struct Outcome {
  int status = -1;  // the exit status, or -1 when it did not exit by itself
  std::string err;
};

// Starts the program headless in folder (its packs linked in as res/) with
// args and, when sound is given, VOSTREL_SOUND; stderr goes to
// folder/stderr.txt. The child's SIGINT and SIGTERM are the default ones,
// whatever the test runner was started with.
// With fileLimit, no file of the program grows past that many bytes: a
// write beyond fails (EFBIG), as on a full disk.
pid_t Start(const std::string& folder, const std::vector<std::string>& args, const char* sound = "null",
            rlim_t fileLimit = RLIM_INFINITY) {
  const std::string errName = folder + "/stderr.txt";
  const pid_t child = fork();
  if (child == 0) {
    const int err = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int none = open("/dev/null", O_WRONLY);
    if (err < 0 || none < 0 || dup2(none, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.c_str()) != 0) _exit(127);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{fileLimit, fileLimit};
    if (fileLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    if (sound != nullptr) setenv("VOSTREL_SOUND", sound, 1);
    std::vector<std::string> all = {VOSTREL_PROGRAM, "--headless"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(VOSTREL_PROGRAM, argv.data());
    _exit(127);
  }
  return child;
}

// Waits for the program to end; one that is still running after a minute is
// killed (status -1), so that a run that does not stop fails the test
// instead of hanging it.
Outcome Finish(const std::string& folder, pid_t child) {
  Outcome outcome;
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 6000 && child > 0 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (child > 0 && ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  } else if (ended == child && WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  }
  outcome.err = ReadFile(folder + "/stderr.txt");
  return outcome;
}

Outcome RunToEnd(const std::string& folder, const std::vector<std::string>& args, const char* sound = "null",
                 rlim_t fileLimit = RLIM_INFINITY) {
  return Finish(folder, Start(folder, args, sound, fileLimit));
}

// A run with nothing for the sanitizers (in a sanitizer build) to report.
bool Clean(const Outcome& run) {
  return run.err.find("Sanitizer") == std::string::npos && run.err.find("runtime error") == std::string::npos;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// Whether a name in the folder starts with prefix (a temporary file left).
bool AnyNamed(const TempDir& dir, const std::string& prefix) {
  DIR* listing = opendir(dir.path().c_str());
  bool found = false;
  while (const dirent* e = listing != nullptr ? readdir(listing) : nullptr)
    found = found || std::string(e->d_name).compare(0, prefix.size(), prefix) == 0;
  if (listing != nullptr) closedir(listing);
  return found;
}

bool IsFifo(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

bool MakeSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (s >= 0) close(s);
  return bound;
}

// A folder the program can run in: its packs, and room for anyone to write
// (the unprivileged cases run there as another user).
void Prepare(const TempDir& dir) {
  ASSERT_EQ(0, chmod(dir.path().c_str(), 0777));
  ASSERT_EQ(0, symlink(VOSTREL_PACK_DIR, dir.file("res").c_str()));
}

struct Refusal {
  std::vector<std::string> args;
  const char* sound;
  const char* said;  // in the message
};

// Deliberate: the program once handed every option it did not know to the
// game, which ran without a word (a misspelt "--frames" ran 300 frames),
// and took outputs it could not write and sound choices no driver answers
// to, ending with status 0.
TEST(ProgramCommandLine, DeliberateWhatItCannotDoIsRefusedBeforeItRunsWithStatus2) {
  const Refusal cases[] = {
      // Options no one takes: a typing error must not change the run.
      {{"--frame", "10"}, "null", "vostrel: unknown option --frame (--help lists the options)"},
      {{"--seeds", "1"}, "null", "vostrel: unknown option --seeds "},
      {{"--bogus"}, "null", "vostrel: unknown option --bogus "},
      {{"-h"}, "null", "vostrel: unknown option -h "},
      {{"--seed", "3", "level", "2"}, "null", "vostrel: unexpected argument level "},
      // No limit: a headless run would never end.
      {{"--frames", "0"}, "null", "--frames wants a number from 1, not 0"},
      // Outputs that cannot be written, with the system's reason.
      {{"--dump-dir", "file/pictures"}, "null", "no pictures can go to file/pictures: file is a file, not a folder"},
      {{"--dump-dir", "file"}, "null", "no pictures can go to file: file is a file, not a folder"},
      {{"--record", "missing/run.rec"}, "null",
       "cannot create the recording missing/run.rec: No such file or directory"},
      {{"--record", "folder"}, "null", "cannot create the recording folder: Is a directory"},
      {{}, "bogus", "vostrel: VOSTREL_SOUND=bogus is none of oss, oss:DEVICE, wav:FILE, null, sdl, fail"},
      {{}, "wav:", "vostrel: VOSTREL_SOUND=wav: names no file"},
      {{}, "oss:", "vostrel: VOSTREL_SOUND=oss: names no device"},
      {{}, "wav:missing/sound.wav", "cannot create missing/sound.wav: No such file or directory"},
      // What is no file is never opened, let alone waited on (a FIFO
      // without a reader once held the run before its first frame).
      {{"--record", "fifo"}, "null", "vostrel: cannot create the recording fifo: it is a FIFO, not a file"},
      {{"--record", "link"}, "null", "cannot create the recording link: it is a FIFO, not a file"},
      {{"--record", "socket"}, "null", "cannot create the recording socket: it is a socket, not a file"},
      {{"--record", "/dev/null"}, "null", "cannot create the recording /dev/null: it is a device, not a file"},
      {{}, "wav:fifo", "vostrel: VOSTREL_SOUND=wav:fifo: cannot create fifo: it is a FIFO, not a file"},
      {{}, "wav:/dev/full", "cannot create /dev/full: it is a device, not a file"},
      {{"--dump-dir", "pictures"}, "null",
       "vostrel: no pictures can go to pictures: cannot write pictures/frame00299.bmp: it is a FIFO, not a file"},
  };
  for (const Refusal& c : cases) {
    TempDir dir;
    Prepare(dir);
    WriteFile(dir.file("file"), "not a folder");
    ASSERT_EQ(0, mkdir(dir.file("folder").c_str(), 0755));
    ASSERT_EQ(0, mkfifo(dir.file("fifo").c_str(), 0644));
    ASSERT_EQ(0, symlink("fifo", dir.file("link").c_str()));
    ASSERT_TRUE(MakeSocket(dir.file("socket")));
    ASSERT_EQ(0, mkdir(dir.file("pictures").c_str(), 0755));
    ASSERT_EQ(0, mkfifo(dir.file("pictures/frame00299.bmp").c_str(), 0644));  // the headless run's last frame
    const Outcome run = RunToEnd(dir.path(), c.args, c.sound);
    std::string shown = c.sound;
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown + "\nstderr:\n" + run.err);
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.err.find(c.said));
    // One line, and nothing ran: no game.cfg, no pictures.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
    EXPECT_FALSE(Exists(dir.file("game.cfg")));
    EXPECT_FALSE(Exists(dir.file("frames")));
    EXPECT_TRUE(IsFifo(dir.file("fifo")));
    EXPECT_TRUE(IsFifo(dir.file("pictures/frame00299.bmp")));
  }
}

TEST(ProgramCommandLine, HelpSaysWhatFramesTakes) {
  TempDir dir;
  Prepare(dir);
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(dir.file("help.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || dup2(out, 1) < 0) _exit(127);
    execl(VOSTREL_PROGRAM, VOSTREL_PROGRAM, "--help", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = -1;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string help = ReadFile(dir.file("help.txt"));
  EXPECT_NE(std::string::npos, help.find("--frames N       end after N frames, N from 1")) << help;
  EXPECT_NE(std::string::npos, help.find("made if missing")) << help;
}

TEST(ProgramCommandLine, MakesTheMissingFoldersOfItsPicturesAndSaysWhereTheyGo) {
  TempDir dir;
  Prepare(dir);
  const Outcome run = RunToEnd(dir.path(), {"--frames", "2", "--dump-dir", "new/deeper/pictures"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_TRUE(Clean(run)) << run.err;
  EXPECT_TRUE(Exists(dir.file("new/deeper/pictures/frame00001.bmp"))) << run.err;
  // The first line says what the run does, in the program's own words.
  EXPECT_EQ(0u, run.err.find("vostrel: running headless on the virtual clock for 2 frames; pictures go to /"))
      << run.err;
  EXPECT_NE(std::string::npos, run.err.find("/new/deeper/pictures/\n")) << run.err;
}

// Deliberate: a picture that could not be written was once told, and the run
// went on to end with status 0, as if every picture were there.
TEST(ProgramCommandLine, DeliberateAPictureThatCannotBeWrittenEndsTheRunThereWithStatus1) {
  TempDir dir;
  Prepare(dir);
  ASSERT_EQ(0, mkdir(dir.file("pictures").c_str(), 0755));
  ASSERT_EQ(0, mkdir(dir.file("pictures/frame00002.bmp").c_str(), 0755));  // in the way of frame 2
  const Outcome run = RunToEnd(dir.path(), {"--frames", "10", "--dump", "0,2,4", "--dump-dir", "pictures"});
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_TRUE(Clean(run)) << run.err;
  EXPECT_NE(std::string::npos,
            run.err.find("vostrel: could not write pictures/frame00002.bmp: Is a directory; the run ends here\n"))
      << run.err;
  EXPECT_NE(std::string::npos, run.err.find("vostrel: headless run of 3 frames;")) << run.err;
  EXPECT_TRUE(Exists(dir.file("pictures/frame00000.bmp")));
  EXPECT_FALSE(Exists(dir.file("pictures/frame00004.bmp")));
  EXPECT_TRUE(Exists(dir.file("game.cfg")));  // it ended as quitting does
}

TEST(ProgramCommandLine, DeliberateASoundFileThatCannotBeWrittenEndsTheRunWithStatus1) {
  TempDir dir;
  Prepare(dir);
  WriteFile(dir.file("sound.wav"), "an earlier run's sound");
  // It opens, and a write fails once the file reaches 64 KB (about 0.4 s of
  // sound), long before the last frame: a disk that is full.
  const Outcome run = RunToEnd(dir.path(), {"--frames", "100"}, "wav:sound.wav", 64 * 1024);
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_TRUE(Clean(run)) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("vostrel: could not write the sound file sound.wav: File too large\n"))
      << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("headless run of 100 frames")) << run.err;
  EXPECT_TRUE(Exists(dir.file("game.cfg")));
  // A sound file cut short is not kept; the one before stays as it was.
  EXPECT_EQ("an earlier run's sound", ReadFile(dir.file("sound.wav")));
  EXPECT_FALSE(AnyNamed(dir, "sound.wav.new"));
}

// The recording is written when the run ends; a write that fails there
// fails the run (status 1) with the system's reason, and leaves the file
// that was there before as it was.
TEST(ProgramCommandLine, ARecordingWhoseWriteFailsEndsWithStatus1) {
  TempDir dir;
  Prepare(dir);
  WriteFile(dir.file("run.rec"), "an earlier recording");
  // 600 frames need some 1.2 KB of recording; "game.cfg" (640 bytes) fits.
  const Outcome run =
      RunToEnd(dir.path(), {"--frames", "600", "--dump", "100000", "--record", "run.rec"}, "null", 1024);
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_TRUE(Clean(run)) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("vostrel: could not write the recording run.rec: File too large\n"))
      << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("input recorded")) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("vostrel: headless run of 600 frames\n")) << run.err;
  EXPECT_EQ("an earlier recording", ReadFile(dir.file("run.rec")));
  EXPECT_FALSE(AnyNamed(dir, "run.rec.new"));
  EXPECT_TRUE(Exists(dir.file("game.cfg")));
}

// Folders the user may not write in: root could, so these run as nobody.
TEST(ProgramCommandLine, DeliberateOutputsInAFolderItMayNotWriteAreRefusedWithTheSystemsReason) {
  TempDir dir;
  Prepare(dir);
  ASSERT_EQ(0, mkdir(dir.file("locked").c_str(), 0555));
  const Refusal cases[] = {
      {{"--dump-dir", "locked"}, "null", "no pictures can go to locked: cannot write in locked: Permission denied"},
      {{"--dump-dir", "locked/pictures"}, "null",
       "no pictures can go to locked/pictures: cannot write in locked: Permission denied"},
      {{"--record", "locked/run.rec"}, "null", "cannot create the recording locked/run.rec: Permission denied"},
      {{}, "wav:locked/sound.wav", "cannot create locked/sound.wav: Permission denied"},
  };
  for (const Refusal& c : cases) {
    std::string err;
    const int result = RunUnprivileged([&] {
      const Outcome run = RunToEnd(dir.path(), c.args, c.sound);
      if (run.status != 2) return 1;
      return run.err.find(c.said) != std::string::npos ? 0 : 2;
    });
    ASSERT_NE(kUnprivilegedNoDrop, result);
    EXPECT_EQ(0, result) << c.said << "\nstderr:\n" << ReadFile(dir.file("stderr.txt"));
  }
}

// Title: Adventure (keys as a player presses them), then the map.
const char* const kKeys = "760 +B\n762 -B\n850 +B\n852 -B\n";
constexpr const char* kShownFrame = "frame01000.bmp";

void StopsAsQuittingDoes(int signal, const char* name) {
  TempDir dir;
  Prepare(dir);
  WriteFile(dir.file("keys.txt"), kKeys);
  const pid_t child = Start(dir.path(), {"--seed", "7", "--keys", "keys.txt", "--record", "run.rec", "--frames",
                                         "100000000", "--dump", "1000", "--dump-dir", "recorded"});
  ASSERT_GT(child, 0);
  // In the loop once frame 1000 is kept; the signal comes some frames later.
  for (int i = 0; i < 2000 && !Exists(dir.file(std::string("recorded/") + kShownFrame)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(child, signal);
  const Outcome run = Finish(dir.path(), child);
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_TRUE(Clean(run)) << run.err;
  EXPECT_NE(std::string::npos, run.err.find(std::string("vostrel: ") + name + ": the run ends as on quitting"))
      << run.err;
  EXPECT_NE(std::string::npos, run.err.find("vostrel: input recorded in run.rec")) << run.err;
  EXPECT_TRUE(Exists(dir.file("game.cfg"))) << run.err;
  // The recording plays back to the same frame, from the same start (no
  // saved game).
  ASSERT_EQ(0, rename(dir.file("game.cfg").c_str(), dir.file("saved.cfg").c_str()));
  const Outcome played =
      RunToEnd(dir.path(), {"--play", "run.rec", "--frames", "1001", "--dump", "1000", "--dump-dir", "played"});
  EXPECT_EQ(0, played.status) << played.err;
  EXPECT_TRUE(Clean(played)) << played.err;
  const std::string recorded = ReadFile(dir.file(std::string("recorded/") + kShownFrame));
  ASSERT_FALSE(recorded.empty());
  EXPECT_TRUE(recorded == ReadFile(dir.file(std::string("played/") + kShownFrame)));
}

TEST(ProgramCommandLine, SigtermEndsAHeadlessRunAsQuittingDoes) { StopsAsQuittingDoes(SIGTERM, "SIGTERM"); }
TEST(ProgramCommandLine, SigintEndsAHeadlessRunAsQuittingDoes) { StopsAsQuittingDoes(SIGINT, "SIGINT"); }

}  // namespace program_command_line
