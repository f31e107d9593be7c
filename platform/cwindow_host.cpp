#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/cclock.h"
#include "platform/cexit.h"
#include "platform/chelper.h"
#include "platform/coutput.h"
#include "platform/cwindow.h"
#include "platform/cwindow_front.h"
#include "platform/host.h"

namespace {

// Stand-in descriptors: any non-zero numbers that no file of the process has.
constexpr int32_t kMemoryDescriptor = 0x4D454D;
constexpr int32_t kFramebufferDescriptor = 0x464230;
// A pass that neither slept nor otherwise moved the virtual clock still costs
// this much, so that timers advance without a frame limiter.
constexpr uint64_t kPassMicros = 1000;
constexpr uint32_t kDefaultHeadlessFrames = 300;
// A recording's buffer: over two hours of frames at 60 a second.
constexpr uint32_t kRecordingBytes = 4u << 20;
// The framework's recording header: four little-endian words, the first the
// header's size (16 at least), the third the record bytes after it.
constexpr uint32_t kRecordingHeader = 16;

struct Step {
  uint32_t frame;
  uint32_t down;  // key masks: bit k - 1 for key code k
  uint32_t up;
};

struct Runner {
  uint32_t mode = YC_HOSTRUN_HEADLESS;
  uint32_t scale = 2;
  std::vector<Step> script;
  std::vector<uint32_t> dumps;
  std::string dumpFolder = "frames";
  uint32_t frameLimit = 0;
  bool seedSet = false;
  uint32_t seed = 0;
  bool fromCommandLine = false;  // the program's own run: it reports where its frames went
  std::string recordFile;        // empty: the run is not recorded
  uint32_t recordCapacity = kRecordingBytes;
  bool recordingFull = false;  // the recording stopped at recordingFullFrame
  uint32_t recordingFullFrame = 0;
  bool play = false;
  std::vector<uint8_t> playData;  // the recording played back in place of the keypad
  uint32_t failures = 0;
  // Per run, from the framebuffer's opening.
  bool window = false;
  uint32_t passes = 0;
  size_t nextStep = 0;
  uint32_t scriptKeys = 0;
  uint64_t passStart = 0;
  uint32_t dumpsWritten = 0;
  std::string lastDump;
  uint32_t openCount = 0;
  alignas(4) unsigned char registers[YC_REGISTER_BYTES];
};

Runner& TheRunner() {
  static Runner runner;
  return runner;
}

const YC_WINDOWFRONT* g_front = nullptr;

struct KeyName {
  const char* name;
  uint32_t code;
};
constexpr KeyName kKeyNames[] = {
    {"up", 1},     {"upleft", 2}, {"left", 3}, {"downleft", 4}, {"down", 5},     {"downright", 6},
    {"right", 7},  {"upright", 8}, {"start", 9}, {"select", 10}, {"l", 11},        {"r", 12},
    {"a", 13},     {"b", 14},     {"x", 15},   {"y", 16},       {"voldown", 23}, {"volup", 24},
};

// Key code 1-32 of a name or number; 0 when it is neither.
uint32_t KeyCode(const std::string& word) {
  if (!word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    if (word.size() > 2) return 0;
    const uint32_t code = static_cast<uint32_t>(std::atoi(word.c_str()));
    return code >= 1 && code <= 32 ? code : 0;
  }
  std::string lower;
  for (char c : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const KeyName& k : kKeyNames)
    if (lower == k.name) return k.code;
  return 0;
}

bool ParseNumber(const char* text, uint32_t& value) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (*end != 0 || v > 0xFFFFFFFFull) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

// A word of a file as a message may quote it: printable, and not too long.
std::string Quoted(const std::string& word) {
  constexpr size_t kLongest = 32;
  std::string shown = "\"";
  for (size_t i = 0; i < word.size() && i < kLongest; ++i)
    shown += word[i] >= ' ' && word[i] <= '~' ? word[i] : '?';
  return shown + (word.size() > kLongest ? "...\"" : "\"");
}

// The steps of a key script, sorted by frame; false at the first bad line,
// with its number in badLine and what is wrong with it in fault.
bool ParseScript(const char* text, std::vector<Step>& steps, uint32_t& badLine, std::string& fault) {
  steps.clear();
  uint32_t line = 0;
  const char* p = text;
  while (*p != 0) {
    ++line;
    const char* end = p;
    while (*end != 0 && *end != '\n') ++end;
    std::string row(p, end);
    p = *end != 0 ? end + 1 : end;
    const size_t hash = row.find('#');
    if (hash != std::string::npos) row.resize(hash);
    std::vector<std::string> words;
    size_t i = 0;
    while (i < row.size()) {
      while (i < row.size() && std::isspace(static_cast<unsigned char>(row[i]))) ++i;
      size_t j = i;
      while (j < row.size() && !std::isspace(static_cast<unsigned char>(row[j]))) ++j;
      if (j > i) words.push_back(row.substr(i, j - i));
      i = j;
    }
    if (words.empty()) continue;
    badLine = line;
    Step step{0, 0, 0};
    if (!ParseNumber(words[0].c_str(), step.frame)) {
      fault = Quoted(words[0]) + " is not a frame number";
      return false;
    }
    if (words.size() < 2) {
      fault = "no key after the frame number";
      return false;
    }
    for (size_t w = 1; w < words.size(); ++w) {
      const std::string& word = words[w];
      if (word[0] != '+' && word[0] != '-') {
        fault = Quoted(word) + " wants + (down) or - (up) before the key";
        return false;
      }
      const uint32_t code = KeyCode(word.substr(1));
      if (code == 0) {
        fault = word.size() > 1 ? Quoted(word.substr(1)) + " is not a key" : Quoted(word) + " names no key";
        return false;
      }
      (word[0] == '+' ? step.down : step.up) |= 1u << (code - 1);
    }
    steps.push_back(step);
  }
  badLine = 0;
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.frame < b.frame; });
  return true;
}

