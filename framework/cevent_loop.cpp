// The window creation and the button loop: the devices of the instance and
// the keypad's register block, read once per pass.
#include "framework/cevent.h"
#include "platform/cwindow.h"

namespace {

uint32_t Send(YC_INSTANCEOBJ* instance, uint16_t code, uint32_t p1 = 0) {
  ycEvent event{code, p1, 0, 0};
  return ycOnEvent(instance, &event);
}

uint32_t Register(const void* block, uint32_t offset) {
  return *reinterpret_cast<const volatile uint16_t*>(static_cast<const unsigned char*>(block) + offset);
}

// A lone diagonal (one of bits 1, 3, 5, 7 alone clear) becomes its two
// straight neighbours without the diagonal itself.
uint32_t DiagonalRule(uint32_t joystick) {
  switch (joystick) {
    case 0xFD: return 0xFA;
    case 0xF7: return 0xEB;
    case 0xDF: return 0xAF;
    case 0x7F: return 0xBE;
    default: return joystick;
  }
}

void Release(YC_INSTANCEOBJ* instance) {
  if (instance->registers != nullptr) ycWinUnmapRegisters(instance->registers);
  if (instance->fbFile >= 0) ycWinCloseFramebuffer(instance->fbFile);
  if (instance->memFile >= 0) ycWinCloseMemory(instance->memFile);
  instance->registers = nullptr;
  instance->fbFile = -1;
  instance->memFile = -1;
  instance->window = 0;
}

}  // namespace

uint32_t ycInstCreateWindow(YC_INSTANCEOBJ* instance, YC_WINDOWSTYLE* style) {
  if (instance == nullptr) return 3;
  if (style != nullptr) instance->windowStyle = *style;
  // The caption field need not be terminated.
  char16_t caption[sizeof instance->windowStyle.caption / sizeof(char16_t) + 1];
  uint32_t n = 0;
  for (; n + 1 < sizeof caption / sizeof caption[0] && instance->windowStyle.caption[n] != 0; ++n)
    caption[n] = instance->windowStyle.caption[n];
  caption[n] = 0;
  instance->registers = nullptr;
  instance->memFile = ycWinOpenMemory();
  instance->fbFile = ycWinOpenFramebuffer(caption);
  // Without "/dev/mem" and its registers the loop could not read a key: that
  // fails the window like a missing framebuffer, closing what did open.
  if (instance->fbFile < 0 || instance->memFile < 0 ||
      (instance->registers = ycWinMapRegisters(instance->memFile)) == nullptr) {
    Release(instance);
    return 3;
  }
  instance->window = static_cast<uint32_t>(instance->fbFile);
  Send(instance, YC_EVENT_WINDOW);
  Send(instance, YC_EVENT_CLOSING);
  Release(instance);
  return 0;
}

uint32_t ycInstStartLoop(YC_INSTANCEOBJ* instance) {
  if (instance == nullptr || instance->registers == nullptr) return 0;
  instance->running = 1;
  uint32_t previous = 0xFFFFFFFFu;
  do {
    const uint32_t pass = ycWinBeginPass(instance->registers);
    if (pass & YC_PASS_LAST) instance->running = 0;
    const uint32_t joystick = DiagonalRule(Register(instance->registers, YC_REG_JOYSTICK) & 0xFF);
    const uint32_t current = ~(joystick | (Register(instance->registers, YC_REG_BUTTONS) & 0xFF00) |
                               Register(instance->registers, YC_REG_KEYS) << 16);
    // Nothing else tells a minimised application to come back: a key going
    // down (or the window coming back) reports it running again first.
    if ((current & ~previous) != 0 || (pass & YC_PASS_RESTORED)) Send(instance, YC_EVENT_STATUS, 0);
    for (uint32_t bit = 0; bit < 32; ++bit) {
      const uint32_t mask = 1u << bit;
      if ((current & mask) && !(previous & mask)) Send(instance, YC_EVENT_KEYDOWN, bit + 1);
      if (!(current & mask) && (previous & mask)) Send(instance, YC_EVENT_KEYUP, bit + 1);
    }
    Send(instance, YC_EVENT_FRAME);
    if (ycWinEndPass() & YC_PASS_LAST) instance->running = 0;
    previous = current;
  } while (instance->running == 1);
  Send(instance, YC_EVENT_LOOPENDED);
  return 0;
}
