// JPEG rows: the integer inverse DCT, chroma replication and YCbCr to RGB
// conversion (or red, green and blue components taken as they stand), and
// decode, which hands the loader one row per call.
#include <cstring>

#include "loaders/yldr_jpg.h"
#include "loaders/yldr_jpg_detail.h"

using yjpg_detail::Wrap16;

namespace {

// The bits of in[1] to in[3] in a 64-bit word holding in[0] to in[3].
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr uint64_t kAcOfFirstWord = 0x0000FFFFFFFFFFFFull;
#else
constexpr uint64_t kAcOfFirstWord = 0xFFFFFFFFFFFF0000ull;
#endif

// 13-bit fixed-point constants of the Loeffler-Ligtenberg-Moschytz inverse DCT.
constexpr int32_t FIX_0_298631336 = 2446, FIX_0_390180644 = 3196, FIX_0_541196100 = 4433,
                  FIX_0_765366865 = 6270, FIX_0_899976223 = 7373, FIX_1_175875602 = 9633,
                  FIX_1_501321110 = 12299, FIX_1_847759065 = 15137, FIX_1_961570560 = 16069,
                  FIX_2_053119869 = 16819, FIX_2_562915447 = 20995, FIX_3_072711794 = 25172;

// Samples of real pictures seldom leave 0 to 255: one predictable test.
inline uint8_t Clamp(int32_t v) {
  if (static_cast<uint32_t>(v) > 255u) v = v < 0 ? 0 : 255;
  return static_cast<uint8_t>(v);
}

// One 8-point pass over in[0], in[step], ... in[7 * step]: out[i] is the
// undescaled output i. With 16-bit inputs no sum leaves 31 bits (the largest
// is below 2^31 by a margin of 5 %, bias included). bias is added to every
// output (it rides on the even part). kHalf: in[4] to in[7] are known to be
// 0, and the terms they feed are left out (the sums are the same).
template <bool kHalf>
struct Butterfly {
  int32_t out[8];
  Butterfly(const int16_t* in, int step, int32_t bias) {
    const int32_t i0 = in[0], i1 = in[step], i2 = in[2 * step], i3 = in[3 * step];
    const int32_t i4 = kHalf ? 0 : in[4 * step], i5 = kHalf ? 0 : in[5 * step];
    const int32_t i6 = kHalf ? 0 : in[6 * step], i7 = kHalf ? 0 : in[7 * step];
    int32_t z1 = (i2 + i6) * FIX_0_541196100;
    const int32_t tmp2 = z1 + i6 * -FIX_1_847759065;
    const int32_t tmp3 = z1 + i2 * FIX_0_765366865;
    const int32_t tmp0 = (i0 + i4) * 8192 + bias;
    const int32_t tmp1 = (i0 - i4) * 8192 + bias;
    const int32_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;

    int32_t o0 = i7, o1 = i5, o2 = i3, o3 = i1;
    z1 = o0 + o3;
    int32_t z2 = o1 + o2;
    int32_t z3 = o0 + o2;
    int32_t z4 = o1 + o3;
    const int32_t z5 = (z3 + z4) * FIX_1_175875602;
    o0 *= FIX_0_298631336;
    o1 *= FIX_2_053119869;
    o2 *= FIX_3_072711794;
    o3 *= FIX_1_501321110;
    z1 *= -FIX_0_899976223;
    z2 *= -FIX_2_562915447;
    z3 = z3 * -FIX_1_961570560 + z5;
    z4 = z4 * -FIX_0_390180644 + z5;
    o0 += z1 + z3;
    o1 += z2 + z4;
    o2 += z2 + z3;
    o3 += z1 + z4;

    out[0] = tmp10 + o3;
    out[7] = tmp10 - o3;
    out[1] = tmp11 + o2;
    out[6] = tmp11 - o2;
    out[2] = tmp12 + o1;
    out[5] = tmp12 - o1;
    out[3] = tmp13 + o0;
    out[4] = tmp13 - o0;
  }
};

// y plus a chroma offset, clamped, for every value that can arise (-227 to
// 480), already moved to its byte of the pixel word: red, green, blue and
// 0xFF in that byte order, so that on a little-endian machine the word is
// 0xFFBBGGRR.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr int kRedShift = 24, kGreenShift = 16, kBlueShift = 8, kOpaqueShift = 0;
#else
constexpr int kRedShift = 0, kGreenShift = 8, kBlueShift = 16, kOpaqueShift = 24;
#endif
struct RangeLimit {
  uint32_t red[768], green[768], blue[768];  // blue carries the opaque byte
  RangeLimit() {
    for (int i = 0; i < 768; ++i) {
      const uint32_t v = Clamp(i - 256);
      red[i] = v << kRedShift;
      green[i] = v << kGreenShift;
      blue[i] = v << kBlueShift | 0xFFu << kOpaqueShift;
    }
  }
};
const RangeLimit kRange;

// The three channel tables moved by one pixel's chroma: indexed by luma.
struct Colour {
  const uint32_t *r, *g, *b;
};

// The colour tables held in locals: the pixel stores go through byte
// pointers, which could alias the decoder's members.
struct ChromaTables {
  const int32_t *crr, *cbb, *crg, *cbg;
  explicit ChromaTables(const jpeg_decoder& d) : crr(d.crr), cbb(d.cbb), crg(d.crg), cbg(d.cbg) {}
  Colour operator()(int cb, int cr) const {
    return {kRange.red + 256 + crr[cr], kRange.green + 256 + ((cbg[cb] + crg[cr]) >> 16), kRange.blue + 256 + cbb[cb]};
  }
};

inline void Put(uint8_t* out, int y, const Colour& c) {
  const uint32_t word = c.r[y] | c.g[y] | c.b[y];
  std::memcpy(out, &word, 4);
}

// Red, green and blue components (an Adobe segment's transform 0) taken as
// they stand: red in the place of luma, green and blue in those of Cb and Cr.
struct RgbSamples {
  struct GreenBlue {
    int g, b;
  };
  GreenBlue operator()(int g, int b) const { return {g, b}; }
};

inline void Put(uint8_t* out, int r, const RgbSamples::GreenBlue& c) {
  const uint32_t word = kRange.red[256 + r] | kRange.green[256 + c.g] | kRange.blue[256 + c.b];
  std::memcpy(out, &word, 4);
}

template <bool kHalf>
void RowPass(const int16_t* in, int16_t* row) {
  const Butterfly<kHalf> b(in, 1, 1024);  // rounding for the shift by 11
  for (int i = 0; i < 8; ++i) row[i] = Wrap16(b.out[i] >> 11);
}

template <bool kHalf>
void ColumnPass(const int16_t* col, uint8_t* samples) {
  // Rounding for the shift by 18, and the level shift of 128 before it.
  const Butterfly<kHalf> b(col, 8, 131072 + (128 << 18));
  for (int i = 0; i < 8; ++i) samples[8 * i] = Clamp(b.out[i] >> 18);
}

// Rows first from in into work (16 bits, which may be in itself), then
// columns into samples. Rows whose AC terms are all 0, and the right halves
// and lower halves that are all 0, take the shorter ways to the same sums.
void IdctBlock(const int16_t* in, int16_t* work, uint8_t* samples) {
  int16_t* row = work;
  bool lowerZero = true;  // rows 4 to 7 of work
  for (int r = 0; r < 8; ++r, row += 8, in += 8) {
    // in[1] to in[3], and in[4] to in[7], tested a word at a time.
    uint64_t left, right;
    std::memcpy(&left, in, 8);
    std::memcpy(&right, in + 4, 8);
    if (((left & kAcOfFirstWord) | right) == 0) {
      const int16_t dc = Wrap16(in[0] * 4);
      for (int i = 0; i < 8; ++i) row[i] = dc;
      if (r >= 4 && dc != 0) lowerZero = false;
      continue;
    }
    if (r >= 4) lowerZero = false;
    if (right == 0)
      RowPass<true>(in, row);
    else
      RowPass<false>(in, row);
  }
  for (int c = 0; c < 8; ++c) {
    const int16_t* col = work + c;
    if ((col[8] | col[16] | col[24] | col[32] | col[40] | col[48] | col[56]) == 0) {
      const uint8_t v = Clamp((col[0] + 16 + (128 << 5)) >> 5);
      for (int i = 0; i < 8; ++i) samples[8 * i + c] = v;
      continue;
    }
    if (lowerZero)
      ColumnPass<true>(col, samples + c);
    else
      ColumnPass<false>(col, samples + c);
  }
}

}  // namespace

