// JPEG entropy decoding: Huffman decode tables, baseline MCU rows, restart
// markers, and progressive scans into per-component coefficient buffers.
#include <cstring>

#include "loaders/yldr_jpg.h"
#include "loaders/yldr_jpg_detail.h"

using yjpg_detail::kZag;
using yjpg_detail::Wrap16;

// Canonical codes from the counts, then the look-up for codes of up to 8 bits
// and the tree for longer ones. read_dht_marker has refused counts that
// overfill the code space, so every code is a prefix of no other and the
// tree needs at most 254 nodes.
void jpeg_decoder::make_huff_table(int slot, huff_tables_tag* table) {
  const uint8_t* counts = huff_num[slot];
  const uint8_t* symbols = huff_val[slot];
  // Room for 256 code lengths and the 0 that ends the list; codes past the 256th are not entered.
  uint8_t sizes[257];
  uint32_t codes[257];
  int count = 0;
  // Lengths in code order: a count of 1 at length 2 and 2 at length 3 give sizes 2, 3, 3 and then
  // the closing 0.
  for (int length = 1; length <= 16; ++length)
    for (int i = 0; i < counts[length] && count < 256; ++i) sizes[count++] = static_cast<uint8_t>(length);
  sizes[count] = 0;

  // Canonical codes count up within one length, and each step to the next length doubles the next
  // code. For sizes 2, 3, 3 this gives 00, then 1 doubled to 010, then 011.
  uint32_t code = 0;
  int size = sizes[0];
  for (int p = 0; sizes[p] != 0;) {
    while (sizes[p] == size) codes[p++] = code++;
    code <<= 1;
    ++size;
  }

  std::memset(table->look_up, 0, sizeof(table->look_up));
  std::memset(table->code_size, 0, sizeof(table->code_size));
  std::memset(table->tree, 0, sizeof(table->tree));
  // Tree nodes are handed out from -1 downward in steps of 2. Node -n keeps its 0-child at tree[n]
  // and its 1-child at tree[n - 1], and the checks against -511 stop at node -511.
  int32_t next_free = -1;
  for (int p = 0; p < count; ++p) {
    const int32_t symbol = symbols[p];
    const int length = sizes[p];
    code = codes[p];
    table->code_size[symbol] = static_cast<uint8_t>(length);
    if (length <= 8) {
      // A short code fills every byte that starts with its bits: length 3, code 010 becomes 0x40
      // and fills the 32 entries 0x40 to 0x5F.
      code <<= 8 - length;
      for (uint32_t n = 1u << (8 - length); n > 0; --n) table->look_up[code++ & 0xFF] = symbol;
      continue;
    }
    // The first 8 bits name the subtree in look_up. A 0 there means no node yet, since codes are
    // prefix-free and no short code can own these bits.
    const uint32_t prefix = (code >> (length - 8)) & 0xFF;
    int32_t node = table->look_up[prefix];
    if (node == 0) {
      // With no node left, the build stops and the remaining codes stay unentered.
      if (next_free < -511) return;
      table->look_up[prefix] = node = next_free;
      next_free -= 2;
    }
    // Example: a 10-bit code shifted by 14 has its ninth bit at bit 15 and its tenth at bit 14.
    code <<= 16 - (length - 8);  // the bit after the prefix at bit 15
    // Inner nodes for the bits between the ninth and the last. A 9-bit code skips this loop and
    // hangs its symbol straight under the prefix node.
    for (int l = length; l > 9; --l) {
      const int32_t at = -node - ((code & 0x8000) != 0 ? 1 : 0);
      if (table->tree[at] == 0) {
        if (next_free < -511) return;
        table->tree[at] = next_free;
        node = next_free;
        next_free -= 2;
      } else {
        node = table->tree[at];
      }
      code <<= 1;
    }
    // The code's last bit picks the leaf, which holds the symbol itself (0 or more).
    table->tree[-node - ((code & 0x8000) != 0 ? 1 : 0)] = symbol;
  }
}

