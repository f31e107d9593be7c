// ClassYDisplay: opening the framebuffer, the drawing buffer, the internal
// font, the blit-kernel table and the lights; closing. The framework opens
// the display once at start-up (after its configuration callbacks and the
// loader registration) and closes it at shut-down.
#include <new>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_math.h"
#include "foundation/ymod_memory.h"
#include "graphics/yarvgl.h"
#include "graphics/yinternalfont.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ypixelformat.h"
#include "platform/chelper.h"
#include "platform/cinstance.h"

// Entry 0 answers codes the table does not list: those are failures too, and
// the display is already closed when the code is mapped, so never 0.
// Platform code 1 gives 3, 2 (orientation refused) 1, 3 (mode unusable) 5.
const int32_t kYDisplayOpenErrors[5] = {YDSP_FAILED, YDSP_NOMEMORY, YDSP_UNSUPPORTED, YDSP_FAILED, YDSP_MODEFAILED};

namespace {

constexpr uint32_t kLightCount = 8;
constexpr int kFontWidth = 126;
constexpr int kFontHeight = 84;

// Depth the platform is asked for, by video type; 0 asks for none.
uint8_t RequestedDepth(uint8_t type) {
  switch (type) {
    case YVT_INDEX8: return 8;
    case YVT_RGB444: case YVT_RGB555: case YVT_RGB565: return 16;
    case YVT_RGB888: return 24;
    case YVT_XRGB8888: return 32;
    default: return 0;
  }
}

// Video type of the framebuffer the platform reported; 0 for a 16-bit
// layout of no known type, 255 for a depth the display cannot use.
uint8_t DetectedType(const YC_DISPLAYCONFIG& mode) {
  switch (mode.bitsPerPixel) {
    case 8: return YVT_INDEX8;
    case 16:
      return mode.pixelFormat == 0x040404   ? YVT_RGB444
             : mode.pixelFormat == 0x050505 ? YVT_RGB555
             : mode.pixelFormat == 0x050605 ? YVT_RGB565
                                            : 0;
    case 24: return YVT_RGB888;
    case 32: return YVT_XRGB8888;
    default: return 255;
  }
}

void FillBlitTable(YRDR_BLITTABLE* table, uint8_t bufferType) {
  switch (bufferType) {
    case YVT_INDEX8:
      YRender_Get_BltFast8(table->fast);
      YRender_Get_BltFlip8(table->flip);
      break;
    case YVT_RGB444:
      YRender_Get_BltFast12(table->fast);
      YRender_Get_BltFlip12(table->flip);
      break;
    case YVT_RGB565:
      YRender_Get_BltFast16(table->fast);
      YRender_Get_BltFlip16(table->flip);
      break;
    case YVT_XRGB8888:
      YRender_Get_BltFast32(table->fast);
      YRender_Get_BltFlip32(table->flip);
      break;
    default: break;  // every blit takes its dispatcher's own loops
  }
}

}  // namespace

uint32_t YDisplay_CreateInternalFont(ClassYDisplay* display, Y2DSurface* font, ClassYMemory* memory,
                                     uint32_t surfaceMemory, bool paletted) {
  return YDisplay_CreateFontFromSheet(display, font, memory, surfaceMemory, paletted, yinternalfont,
                                      yinternalfontSize);
}