void idct(int16_t* data, uint8_t* samples) { IdctBlock(data, data, samples); }

// The row pass writes to a scratch block, so that block_seg keeps the values
// that the next sequential row clears by the highest index.
void jpeg_decoder::transform_row() {
  int16_t scratch[64];
  const int16_t* p = block_seg;
  uint8_t* out = sample_buf;
  for (int i = 0; i < max_blocks_per_row; ++i, p += 64, out += 64) {
    if (block_max_zag[i] <= 1) {  // DC alone: what both passes give for it
      std::memset(out, Clamp((Wrap16(p[0] * 4) + 16 + (128 << 5)) >> 5), 64);
      continue;
    }
    IdctBlock(p, scratch, out);
  }
}

void jpeg_decoder::create_look_ups() {
  auto* t = static_cast<int32_t*>(alloc(4 * 256 * sizeof(int32_t)));
  if (t == nullptr) return;
  crr = t;
  cbb = t + 256;
  crg = t + 512;
  cbg = t + 768;
  for (int i = 0; i < 256; ++i) {
    const int32_t k = i - 128;
    crr[i] = (91882 * k + 32768) >> 16;
    cbb[i] = (116130 * k + 32768) >> 16;
    crg[i] = -46802 * k;
    cbg[i] = -22554 * k + 32768;
  }
}