// The folder and the missing folders above it, as "mkdir -p" makes them,
// then whether files can be made in it. 0, or the system's error number
// with what failed, and why, in fault.
int MakeFolders(const std::string& folder, std::string& fault) {
  int error = 0;
  for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
    const std::string part = folder.substr(0, at);
    if (!part.empty() && part.back() != '/' && mkdir(part.c_str(), 0777) != 0 && (error = errno) != EEXIST) {
      fault = "cannot make " + part + ": " + std::strerror(error);
      return error;
    }
    if (at == std::string::npos) break;
  }
  error = 0;
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) {
    error = errno;
    fault = "cannot find " + folder + ": " + std::strerror(error);
  } else if (!S_ISDIR(info.st_mode)) {
    error = ENOTDIR;
    fault = folder + " is a file, not a folder";
  } else if (access(folder.c_str(), W_OK | X_OK) != 0) {
    error = errno;
    fault = "cannot write in " + folder + ": " + std::strerror(error);
  }
  return error;
}

// Whether MakeFolders will make the folder, asked before the run starts and
// leaving nothing behind: each part of it that exists is a folder, and the
// deepest that exists can be written in. 0, or an error number as
// MakeFolders answers it.
int CheckFolders(const std::string& folder, std::string& fault) {
  std::string deepest = folder[0] == '/' ? "/" : ".";
  for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
    const std::string part = folder.substr(0, at);
    struct stat info {};
    if (!part.empty() && part.back() != '/') {
      if (stat(part.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT) {
          // Made by the run, from here down; but a link to nothing is no
          // folder the run can make.
          if (lstat(part.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
          fault = part + " is a link to nothing, not a folder";
          return ENOENT;
        }
        fault = "cannot find " + part + ": " + std::strerror(error);
        return error;
      }
      if (!S_ISDIR(info.st_mode)) {
        fault = part + " is a file, not a folder";
        return ENOTDIR;
      }
      deepest = part;
    }
    if (at == std::string::npos) break;
  }
  if (access(deepest.c_str(), W_OK | X_OK) == 0) return 0;
  const int error = errno;
  fault = "cannot write in " + deepest + ": " + std::strerror(error);
  return error;
}

std::string PictureName(const Runner& r, uint32_t frame) {
  char leaf[32];
  std::snprintf(leaf, sizeof leaf, "/frame%05u.bmp", frame);
  return r.dumpFolder + leaf;
}

constexpr const char* kPictureClaim = "a picture of the run";
constexpr const char* kInputClaim = "an input of the run";

// Before the run, in a picture folder that exists: what stands at each
// picture's name can be replaced (no FIFO, device, socket, folder or link
// loop there, nothing another user keeps in a sticky folder), and the
// temporary files of pictures that killed runs left behind go. 0, or what
// stands in the way with the picture it blocks in fault.
int CheckPictures(const Runner& r, std::string& fault) {
  struct stat info {};
  if (r.dumps.empty() || stat(r.dumpFolder.c_str(), &info) != 0) return 0;  // none, or made by the run
  std::vector<std::string> leaves;
  for (uint32_t frame : r.dumps) {
    const std::string name = PictureName(r, frame);
    int kind = ycOutCheckName(name.c_str());
    if (kind == 0) kind = ycOutMayReplace(name.c_str());
    if (kind != 0) {
      fault = "cannot write " + name + ": " + ycOutReason(kind);
      return kind;
    }
    std::string clash;
    if (const char* other = ycOutClaim(name.c_str(), kPictureClaim, &clash)) {
      fault = "cannot write " + name + ": " + ycOutClaimReason(other, clash);
      return EEXIST;
    }
    leaves.push_back(name.substr(r.dumpFolder.size() + 1));
  }
  // One listing of the folder for every picture.
  ycOutRemoveLeftovers(r.dumpFolder + "/", std::move(leaves));
  // Whether a picture can be made there and renamed, once for all of them.
  const std::string first = PictureName(r, r.dumps.front());
  const int error = ycOutProbe(first.c_str());
  if (error != 0) fault = "cannot write " + first + ": " + ycOutReason(error);
  return error;
}

// The pictures' folders, then each picture: 0, or what stands in the way in
// fault.
int CheckDumps(const Runner& r, std::string& fault) {
  const int error = r.dumps.empty() ? 0 : CheckFolders(r.dumpFolder, fault);
  return error != 0 ? error : CheckPictures(r, fault);
}

// SIGINT and SIGTERM end a run of the program as quitting does: the handler
// only notes the signal, and the pass that sees it is the last. From the
// first one on both take their default action again, so that a second one
// of either kind ends the process at once, in case the run hangs.
volatile std::sig_atomic_t g_stopSignal = 0;
// Set by the first stop signal handled since they were caught. The writer
// threads do not block signals, so two can be handled at the same moment on
// two threads. A flag: the one atomic type that is lock-free on every
// processor (an ARMv4T has no atomic add), so a handler may set it.
std::atomic_flag g_stopHandled = ATOMIC_FLAG_INIT;

struct StopSignals {
  bool caught = false;
  struct sigaction interrupt {}, terminate {};
  // Those that the handler took over: one the program was started ignoring
  // stays ignored.
  volatile std::sig_atomic_t interruptCaught = 0, terminateCaught = 0;
};
StopSignals g_stopSignals;

extern "C" void NoteStopSignal(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  if (g_stopHandled.test_and_set()) {
    // The second, on another thread at the same time: it ends the process as
    // soon as this handler returns.
    sigaction(signal, &fallback, nullptr);
    raise(signal);
    return;
  }
  g_stopSignal = signal;
  if (g_stopSignals.interruptCaught) sigaction(SIGINT, &fallback, nullptr);
  if (g_stopSignals.terminateCaught) sigaction(SIGTERM, &fallback, nullptr);
}

void CatchStopSignals() {
  if (g_stopSignals.caught) return;
  g_stopSignal = 0;
  g_stopHandled.clear();
  g_stopSignals.interruptCaught = g_stopSignals.terminateCaught = 0;
  struct sigaction action {};
  action.sa_handler = NoteStopSignal;
  // One thread's handler is not interrupted by the other signal.
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, nullptr, &g_stopSignals.interrupt);
  sigaction(SIGTERM, nullptr, &g_stopSignals.terminate);
  // A signal the program was started ignoring (nohup, a shell's background
  // job) stays ignored.
  g_stopSignals.interruptCaught = g_stopSignals.interrupt.sa_handler != SIG_IGN;
  g_stopSignals.terminateCaught = g_stopSignals.terminate.sa_handler != SIG_IGN;
  if (g_stopSignals.interruptCaught) sigaction(SIGINT, &action, nullptr);
  if (g_stopSignals.terminateCaught) sigaction(SIGTERM, &action, nullptr);
  g_stopSignals.caught = true;
}

