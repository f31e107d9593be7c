// The host panel in an SDL2 window, scaled by a whole factor, and the PC
// keyboard as the console's keypad.
#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/cwindow.h"
#include "platform/cwindow_front.h"
#include "platform/cwindow_sdl.h"

namespace {

struct Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  uint32_t textureWidth = 0, textureHeight = 0, textureFormat = 0;
  uint32_t scale = 1;
  bool minimized = false;
  uint32_t held[32] = {};      // per binding: 1 while its PC key is down
  std::vector<uint32_t> grey;  // an 8-bit panel widened for the texture
};

Window g_window;

// The keypad keys by the PC key that holds them (key codes of the console).
struct Binding {
  SDL_Keycode key;
  uint32_t code;
};
constexpr Binding kBindings[] = {  // at most 32
    {SDLK_UP, 1},     {SDLK_LEFT, 3},   {SDLK_DOWN, 5},      {SDLK_RIGHT, 7},        {SDLK_RETURN, 9},
    {SDLK_BACKSPACE, 10}, {SDLK_l, 11}, {SDLK_r, 12},        {SDLK_a, 13},           {SDLK_b, 14},
    {SDLK_x, 15},     {SDLK_y, 16},     {SDLK_MINUS, 23},    {SDLK_KP_MINUS, 23},    {SDLK_EQUALS, 24},
    {SDLK_KP_PLUS, 24},
};
static_assert(sizeof kBindings / sizeof kBindings[0] <= sizeof Window::held / sizeof Window::held[0], "a flag each");

void Close() {
  Window& w = g_window;
  if (w.texture != nullptr) SDL_DestroyTexture(w.texture);
  if (w.renderer != nullptr) SDL_DestroyRenderer(w.renderer);
  if (w.window != nullptr) SDL_DestroyWindow(w.window);
  if (w.window != nullptr) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // the last user lets SDL go whole
  w = Window();
}

bool Open(uint32_t width, uint32_t height, uint32_t scale, const char* caption) {
  Close();
  Window& w = g_window;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // Without a display SDL2 falls back on video that shows nothing: that is
  // no window, and the run goes headless instead.
  const char* video = SDL_GetCurrentVideoDriver();
  if (video == nullptr || std::strcmp(video, "offscreen") == 0 || std::strcmp(video, "dummy") == 0) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  w.scale = scale;
  w.window = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              static_cast<int>(width * scale), static_cast<int>(height * scale), SDL_WINDOW_SHOWN);
  if (w.window == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");  // whole pixels, no smoothing
  w.renderer = SDL_CreateRenderer(w.window, -1, 0);
  if (w.renderer == nullptr) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
  if (w.renderer == nullptr) {
    Close();
    return false;
  }
  return true;
}

uint32_t Poll(uint32_t& keys) {
  uint32_t flags = 0;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
      // SDL2 lets every held key up when the window loses the keyboard.
      for (size_t i = 0; i < sizeof kBindings / sizeof kBindings[0]; ++i)
        if (kBindings[i].key == e.key.keysym.sym) g_window.held[i] = e.type == SDL_KEYDOWN;
    } else if (e.type == SDL_QUIT) {
      flags |= YC_PASS_LAST;
    } else if (e.type == SDL_WINDOWEVENT) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: flags |= YC_PASS_LAST; break;
        case SDL_WINDOWEVENT_MINIMIZED: g_window.minimized = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          if (g_window.minimized) flags |= YC_PASS_RESTORED;
          g_window.minimized = false;
          break;
        default: break;
      }
    }
  }
  for (size_t i = 0; i < sizeof kBindings / sizeof kBindings[0]; ++i)
    if (g_window.held[i]) keys |= 1u << (kBindings[i].code - 1);
  return flags;
}

void Present(const unsigned char* pixels, uint32_t width, uint32_t height, uint32_t pitch, uint32_t bits) {
  Window& w = g_window;
  if (w.renderer == nullptr || width == 0 || height == 0) return;
  uint32_t format = bits == 16 ? SDL_PIXELFORMAT_RGB565 : bits == 24 ? SDL_PIXELFORMAT_BGR24 : SDL_PIXELFORMAT_RGB888;
  if (bits == 8) {
    w.grey.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) w.grey[y * width + x] = pixels[y * pitch + x] * 0x010101u;
    pixels = reinterpret_cast<const unsigned char*>(w.grey.data());
    pitch = width * 4;
  } else if (bits != 16 && bits != 24 && bits != 32) {
    return;
  }
  if (w.texture == nullptr || w.textureWidth != width || w.textureHeight != height || w.textureFormat != format) {
    if (w.texture != nullptr) SDL_DestroyTexture(w.texture);
    w.texture = SDL_CreateTexture(w.renderer, format, SDL_TEXTUREACCESS_STREAMING, static_cast<int>(width),
                                  static_cast<int>(height));
    if (w.texture == nullptr) return;
    w.textureWidth = width, w.textureHeight = height, w.textureFormat = format;
    SDL_SetWindowSize(w.window, static_cast<int>(width * w.scale), static_cast<int>(height * w.scale));
  }
  SDL_UpdateTexture(w.texture, nullptr, pixels, static_cast<int>(pitch));
  SDL_RenderClear(w.renderer);
  SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
  SDL_RenderPresent(w.renderer);
}

void Minimize() {
  if (g_window.window != nullptr) SDL_MinimizeWindow(g_window.window);
}

constexpr YC_WINDOWFRONT kFront = {Open, Close, Poll, Present, Minimize};

// Linking this file makes the window available to the host back end.
[[maybe_unused]] const bool g_registered = (ycHostSetWindowFront(&kFront), true);

}  // namespace

bool ycSdlReadWindow(std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height) {
  Window& w = g_window;
  if (w.renderer == nullptr || w.texture == nullptr) return false;
  int wide = 0, high = 0;
  if (SDL_GetRendererOutputSize(w.renderer, &wide, &high) != 0 || wide <= 0 || high <= 0) return false;
  // The back buffer is undefined after a present: draw the frame again first.
  SDL_RenderClear(w.renderer);
  SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
  pixels.assign(static_cast<size_t>(wide) * high, 0);
  if (SDL_RenderReadPixels(w.renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), wide * 4) != 0) return false;
  SDL_RenderPresent(w.renderer);
  width = static_cast<uint32_t>(wide);
  height = static_cast<uint32_t>(high);
  return true;
}