void jpeg_decoder::GrayConvert() {
  const int row = max_mcu_y_size - mcu_lines_left;
  const uint8_t* in = sample_buf + row * 8;
  uint8_t* out = scan_line_0;
  for (int i = 0; i < max_mcus_per_row; ++i, in += 64, out += 8) std::memcpy(out, in, 8);
}

namespace {

// The colour lines of one MCU row, by sampling; chroma is a ChromaTables
// (YCbCr) or RgbSamples, and each pixel's bytes come from Put.
template <class Chroma>
void H1V1Line(jpeg_decoder& d, const Chroma& chroma) {
  const int mcus = d.max_mcus_per_row;
  const int row = d.max_mcu_y_size - d.mcu_lines_left;
  const uint8_t* in = d.sample_buf + row * 8;
  uint8_t* out = d.scan_line_0;
  for (int i = 0; i < mcus; ++i, in += 64 * 3)
    for (int j = 0; j < 8; ++j, out += 4) Put(out, in[j], chroma(in[64 + j], in[128 + j]));
}

template <class Chroma>
void H2V1Line(jpeg_decoder& d, const Chroma& chroma) {
  const int mcus = d.max_mcus_per_row;
  const int row = d.max_mcu_y_size - d.mcu_lines_left;
  const uint8_t* in = d.sample_buf + row * 8;
  uint8_t* out = d.scan_line_0;
  for (int i = 0; i < mcus; ++i, in += 64 * 4)
    for (int half = 0; half < 2; ++half) {  // the left luma block, then the right one
      const uint8_t* y = in + 64 * half;
      const uint8_t* cb = in + 128 + 4 * half;
      for (int j = 0; j < 4; ++j, out += 8, y += 2) {
        const auto c = chroma(cb[j], cb[64 + j]);
        Put(out, y[0], c);
        Put(out + 4, y[1], c);
      }
    }
}

template <class Chroma>
void H1V2Lines(jpeg_decoder& d, const Chroma& chroma) {
  const int mcus = d.max_mcus_per_row;
  const int row = d.max_mcu_y_size - d.mcu_lines_left;
  const uint8_t* in = d.sample_buf;
  const int luma = (row < 8 ? 0 : 64) + (row & 7) * 8;
  const int line = (row >> 1) * 8;
  uint8_t* out0 = d.scan_line_0;
  uint8_t* out1 = d.scan_line_1;
  for (int i = 0; i < mcus; ++i, in += 64 * 4)
    for (int j = 0; j < 8; ++j, out0 += 4, out1 += 4) {
      const auto c = chroma(in[128 + line + j], in[192 + line + j]);
      Put(out0, in[luma + j], c);
      Put(out1, in[luma + 8 + j], c);
    }
}

template <class Chroma>
void H2V2Lines(jpeg_decoder& d, const Chroma& chroma) {
  const int mcus = d.max_mcus_per_row;
  const int row = d.max_mcu_y_size - d.mcu_lines_left;
  const uint8_t* in = d.sample_buf;
  const int luma = (row < 8 ? 0 : 128) + (row & 7) * 8;
  const int line = (row >> 1) * 8;
  uint8_t* out0 = d.scan_line_0;
  uint8_t* out1 = d.scan_line_1;
  for (int i = 0; i < mcus; ++i, in += 64 * 6)
    for (int half = 0; half < 2; ++half) {  // the left luma blocks, then the right ones
      const uint8_t* y = in + luma + 64 * half;
      const uint8_t* cb = in + 256 + line + 4 * half;
      for (int j = 0; j < 4; ++j, out0 += 8, out1 += 8, y += 2) {
        const auto c = chroma(cb[j], cb[64 + j]);
        Put(out0, y[0], c);
        Put(out0 + 4, y[1], c);
        Put(out1, y[8], c);
        Put(out1 + 4, y[9], c);
      }
    }
}

}  // namespace

