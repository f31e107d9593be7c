// Pixel layouts of the six video types, in one place for the surfaces, the
// fills, the format conversion and the blit kernels.
//
// Interface colours are 0x00BBGGRR (red in the low byte). Stored layouts:
//   1  one byte, a palette index (no channels)
//   2  16-bit 0x0RGB, 4 bits a channel
//   3  16-bit 5:5:5, red in bits 10-14, green 5-9, blue 0-4
//   4  16-bit 5:6:5, red in bits 11-15, green 5-10, blue 0-4
//   5  three bytes, blue, green, red in memory order (0x00RRGGBB little-endian)
//   6  32-bit 0x00RRGGBB; the top byte is no channel
// Packing keeps the top bits of each channel; unpacking fills the dropped low
// bits with zeros (no replication).
#pragma once
#include <cstdint>
#include <cstring>

// Video types (pixel format codes).
constexpr uint8_t YVT_INDEX8 = 1;
constexpr uint8_t YVT_RGB444 = 2;
constexpr uint8_t YVT_RGB555 = 3;
constexpr uint8_t YVT_RGB565 = 4;
constexpr uint8_t YVT_RGB888 = 5;
constexpr uint8_t YVT_XRGB8888 = 6;

// Where each channel sits in the stored value; all zero for type 1 and for
// unknown types.
struct YPixLayout {
  uint8_t bytes;  // bytes per pixel; 0 for an unknown type
  uint8_t redShift, redBits;
  uint8_t greenShift, greenBits;
  uint8_t blueShift, blueBits;
};

constexpr YPixLayout YPix_Layout(uint8_t type) {
  switch (type) {
    case YVT_INDEX8: return {1, 0, 0, 0, 0, 0, 0};
    case YVT_RGB444: return {2, 8, 4, 4, 4, 0, 4};
    case YVT_RGB555: return {2, 10, 5, 5, 5, 0, 5};
    case YVT_RGB565: return {2, 11, 5, 5, 6, 0, 5};
    case YVT_RGB888: return {3, 16, 8, 8, 8, 0, 8};
    case YVT_XRGB8888: return {4, 16, 8, 8, 8, 0, 8};
    default: return {0, 0, 0, 0, 0, 0, 0};
  }
}

constexpr uint8_t YPix_BytesPerPixel(uint8_t type) { return YPix_Layout(type).bytes; }
constexpr uint8_t YPix_BitsPerPixel(uint8_t type) { return static_cast<uint8_t>(YPix_Layout(type).bytes * 8); }

constexpr uint32_t YPix_FieldMask(uint8_t shift, uint8_t bits) {
  return bits == 0 ? 0u : ((1u << bits) - 1u) << shift;
}

// Channel masks of the stored value.
struct YPixMasks {
  uint32_t red, green, blue;
};

constexpr YPixMasks YPix_Masks(uint8_t type) {
  YPixLayout l = YPix_Layout(type);
  return {YPix_FieldMask(l.redShift, l.redBits), YPix_FieldMask(l.greenShift, l.greenBits),
          YPix_FieldMask(l.blueShift, l.blueBits)};
}

// Exchanges red and blue: 0x00BBGGRR <-> 0x00RRGGBB; the top byte is dropped.
constexpr uint32_t YPix_SwapRB(uint32_t c) { return (c & 0x00FF00) | ((c & 0xFF0000) >> 16) | ((c & 0xFF) << 16); }

// 0x00BBGGRR into the stored layout; type 1 keeps the low byte (an index).
constexpr uint32_t YPix_Pack(uint8_t type, uint32_t colour) {
  if (type == YVT_INDEX8) return colour & 0xFF;
  YPixLayout l = YPix_Layout(type);
  if (l.bytes == 0) return 0;
  uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  return ((r >> (8 - l.redBits)) << l.redShift) | ((g >> (8 - l.greenBits)) << l.greenShift) |
         ((b >> (8 - l.blueBits)) << l.blueShift);
}

// The stored value back to 0x00BBGGRR; type 1 answers the index unchanged.
constexpr uint32_t YPix_Unpack(uint8_t type, uint32_t stored) {
  if (type == YVT_INDEX8) return stored;
  YPixLayout l = YPix_Layout(type);
  if (l.bytes == 0) return 0;
  uint32_t r = (stored >> l.redShift) & ((1u << l.redBits) - 1u);
  uint32_t g = (stored >> l.greenShift) & ((1u << l.greenBits) - 1u);
  uint32_t b = (stored >> l.blueShift) & ((1u << l.blueBits) - 1u);
  return (r << (8 - l.redBits)) | (g << (8 - l.greenBits)) << 8 | (b << (8 - l.blueBits)) << 16;
}

