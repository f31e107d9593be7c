// The JPEG loader and the decoder's set-up: memory blocks, input buffering,
// markers, tables, the frame and its scans.
#include "loaders/yldr_jpg.h"

#include <cstring>
#include <new>

#include "foundation/ymod_memory.h"
#include "graphics/ysurf_2dbase.h"
#include "loaders/yldr_jpg_detail.h"
#include "loaders/yldr_register.h"

namespace yjpg_detail {

// Entry i is the row-major place, 0 to 63, of the i-th coefficient in zig-zag order: kZag[2] is 8,
// so the third coefficient read sits in row 1, column 0.
const uint8_t kZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                          41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                          30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
// For sizes s from 1 to 15, entry s is 2 to the power s - 1, the lowest s-bit value with its top
// bit set; kExtendOffset[s] is 1 - 2^s. Under JPEG's coding, an s-bit value below kExtendTest[s]
// stands for itself plus the offset. For s = 3, bits 010 give 2, which is below 4, so the value is
// 2 - 7 = -5.
const int32_t kExtendTest[16] = {0,     1,     2,     4,     8,     16,     32,     64,
                                 128,   256,   512,   1024,  2048,  4096,   8192,   16384};
const int32_t kExtendOffset[16] = {0,     -1,    -3,    -7,    -15,    -31,    -63,    -127,
                                   -255,  -511,  -1023, -2047, -4095, -8191, -16383, -32767};

}  // namespace yjpg_detail

namespace {

// The decoder writes colour pixels as the bytes red, green, blue, 0xFF: on a
// little-endian machine those are the loader's 0xFFBBGGRR words as they stand.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool kRowsAreWords = false;
#else
// When true, a colour row from the decoder is handed to the surface in place, with no copy.
constexpr bool kRowsAreWords = true;
#endif

// Ends an error-free decoder's run with the loader's code: memory gets 2,
// everything else 1.
uint32_t CodeOf(int32_t error) { return error == JPGD_NOTENOUGHMEM ? YLDR_NOMEMORY : YLDR_DAMAGED; }

}  // namespace

// --- The loader

YLoader_JPG::YLoader_JPG() = default;

YLoader_JPG::~YLoader_JPG() = default;

