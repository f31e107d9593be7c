// Image writing of surfaces: Y2DSurface::WriteBMP, Y2DSurface::WritePNG and
// Y2DSurfaceRGBA::WritePNG, declared with the surfaces but built here with
// the writers they drive, so that graphics never reaches up into the loaders.
// Each writes a temporary file beside the target and renames it over the
// target only when every byte landed: a failed write leaves no partial file
// and whatever the name held before.
#include <cstring>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_file.h"
#include "foundation/ymod_file_detail.h"
#include "foundation/ymod_std.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "graphics/ysurf_2drgba.h"
#include "loaders/yldr_bmp.h"
#include "loaders/yldr_png.h"
#include "loaders/yldr_write_detail.h"

namespace ywrite_detail {

const uint32_t* ShownPalette(Y2DSurface* surface) {
  if (surface->videoType != YVT_INDEX8) return nullptr;
  ClassYDisplay* display = surface->coreData != nullptr ? surface->coreData->display : nullptr;
  return display != nullptr ? display->palette : surface->palette;
}

uint32_t ShownColour(Y2DSurface* surface, const uint32_t* palette, int64_t x, int64_t y) {
  if (!InRange(x, y)) return 0;
  const uint32_t c = surface->GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
  return palette != nullptr ? palette[c & 0xFF] & 0xFFFFFFu : c;
}

tagRECT AreaOf(const Y2DSurfaceBase* surface, const tagRECT* rect) {
  tagRECT area;
  if (rect != nullptr)
    area = *rect;
  else
    SetRect(&area, 0, 0, static_cast<int32_t>(surface->GetWidth()), static_cast<int32_t>(surface->GetHeight()));
  return area;
}

}  // namespace ywrite_detail

namespace {

constexpr char16_t kTempSuffix[] = u"_tmp";

// Runs write(file, width, height) on a new file beside name and renames it
// over name when it succeeded and the file holds every byte written.
template <class Write>
uint32_t WriteThroughTemp(const char16_t* name, const tagRECT& area, Write write) {
  const int64_t width = int64_t{area.right} - area.left, height = int64_t{area.bottom} - area.top;
  if (width <= 0 || height <= 0) return YLDR_BADARGUMENT;
  if (name == nullptr) return YLDR_NOFILE;
  const uint32_t length = ClassYStd::StrLen(name, YC_MAXPATH);
  if (length + sizeof kTempSuffix / sizeof kTempSuffix[0] > YC_MAXPATH) return YLDR_NOFILE;
  char16_t temp[YC_MAXPATH];
  ClassYStd::StrCpy(temp, name, YC_MAXPATH);
  ClassYStd::StrCat(temp, kTempSuffix);

  ClassYFile file;
  if (file.New(temp) == 0) return YLDR_NOFILE;
  uint32_t result = write(&file, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  const uint32_t written = file.Tell();
  file.Close();
  // Bytes still buffered when the file closed may not have reached it.
  if (result == YLDR_OK && file.Size(temp) != written) result = YLDR_DAMAGED;
  if (result == YLDR_OK && file.Rename(name, temp) == 0) result = YLDR_DAMAGED;
  if (result != YLDR_OK) file.Delete(temp);
  return result;
}

// Y2DSurface: native surfaces lock through the platform; states 0 and 4 have
// no pixels to read.
template <class Writer>
uint32_t WriteSurface(Y2DSurface& surface, const char16_t* name, const tagRECT* rect) {
  if ((surface.state & 15) == 0 || (surface.state & 15) == 4) return YLDR_DAMAGED;
  if (surface.Lock(nullptr) == nullptr) return YLDR_DAMAGED;
  const uint32_t result = WriteThroughTemp(name, ywrite_detail::AreaOf(&surface, rect),
                                           [&](ClassYFile* file, uint32_t width, uint32_t height) {
                                             Writer writer;
                                             if (uint32_t r = writer.WriteHeader(file, width, height)) return r;
                                             return writer.WritePixelData(file, &surface, rect);
                                           });
  surface.Unlock();
  return result;
}

}  // namespace

uint32_t Y2DSurface::WriteBMP(const char16_t* fileName, const tagRECT* rect) {
  return WriteSurface<YLoader_BMP>(*this, fileName, rect);
}

uint32_t Y2DSurface::WriteBMP(const char* fileName, const tagRECT* rect) {
  return WriteBMP(yfile_detail::WideName(fileName).get(), rect);
}

uint32_t Y2DSurface::WritePNG(const char16_t* fileName, const tagRECT* rect) {
  return WriteSurface<YLoader_PNG>(*this, fileName, rect);
}

uint32_t Y2DSurface::WritePNG(const char* fileName, const tagRECT* rect) {
  return WritePNG(yfile_detail::WideName(fileName).get(), rect);
}

uint32_t Y2DSurfaceRGBA::WritePNG(const char16_t* fileName, const tagRECT* rect) {
  if ((state & 15) == 0 || Lock(nullptr) == nullptr) return YLDR_DAMAGED;
  const uint32_t result = WriteThroughTemp(fileName, ywrite_detail::AreaOf(this, rect),
                                           [&](ClassYFile* file, uint32_t width, uint32_t height) {
                                             YLoader_PNG writer;
                                             if (uint32_t r = writer.WriteHeader(file, width, height)) return r;
                                             return writer.WritePixelData(file, this, rect);
                                           });
  Unlock();
  return result;
}

uint32_t Y2DSurfaceRGBA::WritePNG(const char* fileName, const tagRECT* rect) {
  return WritePNG(yfile_detail::WideName(fileName).get(), rect);
}