void ReleaseStopSignals() {
  if (!g_stopSignals.caught) return;
  sigaction(SIGINT, &g_stopSignals.interrupt, nullptr);
  sigaction(SIGTERM, &g_stopSignals.terminate, nullptr);
  g_stopSignals.caught = false;
}

void PutLE(unsigned char* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The panel as a 24-bit bottom-up BMP picture. Colours widen the way the
// engine's pixel formats unpack them (low bits zero), 8-bit panels as grey.
// 0, or what failed as ycOutReason words it.
int WritePanel(const std::string& name) {
  const uint32_t w = ycHostDspWidth(), h = ycHostDspHeight(), bits = ycHostDspBitsPerPixel();
  const uint32_t pitch = ycHostDspPitch();
  const unsigned char* panel = ycHostDspPixels();
  if (w == 0 || h == 0 || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) return EINVAL;
  const uint32_t row = (w * 3 + 3) & ~3u;
  std::vector<unsigned char> file(54 + static_cast<size_t>(row) * h, 0);
  unsigned char* f = file.data();
  f[0] = 'B', f[1] = 'M';
  PutLE(f + 2, static_cast<uint32_t>(file.size()), 4);
  PutLE(f + 10, 54, 4);
  PutLE(f + 14, 40, 4);
  PutLE(f + 18, w, 4);
  PutLE(f + 22, h, 4);
  PutLE(f + 26, 1, 2);
  PutLE(f + 28, 24, 2);
  PutLE(f + 34, row * h, 4);
  for (uint32_t y = 0; y < h; ++y) {
    const unsigned char* src = panel + static_cast<size_t>(y) * pitch;
    unsigned char* dst = f + 54 + static_cast<size_t>(h - 1 - y) * row;
    for (uint32_t x = 0; x < w; ++x, dst += 3) {
      switch (bits) {
        case 8: dst[0] = dst[1] = dst[2] = src[x]; break;
        case 16: {
          const uint32_t v = src[2 * x] | src[2 * x + 1] << 8;
          dst[0] = static_cast<unsigned char>((v & 0x1F) << 3);
          dst[1] = static_cast<unsigned char>(((v >> 5) & 0x3F) << 2);
          dst[2] = static_cast<unsigned char>((v >> 11) << 3);
          break;
        }
        default: std::memcpy(dst, src + x * (bits / 8), 3); break;  // B, G, R in memory order
      }
    }
  }
  // A picture is complete or absent.
  return ycOutWriteWhole(name.c_str(), file.data(), file.size());
}

void DumpFrame(Runner& r, uint32_t frame) {
  if (!std::binary_search(r.dumps.begin(), r.dumps.end(), frame) || ycExitHasFailed()) return;
  const std::string name = PictureName(r, frame);
  std::string fault;
  int error = MakeFolders(r.dumpFolder, fault);
  if (error == 0 && (error = WritePanel(name)) != 0) fault = ycOutReason(error);
  if (error == 0) {
    ++r.dumpsWritten;
    r.lastDump = name;
  } else {
    std::fprintf(stderr, "vostrel: could not write %s: %s; the run ends here\n", name.c_str(), fault.c_str());
    ycExitFailed();
  }
}

void WriteRegisters(unsigned char* block, uint32_t keys) {
  // Active low; the bits the loop does not read stay set.
  const uint16_t joystick = static_cast<uint16_t>(0xFF00u | (~keys & 0xFFu));
  const uint16_t buttons = static_cast<uint16_t>((~keys & 0xFF00u) | 0xFFu);
  const uint16_t more = static_cast<uint16_t>(~(keys >> 16));
  std::memcpy(block + YC_REG_JOYSTICK, &joystick, 2);
  std::memcpy(block + YC_REG_BUTTONS, &buttons, 2);
  std::memcpy(block + YC_REG_KEYS, &more, 2);
}

bool DisplayNamed() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != 0) || (wayland != nullptr && *wayland != 0);
}