uint32_t YDisplay_CreateFontFromSheet(ClassYDisplay* display, Y2DSurface* font, ClassYMemory* memory,
                                      uint32_t surfaceMemory, bool paletted, const uint8_t* packed,
                                      uint32_t packedSize) {
  if (display == nullptr || font == nullptr || memory == nullptr || packed == nullptr) return YDSP_FAILED;
  auto* image = static_cast<uint8_t*>(ClassYMemory::Alloc(kInternalFontBytes));
  if (image == nullptr) return YDSP_NOMEMORY;
  font->LinkYCD(display->coreData);
  uint32_t result = font->Create(kFontWidth, kFontHeight, display->bufferType, surfaceMemory);
  if (result != 0) {
    ClassYMemory::DeAlloc(image);
    return result;
  }
  // The expansion stops at the buffer's end, so a longer picture would pass
  // as exactly filling it: its declared size is checked as well.
  uint32_t declared = 0;
  if (packedSize >= 16)
    for (int i = 3; i >= 0; --i) declared = declared << 8 | packed[12 + i];  // little-endian
  uint32_t expanded = kInternalFontBytes;
  if (declared != kInternalFontBytes || memory->UnCompress(image, expanded, packed, packedSize) == 0 ||
      expanded != kInternalFontBytes) {
    ClassYMemory::DeAlloc(image);
    return YDSP_FAILED;
  }
  for (int y = 0; y < kFontHeight; ++y)
    for (int x = 0; x < kFontWidth; ++x) {
      const uint8_t byte = image[y * (kFontWidth / 2) + x / 2];
      const uint8_t nibble = (x & 1) ? byte & 0x0F : byte >> 4;
      uint32_t colour;
      if (paletted)
        colour = nibble == 0 ? 0 : nibble == 1 ? 255 : 1;
      else
        colour = nibble == 1 ? 0xFFFFFF : nibble == 2 ? 0x000000 : nibble == 3 ? 0x800080 : 0xFF00FF;
      font->PutPixel(x, y, colour, 0, 0);
    }
  ClassYMemory::DeAlloc(image);
  return YDSP_OK;
}

uint32_t ClassYDisplay::Open(void* inst, void* /*reserved: kept by no one*/, YCD* ycd) {
  coreData = ycd;
  if (inst == nullptr) return YDSP_BADARGUMENT;
  const uint32_t window = ycInstGetWindow(inst);
  instance = inst;
  Close();
  if (window == 0) return YDSP_BADARGUMENT;
  // Every step below reads the configuration records and the memory module.
  if (coreData == nullptr || coreData->displayConfig == nullptr || coreData->frameworkConfig == nullptr ||
      coreData->memory == nullptr)
    return YDSP_BADARGUMENT;
  YDISPLAYCONFIG& config = *coreData->displayConfig;

  const uint8_t displayType = config.displayType == 32 ? YVT_RGB565 : config.displayType;
  config.surfaceMemory &= 15;
  xSign = 1;
  ySign = 1;
  axesSwapped = 0;
  suspended = 0;
  nativeType = displayType;
  // A 3D driver would take over here; YarvGL_Use answers 0 in this program.
  (void)YarvGL_Use();

  orientation = config.orientation;
  YC_DISPLAYCONFIG mode{};
  mode.width = config.width;
  mode.height = config.height;
  mode.bitsPerPixel = RequestedDepth(displayType);

  if (platformDisplay == nullptr) {
    platformDisplay = ycDspCreate();
    if (platformDisplay == nullptr) {
      Close();
      return YDSP_FAILED;
    }
  }
  // Platform orientations to try, ended by a value above 4: only 0 is tried.
  static const uint8_t kTries[5] = {0, 9, 9, 9, 9};
  uint32_t code = 0;
  bool opened = false;
  for (uint8_t wanted : kTries) {
    if (wanted > 4) break;
    mode.orientation = wanted;
    code = ycDspOpen(platformDisplay, static_cast<int>(window), &mode);
    if (code == 0) {
      opened = true;
      break;
    }
    ycDspClose(platformDisplay);
  }
  if (!opened) {
    Close();
    return static_cast<uint32_t>(ycExMapError(static_cast<int32_t>(code), kYDisplayOpenErrors, 5));
  }

  const uint8_t detected = DetectedType(mode);
  if (detected == 255) {
    Close();
    return YDSP_UNSUPPORTED;
  }
  // Held as the buffer type until the real one is known, so that the turn
  // below sees an open display; a 16-bit layout of no known type (0) makes
  // it refuse.
  bufferType = detected;
  bitsPerPixel = mode.bitsPerPixel;
  physicalXStep = mode.bytesPerPixel;
  physicalPitch = mode.pitch;
  physicalWidth = mode.width;
  physicalHeight = mode.height;
  if (ChangeOrientation(orientation) == 0) {
    Close();
    return YDSP_UNSUPPORTED;
  }

  nativeType = detected;
  uint8_t type = config.bufferType == 32 ? nativeType : config.bufferType;
  if (type == YVT_RGB555) type = YVT_RGB565;  // never a 15- or 24-bit drawing buffer
  if (type == YVT_RGB888) type = YVT_XRGB8888;
  bufferType = type;

  const uint32_t result = Initialize();
  if (coreData->frameworkConfig->flags & 0x10) BackFlip();
  return result;
}