uint32_t YLoader_JPG::Start(Y2DSurfaceBase* surface, void* block, uint32_t blockSize, uint8_t colorFormat,
                            uint32_t flags) {
  // The loader's own base links the block too; the decoder links the same block separately in
  // init.
  LinkData(block, blockSize);
  // The nothrow form yields null on failure, which is reported as no memory rather than thrown.
  jpeg_decoder* decoder = new (std::nothrow) jpeg_decoder;
  if (decoder == nullptr) return YLDR_NOMEMORY;
  // The destructor frees the row buffer and the decoder on every return below, the early error
  // returns included.
  struct Owner {
    jpeg_decoder* d;
    uint32_t* row = nullptr;
    ~Owner() {
      ClassYMemory::DeAlloc(row);
      delete d;
    }
  } owner{decoder};
  // init buffers the data and primes the bit reader; locate_sof_marker reads through the frame
  // header. Any error so far other than memory reads as "not a JPEG this reader takes".
  decoder->init(block, blockSize);
  decoder->locate_sof_marker();
  if (decoder->error_code != 0)
    return decoder->error_code == JPGD_NOTENOUGHMEM ? YLDR_NOMEMORY : YLDR_NOTFORMAT;
  // The surface is checked only after the header has been parsed, so data that are not a JPEG give
  // the format code even when the surface is null.
  if (surface == nullptr) return YLDR_BADARGUMENT;

  YLDR_2DCALLBACKINFO info{};
  info.width = static_cast<uint32_t>(decoder->image_x_size);
  info.height = static_cast<uint32_t>(decoder->image_y_size);
  info.colorFormat = colorFormat;
  info.flags = flags;
  if (uint32_t result = surface->LdrOnCreate(&info)) return result;

  // begin sets up the frame and the first scan; for a progressive image it decodes every scan.
  if (decoder->begin() != 0) return CodeOf(decoder->error_code);
  // One 32-bit word per pixel. The width is at most 8192, so the buffer is at most 32768 bytes and
  // the product cannot overflow.
  owner.row = static_cast<uint32_t*>(ClassYMemory::Alloc(info.width * 4));
  if (owner.row == nullptr) return YLDR_NOMEMORY;

  // init_frame makes this 4 for every three-component layout and 1 for grey.
  const bool colour = decoder->dest_bytes_per_pixel == 4;
  info.data = owner.row;
  info.dataSize = info.width * 4;
  for (;;) {
    const void* decoded;
    uint32_t length;
    // decode gives 0 for a row, 1 once every row is out, and -1 on error.
    const int status = decoder->decode(&decoded, &length);
    if (status == 1) return YLDR_OK;
    if (status != 0) return CodeOf(decoder->error_code);
    const uint8_t* p = static_cast<const uint8_t*>(decoded);
    uint32_t* out = owner.row;
    if (!colour) {
      // A grey byte is copied into all three channels: 0x80 becomes 0xFF808080.
      for (uint32_t x = 0; x < info.width; ++x) out[x] = 0xFF000000u | p[x] * 0x010101u;
    } else if (kRowsAreWords) {
      // The decoder's row stays valid only until the next decode call, so the surface must use it
      // within LdrOnPixelStream. Every colour row takes this branch, so info.data is never pointed
      // back at owner.row.
      info.data = const_cast<void*>(decoded);  // red, green, blue, 0xFF: already the word
    } else {
      // Bytes red, green, blue are assembled into 0xFFBBGGRR by hand, red in the low byte and blue
      // in bits 16 to 23.
      for (uint32_t x = 0; x < info.width; ++x, p += 4)
        out[x] = 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
    // pixelIndex is carried from row to row by the surface's own advance.
    if (surface->LdrOnPixelStream(&info) != 0) return YLDR_DAMAGED;
  }
}

uint32_t YLoader_RegisterJPEG(ClassYDisplay* display) {
  return YLoader_Register(display, new (std::nothrow) YLoader_JPG);
}

// --- The decoder object and its memory

jpeg_decoder::jpeg_decoder() {
  // blocks must be zeroed before reset, because reset frees every entry and would otherwise pass
  // garbage pointers to DeAlloc.
  std::memset(blocks, 0, sizeof(blocks));
  reset();
}

jpeg_decoder::jpeg_decoder(void* block, uint32_t blockSize) {
  // Zeroed for the same reason as in the default constructor: decode_init resets, which frees
  // every entry.
  std::memset(blocks, 0, sizeof(blocks));
  decode_init(block, blockSize);
}

jpeg_decoder::~jpeg_decoder() { free_all_blocks(); }

void jpeg_decoder::decode_init(void* block, uint32_t blockSize) {
  init(block, blockSize);
  locate_sof_marker();
}

// Takes the first empty slot. Once all 100 slots are full, the decoder is stopped with -221.
void* jpeg_decoder::alloc(uint64_t bytes) {
  int slot = 0;
  while (slot < kMaxBlocks && blocks[slot] != nullptr) ++slot;
  if (slot == kMaxBlocks) {
    terminate(JPGD_TOO_MANY_BLOCKS);
    return nullptr;
  }
  // The 8 spare bytes leave room to align. The sum is compared in 64 bits before it is narrowed,
  // so a huge request cannot wrap into a small allocation.
  if (bytes + 8 > YLDR_MAXBLOCK) {
    terminate(JPGD_NOTENOUGHMEM);
    return nullptr;
  }
  const uint32_t total = static_cast<uint32_t>(bytes + 8);
  void* p = ClassYMemory::Alloc(total);
  if (p == nullptr) {
    terminate(JPGD_NOTENOUGHMEM);
    return nullptr;
  }
  std::memset(p, 0, total);
  // The slot keeps the raw pointer, which is the one free_all_blocks returns to DeAlloc; callers
  // get only the aligned pointer.
  blocks[slot] = p;
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  // Moves up to the next multiple of 8. If at & 7 is 3, the step is (8 - 3) & 7 = 5; if it is
  // already 0, the step is 0. At most 7 of the 8 spare bytes are used.
  return static_cast<uint8_t*>(p) + ((8 - (at & 7)) & 7);
}

// Every pointer into a block goes with it, so nothing can reach freed memory.
void jpeg_decoder::free_all_blocks() {
  for (void*& b : blocks) {
    ClassYMemory::DeAlloc(b);
    b = nullptr;
  }
  for (int i = 0; i < 4; ++i) quant[i] = nullptr;
  for (int i = 0; i < 8; ++i) huff_num[i] = huff_val[i] = nullptr, huff_tables[i] = nullptr;
  for (int i = 0; i < kMaxBlocksPerMcu; ++i) dc_huff_seg[i] = ac_huff_seg[i] = nullptr;
  scan_line_0 = scan_line_1 = nullptr;
  block_seg = nullptr;
  sample_buf = nullptr;
  crr = cbb = crg = cbg = nullptr;
  // Zeroing the coefficient buffers drops their data pointers along with their sizes.
  std::memset(dc_coeffs, 0, sizeof(dc_coeffs));
  std::memset(ac_coeffs, 0, sizeof(ac_coeffs));
  for (uint8_t*& m : ac_max_zag) m = nullptr;
}

// Freeing nulls every table pointer, so callers test error_code after each step rather than
// trusting earlier pointers.
void jpeg_decoder::terminate(int32_t code) {
  if (error_code == 0) error_code = code;
  free_all_blocks();
}

// Writes count 16-bit words; a count of 0 writes nothing.
void jpeg_decoder::word_clear(void* p, uint16_t value, uint32_t count) {
  auto* w = static_cast<uint16_t*>(p);
  while (count-- > 0) *w++ = value;
}

// --- Input

void jpeg_decoder::init(void* block, uint32_t blockSize) {
  // reset comes first, so a reused decoder keeps no tables, blocks or flags from earlier data.
  reset();
  LinkData(block, blockSize);
  prep_in_buffer();
  prime_bits_1();
}

void jpeg_decoder::reset() {
  free_all_blocks();
  LinkData(nullptr, 0);
  error_code = 0;
  ready_flag = false;
  std::memset(in_buf, 0, sizeof(in_buf));
  // The kInBufRoom bytes in front of the read position are left free for bytes that are put back.
  in_buf_ofs = in_buf + kInBufRoom;
  in_buf_left = 0;
  eof_flag = tem_flag = false;
  total_bytes_read = 0;
  bit_buf = 0;
  bits_left = 0;
  image_x_size = image_y_size = 0;
  progressive_flag = false;
  comps_in_frame = 0;
  std::memset(comp_ident, 0, sizeof(comp_ident));
  std::memset(comp_h_samp, 0, sizeof(comp_h_samp));
  std::memset(comp_v_samp, 0, sizeof(comp_v_samp));
  std::memset(comp_quant, 0, sizeof(comp_quant));
  std::memset(comp_h_blocks, 0, sizeof(comp_h_blocks));
  std::memset(comp_v_blocks, 0, sizeof(comp_v_blocks));
  comps_in_scan = 0;
  std::memset(comp_list, 0, sizeof(comp_list));
  std::memset(comp_dc_tab, 0, sizeof(comp_dc_tab));
  std::memset(comp_ac_tab, 0, sizeof(comp_ac_tab));
  spectral_start = spectral_end = successive_low = successive_high = 0;
  scan_type = max_mcu_x_size = max_mcu_y_size = max_blocks_per_mcu = 0;
  max_mcus_per_row = max_mcus_per_col = max_blocks_per_row = 0;
  mcus_per_row = mcus_per_col = blocks_per_mcu = 0;
  std::memset(mcu_org, 0, sizeof(mcu_org));
  restart_interval = restarts_left = next_restart_num = 0;
  std::memset(last_dc_val, 0, sizeof(last_dc_val));
  eob_run = 0;
  dest_bytes_per_pixel = dest_bytes_per_scan_line = real_dest_bytes_per_scan_line = 0;
  total_lines_left = mcu_lines_left = 0;
  block_y_mcu = 0;
  eoi_checked = false;
  jfif_seen = false;
  // -1 marks "no Adobe segment", which must differ from transform 0, the flag that selects red,
  // green and blue.
  adobe_transform = -1;
  std::memset(quant_natural, 0, sizeof(quant_natural));
  // 64 marks each block as possibly nonzero up to its last zig-zag coefficient.
  std::memset(block_max_zag, 64, sizeof(block_max_zag));
}

// The end of the data is noted as soon as the last byte is buffered, so "no
// data" arises only for an empty block.
void jpeg_decoder::prep_in_buffer() {
  in_buf_ofs = in_buf + kInBufRoom;
  in_buf_left = 0;
  // Once the end is noted, later calls leave the buffer empty instead of reading again.
  if (eof_flag) return;
  uint8_t* at = in_buf + kInBufRoom;
  if (!HaveData()) {
    eof_flag = true;
    terminate(JPGD_STREAM_READ);
    return;
  }
  const uint32_t before = Tell();
  // The number of bytes actually read is measured from the change in Tell, not assumed to be
  // kInBufSize.
  ReadStream(at, kInBufSize);
  const uint32_t n = Tell() - before;
  in_buf_left = static_cast<int32_t>(n);
  total_bytes_read += n;
  if (!HaveData()) eof_flag = true;
  // 64 pairs of 0xFF 0xD9 go straight after the n bytes read, so reads past the data meet
  // end-of-image markers. With n at most 4096, the last write lands at index 16 + 4096 + 127 =
  // 4239, the final byte of in_buf.
  for (int i = 0; i < kInBufTail / 2; ++i) {
    at[n + 2 * i] = 0xFF;
    at[n + 2 * i + 1] = 0xD9;
  }
}

// Two bytes below the bits_left valid ones (bits_left <= 16).
void jpeg_decoder::fill_bits_1() {
  const uint32_t c1 = static_cast<uint32_t>(get_char());
  const uint32_t c2 = static_cast<uint32_t>(get_char());
  // The two new bytes go just below the valid bits. With bits_left 8, they are shifted left by 8
  // and fill bits 23 to 8. This needs bits_left <= 16, or the shift turns negative.
  bit_buf |= (c1 << 8 | c2) << (16 - bits_left);
  bits_left += 16;
}

void jpeg_decoder::prime_bits_1() {
  bit_buf = 0;
  bits_left = 0;
  // The first fill lands at shift 16, the top half; the second at shift 0, giving 32 valid bits.
  fill_bits_1();
  fill_bits_1();
}

uint32_t jpeg_decoder::get_bits_1(int n) {
  // A fill happens only when bits_left < n <= 16, which meets fill_bits_1's limit, and it leaves
  // at least 16 bits, enough for any n.
  if (bits_left < n) fill_bits_1();
  const uint32_t r = bit_buf >> (32 - n);
  bit_buf <<= n;
  bits_left -= n;
  return r;
}

// --- Markers

void jpeg_decoder::locate_soi_marker() {
  uint32_t last = get_bits_1(8), c = get_bits_1(8);
  if (last == 0xFF && c == 0xD8) return;
  // The counter drops before each read, so at most 511 more bytes are read. Together with the
  // first two, that is 513 bytes.
  int bytes_left = 512;
  for (;;) {
    if (--bytes_left == 0) {
      terminate(JPGD_NOT_JPEG);
      return;
    }
    last = c;
    c = get_bits_1(8);
    if (last == 0xFF && c == 0xD8) break;
  }
  // The marker found after other bytes must be followed by another marker.
  const uint32_t next = get_bits_1(8);
  if (next != 0xFF) terminate(JPGD_NOT_JPEG);
  // Put it back for the marker search.
  bit_buf = bit_buf >> 8 | next << 24;
  bits_left += 8;
}

// Skips to a 0xFF, then past any 0xFF fill bytes. A 0 after 0xFF is a stuffed byte, and the search
// starts over: FF 00 FF FF C4 gives 0xC4. At the end of the data, the 0xFF 0xD9 tail stops the
// search.
int jpeg_decoder::next_marker() {
  uint32_t c;
  do {
    do {
      c = get_bits_1(8);
    } while (c != 0xFF);
    do {
      c = get_bits_1(8);
    } while (c == 0xFF);
  } while (c == 0);
  return static_cast<int>(c);
}

int jpeg_decoder::process_markers() {
  for (;;) {
    const int c = next_marker();
    switch (c) {
      // Frame headers, SOI, EOI and SOS go back to the caller; tables, restart interval and APP
      // segments are consumed here.
      case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7:
      case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF:
      case 0xD8: case 0xD9: case 0xDA:
        return c;
      case 0xC4:
        read_dht_marker();
        break;
      case 0xDB:
        read_dqt_marker();
        break;
      case 0xDD:
        read_dri_marker();
        break;
      case 0xCC:
        terminate(JPGD_NO_ARITHMETIC_SUPPORT);
        break;
      case 0xE0: case 0xEE:
        read_app_marker(c);
        break;
      case 0x01: case 0xC8:
      case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xD4: case 0xD5: case 0xD6: case 0xD7:
        terminate(JPGD_UNEXPECTED_MARKER);
        break;
      default:  // 0x02 to 0xBF, 0xDC, 0xDE to 0xFE
        skip_variable_marker();
        break;
    }
    // After an error 0 is returned, a value that matches none of the markers the callers test for.
    if (error_code != 0) return 0;
  }
}

void jpeg_decoder::locate_sof_marker() {
  if (error_code != 0) return;
  locate_soi_marker();
  if (error_code != 0) return;
  const int c = process_markers();
  if (error_code != 0) return;
  switch (c) {
    // 0xC2 is progressive and 0xC0 and 0xC1 are the sequential Huffman frames; any other marker, a
    // stray SOI, EOI or SOS included, is refused.
    case 0xC2:
      progressive_flag = true;
      read_sof_marker();
      break;
    case 0xC0: case 0xC1:
      read_sof_marker();
      break;
    case 0xC9:
      terminate(JPGD_NO_ARITHMETIC_SUPPORT);
      break;
    default:
      terminate(JPGD_UNSUPPORTED_MARKER);
      break;
  }
}

void jpeg_decoder::skip_variable_marker() {
  uint32_t left = get_bits_1(16);
  // The length counts its own two bytes, so 2 is an empty segment.
  if (left < 2) {
    terminate(JPGD_BAD_VARIABLE_MARKER);
    return;
  }
  for (left -= 2; left > 0; --left) get_bits_1(8);
}

// APP0 and APP14 tell how three components are coded: a JFIF segment
// means YCbCr; without one, an Adobe segment's transform flag 0 means the
// components are red, green and blue as they stand. Only segments before
// the first scan count: rows may be handed out after it.
void jpeg_decoder::read_app_marker(int marker) {
  uint32_t left = get_bits_1(16);
  if (left < 2) {
    terminate(JPGD_BAD_VARIABLE_MARKER);
    return;
  }
  left -= 2;
  uint8_t head[14] = {};
  // Only the first 14 payload bytes are kept; the rest are skipped.
  const uint32_t kept = left < sizeof(head) ? left : static_cast<uint32_t>(sizeof(head));
  for (uint32_t i = 0; i < kept; ++i) head[i] = static_cast<uint8_t>(get_bits_1(8));
  for (left -= kept; left > 0; --left) get_bits_1(8);
  // After a scan header has been read, APP segments are skipped without effect.
  if (comps_in_scan != 0) return;
  // The compare takes 5 bytes, the terminating zero included, and requires the 14-byte fixed part
  // of the segment.
  if (marker == 0xE0 && kept >= 14 && std::memcmp(head, "JFIF", 5) == 0) jfif_seen = true;
  // Byte 11 of the Adobe payload is the transform flag, so at least 12 bytes must have been kept.
  if (marker == 0xEE && kept >= 12 && std::memcmp(head, "Adobe", 5) == 0) adobe_transform = head[11];
}

bool jpeg_decoder::rgb_components() const { return comps_in_frame == 3 && !jfif_seen && adobe_transform == 0; }

void jpeg_decoder::read_dri_marker() {
  // The length must be exactly 4; an interval of 0 means no restarts.
  if (get_bits_1(16) != 4) {
    terminate(JPGD_BAD_DRI_LENGTH);
    return;
  }
  restart_interval = static_cast<int32_t>(get_bits_1(16));
}

void jpeg_decoder::read_sof_marker() {
  // The length is checked once the component count is known: 3 components need 3 * 3 + 8 = 17.
  const uint32_t left = get_bits_1(16);
  if (get_bits_1(8) != 8) return terminate(JPGD_BAD_PRECISION);
  image_y_size = static_cast<int32_t>(get_bits_1(16));
  if (image_y_size < 1 || image_y_size > kMaxDimension) return terminate(JPGD_BAD_HEIGHT);
  image_x_size = static_cast<int32_t>(get_bits_1(16));
  if (image_x_size < 1 || image_x_size > kMaxDimension) return terminate(JPGD_BAD_WIDTH);
  comps_in_frame = static_cast<int32_t>(get_bits_1(8));
  // A count of 0 passes here with length 8; init_frame refuses it later.
  if (comps_in_frame > kMaxComponents) return terminate(JPGD_TOO_MANY_COMPONENTS);
  if (left != static_cast<uint32_t>(comps_in_frame * 3 + 8)) return terminate(JPGD_BAD_SOF_LENGTH);
  for (int i = 0; i < comps_in_frame; ++i) {
    comp_ident[i] = static_cast<uint8_t>(get_bits_1(8));
    // The horizontal factor is the high nibble of the byte, the vertical the low.
    comp_h_samp[i] = static_cast<uint8_t>(get_bits_1(4));
    comp_v_samp[i] = static_cast<uint8_t>(get_bits_1(4));
    comp_quant[i] = static_cast<uint8_t>(get_bits_1(8));
  }
}

void jpeg_decoder::read_dqt_marker() {
  uint32_t left = get_bits_1(16);
  if (left < 2) return terminate(JPGD_BAD_DQT_MARKER);
  left -= 2;
  while (left > 0) {
    const uint32_t n = get_bits_1(8);
    const uint32_t precision = n >> 4, number = n & 15;
    if (number > 3) return terminate(JPGD_BAD_DQT_TABLE);
    // One index byte plus 64 values of one or two bytes each.
    const uint32_t need = precision != 0 ? 129 : 65;
    if (left < need) return terminate(JPGD_BAD_DQT_LENGTH);
    if (quant[number] == nullptr) {
      // 128 bytes hold 64 16-bit values. A table number defined again reuses its block.
      quant[number] = static_cast<uint16_t*>(alloc(128));
      if (quant[number] == nullptr) return;
    }
    for (int i = 0; i < 64; ++i)
      quant[number][i] = static_cast<uint16_t>(precision != 0 ? get_bits_1(16) : get_bits_1(8));
    left -= need;
  }
}

// Counts that ask for more codes of a length than the shorter codes leave
// room for would overrun the decode table's look-up and tree: refused here.
void jpeg_decoder::read_dht_marker() {
  uint32_t left = get_bits_1(16);
  if (left < 2) return terminate(JPGD_BAD_DHT_MARKER);
  left -= 2;
  while (left > 0) {
    if (left < 17) return terminate(JPGD_BAD_DHT_MARKER);
    const uint32_t index = get_bits_1(8);
    uint8_t counts[17] = {0};
    uint32_t total = 0, code = 0;
    bool overfull = false;
    // The check runs over the code space. code counts the codes used at length i: counts[1] = 2
    // gives 2 <= 2 and then 4 after the shift; a further counts[2] = 1 makes 5 > 4, so the table
    // is refused.
    for (int i = 1; i <= 16; ++i) {
      counts[i] = static_cast<uint8_t>(get_bits_1(8));
      total += counts[i];
      code = (code + counts[i]);
      if (code > (1u << i)) overfull = true;
      code <<= 1;
    }
    if (total > 255 || overfull) return terminate(JPGD_BAD_DHT_COUNTS);
    // The symbol bytes must also fit what is left of the segment.
    if (left < 17 + total) return terminate(JPGD_BAD_DHT_MARKER);
    uint8_t symbols[256] = {0};
    for (uint32_t i = 0; i < total; ++i) symbols[i] = static_cast<uint8_t>(get_bits_1(8));
    left -= 17 + total;
    // The class bit adds 4, so DC tables 0 to 3 take slots 0 to 3 and AC tables 0 to 3 take slots
    // 4 to 7. AC table 4 would be slot 8 and is refused.
    const uint32_t slot = (index & 15) + ((index & 0x10) != 0 ? 4 : 0);
    if (slot > 7) return terminate(JPGD_BAD_DHT_INDEX);
    if (huff_num[slot] == nullptr) {
      huff_num[slot] = static_cast<uint8_t*>(alloc(17));
      if (huff_num[slot] == nullptr) return;
    }
    if (huff_val[slot] == nullptr) {
      huff_val[slot] = static_cast<uint8_t*>(alloc(256));
      if (huff_val[slot] == nullptr) return;
    }
    std::memcpy(huff_num[slot], counts, 17);
    // All 256 bytes are copied, so any unused symbols are zero.
    std::memcpy(huff_val[slot], symbols, 256);
  }
}

// Components must follow the frame's order: so none is named twice, and the
// MCU's blocks come luma first as the colour conversion expects.
void jpeg_decoder::read_sos_marker() {
  const uint32_t left = get_bits_1(16);
  const uint32_t n = get_bits_1(8);
  comps_in_scan = static_cast<int32_t>(n);
  // The length is 6 plus 2 per component: 3 components need 12.
  if (n < 1 || n > 4 || left != n * 2 + 6) return terminate(JPGD_BAD_SOS_LENGTH);
  int previous = -1;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t id = get_bits_1(8);
    const uint32_t tables = get_bits_1(8);
    int c = 0;
    while (c < comps_in_frame && comp_ident[c] != id) ++c;
    // Requiring c to rise also refuses a component named twice.
    if (c >= comps_in_frame || c <= previous) return terminate(JPGD_BAD_SOS_COMP_ID);
    previous = c;
    comp_list[i] = c;
    comp_dc_tab[c] = static_cast<int32_t>(tables >> 4);
    // The +4 moves AC selectors into the AC slots; selectors above 3 are caught in
    // check_huff_tables.
    comp_ac_tab[c] = static_cast<int32_t>(tables & 15) + 4;
  }
  spectral_start = static_cast<int32_t>(get_bits_1(8));
  spectral_end = static_cast<int32_t>(get_bits_1(8));
  successive_high = static_cast<int32_t>(get_bits_1(4));
  successive_low = static_cast<int32_t>(get_bits_1(4));
  // A sequential scan always covers all 64 coefficients, whatever its header says.
  if (!progressive_flag) {
    spectral_start = 0;
    spectral_end = 63;
  }
}