constexpr const char* kUsage =
    "Options of the host build (any other option is the application's; the game takes none):\n"
    "  --window         show the program in a window (the default when a display is available)\n"
    "  --headless       run without a window, on a virtual clock\n"
    "  --scale N        window size: N times the panel (1-8, default 2)\n"
    "  --keys FILE      key script: lines \"frame +key -key ...\", e.g. \"10 +A\" and \"20 -A\"\n"
    "  --dump LIST      frames saved as BMP pictures, e.g. 0,60,120 (headless: the last frame)\n"
    "  --dump-dir DIR   folder of the pictures, made if missing (default frames)\n"
    "  --frames N       end after N frames, N from 1 (headless default 300; a window: when closed)\n"
    "  --seed N         fix the random seed\n"
    "  --record FILE    record the run's input (and its random seed) into FILE\n"
    "  --play FILE      play the input recorded in FILE back in place of the keys\n"
    "  --help           this text\n"
    "Keys in the window: arrows the joystick, Return Start, Backspace Select, the letters\n"
    "A, B, X, Y, L and R the buttons of those names, - volume down, = volume up.\n"
    "SIGINT (Ctrl-C) or SIGTERM ends a run as quitting does: the recording written, the game saved.\n"
    "Exit status: 2 for an option, file or VOSTREL_SOUND refused before the run; 1 when an output\n"
    "(a picture, the recording, the sound file or device) could not be written, which ends the run\n"
    "there.\n";