int32_t ClassYDisplay::CreateBuffer() {
  if (gl != nullptr) return 0;
  const uint32_t memoryType = coreData->displayConfig->surfaceMemory;
  // The surface that mirrors the display memory: the buffer itself when the
  // types agree. The type in bits 8-15 overrides the requested one.
  Y2DSurface& target = bufferType == nativeType ? buffer : nativeSurface;
  target.LinkYCD(coreData);
  uint32_t result = target.Create(width, height, bufferType, (memoryType & 15) | (uint32_t{nativeType} << 8));
  if (result != 0) return static_cast<int32_t>(result);
  if (bufferType != nativeType) {
    buffer.LinkYCD(coreData);
    result = buffer.Create(width, height, bufferType, memoryType);
  }
  return static_cast<int32_t>(result);
}

uint32_t ClassYDisplay::Initialize() {
  if (coreData == nullptr || coreData->displayConfig == nullptr || coreData->frameworkConfig == nullptr ||
      coreData->memory == nullptr) {
    Close();
    return YDSP_FAILED;
  }
  if (CreateBuffer() != 0) {
    Close();
    return YDSP_FAILED;
  }
  if ((coreData->frameworkConfig->flags & 0x08) == 0) {
    if (YDisplay_CreateInternalFont(this, &font, coreData->memory, coreData->displayConfig->surfaceMemory,
                                    bufferType == YVT_INDEX8) != 0) {
      Close();
      return YDSP_FAILED;
    }
    font.SetFontCharacters(32, 130);
    font.SetFontSheetLayout(6, -1);
    font.BuildFont(true, bufferType == YVT_INDEX8 ? 0 : 0xFF00FF);
  }
  if (blitTable == nullptr && gl == nullptr) {
    // Sized by its type: 512 pointer slots, whatever a pointer's size.
    void* block = ClassYMemory::Alloc(sizeof(YRDR_BLITTABLE));
    if (block == nullptr) {
      Close();
      return YDSP_NOMEMORY;
    }
    blitTable = new (block) YRDR_BLITTABLE{};
    if (yarvrender_getlibid() < 1001) FillBlitTable(blitTable, bufferType);
  }
  if (lights == nullptr && gl == nullptr) {
    lights = static_cast<YLIGHTSOURCE*>(ClassYMemory::Alloc(kLightCount * sizeof(YLIGHTSOURCE)));
    if (lights == nullptr) {
      Close();
      return YDSP_NOMEMORY;
    }
    for (uint32_t i = 0; i < kLightCount; ++i) lights[i] = YLIGHTSOURCE{0, 0, 0, -65536, 0, i == 0 ? 0xFFFFFFu : 0};
  }
  perspective = width < height ? width : height;
  shading = 1024;
  ClassYMath::MatrixLoadIdentity(worldMatrix);
  return YDSP_OK;
}

void ClassYDisplay::Close() {
  if (suspended && bufferType != 0) {
    ycDspResume(platformDisplay);
    suspended = 0;
  }
  // Free takes a surface off the list; the slot array itself stays.
  for (uint32_t i = 0; i < surfaceCapacity; ++i)
    if (surfaces[i] != nullptr) surfaces[i]->Free();
  ClassYMemory::DeAlloc(lights);
  ClassYMemory::DeAlloc(blitTable);
  ClassYMemory::DeAlloc(paletteLookup);
  lights = nullptr;
  blitTable = nullptr;
  paletteLookup = nullptr;
  if (platformDisplay != nullptr) ycDspClose(platformDisplay);
  bufferType = 0;
}
