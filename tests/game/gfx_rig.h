// A graphics service over a 32-bit host display (colours read back exactly),
// with the BMP, PNG and 3DS readers registered and the test
// pack at <temp>/res/gfx.ypk.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "game/graphics.h"
#include "game/maindata.h"
#include "loaders/yldr_3ds.h"
#include "loaders/yldr_bmp.h"
#include "loaders/yldr_png.h"
#include "tests/game/gfx_pack.h"
#include "tests/graphics/display_rig.h"
#include "tests/support/temp_dir.h"

struct GfxRig {
  TempDir dir;
  HostDisplay host{320, 240, 32};
  MAINDATA data{};
  ClassGraphics g;
  std::string folder;

  explicit GfxRig(const std::map<std::string, std::string>& entries = gfxpack::Entries()) {
    host.math.Init();  // the turns of the logo need the sine table
    host.display.RegisterLoader(new YLoader_BMP());
    host.display.RegisterLoader(new YLoader_PNG());
    host.display.RegisterLoader(new YLoader_3DS());
    host.Open();
    mkdir(dir.file("res").c_str(), 0755);
    WritePack(entries);
    folder = dir.path() + "/";
    g.Init(&host.display, &data);
    g.packFolder = folder.c_str();
    data.graphics = &g;
  }
  void WritePack(const std::map<std::string, std::string>& entries) {
    gfxpack::WritePack(dir.file("res/gfx.ypk"), entries);
  }
  // Steps 1 to last; the first that fails, or 0.
  uint32_t LoadUpTo(uint32_t last) {
    for (uint32_t step = 1; step <= last; ++step)
      if (g.ScriptLoad(step) != 1) return step;
    return 0;
  }
  Y2DSurface& Buffer() { return host.display.buffer; }
  // A fresh surface of the buffer's type filled with one colour.
  void Make(Y2DSurface& s, uint32_t w, uint32_t h, uint32_t colour) {
    host.display.CreateSurface(&s, w, h, 0);
    s.FillRect(nullptr, colour, 0, 0);
  }
  // With VOSTREL_DUMP_DIR set, writes the surface there as a PPM for a look.
  static void Dump(Y2DSurface& s, const std::string& name) {
    const char* folder = std::getenv("VOSTREL_DUMP_DIR");
    if (folder == nullptr) return;
    std::string ppm = "P6\n" + std::to_string(s.GetWidth()) + " " + std::to_string(s.GetHeight()) + "\n255\n";
    for (uint32_t y = 0; y < s.GetHeight(); ++y)
      for (uint32_t x = 0; x < s.GetWidth(); ++x) {
        const uint32_t p = s.GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
        ppm += static_cast<char>(p);
        ppm += static_cast<char>(p >> 8);
        ppm += static_cast<char>(p >> 16);
      }
    WriteFile(std::string(folder) + "/" + name + ".ppm", ppm);
  }
  // FNV-1a over the pixels as GetPixel reads them.
  static uint32_t Hash(Y2DSurface& s) {
    uint32_t h = 2166136261u;
    for (uint32_t y = 0; y < s.GetHeight(); ++y)
      for (uint32_t x = 0; x < s.GetWidth(); ++x) {
        const uint32_t p = s.GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
        for (int b = 0; b < 4; ++b) h = (h ^ ((p >> (8 * b)) & 0xFF)) * 16777619u;
      }
    return h;
  }
};
