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

namespace yjpg_detail {

// The entropy reader's bits held in locals while a block is decoded: the
// decoder's members would otherwise be stored and reloaded around every
// byte the input hands over. Entropy decoding keeps at least 16 bits in the
// buffer between operations.
// A code longer than 8 bits, from the node its first 8 bits give: follows
// the tree through the next bits of buf (which holds at least 16, and no code
// is longer) to a symbol, and answers the code's length. Tree nodes stand at
// -1, -3, -5 ...; an empty child is 0, so the walk ends within 8 steps.
int TreeWalk(const huff_tables_tag* table, uint32_t buf, int32_t& node);

struct BitCursor {
  jpeg_decoder& d;
  uint32_t buf;
  int32_t left;
  explicit BitCursor(jpeg_decoder& decoder) : d(decoder), buf(decoder.bit_buf), left(decoder.bits_left) {}
  ~BitCursor() {
    d.bit_buf = buf;
    d.bits_left = left;
  }
  BitCursor(const BitCursor&) = delete;
  BitCursor& operator=(const BitCursor&) = delete;

  // Appends 16 bits below the left valid ones (left <= 16). Bytes that may
  // be stuffed or a marker, and the end of the buffered input, take the
  // slow way.
  void Fill() {
    uint32_t v;
    uint8_t* at = d.in_buf_ofs;
    if (d.in_buf_left >= 2 && at[0] != 0xFF && at[1] != 0xFF) {
      v = uint32_t{at[0]} << 8 | at[1];
      d.in_buf_ofs = at + 2;
      d.in_buf_left -= 2;
    } else {
      v = d.get_octets();
    }
    buf |= v << (16 - left);
    left += 16;
  }
  void Consume(int n) {
    buf <<= n;
    left -= n;
    if (left < 16) Fill();
  }
  uint32_t Bits(int n) {  // 0 <= n <= 16
    if (n == 0) return 0;
    const uint32_t r = buf >> (32 - n);
    Consume(n);
    return r;
  }
  int Decode(const huff_tables_tag* table) {
    int32_t symbol = table->look_up[buf >> 24];
    const int length = symbol >= 0 ? table->code_size[symbol] : TreeWalk(table, buf, symbol);
    Consume(length);
    return symbol;
  }
  // A symbol and the value of the size its low four bits give: the code and
  // the value leave the buffer together when they fit in 16 bits.
  int DecodeValue(const huff_tables_tag* table, int32_t& value) {
    int32_t symbol = table->look_up[buf >> 24];
    const int length = symbol >= 0 ? table->code_size[symbol] : TreeWalk(table, buf, symbol);
    const int s = symbol & 15;
    if (s == 0) {
      Consume(length);
      value = 0;
    } else if (length + s <= 16) {
      value = Extend(static_cast<int32_t>((buf << length) >> (32 - s)), s);
      Consume(length + s);
    } else {
      Consume(length);
      value = Extend(static_cast<int32_t>(Bits(s)), s);
    }
    return symbol;
  }
};

}  // namespace yjpg_detail

inline void jpeg_decoder::fill_bits() {
  yjpg_detail::BitCursor c(*this);
  c.Fill();
}

inline void jpeg_decoder::consume_bits(int n) {
  yjpg_detail::BitCursor c(*this);
  c.Consume(n);
}

inline uint32_t jpeg_decoder::get_bits_2(int n) {
  yjpg_detail::BitCursor c(*this);
  return c.Bits(n);
}

inline int jpeg_decoder::huff_decode(const huff_tables_tag* table) {
  yjpg_detail::BitCursor c(*this);
  return c.Decode(table);
}

inline int jpeg_decoder::huff_decode_value(const huff_tables_tag* table, int32_t& value) {
  yjpg_detail::BitCursor c(*this);
  return c.DecodeValue(table, value);
}
