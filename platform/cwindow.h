// The devices behind the platform instance's window: the memory device with
// the keypad's register block, the framebuffer descriptor, the service the
// button loop asks for around each pass, and the process arguments meant for
// the back end. Callers: main (ycWinArguments), ycInstCreateWindow (open,
// map, unmap, close), ycInstStartLoop (ycWinBeginPass, ycWinEndPass),
// ycInstMinimize (ycWinMinimize), the framework's start-up (ycWinFixedSeed,
// ycWinPlayback, ycWinRecordRequested, ycWinRecordingDone; the recording
// itself, ycWinRecordingFull).
//
// Console: "/dev/mem" and "/dev/fb0", the register block mapped from the
// physical address YC_REGISTER_BASE, passes that need nothing. Host
// (cwindow_host.cpp): stand-in descriptors, a register block in memory that a
// key script or a window's keyboard writes, and either a window showing the
// host panel or a headless run on the virtual clock that dumps chosen frames.
// Main thread only.
#pragma once
#include <cstdint>

// The register block: 64 KB from the physical address 0xC0000000.
constexpr uint32_t YC_REGISTER_BASE = 0xC0000000u;
constexpr uint32_t YC_REGISTER_BYTES = 0x10000u;
// The keypad registers in the block, 16 bits each, a clear bit a pressed key:
// the joystick (low 8 bits: up, up-left, left, down-left, down, down-right,
// right, up-right), the buttons (bits 8-15) and the further keys (all 16).
constexpr uint32_t YC_REG_JOYSTICK = 0x1198;
constexpr uint32_t YC_REG_BUTTONS = 0x1184;
constexpr uint32_t YC_REG_KEYS = 0x1186;

// The arguments of the process before main joins them into the command line:
// the back end removes the options it takes (the others keep their order)
// and answers the new count; -1 when main should end at once with exitCode
// (a help text printed, or an option it could not take: 2). The console
// takes only --help. What is left is the application's to take or refuse.
int ycWinArguments(int argc, char** argv, int& exitCode);
// The random seed the back end was asked to fix, applied by the framework
// after its start-up seeded the generator from the clock; false: none.
bool ycWinFixedSeed(uint32_t& seed);
// Input recording the back end was asked for (the console asks for none).
// The framework asks once at start-up, after the seed and before the
// application's OnInit: ycWinPlayback hands it a recording to play back in
// place of the keypad (the bytes stay the back end's); else, when
// ycWinRecordRequested, it records the run and hands the recording to
// ycWinRecordingDone once the button loop has ended.
bool ycWinPlayback(const uint8_t*& data, uint32_t& size);
bool ycWinRecordRequested(uint32_t& capacity);  // capacity: the buffer's bytes
void ycWinRecordingDone(const void* data, uint32_t size);
// The recording stopped during this pass: an event or frame did not fit in
// its buffer. Sent once, when recording stops; the host ends the run with
// this pass, as for an output that cannot be written.
void ycWinRecordingFull();

// Descriptors: negative when the device does not open.
int32_t ycWinOpenMemory();
int32_t ycWinOpenFramebuffer(const char16_t* caption);
void ycWinCloseMemory(int32_t descriptor);
void ycWinCloseFramebuffer(int32_t descriptor);
// YC_REGISTER_BYTES of the memory device from YC_REGISTER_BASE, readable and
// writable; null when the mapping fails.
void* ycWinMapRegisters(int32_t memoryDescriptor);
void ycWinUnmapRegisters(void* block);

// Flags of ycWinBeginPass.
enum : uint32_t {
  YC_PASS_LAST = 1,      // the loop ends after this pass (window closed, frame limit)
  YC_PASS_RESTORED = 2,  // the window came back from being minimised
};
// Before the loop reads the registers of a pass.
uint32_t ycWinBeginPass(void* registers);
// After the pass's frame event, when the frame has been flipped. Answers
// YC_PASS_LAST when the loop is to end now, as if the application quit (the
// host: an output could not be written, or SIGINT or SIGTERM came).
uint32_t ycWinEndPass();
// The application asked to be minimised.
void ycWinMinimize();