// A key script or a recording, whole. 0, or the system's error number
// (EFBIG for a file far larger than either ever is).
int ReadFile(const char* name, std::string& text) {
  FILE* in = std::fopen(name, "rb");
  if (in == nullptr) return errno;
  char chunk[4096];
  size_t n;
  int error = 0;
  while (error == 0 && (n = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
    if (text.size() + n > (1u << 24)) {
      error = EFBIG;
    } else {
      text.append(chunk, n);
    }
  }
  if (error == 0 && std::ferror(in) != 0) error = errno != 0 ? errno : EIO;
  std::fclose(in);
  return error;
}

uint32_t Word(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// What keeps bytes from being a recording to play back, or empty when
// nothing does: the header's sizes add up to the file's, and the records
// are whole ones of the types the framework writes.
std::string RecordingFault(const std::string& bytes) {
  // Bytes of each record type, its type byte included (the framework's
  // format, framework/yarvframe_record.cpp).
  constexpr uint8_t kRecordBytes[] = {2, 3, 3, 3, 6, 6, 6, 5, 2};
  char fault[160];
  if (bytes.empty()) return "it is empty";
  if (bytes.size() < kRecordingHeader) {
    std::snprintf(fault, sizeof fault, "it is %zu bytes, too short for a recording's %u-byte header", bytes.size(),
                  kRecordingHeader);
    return fault;
  }
  const uint32_t header = Word(bytes, 0), records = Word(bytes, 8);
  if (header < kRecordingHeader || header > bytes.size()) {
    std::snprintf(fault, sizeof fault, "it is not a recording (its header size reads %u, not %u)", header,
                  kRecordingHeader);
    return fault;
  }
  const size_t follow = bytes.size() - header;
  if (records > follow) {
    std::snprintf(fault, sizeof fault, "it is cut short (its header counts %u record bytes, %zu follow)", records,
                  follow);
    return fault;
  }
  if (records < follow) {
    std::snprintf(fault, sizeof fault, "it is not a recording (%zu bytes follow the %u record bytes its header counts)",
                  follow - records, records);
    return fault;
  }
  for (size_t at = header; at < bytes.size();) {
    const uint8_t type = static_cast<uint8_t>(bytes[at]);
    if (type >= sizeof kRecordBytes) {
      std::snprintf(fault, sizeof fault, "it is not a recording (byte %zu starts no record: type %u)", at, type);
      return fault;
    }
    if (kRecordBytes[type] > bytes.size() - at) {
      std::snprintf(fault, sizeof fault, "it is damaged (its last record, at byte %zu, runs past its end)", at);
      return fault;
    }
    at += kRecordBytes[type];
  }
  return std::string();
}

// The recording in file for playing back: empty fault, or what keeps it
// from being played.
bool LoadRecording(const char* file, std::vector<uint8_t>& data, std::string& fault) {
  std::string bytes;
  const int error = ReadFile(file, bytes);
  fault = error != 0 ? std::strerror(error) : RecordingFault(bytes);
  if (!fault.empty()) return false;
  data.assign(bytes.begin(), bytes.end());
  return true;
}

bool ParseFrameList(const char* text, std::vector<uint32_t>& frames) {
  std::string list(text);
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = std::min(list.find(',', start), list.size());
    uint32_t frame;
    if (!ParseNumber(list.substr(start, comma - start).c_str(), frame)) return false;
    frames.push_back(frame);
    start = comma + 1;
  }
  return true;
}

// The program's first line: what this run does, so that nothing around it
// has to guess.
void TellRun(const Runner& r) {
  if (r.window) {
    std::fprintf(stderr, "vostrel: running in a window (--help lists the keys)\n");
    return;
  }
  std::fprintf(stderr, "vostrel: running headless on the virtual clock for %u frame%s", r.frameLimit,
               r.frameLimit == 1 ? "" : "s");
  if (!r.dumps.empty()) {
    std::string where = r.dumpFolder;
    char here[PATH_MAX];
    if (where[0] != '/' && getcwd(here, sizeof here) != nullptr) where = std::string(here) + "/" + where;
    std::fprintf(stderr, "; pictures go to %s/", where.c_str());
  }
  std::fprintf(stderr, "\n");
}

}  // namespace

void ycHostSetWindowFront(const YC_WINDOWFRONT* front) { g_front = front; }

void ycHostRunReset() {
  Runner& r = TheRunner();
  r.script.clear();
  r.dumps.clear();
  r.dumpFolder = "frames";
  r.frameLimit = 0;
  r.seedSet = false;
  r.fromCommandLine = false;
  r.recordFile.clear();
  r.recordCapacity = kRecordingBytes;
  r.play = false;
  r.playData.clear();
  r.failures = 0;
  r.passes = 0;
  r.dumpsWritten = 0;
  r.recordingFull = false;
  ycExitReset();
  ycHostRunMode(YC_HOSTRUN_HEADLESS, 2);
}

void ycHostRunMode(uint32_t mode, uint32_t scale) {
  Runner& r = TheRunner();
  r.mode = mode;
  r.scale = std::min<uint32_t>(std::max<uint32_t>(scale, 1), 8);
  const bool headless = mode == YC_HOSTRUN_HEADLESS || (mode == YC_HOSTRUN_AUTO && (g_front == nullptr || !DisplayNamed()));
  ycHostClockSetVirtual(headless, 0);
}

bool ycHostRunKeyScript(const char* text, uint32_t* badLine) {
  std::vector<Step> steps;
  uint32_t bad = 0;
  std::string fault;
  if (text == nullptr || !ParseScript(text, steps, bad, fault)) {
    if (badLine != nullptr) *badLine = bad;
    return false;
  }
  TheRunner().script = std::move(steps);
  return true;
}

void ycHostRunDump(uint32_t frame) {
  std::vector<uint32_t>& d = TheRunner().dumps;
  d.insert(std::upper_bound(d.begin(), d.end(), frame), frame);
}

void ycHostRunDumpFolder(const char* folder) { TheRunner().dumpFolder = folder != nullptr ? folder : "."; }
void ycHostRunFrameLimit(uint32_t frames) { TheRunner().frameLimit = frames; }

void ycHostRunSeed(uint32_t seed) {
  TheRunner().seedSet = true;
  TheRunner().seed = seed;
}

void ycHostRunRecord(const char* file) { TheRunner().recordFile = file != nullptr ? file : ""; }
void ycHostRunRecordCapacity(uint32_t bytes) { TheRunner().recordCapacity = bytes != 0 ? bytes : kRecordingBytes; }

