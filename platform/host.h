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
// every writer. Writes (ycFWrite) and syncs (the close of a written file, or
// the commit of a replacement, ycFReplace) are counted from the last reset.
void ycHostFileReset();  // no failures, both counts 0
// The nth write stores the first half of its bytes and fails (EIO); with
// full set, every later write fails too and stores nothing (ENOSPC), as on
// a disk that filled up. 0: no failure.
void ycHostFileFailWrite(uint32_t nth, bool full);
// The nth sync fails (EIO) and leaves the file cut to half its length, as
// if its buffered data never reached the medium. 0: no failure.
void ycHostFileFailSync(uint32_t nth);
uint32_t ycHostFileWrites();
uint32_t ycHostFileSyncs();