// Opacity quantisation of a destination type, shared by every blit and fill:
// type 2 keeps opacity & 0xF0, types 3 and 4 opacity & 0xF8. A result of 0
// draws nothing; the blend itself uses the unquantised value.
constexpr uint32_t YPix_QuantiseOpacity(uint8_t type, uint32_t opacity) {
  return type == YVT_RGB444 ? opacity & ~15u : (type == YVT_RGB555 || type == YVT_RGB565) ? opacity & ~7u : opacity;
}

// The mask that keeps each channel's own bits after a right shift by s, so
// that (p >> s) & mask halves, quarters... every channel without bleeding
// (5:6:5, s = 1: 0x7BEF).
constexpr uint32_t YPix_ShiftMask(uint8_t type, unsigned s) {
  YPixMasks m = YPix_Masks(type);
  return ((m.red >> s) & m.red) | ((m.green >> s) & m.green) | ((m.blue >> s) & m.blue);
}

// Per-channel saturating add and clamped subtract of two stored values of
// one layout (type 1 has no channels: the colour replaces the pixel).
// Channel bits outside the masks (the top byte of type 6) come out clear.
constexpr uint32_t YPix_AddField(uint32_t d, uint32_t c, uint32_t mask) {
  uint64_t sum = static_cast<uint64_t>(d & mask) + (c & mask);
  return sum > mask ? mask : static_cast<uint32_t>(sum);
}
constexpr uint32_t YPix_SubField(uint32_t d, uint32_t c, uint32_t mask) {
  return (c & mask) > (d & mask) ? 0u : (d & mask) - (c & mask);
}
constexpr uint32_t YPix_AddSaturate(uint8_t type, uint32_t d, uint32_t c) {
  if (type == YVT_INDEX8) return c;
  YPixMasks m = YPix_Masks(type);
  return YPix_AddField(d, c, m.red) | YPix_AddField(d, c, m.green) | YPix_AddField(d, c, m.blue);
}
constexpr uint32_t YPix_SubtractClamp(uint8_t type, uint32_t d, uint32_t c) {
  if (type == YVT_INDEX8) return c;
  YPixMasks m = YPix_Masks(type);
  return YPix_SubField(d, c, m.red) | YPix_SubField(d, c, m.green) | YPix_SubField(d, c, m.blue);
}

// One stored pixel at p, by bytes per pixel (1, 2, 3 or 4; 3 is blue, green,
// red in memory order). Unaligned addresses are fine.
inline uint32_t YPix_Load(const uint8_t* p, uint8_t bytes) {
  switch (bytes) {
    case 1: return p[0];
    case 2: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    case 3: return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
    case 4: { uint32_t v; std::memcpy(&v, p, 4); return v; }
    default: return 0;
  }
}
inline void YPix_Store(uint8_t* p, uint8_t bytes, uint32_t v) {
  switch (bytes) {
    case 1: p[0] = static_cast<uint8_t>(v); break;
    case 2: { uint16_t h = static_cast<uint16_t>(v); std::memcpy(p, &h, 2); break; }
    case 3: p[0] = static_cast<uint8_t>(v); p[1] = static_cast<uint8_t>(v >> 8); p[2] = static_cast<uint8_t>(v >> 16); break;
    case 4: std::memcpy(p, &v, 4); break;
    default: break;
  }
}

// Compile-time traits for kernels instantiated per layout.
template <uint8_t Type>
struct YPixTraits {
  static constexpr uint8_t type = Type;
  static constexpr YPixLayout layout = YPix_Layout(Type);
  static constexpr uint8_t bytes = layout.bytes;
  static constexpr YPixMasks masks = YPix_Masks(Type);
  // The two interleaved halves of a 16-bit pixel: red with blue, and green.
  static constexpr uint32_t redBlue = masks.red | masks.blue;
  static constexpr uint32_t green = masks.green;
  static constexpr uint32_t Pack(uint32_t colour) { return YPix_Pack(Type, colour); }
  static constexpr uint32_t Unpack(uint32_t stored) { return YPix_Unpack(Type, stored); }
};

static_assert(YPix_Pack(YVT_RGB565, 0xFF00FF) == 0xF81F, "5:6:5 magenta");
static_assert(YPix_Pack(YVT_RGB555, 0xFF00FF) == 0x7C1F, "5:5:5 magenta");
static_assert(YPix_Pack(YVT_RGB444, 0xFF00FF) == 0x0F0F, "4:4:4 magenta");
static_assert(YPix_Pack(YVT_XRGB8888, 0x00332211) == 0x00112233, "8:8:8 swaps red and blue");
static_assert(YPix_Unpack(YVT_RGB565, 0xF81F) == 0xF800F8, "no replication of low bits");
static_assert(YPix_ShiftMask(YVT_RGB565, 1) == 0x7BEF && YPix_ShiftMask(YVT_RGB444, 4) == 0, "shift masks");