bool ycHostRunPlay(const char* file) {
  Runner& r = TheRunner();
  r.play = false;
  r.playData.clear();
  if (file == nullptr) return true;
  std::string fault;
  r.play = LoadRecording(file, r.playData, fault);
  return r.play;
}

uint32_t ycHostRunPasses() { return TheRunner().passes; }
uint32_t ycHostRunDumpsWritten() { return TheRunner().dumpsWritten; }
bool ycHostRunWindowOpen() { return TheRunner().window; }
void ycHostWinFail(uint32_t failures) { TheRunner().failures = failures; }
uint32_t ycHostWinOpenCount() { return TheRunner().openCount; }

int ycWinArguments(int argc, char** argv, int& exitCode) {
  Runner& r = TheRunner();
  ycOutClaimsClear();
  // No option sets the recording's capacity: a test's setting stays.
  const uint32_t recordCapacity = r.recordCapacity;
  ycHostRunReset();
  r.recordCapacity = recordCapacity;
  r.fromCommandLine = true;
  uint32_t mode = YC_HOSTRUN_AUTO, scale = 2;
  bool framesGiven = false, dumpsGiven = false;
  std::vector<std::string> inputs;  // the key script, the recording played back
  int kept = argc > 0 ? 1 : 0;
  auto fail = [&](const char* what, const char* value) {
    std::fprintf(stderr, "%s: %s%s%s (--help lists the options)\n", argc > 0 ? argv[0] : "vostrel", what,
                 value != nullptr ? " " : "", value != nullptr ? value : "");
    exitCode = 2;
    return -1;
  };
  // A file the run cannot use: what is wrong with it, in place of the hint.
  auto refuse = [&](const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", argc > 0 ? argv[0] : "vostrel", what.c_str());
    exitCode = 2;
    return -1;
  };
  for (int i = kept; i < argc; ++i) {
    const char* a = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    uint32_t number = 0;
    if (std::strcmp(a, "--help") == 0) {
      std::printf("Usage: %s [options]\n%s", argc > 0 ? argv[0] : "vostrel", kUsage);
      exitCode = 0;
      return -1;
    } else if (std::strcmp(a, "--window") == 0) {
      mode = YC_HOSTRUN_WINDOW;
    } else if (std::strcmp(a, "--headless") == 0) {
      mode = YC_HOSTRUN_HEADLESS;
    } else if (std::strcmp(a, "--scale") == 0) {
      if (!ParseNumber(value, scale) || scale < 1 || scale > 8) return fail("--scale wants 1 to 8, not", value);
      ++i;
    } else if (std::strcmp(a, "--keys") == 0) {
      if (value == nullptr) return fail("--keys wants a file", nullptr);
      std::string text, fault;
      uint32_t bad = 0;
      const int error = ReadFile(value, text);
      if (error != 0) return refuse("cannot read the key script " + std::string(value) + ": " + std::strerror(error));
      // The parser reads a text: a zero byte would end the script there.
      const size_t zero = text.find('\0');
      if (zero != std::string::npos) {
        char where[64];
        std::snprintf(where, sizeof where, "is not text (byte %zu is zero)", zero);
        return refuse("the key script " + std::string(value) + " " + where);
      }
      if (!ParseScript(text.c_str(), r.script, bad, fault))
        return refuse("key script " + std::string(value) + ", line " + std::to_string(bad) + ": " + fault);
      inputs.push_back(value);
      ++i;
    } else if (std::strcmp(a, "--dump") == 0) {
      std::vector<uint32_t> frames;
      if (value == nullptr || !ParseFrameList(value, frames)) return fail("--dump wants frame numbers, not", value);
      for (uint32_t f : frames) ycHostRunDump(f);
      dumpsGiven = true;
      ++i;
    } else if (std::strcmp(a, "--dump-dir") == 0) {
      if (value == nullptr || *value == 0) return fail("--dump-dir wants a folder", nullptr);
      r.dumpFolder = value;
      ++i;
    } else if (std::strcmp(a, "--frames") == 0) {
      // No limit would leave a headless run going for ever.
      if (!ParseNumber(value, number) || number == 0) return fail("--frames wants a number from 1, not", value);
      r.frameLimit = number;
      framesGiven = true;
      ++i;
    } else if (std::strcmp(a, "--record") == 0) {
      if (value == nullptr || *value == 0) return fail("--record wants a file", nullptr);
      r.recordFile = value;
      ++i;
    } else if (std::strcmp(a, "--play") == 0) {
      if (value == nullptr) return fail("--play wants a file", nullptr);
      std::string fault;
      if (!LoadRecording(value, r.playData, fault))
        return refuse("cannot play back " + std::string(value) + ": " + fault);
      r.play = true;
      inputs.push_back(value);
      ++i;
    } else if (std::strcmp(a, "--seed") == 0) {
      if (!ParseNumber(value, number)) return fail("--seed wants a number, not", value);
      ycHostRunSeed(number);
      ++i;
    } else {
      argv[kept++] = argv[i];
      continue;
    }
  }
  if (r.play && !r.recordFile.empty()) return fail("--record and --play do not go together", nullptr);
  ycHostRunMode(mode, scale);
  // A headless run of the program ends by itself and keeps its last frame.
  if (ycHostClockIsVirtual()) {
    if (!framesGiven) r.frameLimit = kDefaultHeadlessFrames;
    if (!dumpsGiven && r.frameLimit != 0) ycHostRunDump(r.frameLimit - 1);
  }
  // What the run reads is no name it writes: claimed first, so that an
  // output named after it is refused.
  for (const std::string& input : inputs) ycOutClaimInput(input.c_str(), kInputClaim);
  // What the run is to write must be writable before it starts, not found
  // unwritable after it; nothing that is not a file is ever waited on.
  std::string fault;
  int error = CheckDumps(r, fault);
  if (error != 0) {
    std::fprintf(stderr, "%s: no pictures can go to %s: %s\n", argc > 0 ? argv[0] : "vostrel", r.dumpFolder.c_str(),
                 fault.c_str());
    exitCode = 2;
    return -1;
  }
  // Claimed before the probe, which removes the leftovers of its name: a
  // file the run reads may have the name of one.
  std::string clash;
  const char* other = r.recordFile.empty() ? nullptr : ycOutClaim(r.recordFile.c_str(), "the recording", &clash);
  error = r.recordFile.empty() || other != nullptr ? 0 : ycOutProbe(r.recordFile.c_str());
  if (error != 0 || other != nullptr) {
    std::fprintf(stderr, "%s: cannot create the recording %s: %s\n", argc > 0 ? argv[0] : "vostrel",
                 r.recordFile.c_str(), other != nullptr ? ycOutClaimReason(other, clash).c_str() : ycOutReason(error));
    exitCode = 2;
    return -1;
  }
  if (kept < argc) argv[kept] = nullptr;
  return kept;
}

