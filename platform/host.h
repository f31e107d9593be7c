// Controls of the host stand-ins, for tests and tools. They exist only in the
// host device library; nothing in the engine calls them.
#pragma once
#include <cstdint>

// The raw battery reading the stand-in reports; negative: no battery device.
void ycHostBattSet(int32_t reading);

// Display stand-in: an off-screen panel in place of "/dev/fb0". ycDspOpen
// probes the panel's mode and "maps" its memory, which persists like a real
// framebuffer's, so a test can read back what reached the screen.
// Default: 320 x 240, 16 bits per pixel (5:6:5), pitch 640, orientation 0.
// Each call that changes the mode gives a fresh panel of zeros; it must not
// be made while a handle is mapped.
void ycHostDspReset();  // the default mode, no failures, zeroed panel
// Any depth may be set: 8, 16, 24 and 32 are what the layer accepts; others
// (12, 0, 40) make ycDspOpen refuse the mode with 3.
void ycHostDspSetMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel);
// Injected failures, a bit set that stays until changed.
enum : uint32_t {
  YC_HOSTDSP_FAIL_CREATE = 1,  // ycDspCreate answers null
  YC_HOSTDSP_FAIL_PROBE = 2,   // the screen-information request fails
  YC_HOSTDSP_FAIL_MAP = 4,     // mapping the frame memory fails
};
void ycHostDspFail(uint32_t failures);
// The panel's memory, rows of ycHostDspPitch() bytes, and its mode.
const unsigned char* ycHostDspPixels();
uint32_t ycHostDspPitch();
uint32_t ycHostDspWidth();
uint32_t ycHostDspHeight();
uint32_t ycHostDspBitsPerPixel();
// Mappings handed out and not yet released.
uint32_t ycHostDspMappings();

// File stand-in: the real file system, with failures injected for tests of
// every reader and writer. Opens (ycFOpen), status queries (ycFStat by name,
// ycFFStat of an open file), reads (ycFRead), writes (ycFWrite), flushes and
// syncs (each sync flushes first: the close of a written file, or the commit
// of a replacement, ycFReplace), closes (ycFClose), renames (ycFRename,
// ycFReplace) and the syncs of the folder each rename went into are counted
// from the last reset.
void ycHostFileReset();  // no failures, every count 0, no step
// The nth open fails with the system's error number error (ENOENT, EIO,
// ENXIO, ...) and opens nothing; with every set, each later open fails too.
void ycHostFileFailOpen(uint32_t nth, int32_t error, bool every = false);
// The nth status query, by name or of an open file, fails likewise.
void ycHostFileFailStatus(uint32_t nth, int32_t error, bool every = false);
// The nth read fails (EIO) and reads nothing; with every set, each later
// read fails too. 0: no failure.
void ycHostFileFailRead(uint32_t nth, bool every = false);
// The nth write stores the first half of its bytes and fails (EIO); with
// full set, every later write fails too and stores nothing (ENOSPC), as on
// a disk that filled up. 0: no failure.
void ycHostFileFailWrite(uint32_t nth, bool full);
// The nth sync fails (EIO) and leaves the file cut to half its length, as
// if its buffered data never reached the medium; with every set, each later
// sync fails too. 0: no failure.
void ycHostFileFailSync(uint32_t nth, bool every = false);
// The nth flush fails (ENOSPC) and drops what the stream had buffered, as
// on a disk that is full when the data leave the buffer.
void ycHostFileFailFlush(uint32_t nth, bool every = false);
// The nth close fails (EIO); a written file is first cut to half its
// length, as if its last data never reached the medium.
void ycHostFileFailClose(uint32_t nth, bool every = false);
// The nth rename fails (EIO) and renames nothing.
void ycHostFileFailRename(uint32_t nth, bool every = false);
// After a rename, the nth sync of the folder it went into fails (EIO); the
// rename stands and still succeeds.
void ycHostFileFailFolderSync(uint32_t nth, bool every = false);
uint32_t ycHostFileOpens();
uint32_t ycHostFileStatuses();
uint32_t ycHostFileReads();
uint32_t ycHostFileWrites();
uint32_t ycHostFileSyncs();
uint32_t ycHostFileFlushes();
uint32_t ycHostFileCloses();
uint32_t ycHostFileRenames();
uint32_t ycHostFileFolderSyncs();
// The folder the last folder sync made durable ("" when none since the reset).
const char* ycHostFileFolderSynced();
// Called before every open (ycFOpen), write, sync (with its flush), close
// and rename with the call's name ("open", "write", "sync", "close",
// "rename"), so that a test can put another process's work, or the end of
// this one, between any two steps of a writer. Null: none. The step may
// make file calls of its own; they call it too.
typedef void (*YC_HOSTFILE_STEP)(const char* call, void* data);
void ycHostFileStep(YC_HOSTFILE_STEP step, void* data);

