// The whole surface-loading path on arbitrary bytes: the first byte picks the
// video type, the load flags (dithering, palette mapping) and the display's
// orientation, the rest is offered to the BMP, GIF, JPEG and TGA readers,
// registered in their order. Pictures past 2^18 pixels are skipped, so that a
// claimed size does not turn into a gigabyte surface.
#include <cstdlib>
#include <cstring>

#include "loaders/yldr_bmp.h"
#include "loaders/yldr_gif.h"
#include "loaders/yldr_jpg.h"
#include "loaders/yldr_tga.h"
#include "tests/graphics/surface_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  static SurfaceRig* rig = [] {
    auto* r = new SurfaceRig;
    YLoader_RegisterBMP(&r->display);
    YLoader_RegisterGIF(&r->display);
    YLoader_RegisterJPEG(&r->display);
    YLoader_RegisterTGA(&r->display);
    uint32_t palette[256];
    for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010305;
    r->display.SetPalette(palette, 0, 256);
    return r;
  }();
  const uint8_t control = data[0];
  uint8_t* image = const_cast<uint8_t*>(data + 1);
  const uint32_t length = uint32_t(size - 1);

  YLoader_BMP probe;
  probe.LinkData(image, length);
  YBMP_HEADER h;
  if (probe.ReadHeader(&h) == 0) {
    const uint64_t height = static_cast<int32_t>(h.height) < 0 ? uint64_t{0u - h.height} : h.height;
    if (h.width * height > (1u << 18)) return 0;
  }
  YLoader_TGA tga;
  tga.LinkData(image, length);
  YTGA_HEADER t;
  if (tga.ReadHeader(&t) == 0 && uint32_t{t.width} * t.height > (1u << 18)) return 0;
  jpeg_decoder jpeg(image, length);
  if (jpeg.error_code == 0 && uint32_t(jpeg.image_x_size) * uint32_t(jpeg.image_y_size) > (1u << 18)) return 0;
  if (length >= 10 && std::memcmp(image, "GIF", 3) == 0 &&
      uint32_t(image[6] | image[7] << 8) * uint32_t(image[8] | image[9] << 8) > (1u << 18))
    return 0;

  rig->Turn(control >> 6);
  const uint8_t type = uint8_t(1 + (control & 7) % 6);
  const uint32_t flags = 1 | ((control & 8) ? Y2DSurface::LOAD_DITHER : 0) |
                         ((control & 16) ? Y2DSurface::LOAD_MAPPALETTE : 0) | ((control & 32) ? 0x0300 : 0);
  Y2DSurface surface;
  surface.LinkYCD(&rig->ycd);
  surface.LoadImage(image, length, type, flags);
  if (surface.lockCount != 0) std::abort();
  return 0;
}