// Each step reads the bit at position length from the top of buf, so a 10-bit code reads bits 8
// and 9 and answers 10. A walk that reaches an empty child, or is still on a node at 16 bits,
// answers symbol 0.
int yjpg_detail::TreeWalk(const huff_tables_tag* table, uint32_t buf, int32_t& node) {
  int length = 8;
  do {
    const int32_t bit = static_cast<int32_t>((buf << length) >> 31);
    ++length;
    node = table->tree[-node - bit];
  } while (node < 0 && length < 16);
  if (node < 0) node = 0;
  return length;
}

uint32_t jpeg_decoder::get_octets() {
  // Two statements fix the order of the reads: the first octet read becomes the high byte.
  const uint32_t c1 = static_cast<uint32_t>(get_octet());
  return c1 << 8 | static_cast<uint32_t>(get_octet());
}

// The marker-level reader has bytes of the data after the scan header in its
// buffer; they go back into the input, and the entropy reader takes over.
void jpeg_decoder::fix_in_buffer() {
  // Whole bytes of the left-aligned bit_buf go back lowest first, so its top byte is read first;
  // bits short of a byte are dropped. The two fills then load 32 bits, 16 at a time.
  for (int n = bits_left / 8 - 1; n >= 0; --n) stuff_char(static_cast<uint8_t>(bit_buf >> (24 - 8 * n)));
  bit_buf = 0;
  bits_left = 0;
  fill_bits();
  fill_bits();
}

void jpeg_decoder::process_restart() {
  // One budget of 1536 bytes bounds both the search for 0xFF and the skipping of fill bytes. At
  // the end of input get_char alternates 0xFF and 0xD9, which fails the RST check.
  int i = 1536, c = 0;
  for (; i > 0; --i)
    if (get_char() == 0xFF) break;
  if (i == 0) return terminate(JPGD_BAD_RESTART_MARKER);
  for (; i > 0; --i)
    if ((c = get_char()) != 0xFF) break;
  if (i == 0 || c != next_restart_num + 0xD0) return terminate(JPGD_BAD_RESTART_MARKER);
  // Each interval starts with DC predictions of 0, no EOB run and an empty bit reader. RST numbers
  // cycle 0 to 7, so 0 follows 7.
  std::memset(last_dc_val, 0, sizeof(last_dc_val));
  eob_run = 0;
  restarts_left = restart_interval;
  next_restart_num = (next_restart_num + 1) & 7;
  bit_buf = 0;
  bits_left = 0;
  fill_bits();
  fill_bits();
}

// One MCU row of a sequential scan into block_seg, dequantised. Each block
// keeps the values of the row before; only a block whose previous highest
// index shows AC values needs clearing.
void jpeg_decoder::decode_next_row() {
  int block_number = 0;
  for (int mcu = 0; mcu < mcus_per_row; ++mcu) {
    // The restart comes before the MCU whose turn it is; restarts_left is counted down after each
    // MCU.
    if (restart_interval != 0 && restarts_left == 0) {
      process_restart();
      if (error_code != 0) return;
    }
    // The cursor lives inside one MCU only. Its destructor writes bit_buf and bits_left back, and
    // that must happen before process_restart resets them.
    yjpg_detail::BitCursor bits(*this);
    int16_t* p = block_seg + 64 * block_number;
    for (int b = 0; b < blocks_per_mcu; ++b, p += 64, ++block_number) {
      const int c = mcu_org[b];
      const uint16_t* q = quant[comp_quant[c]];
      // block_max_zag holds where the last decode into this slot stopped. A value of 1 means only
      // p[0] was set, and p[0] is overwritten below, so no clear is needed.
      if (block_max_zag[block_number] > 1) std::memset(p, 0, 64 * sizeof(int16_t));
      int32_t value;
      // A DC symbol is only a size, and one above 15 is refused.
      if (bits.DecodeValue(dc_huff_seg[b], value) > 15) return terminate(JPGD_DECODE_ERROR);
      last_dc_val[c] = Wrap16(last_dc_val[c] + value);
      p[0] = Wrap16(last_dc_val[c] * q[0]);

      const huff_tables_tag* ac = ac_huff_seg[b];
      int k = 1;
      for (; k < 64; ++k) {
        const int symbol = bits.DecodeValue(ac, value);
        const int r = symbol >> 4;
        if ((symbol & 15) != 0) {
          // Example: symbol 0x32 at k = 1 skips 3 zeros and stores a 2-bit value at k = 4.
          k += r;
          if (k > 63) return terminate(JPGD_DECODE_ERROR);
          p[kZag[k]] = Wrap16(value * q[k]);
        } else if (r == 15) {
          k += 15;
          if (k > 63) return terminate(JPGD_DECODE_ERROR);
        } else {
          // Any other symbol with size 0 ends the block.
          break;
        }
      }
      // k is 64 when the loop ran out. The next row then clears this block, and transform_row runs
      // the full IDCT on it.
      block_max_zag[block_number] = static_cast<uint8_t>(k);
    }
    --restarts_left;
  }
}

