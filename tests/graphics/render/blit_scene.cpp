/*
 * Builds test scenes for the blit kernels. It makes random pixels and colour arguments per depth,
 * fills word-aligned source and destination buffers with the key scattered through the source, and
 * chooses pitches and start offsets. The reference buffer starts as a copy of the destination.
 * Mismatch then reports the first byte where the kernel's output and the reference differ.
 */
#include "tests/graphics/render/blit_scene.h"

#include <sstream>

namespace blitref {

uint32_t RandomPixel(int depth, std::mt19937& rng) {
  uint32_t v = rng();
  switch (depth) {
    case 8:
      return v & 0xFF;
    case 12:
    case 16:
      // At 12 bits the top four bits, which carry no channel, are random too.
      return v & 0xFFFF;
    default:
      return v;
  }
}

uint32_t RandomColour(int depth, bool tint, std::mt19937& rng) {
  // At 8 bits one colour in four lies between 256 and 555.
  if (depth == 8) return rng() % 4 == 0 ? 256 + rng() % 300 : rng() & 0xFF;
  const Layout& l = LayoutOf(depth);
  uint32_t c = 0;
  for (int i = 0; i < 3; ++i) {
    uint32_t ch = rng() & ((1u << l.bits[i]) - 1);
    c |= (tint ? ch >> 1 : ch) << l.shift[i];
  }
  return c;
}

namespace {

void Fill(Buffer& b, size_t bytes, int depth, std::mt19937& rng, const uint32_t* key) {
  // The size is rounded up to whole words plus one spare word, all zeroed. Only whole pixels are
  // written, so tail bytes stay 0.
  b.words.assign((bytes + 3) / 4 + 1, 0);
  const int n = LayoutOf(depth).bytes;
  for (size_t at = 0; at + n <= bytes; at += n) {
    uint32_t v = (key && rng() % 3 == 0) ? *key : RandomPixel(depth, rng);
    Write(b.Bytes() + at, n, v);
  }
}

}  // namespace

Scene MakeScene(int depth, int w, int h, int srcPixels, int dstPixels, bool oddPitch,
                std::mt19937& rng) {
  Scene s;
  s.depth = depth;
  s.bytes = LayoutOf(depth).bytes;
  s.w = w;
  s.h = h;
  s.srcOffset = size_t(srcPixels) * s.bytes;
  s.dstOffset = size_t(dstPixels) * s.bytes;
  auto pitch = [&](size_t used) {
    // The used bytes are rounded up to a multiple of 4 with 4 bytes of slack. For example, at 16
    // bits with w 5 and a start 1 pixel in, 12 becomes 16, and 18 with oddPitch.
    size_t p = (used + 3) / 4 * 4 + 4;
    return (oddPitch && s.bytes == 2) ? p + 2 : p;
  };
  s.srcPitch = pitch(s.srcOffset + size_t(w) * s.bytes);
  s.dstPitch = pitch(s.dstOffset + size_t(w) * s.bytes);
  s.key = RandomPixel(depth, rng);
  // A height of 0 still gets one row, so the buffers are never empty.
  const size_t rows = h > 0 ? h : 1;
  Fill(s.src, s.srcOffset + rows * s.srcPitch + 8, depth, rng, &s.key);
  Fill(s.dst, s.dstOffset + rows * s.dstPitch + 8, depth, rng, nullptr);
  s.ref = s.dst;
  return s;
}

Scene MakeFlipScene(int depth, int sw, int sh, int w, int h, std::mt19937& rng) {
  Scene s;
  s.depth = depth;
  s.bytes = LayoutOf(depth).bytes;
  s.w = w;
  s.h = h;
  s.srcPitch = size_t(sw + 3) * s.bytes;
  s.dstPitch = size_t(w + 2) * s.bytes;
  // The rectangle starts one row and one pixel in, leaving the margin on every side.
  s.srcOffset = s.srcPitch + s.bytes;  // a margin all round the source rectangle
  s.key = RandomPixel(depth, rng);
  Fill(s.src, size_t(sh + 2) * s.srcPitch, depth, rng, &s.key);
  Fill(s.dst, size_t(h > 0 ? h : 1) * s.dstPitch, depth, rng, nullptr);
  s.ref = s.dst;
  return s;
}

std::string Scene::Mismatch() {
  if (dst.words == ref.words) return "";
  const uint8_t* a = dst.Bytes();
  const uint8_t* b = ref.Bytes();
  size_t at = 0;
  while (a[at] == b[at]) ++at;
  // Rounds the byte down to the start of its pixel. Past dstOffset this counts from the
  // rectangle's start: with dstOffset 2 and 4-byte pixels, byte 9 gives 6.
  const size_t px = at >= dstOffset ? at - (at - dstOffset) % bytes : at - at % bytes;
  std::ostringstream o;
  o << "depth " << depth << " w " << w << " h " << h << " src+" << srcOffset << " dst+" << dstOffset
    << " pitches " << srcPitch << "/" << dstPitch << ": byte " << at;
  if (px >= dstOffset) {
    size_t rel = px - dstOffset;
    o << " (row " << rel / dstPitch << ", x " << (rel % dstPitch) / bytes << ")";
  }
  o << std::hex << " got 0x" << Read(a + px, bytes) << " want 0x" << Read(b + px, bytes);
  return o.str();
}

}  // namespace blitref