// Clock stand-in (platform/cclock.h): the system's monotonic clock, or a
// virtual clock that only sleeps and ycHostClockAdvance move.
void ycHostClockSetVirtual(bool on, uint64_t startMicros);
bool ycHostClockIsVirtual();
void ycHostClockAdvance(uint64_t micros);

// Menu stand-in (platform/cmenu.h): hand-overs asked for so far.
uint32_t ycHostMenuHandOvers();

// Window stand-in (platform/cwindow.h). The instance's "/dev/mem" and
// "/dev/fb0" are stand-in descriptors; the register block is memory that
// the key script and the window's keyboard write before each pass. A run is
// headless or shows the host panel in a window (when the program links the
// SDL2 window back end). The program's options (ycWinArguments) and the
// tests reach the same settings:
enum : uint32_t {
  YC_HOSTRUN_AUTO = 0,      // a window when a display is available, else headless
  YC_HOSTRUN_HEADLESS = 1,  // no window; the clock becomes virtual, starting at 0
  YC_HOSTRUN_WINDOW = 2,    // a window (headless when none can be opened)
};
// Headless, no script, dumps, frame limit, seed, recording (its capacity the
// default), injected failure or failed output (cexit.h); dumps go to
// "frames"; the clock virtual from 0.
void ycHostRunReset();
void ycHostRunMode(uint32_t mode, uint32_t scale);
// Key script, one step a line: a frame number (the first pass is frame 0)
// and then "+key" (goes down) or "-key" (comes up) for any number of keys,
// before that frame's pass reads the registers. A key is a key code 1-32 or
// one of the names Up, UpLeft, Left, DownLeft, Down, DownRight, Right,
// UpRight, Start, Select, L, R, A, B, X, Y, VolDown, VolUp (any case). "#"
// starts a comment. Steps may come in any order; keys stay down until a
// step lets them up. False (the script unchanged) with the number of the
// first bad line.
bool ycHostRunKeyScript(const char* text, uint32_t* badLine);
// Frames dumped as BMP pictures of the panel after their pass, named
// "<folder>/frame<5 digits>.bmp".
void ycHostRunDump(uint32_t frame);
void ycHostRunDumpFolder(const char* folder);
// The loop ends after this many passes; 0 no limit.
void ycHostRunFrameLimit(uint32_t frames);
void ycHostRunSeed(uint32_t seed);
// Input recording (the options --record and --play): the run's input is
// recorded into file when the loop ends (null: not recorded); the recording
// in file is played back in place of the keypad (null: none; false when the
// file cannot be read or holds no recording, and nothing is played).
void ycHostRunRecord(const char* file);
bool ycHostRunPlay(const char* file);
// The recording's buffer in bytes (0: the default, 4 MiB); the program's
// options (ycWinArguments) leave it as it is. A run whose recording fills
// it ends there, with the failure told.
void ycHostRunRecordCapacity(uint32_t bytes);
// Passes begun and dumps written since the framebuffer stand-in opened.
uint32_t ycHostRunPasses();
uint32_t ycHostRunDumpsWritten();
// Whether the current run shows a window.
bool ycHostRunWindowOpen();
// Injected failures of the instance's devices, a bit set that stays until changed.
enum : uint32_t {
  YC_HOSTWIN_FAIL_MEMORY = 1,       // "/dev/mem" does not open
  YC_HOSTWIN_FAIL_FRAMEBUFFER = 2,  // "/dev/fb0" does not open
  YC_HOSTWIN_FAIL_MAP = 4,          // the register block does not map
};
void ycHostWinFail(uint32_t failures);
// Descriptors and mappings handed out and not yet released.
uint32_t ycHostWinOpenCount();