coeff_buf_tag jpeg_decoder::coeff_buf_open(int blocks_across, int blocks_down, int block_width, int block_height) {
  coeff_buf_tag cb{};
  cb.block_num_x = blocks_across;
  cb.block_num_y = blocks_down;
  cb.block_len_x = block_width;
  cb.block_len_y = block_height;
  // Bytes per block at 2 per coefficient: 2 for the 1 x 1 DC buffers, 128 for the 8 x 8 AC ones.
  cb.block_size = block_width * block_height * 2;
  // The product is taken in 64 bits so that a large frame cannot overflow int.
  const uint64_t bytes = uint64_t(cb.block_size) * uint64_t(blocks_across) * uint64_t(blocks_down);
  cb.data = static_cast<uint8_t*>(alloc(bytes));
  return cb;
}

uint8_t* jpeg_decoder::coeff_buf_getp(coeff_buf_tag* cb, int x, int y) {
  // On a position out of range or an unallocated buffer, the decoder is terminated and the caller
  // gets null, which every caller here checks.
  if (cb->data == nullptr || x < 0 || y < 0 || x >= cb->block_num_x || y >= cb->block_num_y) {
    terminate(JPGD_ASSERTION_ERROR);
    return nullptr;
  }
  // Blocks are row-major: with 10 blocks across, block (3, 2) starts at 23 * block_size.
  return cb->data + size_t(cb->block_size) * (size_t(x) + size_t(cb->block_num_x) * size_t(y));
}

void jpeg_decoder::coeff_buf_read(coeff_buf_tag* cb, int x, int y, int16_t* block) {
  if (const uint8_t* p = coeff_buf_getp(cb, x, y)) std::memcpy(block, p, size_t(cb->block_size));
}

void jpeg_decoder::coeff_buf_write(coeff_buf_tag* cb, int x, int y, const int16_t* block) {
  if (uint8_t* p = coeff_buf_getp(cb, x, y)) std::memcpy(p, block, size_t(cb->block_size));
}

// --- Progressive scans

void progressive_block_decoder::decode_block_dc_first(jpeg_decoder* d, int component, int block_x, int block_y) {
  int32_t diff;
  yjpg_detail::BitCursor bits(*d);
  if (bits.DecodeValue(d->huff_tables[d->comp_dc_tab[component]], diff) > 15)
    return d->terminate(JPGD_DECODE_ERROR);
  // The DC value is stored at its scale 2^Al: with successive_low 1, a predictor of 5 stores 10.
  d->last_dc_val[component] = Wrap16(d->last_dc_val[component] + diff);
  auto* p = reinterpret_cast<int16_t*>(d->coeff_buf_getp(&d->dc_coeffs[component], block_x, block_y));
  if (p != nullptr) p[0] = Wrap16(d->last_dc_val[component] * (1 << d->successive_low));
}