bool ycWinFixedSeed(uint32_t& seed) {
  if (!TheRunner().seedSet) return false;
  seed = TheRunner().seed;
  return true;
}

bool ycWinPlayback(const uint8_t*& data, uint32_t& size) {
  const Runner& r = TheRunner();
  if (!r.play) return false;
  data = r.playData.data();
  size = static_cast<uint32_t>(r.playData.size());
  return true;
}

bool ycWinRecordRequested(uint32_t& capacity) {
  capacity = TheRunner().recordCapacity;
  return !TheRunner().recordFile.empty();
}

void ycWinRecordingFull() {
  Runner& r = TheRunner();
  if (r.recordFile.empty() || r.recordingFull) return;
  // The run ends with this pass, as it does when a picture cannot be
  // written: the recording then holds the whole run up to this frame.
  r.recordingFull = true;
  r.recordingFullFrame = r.passes != 0 ? r.passes - 1 : 0;
  std::fprintf(stderr, "vostrel: could not record frame %u: the recording %s holds at most %u bytes; the run ends here\n",
               r.recordingFullFrame, r.recordFile.c_str(), r.recordCapacity);
  ycExitFailed();
}

void ycWinRecordingDone(const void* data, uint32_t size) {
  const Runner& r = TheRunner();
  if (r.recordFile.empty()) return;
  if (data == nullptr) {
    // The framework could not make the buffer (no memory): nothing was recorded.
    std::fprintf(stderr, "vostrel: could not write the recording %s: no buffer could be made for it\n",
                 r.recordFile.c_str());
    ycExitFailed();
    return;
  }
  // Complete or absent, like the pictures.
  const int error = ycOutWriteWhole(r.recordFile.c_str(), data, size);
  if (error != 0) {
    std::fprintf(stderr, "vostrel: could not write the recording %s: %s\n", r.recordFile.c_str(),
                 ycOutReason(error));
    ycExitFailed();
  } else if (r.fromCommandLine && r.recordingFull) {
    std::fprintf(stderr, "vostrel: input recorded in %s (%u bytes) until the recording was full at frame %u\n",
                 r.recordFile.c_str(), size, r.recordingFullFrame);
  } else if (r.fromCommandLine) {
    std::fprintf(stderr, "vostrel: input recorded in %s (%u bytes)\n", r.recordFile.c_str(), size);
  }
}

int32_t ycWinOpenMemory() {
  Runner& r = TheRunner();
  if (r.failures & YC_HOSTWIN_FAIL_MEMORY) return -1;
  ++r.openCount;
  return kMemoryDescriptor;
}