void jpeg_decoder::H1V1Convert() {
  if (rgb_components())
    H1V1Line(*this, RgbSamples());
  else
    H1V1Line(*this, ChromaTables(*this));
}

void jpeg_decoder::H2V1Convert() {
  if (rgb_components())
    H2V1Line(*this, RgbSamples());
  else
    H2V1Line(*this, ChromaTables(*this));
}

void jpeg_decoder::H1V2Convert() {
  if (rgb_components())
    H1V2Lines(*this, RgbSamples());
  else
    H1V2Lines(*this, ChromaTables(*this));
}

void jpeg_decoder::H2V2Convert() {
  if (rgb_components())
    H2V2Lines(*this, RgbSamples());
  else
    H2V2Lines(*this, ChromaTables(*this));
}

// The end-of-image marker of a sequential image is looked for only after its
// last row has been handed out, so that an error there costs no row.
int jpeg_decoder::decode(const void** row, uint32_t* length) {
  if (!ready_flag || error_code != 0) return -1;
  if (total_lines_left == 0) {
    if (!eoi_checked) {
      eoi_checked = true;
      find_eoi();
      if (error_code != 0) return -1;
    }
    return 1;
  }
  if (mcu_lines_left == 0) {
    if (progressive_flag)
      load_next_row();
    else
      decode_next_row();
    if (error_code != 0) return -1;
    transform_row();
    mcu_lines_left = max_mcu_y_size;
  }
  const int line = max_mcu_y_size - mcu_lines_left;
  const uint8_t* out = scan_line_0;
  switch (scan_type) {
    case 0: GrayConvert(); break;
    case 1: H1V1Convert(); break;
    case 2: H2V1Convert(); break;
    case 3:
      if ((line & 1) == 0) H1V2Convert(); else out = scan_line_1;
      break;
    default:
      if ((line & 1) == 0) H2V2Convert(); else out = scan_line_1;
      break;
  }
  *row = out;
  *length = static_cast<uint32_t>(real_dest_bytes_per_scan_line);
  --total_lines_left;
  --mcu_lines_left;
  return 0;
}