void progressive_block_decoder::decode_block_dc_refine(jpeg_decoder* d, int component, int block_x, int block_y) {
  yjpg_detail::BitCursor bits(*d);
  // A refinement bit is read raw, without Huffman coding, and a 1 sets bit Al of the DC value.
  if (bits.Bits(1) == 0) return;
  auto* p = reinterpret_cast<int16_t*>(d->coeff_buf_getp(&d->dc_coeffs[component], block_x, block_y));
  if (p != nullptr) p[0] = Wrap16(p[0] | (1 << d->successive_low));
}

void progressive_block_decoder::decode_block_ac_first(jpeg_decoder* d, int component, int block_x, int block_y) {
  // A block inside an EOB run has nothing in this band and reads no bits.
  if (d->eob_run > 0) {
    --d->eob_run;
    return;
  }
  auto* p = reinterpret_cast<int16_t*>(d->coeff_buf_getp(&d->ac_coeffs[component], block_x, block_y));
  if (p == nullptr) return;
  // The highest zig-zag index this block holds, which refinement passes use to skip known zeros.
  uint8_t& highest = d->ac_max_zag[component][block_x + d->ac_coeffs[component].block_num_x * block_y];
  const huff_tables_tag* table = d->huff_tables[d->comp_ac_tab[component]];
  const int32_t scale = 1 << d->successive_low;
  yjpg_detail::BitCursor bits(*d);
  for (int k = d->spectral_start; k <= d->spectral_end; ++k) {
    int32_t v;
    const int symbol = bits.DecodeValue(table, v);
    const int r = symbol >> 4;
    if ((symbol & 15) != 0) {
      k += r;
      if (k > 63) return d->terminate(JPGD_DECODE_ERROR);
      p[kZag[k]] = Wrap16(v * scale);
      if (k > highest) highest = static_cast<uint8_t>(k);
    } else if (r == 15) {
      k += 15;
      if (k > 63) return d->terminate(JPGD_DECODE_ERROR);
    } else {
      // EOBr: this block and 2^r + extra bits - 1 more are empty. r = 2 with bits 01 gives 5, so
      // the 4 blocks after this one are skipped.
      d->eob_run = 1 << r;
      if (r != 0) d->eob_run += static_cast<int32_t>(bits.Bits(r));
      --d->eob_run;
      return;
    }
  }
}