int jpeg_decoder::locate_sos_marker() {
  const int c = process_markers();
  if (error_code != 0) return 0;
  // Reaching EOI is the end of the image, not an error.
  if (c == 0xD9) return 0;
  if (c != 0xDA) {
    terminate(JPGD_UNEXPECTED_MARKER);
    return 0;
  }
  read_sos_marker();
  return error_code == 0 ? 1 : 0;
}

// Reads on to the end-of-image marker of a sequential image.
void jpeg_decoder::find_eoi() {
  if (progressive_flag || error_code != 0) return;
  // Drops whatever marker-level bits were held and reads on from the current input byte.
  prime_bits_1();
  process_markers();
}

// --- Frame and scans

void jpeg_decoder::init_frame() {
  if (comps_in_frame == 1) {
    // Sampling factors mean nothing in a one-component frame: 1 to 4 read
    // as 1 x 1, others are refused.
    if (comp_h_samp[0] < 1 || comp_h_samp[0] > 4 || comp_v_samp[0] < 1 || comp_v_samp[0] > 4)
      return terminate(JPGD_UNSUPPORTED_SAMP_FACTORS);
    // Forced to 1 x 1, so the MCU is a single 8 x 8 block.
    comp_h_samp[0] = comp_v_samp[0] = 1;
    scan_type = 0;
    max_blocks_per_mcu = 1;
    max_mcu_x_size = max_mcu_y_size = 8;
  } else if (comps_in_frame == 3) {
    // Only the first component's factors may vary; both chroma components must be 1 x 1.
    if (comp_h_samp[1] != 1 || comp_v_samp[1] != 1 || comp_h_samp[2] != 1 || comp_v_samp[2] != 1)
      return terminate(JPGD_UNSUPPORTED_SAMP_FACTORS);
    const int h = comp_h_samp[0], v = comp_v_samp[0];
    if (h == 1 && v == 1) {
      scan_type = 1, max_blocks_per_mcu = 3, max_mcu_x_size = 8, max_mcu_y_size = 8;
    } else if (h == 2 && v == 1) {
      // Two luma blocks and one each of Cb and Cr make 4.
      scan_type = 2, max_blocks_per_mcu = 4, max_mcu_x_size = 16, max_mcu_y_size = 8;
    } else if (h == 1 && v == 2) {
      scan_type = 3, max_blocks_per_mcu = 4, max_mcu_x_size = 8, max_mcu_y_size = 16;
    } else if (h == 2 && v == 2) {
      scan_type = 4, max_blocks_per_mcu = 6, max_mcu_x_size = 16, max_mcu_y_size = 16;
    } else {
      return terminate(JPGD_UNSUPPORTED_SAMP_FACTORS);
    }
  } else {
    return terminate(JPGD_UNSUPPORTED_COLORSPACE);
  }

  // Rounded up: a width of 100 with 16-pixel MCUs gives (100 + 15) / 16 = 7.
  max_mcus_per_row = (image_x_size + max_mcu_x_size - 1) / max_mcu_x_size;
  max_mcus_per_col = (image_y_size + max_mcu_y_size - 1) / max_mcu_y_size;
  dest_bytes_per_pixel = scan_type == 0 ? 1 : 4;
  // The row buffer is rounded up to 16 pixels: a colour width of 100 gives 112 * 4 = 448 bytes, of
  // which 400 are real.
  dest_bytes_per_scan_line = ((image_x_size + 15) & ~15) * dest_bytes_per_pixel;
  real_dest_bytes_per_scan_line = image_x_size * dest_bytes_per_pixel;
  scan_line_0 = static_cast<uint8_t*>(alloc(static_cast<uint64_t>(dest_bytes_per_scan_line)));
  if (scan_line_0 == nullptr) return;
  scan_line_1 = static_cast<uint8_t*>(alloc(static_cast<uint64_t>(dest_bytes_per_scan_line)));
  if (scan_line_1 == nullptr) return;

  max_blocks_per_row = max_mcus_per_row * max_blocks_per_mcu;
  // An 8192-pixel-wide 4:2:0 frame needs 512 * 6 = 3072 blocks.
  if (max_blocks_per_row > kMaxBlocksPerRow) return terminate(JPGD_ASSERTION_ERROR);
  // 128 bytes per block: 64 16-bit coefficients.
  block_seg = static_cast<int16_t*>(alloc(uint64_t{128} * static_cast<uint64_t>(max_blocks_per_row)));
  if (block_seg == nullptr) return;
  std::memset(block_max_zag, 64, sizeof(block_max_zag));
  sample_buf = static_cast<uint8_t*>(alloc(uint64_t{64} * static_cast<uint64_t>(max_blocks_per_row)));
  if (sample_buf == nullptr) return;
  total_lines_left = image_y_size;
  mcu_lines_left = 0;
  create_look_ups();
}