int32_t ycWinOpenFramebuffer(const char16_t* caption) {
  Runner& r = TheRunner();
  if (r.failures & YC_HOSTWIN_FAIL_FRAMEBUFFER) return -1;
  ++r.openCount;
  r.passes = 0;
  r.nextStep = 0;
  r.scriptKeys = 0;
  r.dumpsWritten = 0;
  r.lastDump.clear();
  r.recordingFull = false;
  r.window = false;
  // Before the window: SDL2 leaves signal handlers it finds in place.
  if (r.fromCommandLine) CatchStopSignals();
  if (r.mode != YC_HOSTRUN_HEADLESS && g_front != nullptr && (r.mode == YC_HOSTRUN_WINDOW || DisplayNamed())) {
    char title[256] = "Vostrel";
    if (caption != nullptr && caption[0] != 0) ycStrToUtf8(title, caption, sizeof title);
    r.window = g_front->open(ycHostDspWidth(), ycHostDspHeight(), r.scale, title);
  }
  if (!r.window && !ycHostClockIsVirtual()) {
    // Asked for a window that cannot be had: headless from here on.
    std::fprintf(stderr, "vostrel: no window can be opened; running headless\n");
    ycHostClockSetVirtual(true, ycClockMicros());
    if (r.fromCommandLine && r.frameLimit == 0) r.frameLimit = kDefaultHeadlessFrames;
    if (r.fromCommandLine && r.dumps.empty() && r.frameLimit != 0) {
      ycHostRunDump(r.frameLimit - 1);
      // The last frame, which the checks before the run did not see (an
      // input or a FIFO may stand at its name): checked as those were, and
      // left out, told, where it cannot be written.
      std::string fault;
      if (CheckDumps(r, fault) != 0) {
        std::fprintf(stderr, "vostrel: no picture of the last frame can go to %s: %s\n", r.dumpFolder.c_str(),
                     fault.c_str());
        r.dumps.clear();
      }
    }
  }
  if (r.fromCommandLine) TellRun(r);
  return kFramebufferDescriptor;
}

void ycWinCloseMemory(int32_t descriptor) {
  if (descriptor == kMemoryDescriptor) --TheRunner().openCount;
}

void ycWinCloseFramebuffer(int32_t descriptor) {
  Runner& r = TheRunner();
  if (descriptor != kFramebufferDescriptor) return;
  --r.openCount;
  ReleaseStopSignals();
  if (r.window) g_front->close();
  if (r.fromCommandLine && !r.window) {
    std::fprintf(stderr, "vostrel: headless run of %u frame%s", r.passes, r.passes == 1 ? "" : "s");
    if (r.dumpsWritten != 0)
      std::fprintf(stderr, "; %u picture%s in %s/, the last %s", r.dumpsWritten, r.dumpsWritten == 1 ? "" : "s",
                   r.dumpFolder.c_str(), r.lastDump.c_str());
    std::fprintf(stderr, "\n");
  }
  r.window = false;
}

void* ycWinMapRegisters(int32_t memoryDescriptor) {
  Runner& r = TheRunner();
  if (memoryDescriptor != kMemoryDescriptor || (r.failures & YC_HOSTWIN_FAIL_MAP)) return nullptr;
  ++r.openCount;
  std::memset(r.registers, 0xFF, sizeof r.registers);  // no key pressed
  return r.registers;
}

void ycWinUnmapRegisters(void* block) {
  if (block == TheRunner().registers) --TheRunner().openCount;
}

uint32_t ycWinBeginPass(void* registers) {
  Runner& r = TheRunner();
  uint32_t flags = 0;
  r.passStart = ycClockMicros();
  while (r.nextStep < r.script.size() && r.script[r.nextStep].frame <= r.passes) {
    const Step& s = r.script[r.nextStep++];
    r.scriptKeys = (r.scriptKeys | s.down) & ~s.up;
  }
  uint32_t keys = r.scriptKeys;
  if (r.window) {
    uint32_t typed = 0;
    flags |= g_front->poll(typed);
    keys |= typed;
  }
  if (registers != nullptr) WriteRegisters(static_cast<unsigned char*>(registers), keys);
  ++r.passes;
  if (r.frameLimit != 0 && r.passes >= r.frameLimit) flags |= YC_PASS_LAST;
  return flags;
}

uint32_t ycWinEndPass() {
  Runner& r = TheRunner();
  if (r.window) g_front->present(ycHostDspPixels(), ycHostDspWidth(), ycHostDspHeight(), ycHostDspPitch(),
                                 ycHostDspBitsPerPixel());
  if (r.passes != 0) DumpFrame(r, r.passes - 1);
  if (ycHostClockIsVirtual() && ycClockMicros() == r.passStart) ycHostClockAdvance(kPassMicros);
  // An output that could not be written ends the run at once: the later
  // ones would most likely fail the same way, and the message stays near
  // the end of what the run printed.
  if (ycExitHasFailed()) return YC_PASS_LAST;
  const int signal = g_stopSignal;
  if (signal != 0) {
    std::fprintf(stderr, "vostrel: %s: the run ends as on quitting\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
    g_stopSignal = 0;
    return YC_PASS_LAST;
  }
  return 0;
}

void ycWinMinimize() {
  if (TheRunner().window) g_front->minimize();
}