// Successive approximation of AC coefficients: a correction bit for every
// coefficient already nonzero that the walk passes, new coefficients of
// magnitude 1 << Al placed after r zeros. Past the block's highest nonzero
// index every coefficient is 0: the walk there counts zeros without looking.
void progressive_block_decoder::decode_block_ac_refine(jpeg_decoder* d, int component, int block_x, int block_y) {
  auto* p = reinterpret_cast<int16_t*>(d->coeff_buf_getp(&d->ac_coeffs[component], block_x, block_y));
  if (p == nullptr) return;
  uint8_t& highest = d->ac_max_zag[component][block_x + d->ac_coeffs[component].block_num_x * block_y];
  int hi = highest;
  // The size of one step at this bit position, as a positive and a negative value.
  const int32_t p1 = 1 << d->successive_low, m1 = -p1;
  const int end = d->spectral_end;
  int k = d->spectral_start;
  yjpg_detail::BitCursor bits(*d);
  // The correction bit is read for every nonzero coefficient; it moves the
  // coefficient away from zero unless it already holds that bit. No branch
  // on the bit: to a predictor it is noise.
  auto correct = [&](int16_t* coef) {
    const int32_t v = *coef;
    const uint32_t bit = bits.Bits(1);
    // apply is all ones only for a 1-bit on a coefficient that lacks bit p1. With Al 0, 2 becomes
    // 3 and -2 becomes -3, while 3 stays as it is.
    const int32_t apply = -static_cast<int32_t>(bit & static_cast<uint32_t>((v & p1) == 0));
    *coef = Wrap16(v + ((v >= 0 ? p1 : m1) & apply));
  };
  if (d->eob_run == 0) {
    const huff_tables_tag* table = d->huff_tables[d->comp_ac_tab[component]];
    for (; k <= end; ++k) {
      int s = bits.Decode(table);
      int r = s >> 4;
      s &= 15;
      if (s != 0) {
        // A new coefficient in refinement is one step, plus or minus 2^Al, so only size 1 is
        // valid; the next bit gives its sign.
        if (s != 1) return d->terminate(JPGD_DECODE_ERROR);
        s = bits.Bits(1) != 0 ? p1 : m1;
      } else if (r != 15) {
        // The run includes this block, so the rest of its band still takes correction bits and the
        // decrement below.
        d->eob_run = 1 << r;
        if (r != 0) d->eob_run += static_cast<int32_t>(bits.Bits(r));
        break;
      }
      // The walk stops at the (r + 1)-th zero, where a new value goes. For 0xF0 (r 15, size 0)
      // that is the 16th zero, which the outer step then passes.
      do {
        // Example: hi 5, k 7 and r 2 put the new value at k 9.
        if (k > hi) {  // the (r + 1)-th zero from here, or past the band
          k = k + r <= end ? k + r : end + 1;
          break;
        }
        int16_t* coef = p + kZag[k];
        if (*coef != 0) {
          correct(coef);
        } else if (--r < 0) {
          break;
        }
        ++k;
      } while (k <= end);
      if (s != 0 && k < 64) {
        p[kZag[k]] = Wrap16(s);
        if (k > hi) hi = k;
      }
    }
  }
  // In an EOB run, only the nonzero coefficients up to the smaller of hi and end take correction
  // bits, and no new ones appear.
  if (d->eob_run > 0) {
    for (const int last = hi < end ? hi : end; k <= last; ++k) {
      int16_t* coef = p + kZag[k];
      if (*coef != 0) correct(coef);
    }
    --d->eob_run;
  }
  highest = static_cast<uint8_t>(hi);
}

void jpeg_decoder::decode_scan(pdecode_block_func decode_block) {
  for (int row = 0; row < mcus_per_col; ++row) {
    for (int col = 0; col < mcus_per_row; ++col) {
      if (restart_interval != 0) {
        if (restarts_left == 0) {
          process_restart();
          if (error_code != 0) return;
        }
        --restarts_left;
      }
      // A single-component scan is not interleaved: col and row are passed straight as block
      // coordinates.
      if (comps_in_scan == 1) {
        decode_block(this, comp_list[0], col, row);
        if (error_code != 0) return;
        continue;
      }
      // Interleaved scans take each component's h x v blocks in turn, at block (col * h + x, row *
      // v + y).
      for (int i = 0; i < comps_in_scan; ++i) {
        const int c = comp_list[i], h = comp_h_samp[c], v = comp_v_samp[c];
        for (int y = 0; y < v; ++y)
          for (int x = 0; x < h; ++x) {
            decode_block(this, c, col * h + x, row * v + y);
            if (error_code != 0) return;
          }
      }
    }
  }
}