void jpeg_decoder::calc_mcu_block_order() {
  int hmax = 0, vmax = 0;
  for (int c = 0; c < comps_in_frame; ++c) {
    if (comp_h_samp[c] > hmax) hmax = comp_h_samp[c];
    if (comp_v_samp[c] > vmax) vmax = comp_v_samp[c];
  }
  if (hmax == 0 || vmax == 0) return terminate(JPGD_UNSUPPORTED_SAMP_FACTORS);
  for (int c = 0; c < comps_in_frame; ++c) {
    // The component's size in blocks. With a width of 100 and hmax 2, chroma with factor 1 covers
    // 50 pixels, or (50 + 7) / 8 = 7 blocks, while luma covers 13 blocks.
    comp_h_blocks[c] = ((image_x_size * comp_h_samp[c] + hmax - 1) / hmax + 7) / 8;
    comp_v_blocks[c] = ((image_y_size * comp_v_samp[c] + vmax - 1) / vmax + 7) / 8;
  }
  // A one-component scan walks that component's own block grid, one block per MCU.
  if (comps_in_scan == 1) {
    mcus_per_row = comp_h_blocks[comp_list[0]];
    mcus_per_col = comp_v_blocks[comp_list[0]];
    blocks_per_mcu = 1;
    mcu_org[0] = comp_list[0];
    return;
  }
  // Width 100 gives 13 blocks, which with hmax 2 makes (13 + 1) / 2 = 7 MCUs.
  mcus_per_row = ((image_x_size + 7) / 8 + hmax - 1) / hmax;
  mcus_per_col = ((image_y_size + 7) / 8 + vmax - 1) / vmax;
  blocks_per_mcu = 0;
  for (int i = 0; i < comps_in_scan; ++i) {
    const int c = comp_list[i];
    for (int n = comp_h_samp[c] * comp_v_samp[c]; n > 0; --n) {
      if (blocks_per_mcu == kMaxBlocksPerMcu) return terminate(JPGD_ASSERTION_ERROR);
      mcu_org[blocks_per_mcu++] = c;
    }
  }
}

