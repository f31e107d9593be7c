// Private to the JPEG decoder's files: the published tables and the inline
// readers of entropy-coded data.
#pragma once
#include <cstdint>

#include "loaders/yldr_jpg.h"

namespace yjpg_detail {

// The natural (row-major) index of the k-th coefficient in zig-zag order.
extern const uint8_t kZag[64];
// Sign extension of an n-bit value r: r + kExtendOffset[n] when r < kExtendTest[n].
extern const int32_t kExtendTest[16];
extern const int32_t kExtendOffset[16];

// Without a branch: the sign of a coefficient is a coin toss to a predictor.
inline int32_t Extend(int32_t r, int n) { return r + ((r - kExtendTest[n]) >> 31 & kExtendOffset[n]); }

// Coefficient values wrap to 16 bits, as they are stored.
inline int16_t Wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

}  // namespace yjpg_detail

inline int jpeg_decoder::get_char() {
  if (in_buf_left == 0) {
    prep_in_buffer();
    if (in_buf_left == 0) {
      const bool t = tem_flag;
      tem_flag = !tem_flag;
      return t ? 0xD9 : 0xFF;
    }
  }
  --in_buf_left;
  return *in_buf_ofs++;
}

// Only bytes just taken are put back, at most a few; the room before the
// buffer holds those taken before the last refill.
inline void jpeg_decoder::stuff_char(uint8_t c) {
  if (in_buf_ofs == in_buf) return;
  *--in_buf_ofs = c;
  ++in_buf_left;
}

// A byte of entropy-coded data: 0xFF 0x00 is 0xFF; at a marker (0xFF and any
// other byte) both bytes go back and 0xFF is supplied, so the reader feeds
// 1-bits until something consumes the marker.
inline int jpeg_decoder::get_octet() {
  const int c = get_char();
  if (c == 0xFF) {
    const int c2 = get_char();
    if (c2 == 0x00) return 0xFF;
    stuff_char(static_cast<uint8_t>(c2));
    stuff_char(0xFF);
  }
  return c;
}

// Appends 16 bits below the bits_left valid ones (bits_left <= 16).
inline void jpeg_decoder::fill_bits() {
  uint32_t v;
  if (in_buf_left >= 2 && in_buf_ofs[0] != 0xFF && in_buf_ofs[1] != 0xFF) {
    v = uint32_t{in_buf_ofs[0]} << 8 | in_buf_ofs[1];
    in_buf_ofs += 2;
    in_buf_left -= 2;
  } else {
    const uint32_t c1 = static_cast<uint32_t>(get_octet());
    v = c1 << 8 | static_cast<uint32_t>(get_octet());
  }
  bit_buf |= v << (16 - bits_left);
  bits_left += 16;
}

// Entropy decoding keeps at least 16 bits in the buffer between operations.
inline void jpeg_decoder::consume_bits(int n) {
  bit_buf <<= n;
  bits_left -= n;
  if (bits_left < 16) fill_bits();
}

inline uint32_t jpeg_decoder::get_bits_2(int n) {
  if (n == 0) return 0;
  const uint32_t r = bit_buf >> (32 - n);
  consume_bits(n);
  return r;
}

inline int jpeg_decoder::huff_decode(const huff_tables_tag* table) {
  const int32_t symbol = table->look_up[bit_buf >> 24];
  if (symbol >= 0) {
    consume_bits(table->code_size[symbol]);
    return symbol;
  }
  return huff_decode_tree(table, symbol);
}

// A symbol and the value of the size its low four bits give: the code and
// the value leave the buffer together when they fit in 16 bits.
inline int jpeg_decoder::huff_decode_value(const huff_tables_tag* table, int32_t& value) {
  int32_t symbol = table->look_up[bit_buf >> 24];
  int length = 0;
  if (symbol >= 0)
    length = table->code_size[symbol];
  else
    symbol = huff_decode_tree(table, symbol);
  const int s = symbol & 15;
  if (s == 0) {
    consume_bits(length);
    value = 0;
  } else if (length + s <= 16) {
    value = yjpg_detail::Extend(static_cast<int32_t>((bit_buf << length) >> (32 - s)), s);
    consume_bits(length + s);
  } else {
    consume_bits(length);
    value = yjpg_detail::Extend(static_cast<int32_t>(get_bits_2(s)), s);
  }
  return symbol;
}