void jpeg_decoder::init_progressive() {
  if (comps_in_frame == 4) return terminate(JPGD_UNSUPPORTED_COLORSPACE);
  for (int c = 0; c < comps_in_frame; ++c) {
    // The buffers span the whole frame padded to full MCUs: one coefficient per block for DC, 64
    // for AC, and one highest-index byte per block.
    dc_coeffs[c] = coeff_buf_open(max_mcus_per_row * comp_h_samp[c], max_mcus_per_col * comp_v_samp[c], 1, 1);
    if (error_code != 0) return;
    ac_coeffs[c] = coeff_buf_open(max_mcus_per_row * comp_h_samp[c], max_mcus_per_col * comp_v_samp[c], 8, 8);
    if (error_code != 0) return;
    ac_max_zag[c] = static_cast<uint8_t*>(
        alloc(uint64_t(ac_coeffs[c].block_num_x) * uint64_t(ac_coeffs[c].block_num_y)));
    if (error_code != 0) return;
  }
  // Every scan is decoded whole into the buffers before any row is produced.
  while (init_scan()) {
    const bool dc = spectral_start == 0, refine = successive_high != 0;
    // DC scans cover band 0 alone and may interleave, while AC scans take one component. A
    // refinement scan lowers Al by exactly one bit.
    if (spectral_start > spectral_end || spectral_end > 63 || (dc && spectral_end != 0) ||
        (!dc && comps_in_scan != 1))
      return terminate(JPGD_BAD_SOS_SPECTRAL);
    // Beyond 13 bits a shifted coefficient no longer fits its 16 bits.
    if ((refine && successive_low != successive_high - 1) || successive_high > 13 || successive_low > 13)
      return terminate(JPGD_BAD_SOS_SUCCESSIVE);
    // One of four block decoders, chosen by band (DC or AC) and by pass (first or refinement).
    pdecode_block_func decode_block = dc ? (refine ? progressive_block_decoder::decode_block_dc_refine
                                                   : progressive_block_decoder::decode_block_dc_first)
                                         : (refine ? progressive_block_decoder::decode_block_ac_refine
                                                   : progressive_block_decoder::decode_block_ac_first);
    decode_scan(decode_block);
    if (error_code != 0) return;
    prime_bits_1();
  }
  if (error_code != 0) return;
  // Rows are gathered over all components; a component no scan named still
  // needs its quantisation table.
  comps_in_scan = comps_in_frame;
  for (int c = 0; c < comps_in_frame; ++c) comp_list[c] = c;
  calc_mcu_block_order();
  if (error_code == 0) check_quant_tables();
  // block_seg must hold one full row of blocks.
  if (error_code == 0 && mcus_per_row * blocks_per_mcu > max_blocks_per_row) terminate(JPGD_ASSERTION_ERROR);
  if (error_code != 0) return;
  // quant is in zig-zag order, and quant_natural puts each step at its natural position to match
  // the coefficients as they are stored.
  for (int c = 0; c < comps_in_frame; ++c)
    for (int k = 0; k < 64; ++k) quant_natural[c][kZag[k]] = quant[comp_quant[c]][k];
  block_y_mcu = 0;
}

// Dequantises with each component's table in natural order
// (quant_natural, set up by init_progressive), which a compiler can turn
// into vector multiplies.
void jpeg_decoder::load_next_row() {
  // block_number runs across the whole row, component by component within each MCU and each
  // component's h x v blocks in order.
  int block_number = 0;
  for (int mcu = 0; mcu < mcus_per_row; ++mcu) {
    for (int c = 0; c < comps_in_frame; ++c) {
      const int h = comp_h_samp[c], v = comp_v_samp[c];
      const uint16_t* q = quant_natural[c];
      for (int y = 0; y < v; ++y)
        for (int x = 0; x < h; ++x, ++block_number) {
          const int bx = mcu * h + x, by = block_y_mcu * v + y;
          const uint8_t* dc = coeff_buf_getp(&dc_coeffs[c], bx, by);
          if (dc == nullptr) return;
          const uint8_t* ac = coeff_buf_getp(&ac_coeffs[c], bx, by);
          if (ac == nullptr) return;
          int16_t in[64];
          // AC scans never write element 0, because their bands start at 1; the DC buffer's
          // coefficient takes its place.
          std::memcpy(in, ac, 128);
          std::memcpy(in, dc, 2);
          int16_t* p = block_seg + 64 * block_number;
          int any = 0;
          for (int i = 0; i < 64; ++i) {
            p[i] = static_cast<int16_t>(static_cast<uint16_t>(in[i] * q[i]));
            // any gathers the AC inputs. The choice of 64 or 1 below selects either the full IDCT
            // or the DC-only fill in transform_row.
            any |= i == 0 ? 0 : in[i];
          }
          block_max_zag[block_number] = static_cast<uint8_t>(any != 0 ? 64 : 1);
        }
    }
  }
  // The next call loads the next MCU row.
  ++block_y_mcu;
}