// Only the tables the scan uses are looked up; a selector above 3 names no
// table and is refused before it indexes anything.
void jpeg_decoder::check_huff_tables() {
  for (int i = 0; i < comps_in_scan; ++i) {
    const int c = comp_list[i];
    // A DC table is needed only when the scan includes coefficient 0. Selectors reach up to 15, so
    // they are tested before indexing.
    if (spectral_start == 0 && (comp_dc_tab[c] > 3 || huff_num[comp_dc_tab[c]] == nullptr))
      return terminate(JPGD_UNDEFINED_HUFF_TABLE);
    if (spectral_end > 0 && (comp_ac_tab[c] > 7 || huff_num[comp_ac_tab[c]] == nullptr))
      return terminate(JPGD_UNDEFINED_HUFF_TABLE);
  }
  // Every defined slot is rebuilt, not only the ones this scan names.
  for (int slot = 0; slot < 8; ++slot) {
    if (huff_num[slot] == nullptr) continue;
    if (huff_tables[slot] == nullptr) {
      huff_tables[slot] = static_cast<huff_tables_tag*>(alloc(sizeof(huff_tables_tag)));
      if (huff_tables[slot] == nullptr) return;
    }
    make_huff_table(slot, huff_tables[slot]);
  }
  // Needs blocks_per_mcu and mcu_org, which is why init_scan runs calc_mcu_block_order first.
  for (int i = 0; i < blocks_per_mcu; ++i) {
    const int c = mcu_org[i];
    dc_huff_seg[i] = spectral_start == 0 ? huff_tables[comp_dc_tab[c]] : nullptr;
    ac_huff_seg[i] = spectral_end > 0 ? huff_tables[comp_ac_tab[c]] : nullptr;
  }
}

