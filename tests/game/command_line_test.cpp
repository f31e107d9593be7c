// The real program (game/vostrel) and its command line: what it cannot do
// it refuses before anything runs, with a message naming the fault and
// status 2; an output that fails while it runs ends the run with status 1;
// SIGINT and SIGTERM end a headless run as quitting does, its recording and
// "game.cfg" written, and a second one of either kind ends it at once.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/game/program_run.h"
#include "tests/game/unprivileged.h"
#include "tests/support/file_mark.h"
#include "tests/support/rendezvous.h"
#include "tests/support/temp_dir.h"

namespace program_command_line {

struct Outcome {
  int status = -1;  // the exit status, or -1 when it did not exit by itself
  std::string err;
};

// Starts the program headless in folder (its packs linked in as res/) with
// args and VOSTREL_SOUND set to sound (unset for null); stderr goes to
// folder/stderr.txt, or to errName when given. The child's SIGINT and
// SIGTERM are the default ones, whatever the test runner was started with.
// With fileLimit, no file of the program grows past that many bytes: a
// write beyond fails (EFBIG), as on a full disk.
// With hold, the child stops before it runs the program until the parent
// lets it go, so that the parent can prepare what names the child's id.
pid_t Start(const std::string& folder, const std::vector<std::string>& args, const char* sound = "null",
            std::string errName = std::string(), rlim_t fileLimit = RLIM_INFINITY, Rendezvous* hold = nullptr) {
  if (errName.empty()) errName = folder + "/stderr.txt";
  const pid_t child = fork();
  if (child == 0) {
    if (hold != nullptr && !hold->Stop()) _exit(127);
    const int err = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int none = open("/dev/null", O_WRONLY);
    if (err < 0 || none < 0 || dup2(none, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.c_str()) != 0) _exit(127);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{fileLimit, fileLimit};
    if (fileLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    if (sound != nullptr) {
      setenv("VOSTREL_SOUND", sound, 1);
    } else {
      unsetenv("VOSTREL_SOUND");
    }
    program_run::ExecHeadless(args);
  }
  return child;
}

// Waits for the program to end; one that is still running after a minute is
// killed (status -1), so that a run that does not stop fails the test
// instead of hanging it.
Outcome Finish(const std::string& folder, pid_t child) {
  Outcome outcome;
  outcome.status = program_run::Wait(child).status;
  outcome.err = ReadFile(folder + "/stderr.txt");
  return outcome;
}

Outcome RunToEnd(const std::string& folder, const std::vector<std::string>& args, const char* sound = "null",
                 rlim_t fileLimit = RLIM_INFINITY) {
  return Finish(folder, Start(folder, args, sound, std::string(), fileLimit));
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

// The names in a folder, "." and ".." aside.
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  DIR* listing = opendir(folder.c_str());
  while (const dirent* e = listing != nullptr ? readdir(listing) : nullptr)
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
  if (listing != nullptr) closedir(listing);
  return names;
}

bool IsFifo(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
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
      {{}, "oss:/nonexistent/dsp",
       "vostrel: VOSTREL_SOUND=oss:/nonexistent/dsp: cannot open the sound device /nonexistent/dsp: No such file or "
       "directory"},
      {{}, "oss:folder", "vostrel: VOSTREL_SOUND=oss:folder: cannot open the sound device folder: Is a directory"},
      {{}, "wav:missing/sound.wav", "cannot create missing/sound.wav: No such file or directory"},
      // What is no file is never opened, let alone waited on (a FIFO
      // without a reader once held the run before its first frame).
      {{"--record", "fifo"}, "null", "vostrel: cannot create the recording fifo: it is a FIFO, not a file"},
      {{"--record", "link"}, "null", "cannot create the recording link: it is a FIFO, not a file"},
      {{"--record", "socket"}, "null", "cannot create the recording socket: it is a socket, not a file"},
      // A device of the test's own (null's numbers): were it ever written
      // over, the machine's /dev/null would be left alone.
      {{"--record", "device"}, "null", "cannot create the recording device: it is a device, not a file"},
      {{}, "wav:fifo", "vostrel: VOSTREL_SOUND=wav:fifo: cannot create fifo: it is a FIFO, not a file"},
      {{}, "wav:device", "cannot create device: it is a device, not a file"},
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
    const bool device = mknod(dir.file("device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    bool wantsDevice = std::string(c.sound) == "wav:device";
    for (const std::string& a : c.args) wantsDevice = wantsDevice || a == "device";
    if (!device && wantsDevice) {
      std::printf("skipped %s: only root makes a device\n", c.said);
      continue;
    }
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

// The help is the output asked for: written into a file that cannot take
// it (a full disk), or to a stdout that was closed, it is told and the
// status is not 0.
TEST(ProgramCommandLine, HelpThatCannotBeWrittenIsAFailure) {
  TempDir dir;
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "full");
    const pid_t child = fork();
    if (child == 0) {
      const int out = open("/dev/full", O_WRONLY);
      const int err = open(dir.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
      if (closed) close(1);
      execl(VOSTREL_PROGRAM, VOSTREL_PROGRAM, "--help", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = -1;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(std::string(VOSTREL_PROGRAM) + ": could not write to stdout: " +
                  (closed ? "Bad file descriptor\n" : "No space left on device\n"),
              ReadFile(dir.file("stderr.txt")));
  }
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

TEST(ProgramCommandLine, OneFrameIsOneFrame) {
  TempDir dir;
  Prepare(dir);
  const Outcome run = RunToEnd(dir.path(), {"--frames", "1"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("vostrel: running headless on the virtual clock for 1 frame;")) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("vostrel: headless run of 1 frame; 1 picture in frames/")) << run.err;
}

// A window run asks for no picture. Beside the picture folder of an earlier
// run, its check of that folder once looked at the first picture of the
// empty list and crashed. Deliberate: where no window can be had it runs
// headless and keeps its last frame, a picture no check before the run had
// seen; it once replaced the run's own key script standing at that name,
// status 0. That picture is checked as a headless run's are, and left out,
// told, where it cannot be written.
TEST(ProgramCommandLine, DeliberateAWindowRunBesideAPictureFolderKeepsWhatStandsThere) {
  const struct {
    std::vector<std::string> args;
    bool keys;         // the file at the last frame's name is the key script
    const char* said;  // when it ran headless
  } cases[] = {
      {{"--window", "--frames", "3"}, false,
       "vostrel: running headless on the virtual clock for 3 frames; pictures go to /"},
      {{"--window", "--frames", "3", "--keys", "frames/frame00002.bmp"}, true,
       "vostrel: no picture of the last frame can go to frames: cannot write frames/frame00002.bmp: it is also an "
       "input of the run\nvostrel: running headless on the virtual clock for 3 frames\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    TempDir dir;
    Prepare(dir);
    ASSERT_EQ(0, mkdir(dir.file("frames").c_str(), 0755));
    WriteFile(dir.file("frames/frame00002.bmp"), "10 +A\n");
    const program_run::Ended ended = program_run::Wait(Start(dir.path(), c.args));
    const std::string err = ReadFile(dir.file("stderr.txt"));
    EXPECT_TRUE(ended.exited) << "signal " << ended.signal << "\n" << err;
    EXPECT_EQ(0, ended.status) << err;
    EXPECT_NE(std::string::npos, err.find("vostrel: running ")) << err;
    if (err.find("vostrel: no window can be opened; running headless\n") != std::string::npos) {
      EXPECT_NE(std::string::npos, err.find(c.said)) << err;
    }
    if (c.keys) {
      EXPECT_TRUE(ReadFile(dir.file("frames/frame00002.bmp")) == "10 +A\n") << "the key script kept";
    }
  }
}

// Deliberate: a picture that could not be written was once told, and the run
// went on to end with status 0, as if every picture were there.
TEST(ProgramCommandLine, DeliberateAPictureThatCannotBeWrittenEndsTheRunThereWithStatus1) {
  TempDir dir;
  Prepare(dir);
  ASSERT_EQ(0, mkdir(dir.file("pictures").c_str(), 0755));
  // What stands at a picture's name is refused before the run; a folder at
  // the temporary name that only this run's process id gives shows only
  // when frame 2 is written, as a disk that fills up part-way would.
  Rendezvous hold;
  ASSERT_TRUE(hold.made());
  const pid_t child = Start(dir.path(), {"--frames", "10", "--dump", "0,2,4", "--dump-dir", "pictures"}, "null",
                            std::string(), RLIM_INFINITY, &hold);
  ASSERT_GT(child, 0);
  ASSERT_TRUE(hold.AwaitStop());
  ASSERT_EQ(0, mkdir(dir.file("pictures/frame00002.bmp.new." + std::to_string(child)).c_str(), 0755));
  ASSERT_TRUE(hold.Go());
  const Outcome run = Finish(dir.path(), child);
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_TRUE(Clean(run)) << run.err;
  EXPECT_NE(std::string::npos,
            run.err.find("vostrel: could not write pictures/frame00002.bmp: File exists; the run ends here\n"))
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

// Deliberate: a sound file whose 44-byte header could not be written was
// told, then the sound opened again at 8 bits, and that second file took the
// name. Once the run has failed no sound file begins: the one there stays,
// and the failure is told once.
TEST(ProgramCommandLine, DeliberateASoundFileWhoseHeaderCannotBeWrittenLeavesTheOldOneAndIsToldOnce) {
  TempDir dir;
  Prepare(dir);
  std::string earlier;
  for (int i = 0; i < 4096; ++i) earlier += char('a' + i % 26);
  WriteFile(dir.file("x.wav"), earlier);
  // No file may grow past 16 bytes: the header fails (so does game.cfg).
  // The program's stderr is a FIFO, which no such limit cuts short; what it
  // says waits there until the test reads it after the end.
  const std::string fifo = dir.file("stderr.fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0666));
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Outcome run;
  run.status = program_run::Wait(Start(dir.path(), {"--frames", "10"}, "wav:x.wav", fifo, 16)).status;
  char chunk[4096];
  for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;) run.err.append(chunk, static_cast<size_t>(n));
  close(reader);
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_TRUE(Clean(run)) << run.err;
  const std::string said = "vostrel: could not write the sound file x.wav: File too large\n";
  const size_t at = run.err.find(said);
  EXPECT_NE(std::string::npos, at) << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("sound file", at + said.size())) << "told once\n" << run.err;
  EXPECT_TRUE(ReadFile(dir.file("x.wav")) == earlier) << "the earlier sound file stays as it was";
  EXPECT_FALSE(AnyNamed(dir, "x.wav.new"));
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
  for (const char* name : {"locked.keys", "locked.rec"}) {
    WriteFile(dir.file(name), "");
    ASSERT_EQ(0, chmod(dir.file(name).c_str(), 0));  // not even its owner
  }
  // A device of the test's own (null's numbers) that no one may open; only
  // root makes one.
  const bool device = mknod(dir.file("dsp").c_str(), S_IFCHR, makedev(1, 3)) == 0;
  if (device) {
    ASSERT_EQ(0, chmod(dir.file("dsp").c_str(), 0));
  }
  const Refusal cases[] = {
      {{"--dump-dir", "locked"}, "null", "no pictures can go to locked: cannot write in locked: Permission denied"},
      {{"--dump-dir", "locked/pictures"}, "null",
       "no pictures can go to locked/pictures: cannot write in locked: Permission denied"},
      {{"--record", "locked/run.rec"}, "null", "cannot create the recording locked/run.rec: Permission denied"},
      {{}, "wav:locked/sound.wav", "cannot create locked/sound.wav: Permission denied"},
      // A sound device of a group the user is not in.
      {{}, "oss:dsp", "VOSTREL_SOUND=oss:dsp: cannot open the sound device dsp: Permission denied"},
      // Inputs it may not read.
      {{"--keys", "locked.keys"}, "null", "cannot read the key script locked.keys: Permission denied"},
      {{"--play", "locked.rec"}, "null", "cannot play back locked.rec: Permission denied"},
  };
  for (const Refusal& c : cases) {
    if (!device && std::string(c.sound) == "oss:dsp") {
      std::printf("skipped %s: only root makes a device\n", c.said);
      continue;
    }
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

struct Unreplaceable {
  std::vector<std::string> args;
  const char* sound;
  bool unprivileged;  // run as another user than the files' owner
  const char* said;   // in the message
};

// Deliberate: names the run could not replace were found out only when the
// run had been played: another user's file in a sticky folder (the rename
// refused), a picture folder that is a link to nothing, a link loop or a
// folder at a picture's name, and two outputs naming one file (each
// removing the other's temporary file). All are refused before the run;
// the saved game and the log are no other output's or input's name.
TEST(ProgramCommandLine, DeliberateANameTheRunMayNotReplaceIsRefusedBeforeItRuns) {
  TempDir dir;
  Prepare(dir);
  ASSERT_EQ(0, mkdir(dir.file("shared").c_str(), 0777));
  ASSERT_EQ(0, chmod(dir.file("shared").c_str(), 01777));  // as /tmp
  for (const char* name : {"shared/x.rec", "shared/x.wav", "shared/frame00299.bmp"}) {
    WriteFile(dir.file(name), "another user's");
    ASSERT_EQ(0, chmod(dir.file(name).c_str(), 0666));
  }
  ASSERT_EQ(0, symlink("nowhere", dir.file("gone").c_str()));
  ASSERT_EQ(0, mkdir(dir.file("loop").c_str(), 0777));
  ASSERT_EQ(0, symlink("frame00299.bmp", dir.file("loop/frame00299.bmp").c_str()));
  ASSERT_EQ(0, mkdir(dir.file("taken").c_str(), 0777));
  ASSERT_EQ(0, mkdir(dir.file("taken/frame00299.bmp").c_str(), 0777));
  ASSERT_EQ(0, mkdir(dir.file("pics").c_str(), 0777));
  WriteFile(dir.file("x.rec"), "the player's");
  WriteFile(dir.file("game.cfg"), "the player's progress");
  WriteFile(dir.file("keys.txt"), "10 +A\n");
  ASSERT_EQ(0, symlink("keys.txt", dir.file("klink").c_str()));
  // A key script named as a temporary file of keys.txt, of an id above any
  // system's limit (2^22), which never runs: a leftover to the sweep that
  // clears the temporary files of an output's name.
  WriteFile(dir.file("keys.txt.new.2147483000"), "10 +A\n");
  WriteFile(dir.file("pics/frame00009.bmp"), "10 +A\n");
  // A recording of the player's where the log goes: two frames.
  WriteFile(dir.file("log.txt"), std::string("\x10\0\0\0\0\x10\0\0\x02\0\0\0\x07\0\0\0\x00\x10", 18));
  ASSERT_EQ(0, chmod(dir.file("x.rec").c_str(), 0666));
  ASSERT_EQ(0, chmod(dir.file("game.cfg").c_str(), 0666));
  const Unreplaceable cases[] = {
      {{"--record", "shared/x.rec"}, "null", true,
       "cannot create the recording shared/x.rec: it is another user's file, in a folder where only its owner may "
       "replace it"},
      {{}, "wav:shared/x.wav", true, "VOSTREL_SOUND=wav:shared/x.wav: cannot create shared/x.wav: it is another user's"},
      {{"--dump-dir", "shared"}, "null", true,
       "no pictures can go to shared: cannot write shared/frame00299.bmp: it is another user's file"},
      {{"--dump-dir", "gone"}, "null", false, "no pictures can go to gone: gone is a link to nothing, not a folder"},
      {{"--dump-dir", "gone/deeper"}, "null", false,
       "no pictures can go to gone/deeper: gone is a link to nothing, not a folder"},
      {{"--dump-dir", "loop"}, "null", false,
       "no pictures can go to loop: cannot write loop/frame00299.bmp: Too many levels of symbolic links"},
      {{"--dump-dir", "taken"}, "null", false,
       "no pictures can go to taken: cannot write taken/frame00299.bmp: Is a directory"},
      {{"--record", "x.rec"}, "wav:./x.rec", false,
       "vostrel: VOSTREL_SOUND=wav:./x.rec: cannot create ./x.rec: it is also the recording"},
      {{"--record", "pics/frame00009.bmp", "--frames", "10", "--dump-dir", "pics"}, "null", false,
       "cannot create the recording pics/frame00009.bmp: it is also a picture of the run"},
      {{"--record", "game.cfg"}, "null", false, "vostrel: game.cfg is both the recording and the saved game"},
      {{}, "wav:pics/../game.cfg", false, "vostrel: game.cfg is both the sound file and the saved game"},
      {{"--record", "game.cfg.bad"}, "null", false, "vostrel: game.cfg.bad is both the recording and the saved game"},
      {{"--record", "log.txt"}, "null", false, "vostrel: log.txt is both the recording and the log"},
      // An input would be written over: by an output, or by the log.
      {{"--play", "log.txt"}, "null", false, "vostrel: log.txt is both an input of the run and the log"},
      {{"--keys", "keys.txt", "--record", "keys.txt"}, "null", false,
       "cannot create the recording keys.txt: it is also an input of the run"},
      {{"--keys", "pics/frame00009.bmp", "--frames", "10", "--dump-dir", "pics"}, "null", false,
       "no pictures can go to pics: cannot write pics/frame00009.bmp: it is also an input of the run"},
      // An input is the file its name reaches, through a link too.
      {{"--keys", "klink", "--frames", "30"}, "wav:keys.txt", false,
       "VOSTREL_SOUND=wav:keys.txt: cannot create keys.txt: it is also an input of the run"},
      {{"--keys", "klink", "--record", "keys.txt"}, "null", false,
       "cannot create the recording keys.txt: it is also an input of the run"},
      {{"--keys", "klink", "--record", "pics/../keys.txt"}, "null", false,
       "cannot create the recording pics/../keys.txt: it is also an input of the run"},
      // A name the start removes as a leftover of a save or of an output.
      {{"--record", "game.cfg.new"}, "null", false,
       "vostrel: game.cfg.new is both the recording and a temporary file of the saved game"},
      {{"--record", "game.cfg.new.99999"}, "null", false,
       "vostrel: game.cfg.new.99999 is both the recording and a temporary file of the saved game"},
      {{}, "wav:log.txt.new.2147483000", false,
       "vostrel: log.txt.new.2147483000 is both the sound file and a temporary file of the log"},
      {{"--record", "x.wav.new.2147483000"}, "wav:x.wav", false,
       "VOSTREL_SOUND=wav:x.wav: cannot create x.wav: x.wav.new.2147483000, the recording, has the name of one of "
       "its temporary files"},
      {{"--keys", "keys.txt.new.2147483000", "--record", "keys.txt"}, "null", false,
       "cannot create the recording keys.txt: keys.txt.new.2147483000, an input of the run, has the name of one of "
       "its temporary files"},
      {{"--keys", "keys.txt.new.2147483000"}, "wav:keys.txt", false,
       "VOSTREL_SOUND=wav:keys.txt: cannot create keys.txt: keys.txt.new.2147483000, an input of the run, has the "
       "name of one of its temporary files"},
  };
  for (const Unreplaceable& c : cases) {
    if (c.unprivileged && geteuid() != 0) {
      std::printf("skipped %s: only root makes another user's file\n", c.said);
      continue;
    }
    std::string shown = c.sound;
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    Outcome run;
    if (c.unprivileged) {
      const int result = RunUnprivileged([&] {
        const Outcome ran = RunToEnd(dir.path(), c.args, c.sound);
        return ran.status == 2 ? 0 : 1;
      });
      ASSERT_NE(kUnprivilegedNoDrop, result);
      run.status = result == 0 ? 2 : -1;
      run.err = ReadFile(dir.file("stderr.txt"));
    } else {
      run = RunToEnd(dir.path(), c.args, c.sound);
    }
    SCOPED_TRACE("stderr:\n" + run.err);
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.err.find(c.said));
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
    // Nothing ran, nothing was replaced.
    EXPECT_FALSE(Exists(dir.file("frames")));
    EXPECT_EQ("another user's", ReadFile(dir.file("shared/x.rec")));
    EXPECT_EQ("another user's", ReadFile(dir.file("shared/frame00299.bmp")));
    EXPECT_EQ("the player's", ReadFile(dir.file("x.rec")));
    EXPECT_EQ("the player's progress", ReadFile(dir.file("game.cfg")));
    EXPECT_EQ("10 +A\n", ReadFile(dir.file("keys.txt")));
    EXPECT_EQ(18u, ReadFile(dir.file("log.txt")).size());
    EXPECT_EQ("10 +A\n", ReadFile(dir.file("keys.txt.new.2147483000")));
    EXPECT_TRUE(AnyNamed(dir, "x.rec.new") == false);
  }
}

// Deliberate: the game's packs are read by every run, and a recording or a
// sound file named after one replaced it, status 0: the next run had no
// pictures. Each pack the build makes (copied here: a run that took one
// would spoil only the copy) is refused as an output, named as the game
// names it or through a link to its folder; and a pack installed as a link
// to a file elsewhere, named at that file.
TEST(ProgramCommandLine, DeliberateAnOutputNamedAfterAPackOfTheGameIsRefused) {
  TempDir dir;
  ASSERT_EQ(0, mkdir(dir.file("res").c_str(), 0755));
  ASSERT_EQ(0, symlink("res", dir.file("via").c_str()));
  std::vector<std::string> packs;
  for (const std::string& name : Listing(VOSTREL_PACK_DIR)) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".ypk") != 0) continue;
    WriteFile(dir.file("res/" + name), ReadFile(std::string(VOSTREL_PACK_DIR) + "/" + name));
    packs.push_back(name);
  }
  ASSERT_GE(packs.size(), 6u);
  // The recording named record, the sound file sound: both refused as pack,
  // whose file (at record) is kept.
  const auto refused = [&](const std::string& pack, const std::string& record, const std::string& sound) {
    SCOPED_TRACE(pack + " as " + record);
    const std::string before = ReadFile(dir.file(record));
    const Outcome recorded = RunToEnd(dir.path(), {"--frames", "3", "--record", record});
    EXPECT_EQ(2, recorded.status) << recorded.err;
    EXPECT_EQ("vostrel: res/" + pack + " is both the recording and a pack of the game\n", recorded.err);
    const Outcome sounded = RunToEnd(dir.path(), {"--frames", "3"}, ("wav:" + sound).c_str());
    EXPECT_EQ(2, sounded.status) << sounded.err;
    EXPECT_EQ("vostrel: res/" + pack + " is both the sound file and a pack of the game\n", sounded.err);
    EXPECT_TRUE(before == ReadFile(dir.file(record)));
  };
  for (const std::string& pack : packs) refused(pack, "res/" + pack, "via/" + pack);
  ASSERT_EQ(0, mkdir(dir.file("store").c_str(), 0755));
  ASSERT_EQ(0, rename(dir.file("res/gfx.ypk").c_str(), dir.file("store/gfx.ypk").c_str()));
  ASSERT_EQ(0, symlink("../store/gfx.ypk", dir.file("res/gfx.ypk").c_str()));
  refused("gfx.ypk", "store/gfx.ypk", "store/gfx.ypk");
  EXPECT_FALSE(Exists(dir.file("game.cfg"))) << "nothing ran";
}

// A folder marked append-only (or immutable) takes new files but lets none
// be renamed or removed: the run was played whole, its output then lost
// with an untrue reason, and the start's check left its temporary file
// behind, one more each run. Refused before the run, nothing left in it.
TEST(ProgramCommandLine, DeliberateAFolderThatLetsNoFileBeRenamedIsRefusedBeforeTheRun) {
  TempDir dir;
  Prepare(dir);
  ASSERT_EQ(0, mkdir(dir.file("fa").c_str(), 0777));
  ASSERT_EQ(0, symlink("fa", dir.file("via").c_str()));
  WriteFile(dir.file("fa/frame00009.bmp"), "the player's");
  FileMark marked(dir.file("fa"), FS_APPEND_FL);
  if (!marked.set()) GTEST_SKIP() << "the file system or the user cannot mark a folder append-only";
  const Refusal cases[] = {
      {{"--record", "fa/y.rec"}, "null", "cannot create the recording fa/y.rec: its folder lets no file made in it be"},
      {{"--dump-dir", "fa", "--frames", "10"}, "null",
       "no pictures can go to fa: cannot write fa/frame00009.bmp: its folder lets no file made in it be"},
      {{}, "wav:fa/y.wav", "VOSTREL_SOUND=wav:fa/y.wav: cannot create fa/y.wav: its folder lets no file made in it be"},
      // The folder reached through a link is the one asked.
      {{"--record", "via/y.rec"}, "null", "cannot create the recording via/y.rec: its folder lets no file made in it be"},
  };
  std::vector<Outcome> runs;
  std::vector<std::set<std::string>> left;
  for (const Refusal& c : cases) {
    runs.push_back(RunToEnd(dir.path(), c.args, c.sound));
    left.push_back(Listing(dir.file("fa")));
  }
  marked.Clear();
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].said);
    SCOPED_TRACE("stderr:\n" + runs[i].err);
    EXPECT_EQ(2, runs[i].status);
    EXPECT_NE(std::string::npos, runs[i].err.find(cases[i].said));
    EXPECT_NE(std::string::npos, runs[i].err.find("renamed or removed (it is marked append-only or immutable)\n"));
    EXPECT_EQ(std::set<std::string>{"frame00009.bmp"}, left[i]) << "nothing made, nothing left";
  }
  EXPECT_FALSE(Exists(dir.file("game.cfg"))) << "nothing ran";
}

// A program started with its standard descriptors closed (`2>&-`): the
// first file it opened (the sound file's temporary file) took descriptor 2,
// and every message landed in it: the end line after the sound, a line told
// during the run inside it. The outputs are the same bytes as those of a
// run that had a stderr, and the game's saved file is a whole one.
TEST(ProgramCommandLine, ClosedStandardDescriptorsNeverTakeInAnOutput) {
  TempDir dir;
  Prepare(dir);
  WriteFile(dir.file("first.keys"), ReadFile(VOSTREL_SOURCE_DIR "/docs/first-level.keys"));
  // A folder where the saved game goes: told during the run, and saved
  // nowhere, so every run starts from the same defaults.
  ASSERT_EQ(0, mkdir(dir.file("game.cfg").c_str(), 0777));
  const std::vector<std::string> args = {"--seed", "1", "--frames", "1200", "--keys", "first.keys", "--record",
                                         "o.rec", "--dump", "1199"};
  std::string wav, rec, picture;
  for (const char* closed : {"", "2", "1 2", "0 1 2"}) {
    SCOPED_TRACE(std::string("closed: ") + closed);
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(127);
      const int none = open("/dev/null", O_RDWR);
      if (none < 0 || dup2(none, 0) < 0 || dup2(none, 1) < 0 || dup2(none, 2) < 0) _exit(127);
      close(none);
      for (const char* c = closed; *c != 0; ++c)
        if (*c >= '0' && *c <= '2') close(*c - '0');
      setenv("VOSTREL_SOUND", "wav:o.wav", 1);
      program_run::ExecHeadless(args);
    }
    const program_run::Ended ended = program_run::Wait(child);
    EXPECT_TRUE(ended.exited);
    EXPECT_EQ(0, ended.status);
    if (*closed == 0) {
      wav = ReadFile(dir.file("o.wav"));
      rec = ReadFile(dir.file("o.rec"));
      picture = ReadFile(dir.file("frames/frame01199.bmp"));
      ASSERT_GT(wav.size(), 44u + 1000000u) << "some 20 s of sound";
      ASSERT_NE(std::string::npos, ReadFile(dir.file("log.txt")).find("game.cfg cannot be read")) << "told";
      continue;
    }
    EXPECT_TRUE(ReadFile(dir.file("o.wav")) == wav) << "the sound, and nothing but the sound";
    EXPECT_TRUE(ReadFile(dir.file("o.rec")) == rec);
    EXPECT_TRUE(ReadFile(dir.file("frames/frame01199.bmp")) == picture);
    EXPECT_NE(std::string::npos, ReadFile(dir.file("log.txt")).find("game.cfg cannot be read"));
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

// Whether the process handles signal (its disposition is a handler).
bool Catches(pid_t pid, int signal) {
  const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("SigCgt:");
  if (at == std::string::npos) return false;
  const unsigned long long mask = std::strtoull(status.c_str() + at + 7, nullptr, 16);
  return (mask >> (signal - 1) & 1) != 0;
}

// A second stop signal, whichever kind, while the run is still ending after
// the first: the program ends at once, killed by it. The program's stderr
// is a FIFO that the test fills, so the line it writes on seeing the first
// signal blocks it there, short of its end, for as long as the test wants.
void SecondSignalEndsItAtOnce(int first, int second) {
  TempDir dir;
  Prepare(dir);
  const std::string fifo = dir.file("stderr.fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0666));
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const pid_t child = Start(dir.path(), {"--frames", "100000000"}, "null", fifo);
  ASSERT_GT(child, 0);
  // Its first line comes once it is running and its signals are caught.
  std::string said;
  for (int i = 0; i < 6000 && said.find('\n') == std::string::npos; ++i) {
    pollfd wait{reader, POLLIN, 0};
    char chunk[256];
    const ssize_t n = poll(&wait, 1, 10) == 1 ? read(reader, chunk, sizeof chunk) : 0;
    if (n > 0) said.append(chunk, static_cast<size_t>(n));
  }
  ASSERT_NE(std::string::npos, said.find("vostrel: running headless")) << said;
  // Full: the program's next line waits for the test to read.
  const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(filler, 0);
  const std::string block(4096, '.');
  while (write(filler, block.data(), block.size()) > 0) {
  }
  while (write(filler, ".", 1) > 0) {
  }
  ASSERT_EQ(0, kill(child, first));
  // The first has been handled once its handler is gone.
  for (int i = 0; i < 6000 && Catches(child, first); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(0, kill(child, second));
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 2000 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Still running: let it write, so that it ends the way it ends.
  for (int i = 0; i < 6000 && ended == 0; ++i) {
    char chunk[4096];
    while (read(reader, chunk, sizeof chunk) > 0) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ended = waitpid(child, &status, WNOHANG);
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  close(filler);
  close(reader);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == second)
      << "status " << status << (WIFEXITED(status) ? " (exited)" : "");
}

TEST(ProgramCommandLine, SigtermAfterSigintEndsTheProgramAtOnce) { SecondSignalEndsItAtOnce(SIGINT, SIGTERM); }
TEST(ProgramCommandLine, SigintAfterSigtermEndsTheProgramAtOnce) { SecondSignalEndsItAtOnce(SIGTERM, SIGINT); }
TEST(ProgramCommandLine, ARepeatedSignalEndsTheProgramAtOnce) { SecondSignalEndsItAtOnce(SIGINT, SIGINT); }

// A recording in the framework's format, written here on its own: the
// header's four little-endian words (header size, capacity, record bytes,
// seed), padding up to the header size, then the records.
std::string Recording(uint32_t header, uint32_t records, const std::string& body) {
  std::string bytes;
  for (uint32_t word : {header, 4096u, records, 7u})
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(word >> (8 * i));
  bytes.resize(header > 16 ? header : 16, '\0');
  return bytes + body;
}

struct InputCase {
  const char* option;
  const char* file;
  std::string bytes;  // what the file holds; none is written for "missing..."
  const char* said;   // the whole line after the program's name
};

// Key scripts and recordings the run cannot use are refused before it
// starts, naming the system's reason or what is wrong with the file.
TEST(ProgramCommandLine, AnInputFileItCannotUseIsRefusedSayingWhy) {
  // Two frames and one record of every other type, after a header longer
  // than the plain one.
  const std::string records = std::string("\x03\x00\x0D\x02\x00\x0D", 6) +
                              std::string("\x04\x80\x00\x80\x00\x01\x05\x80\x10\x80\x10\x01", 12) +
                              std::string("\x06\x80\x10\x80\x10\x01\x07\x80\x00\x80\x00", 11) +
                              std::string("\x08\x01\x00\x10\x01\x01\x2C", 7);
  const InputCase cases[] = {
      {"--keys", "missing.keys", "", "cannot read the key script missing.keys: No such file or directory"},
      {"--keys", "folder", "", "cannot read the key script folder: Is a directory"},
      {"--keys", "jump.keys", "10 +B\n20 -B\n30 +Jmup\n", "key script jump.keys, line 3: \"Jmup\" is not a key"},
      {"--keys", "code.keys", "# codes go to 32\n5 +33\n", "key script code.keys, line 2: \"33\" is not a key"},
      {"--keys", "sign.keys", "5 +A\n6 A\n",
       "key script sign.keys, line 2: \"A\" wants + (down) or - (up) before the key"},
      {"--keys", "frame.keys", "five +A\n", "key script frame.keys, line 1: \"five\" is not a frame number"},
      {"--keys", "alone.keys", "5 +A\n\n 9 \n", "key script alone.keys, line 3: no key after the frame number"},
      {"--keys", "bare.keys", "5 + A\n", "key script bare.keys, line 1: \"+\" names no key"},
      {"--keys", "odd.keys", "5 +\x01\x7F\n", "key script odd.keys, line 1: \"??\" is not a key"},
      {"--keys", "zero.keys", std::string("5 +A\n\0\0", 7), "the key script zero.keys is not text (byte 5 is zero)"},
      {"--play", "missing.rec", "", "cannot play back missing.rec: No such file or directory"},
      {"--play", "folder", "", "cannot play back folder: Is a directory"},
      {"--play", "empty.rec", "", "cannot play back empty.rec: it is empty"},
      {"--play", "short.rec", std::string("\x10\x00\x00\x00\x00", 5),
       "cannot play back short.rec: it is 5 bytes, too short for a recording's 16-byte header"},
      {"--play", "text.rec", "hello, this is not a recording\n",
       "cannot play back text.rec: it is not a recording (its header size reads 1819043176, not 16)"},
      {"--play", "header.rec", Recording(8, 0, std::string(8, '\0')),
       "cannot play back header.rec: it is not a recording (its header size reads 8, not 16)"},
      {"--play", "cut.rec", Recording(16, 12, std::string("\x00\x10\x03\x00\x0D", 5)),
       "cannot play back cut.rec: it is cut short (its header counts 12 record bytes, 5 follow)"},
      {"--play", "long.rec", Recording(16, 2, std::string("\x00\x10\x00\x10\x00", 5)),
       "cannot play back long.rec: it is not a recording (3 bytes follow the 2 record bytes its header counts)"},
      {"--play", "type.rec", Recording(16, 4, std::string("\x00\x10\x09\x00", 4)),
       "cannot play back type.rec: it is not a recording (byte 18 starts no record: type 9)"},
      {"--play", "torn.rec", Recording(16, 4, std::string("\x00\x10\x03\x00", 4)),
       "cannot play back torn.rec: it is damaged (its last record, at byte 18, runs past its end)"},
  };
  for (const InputCase& c : cases) {
    TempDir dir;
    Prepare(dir);
    ASSERT_EQ(0, mkdir(dir.file("folder").c_str(), 0755));
    if (std::string(c.file).rfind("missing", 0) != 0 && std::string(c.file) != "folder")
      WriteFile(dir.file(c.file), c.bytes);
    const Outcome run = RunToEnd(dir.path(), {c.option, c.file});
    SCOPED_TRACE(std::string(c.option) + " " + c.file + "\nstderr:\n" + run.err);
    EXPECT_EQ(2, run.status);
    EXPECT_EQ(std::string(VOSTREL_PROGRAM) + ": " + c.said + "\n", run.err);
    EXPECT_FALSE(Exists(dir.file("game.cfg")));
  }
  // Every record type, after a longer header: played.
  TempDir dir;
  Prepare(dir);
  WriteFile(dir.file("all.rec"), Recording(20, static_cast<uint32_t>(records.size()), records));
  const Outcome run = RunToEnd(dir.path(), {"--play", "all.rec", "--frames", "3"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_TRUE(Clean(run)) << run.err;
}

// Deliberate: an OSS device named in VOSTREL_SOUND that did not open once
// left the game silent without a word; it is asked at start, without
// waiting, and refused. The unnamed ones keep their way: plain "oss" (the
// console's "/dev/dsp") and no choice at all run silent when it does not
// open.
TEST(ProgramCommandLine, DeliberateAnOssDeviceIsAskedWithoutWaitingAndOnlyANamedOneIsRefused) {
  TempDir dir;
  Prepare(dir);
  // No one reads it: opened for writing it would wait for ever.
  ASSERT_EQ(0, mkfifo(dir.file("unread").c_str(), 0666));
  const Outcome unread = RunToEnd(dir.path(), {}, "oss:unread");
  EXPECT_EQ(2, unread.status) << unread.err;
  EXPECT_EQ("vostrel: VOSTREL_SOUND=oss:unread: cannot open the sound device unread: No such device or address\n",
            unread.err);
  // A device that opens: the run goes on.
  const Outcome opens = RunToEnd(dir.path(), {"--frames", "2"}, "oss:/dev/null");
  EXPECT_EQ(0, opens.status) << opens.err;
  EXPECT_TRUE(Clean(opens)) << opens.err;
  if (access("/dev/dsp", F_OK) == 0) return;  // the unnamed device is there: nothing more to show
  for (const char* sound : {"oss", static_cast<const char*>(nullptr)}) {
    const Outcome run = RunToEnd(dir.path(), {"--frames", "2"}, sound);
    EXPECT_EQ(0, run.status) << (sound != nullptr ? sound : "unset") << "\n" << run.err;
    EXPECT_EQ(std::string::npos, run.err.find("sound")) << run.err;
  }
}

// Deliberate: a file named as the OSS device (VOSTREL_SOUND=oss:notes.txt)
// was once opened and written over with raw sound, and the run ended with
// status 0 without a word. An OSS device is a character device, and a FIFO
// may pipe the sound to another program; anything else is refused by its
// type before the run, and never opened: a disk (a free loop device, which
// takes no write whatever happens) is watched for any open.
TEST(ProgramCommandLine, DeliberateAnOssDeviceThatIsNoDeviceIsRefusedAndLeftAsItWas) {
  const char* const kNotes = "my notes, not sound\n";
  const Refusal cases[] = {
      {{}, "oss:notes.txt", "vostrel: VOSTREL_SOUND=oss:notes.txt: cannot use notes.txt as the sound device: it is a "
                            "file, not a device"},
      {{}, "oss:notes.link", "vostrel: VOSTREL_SOUND=oss:notes.link: cannot use notes.link as the sound device: it is "
                             "a file, not a device"},
      {{}, "oss:socket", "vostrel: VOSTREL_SOUND=oss:socket: cannot use socket as the sound device: it is a socket, "
                         "not a device"},
      {{}, "oss:disk", "vostrel: VOSTREL_SOUND=oss:disk: cannot use disk as the sound device: it is a block device, "
                       "not a sound device"},
      {{}, "oss:folder", "vostrel: VOSTREL_SOUND=oss:folder: cannot open the sound device folder: Is a directory"},
  };
  bool skipped = false;
  for (const Refusal& c : cases) {
    TempDir dir;
    Prepare(dir);
    WriteFile(dir.file("notes.txt"), kNotes);
    ASSERT_EQ(0, symlink("notes.txt", dir.file("notes.link").c_str()));
    ASSERT_TRUE(MakeSocket(dir.file("socket")));
    ASSERT_EQ(0, mkdir(dir.file("folder").c_str(), 0755));
    const bool disk = MakeFreeLoopDevice(dir.file("disk"));
    if (!disk && std::string(c.sound) == "oss:disk") {
      skipped = true;
      continue;
    }
    const int watch = disk ? inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1;
    if (disk) {
      ASSERT_GE(watch, 0);
      ASSERT_GE(inotify_add_watch(watch, dir.file("disk").c_str(), IN_OPEN), 0);
    }
    const Outcome run = RunToEnd(dir.path(), {"--frames", "10"}, c.sound);
    SCOPED_TRACE(c.sound);
    EXPECT_EQ(2, run.status) << run.err;
    EXPECT_EQ(std::string(c.said) + "\n", run.err);
    EXPECT_EQ(kNotes, ReadFile(dir.file("notes.txt")));
    EXPECT_FALSE(Exists(dir.file("game.cfg")));
    if (disk) {
      char event[sizeof(inotify_event) + NAME_MAX + 1];
      EXPECT_LT(read(watch, event, sizeof event), 0) << "the disk was opened";
      close(watch);
    }
  }
  if (skipped) GTEST_SKIP() << "no block device: only root makes one, where the loop driver is";
}

// A run the sound device ended as any output that cannot be written ends
// it: status 1, said once, its recording and saved game written whole.
void EndedByTheSoundDevice(const TempDir& dir, const Outcome& run, const std::string& said) {
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_TRUE(Clean(run)) << run.err;
  const size_t at = run.err.find(said);
  EXPECT_NE(std::string::npos, at) << run.err;
  EXPECT_EQ(std::string::npos, run.err.find(said, at + 1)) << "told once\n" << run.err;
  EXPECT_NE(std::string::npos, run.err.find("vostrel: input recorded in run.rec")) << run.err;
  EXPECT_TRUE(Exists(dir.file("run.rec")));
  EXPECT_TRUE(Exists(dir.file("game.cfg")));
  EXPECT_FALSE(AnyNamed(dir, "run.rec.new"));
  EXPECT_FALSE(AnyNamed(dir, "game.cfg.new"));
}

// The program reading the sound from a FIFO quits in the middle of the run:
// the write fails (EPIPE), where it once killed the program (SIGPIPE) with
// its recording and game unsaved. Now it ends the run as any output that
// cannot be written does: told once, status 1, the work kept.
TEST(ProgramCommandLine, ASoundFifoWhoseReaderLeavesEndsTheRunWithStatus1AndKeepsItsWork) {
  TempDir dir;
  Prepare(dir);
  ASSERT_EQ(0, mkfifo(dir.file("dsp").c_str(), 0666));
  // Not inherited: the program holding a reading end would never see it go.
  const int reader = open(dir.file("dsp").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const pid_t child = Start(dir.path(), {"--frames", "100000000", "--record", "run.rec"}, "oss:dsp");
  ASSERT_GT(child, 0);
  // Some sound arrives: the run is under way; then the reader goes. Until
  // the program opens its device no one writes: a read finds nothing.
  size_t heard = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (heard < 64 * 1024 && std::chrono::steady_clock::now() < end) {
    char chunk[4096];
    const ssize_t n = read(reader, chunk, sizeof chunk);
    if (n > 0) {
      heard += static_cast<size_t>(n);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  close(reader);
  const Outcome run = Finish(dir.path(), child);
  EXPECT_GE(heard, 64u * 1024);
  EndedByTheSoundDevice(dir, run, "vostrel: could not write to the sound device dsp: Broken pipe; the run ends here\n");
}

// Deliberate: a sound device named on purpose whose writes fail (full
// here) once lost every fragment without a word, and the run ended with
// status 0. It ends the run as a FIFO whose reader left does: told once
// with the system's reason, status 1, the work kept, the run ended there.
// The run is long enough for its sound to be written however slow the
// machine, and short of what the recording holds.
TEST(ProgramCommandLine, DeliberateANamedSoundDeviceWhoseWritesFailEndsTheRunWithStatus1AndKeepsItsWork) {
  TempDir dir;
  Prepare(dir);
  const Outcome run = RunToEnd(dir.path(), {"--frames", "100000", "--record", "run.rec"}, "oss:/dev/full");
  const std::string said =
      "vostrel: could not write to the sound device /dev/full: No space left on device; the run ends here\n";
  EndedByTheSoundDevice(dir, run, said);
  EXPECT_EQ(std::string::npos, run.err.find("sound device", run.err.find(said) + said.size())) << "told once\n"
                                                                                                << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("headless run of 100000 frames")) << run.err;
}

// A FIFO read by a program that reads until the sound ends, as
// `cat dsp > sound.raw` does: the start's check once opened and closed it,
// which told the reader the sound had ended before it began, and the run
// then found no reader at its device's open (status 1, no sound). The check
// keeps the FIFO open for the driver: the reader hears the run, and its end
// when the run ends.
TEST(ProgramCommandLine, ASoundFifoReadToItsEndHearsTheRun) {
  TempDir dir;
  Prepare(dir);
  const std::string dsp = dir.file("dsp");
  ASSERT_EQ(0, mkfifo(dsp.c_str(), 0666));
  std::atomic<size_t> heard{0};
  std::thread reader([&] {
    const int fd = open(dsp.c_str(), O_RDONLY | O_CLOEXEC);  // waits for a writer, as cat does
    char chunk[4096];
    ssize_t n;
    while (fd >= 0 && (n = read(fd, chunk, sizeof chunk)) > 0) heard += static_cast<size_t>(n);
    if (fd >= 0) close(fd);
  });
  const Outcome run = RunToEnd(dir.path(), {"--frames", "600"}, "oss:dsp");
  // A reader that never had a writer is let go.
  const int release = open(dsp.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (release >= 0) close(release);
  reader.join();
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_TRUE(Clean(run)) << run.err;
  EXPECT_GT(heard.load(), 0u) << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("sound device")) << run.err;
  EXPECT_TRUE(Exists(dir.file("game.cfg")));
}

// Its stderr (and stdout) a pipe whose reader has gone, as in
// `vostrel ... 2>&1 | head -n 1`: its first line once killed it (SIGPIPE),
// leaving its WAV file's temporary behind and its game unsaved. What cannot
// be said is dropped, and the run ends as it would have.
TEST(ProgramCommandLine, AnOutputPipeNoOneReadsIsDroppedAndTheRunEndsAsItWould) {
  TempDir dir;
  Prepare(dir);
  int ends[2];
  ASSERT_EQ(0, pipe(ends));
  close(ends[0]);  // the reader is gone before the first line
  const pid_t child = fork();
  if (child == 0) {
    if (dup2(ends[1], 1) < 0 || dup2(ends[1], 2) < 0 || chdir(dir.path().c_str()) != 0) _exit(127);
    signal(SIGPIPE, SIG_DFL);  // as a shell starts it
    setenv("VOSTREL_SOUND", "wav:x.wav", 1);
    program_run::ExecHeadless({"--frames", "300", "--record", "x.rec"});
  }
  close(ends[1]);
  ASSERT_GT(child, 0);
  const program_run::Ended ended = program_run::Wait(child);
  EXPECT_EQ(0, ended.signal);
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(0, ended.status);
  EXPECT_GT(ReadFile(dir.file("x.wav")).size(), 44u);
  EXPECT_TRUE(Exists(dir.file("x.rec")));
  EXPECT_TRUE(Exists(dir.file("game.cfg")));
  EXPECT_FALSE(AnyNamed(dir, "x.wav.new"));
  EXPECT_FALSE(AnyNamed(dir, "x.rec.new"));
  EXPECT_FALSE(AnyNamed(dir, "game.cfg.new"));
}

}  // namespace program_command_line