void jpeg_decoder::check_quant_tables() {
  for (int i = 0; i < comps_in_scan; ++i) {
    const int q = comp_quant[comp_list[i]];
    // The selector comes from the frame header and can reach 255.
    if (q > 3 || quant[q] == nullptr) return terminate(JPGD_UNDEFINED_QUANT_TABLE);
  }
}

int jpeg_decoder::init_scan() {
  if (error_code != 0 || !locate_sos_marker()) return 0;
  calc_mcu_block_order();
  if (error_code == 0) check_huff_tables();
  if (error_code == 0) check_quant_tables();
  if (error_code != 0) return 0;
  // DC predictions and the end-of-band run start again with each scan.
  std::memset(last_dc_val, 0, sizeof(last_dc_val));
  eob_run = 0;
  if (restart_interval != 0) {
    // The restart count starts over, with RST0 expected first.
    restarts_left = restart_interval;
    next_restart_num = 0;
  }
  fix_in_buffer();
  return 1;
}

// A sequential frame is decoded from its first scan alone, which must then
// hold every component.
void jpeg_decoder::init_sequential() {
  if (!init_scan()) {
    // A sequential frame that reaches EOI before any scan is refused here.
    if (error_code == 0) terminate(JPGD_UNEXPECTED_MARKER);
    return;
  }
  if (comps_in_scan != comps_in_frame) terminate(JPGD_BAD_SOS_LENGTH);
}

void jpeg_decoder::decode_start() {
  init_frame();
  if (error_code != 0) return;
  if (progressive_flag)
    init_progressive();
  else
    init_sequential();
}

int jpeg_decoder::begin() {
  // Repeated calls after a successful set-up change nothing and return 0.
  if (ready_flag) return 0;
  if (error_code != 0) return -1;
  decode_start();
  if (error_code != 0) return -1;
  ready_flag = true;
  return 0;
}
