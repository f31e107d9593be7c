// YLoader_JPG: the JPEG reader (baseline, extended sequential with 8-bit
// samples, and progressive; greyscale or YCbCr with 4:4:4, 4:2:2, 4:4:0 or
// 4:2:0 sampling; red, green and blue where an Adobe segment says so), and
// jpeg_decoder, the Huffman decoder under it.
//
// The decoder works from one linked block of memory, read in 4096-byte
// pieces through an input buffer. Every table, row buffer and coefficient
// store lives in the decoder's table of at most 100 memory blocks, all freed
// at once when an error is recorded. Sequential images are decoded one MCU row
// at a time as rows are asked for; progressive images decode every scan into
// per-component coefficient buffers during set-up and then gather MCU rows
// from them. Chroma is replicated, not interpolated; colour conversion uses
// 16.16 tables.
//
// Where the pixels depart from libjpeg's "-dct int -nosmooth": the inverse
// DCT runs over the rows first and keeps its intermediate results in 16 bits
// (libjpeg runs the columns first), and the Cr-to-red factor is 91882 / 65536
// (libjpeg rounds 1.402 to 91881); either may move a channel by one or two.
#pragma once
#include <cstdint>

#include "loaders/yldr_base.h"

class YLoader_JPG : public ClassYLoaderBase {
 public:
  YLoader_JPG();
  ~YLoader_JPG() override;

  // 0 every row decoded and delivered; 1 the decoder recorded an error while
  // setting up or decoding (a 4-component or 4:1:1 picture, bad sampling,
  // damaged tables or entropy data, a scan that does not hold every component
  // of a sequential frame), or the surface refused a row: the rows delivered
  // before it stay in the surface; 2 no memory (also a picture whose blocks
  // could not be held); 3 not a JPEG this reader takes (no start-of-image in
  // the first 513 bytes, lossless, arithmetic or 12-bit coding, a bad frame
  // header or a bad table before it, no data); or the nonzero result of
  // LdrOnCreate.
  uint32_t Start(Y2DSurfaceBase* surface, void* data, uint32_t size, uint8_t colorFormat, uint32_t flags) override;
  using ClassYLoaderBase::Start;
};

// Makes a JPEG reader and registers it with the display (which then owns it),
// in the loader order BMP, GIF, PNG, JPEG, TGA. 1 registered; 0 when the
// display refused it (the reader is deleted) or for no display.
uint32_t YLoader_RegisterJPEG(ClassYDisplay* display);

// The decoder's error codes (0: none).
enum : int32_t {
  JPGD_BAD_DHT_COUNTS = -200,      // Huffman counts above 255 codes, or more codes than their lengths hold
  JPGD_BAD_DHT_INDEX = -201,       // Huffman table slot above 7
  JPGD_BAD_DHT_MARKER = -202,      // Huffman segment too short
  JPGD_BAD_DQT_MARKER = -203,      // quantisation segment length below 2
  JPGD_BAD_DQT_TABLE = -204,       // quantisation table number above 3
  JPGD_BAD_PRECISION = -205,       // samples not of 8 bits
  JPGD_BAD_HEIGHT = -206,          // 0 or above 8192
  JPGD_BAD_WIDTH = -207,           // 0 or above 8192
  JPGD_TOO_MANY_COMPONENTS = -208, // frame of more than 4 components
  JPGD_BAD_SOF_LENGTH = -209,
  JPGD_BAD_VARIABLE_MARKER = -210, // a skipped segment's length below 2
  JPGD_BAD_DRI_LENGTH = -211,
  JPGD_BAD_SOS_LENGTH = -212,      // scan component count or length; a sequential scan missing components
  JPGD_BAD_SOS_COMP_ID = -213,     // scan component not in the frame, named twice or out of frame order
  JPGD_NO_ARITHMETIC_SUPPORT = -215,
  JPGD_UNEXPECTED_MARKER = -216,
  JPGD_NOT_JPEG = -217,
  JPGD_UNSUPPORTED_MARKER = -218,  // the frame is not baseline, extended or progressive Huffman
  JPGD_BAD_DQT_LENGTH = -219,
  JPGD_TOO_MANY_BLOCKS = -221,     // all 100 memory blocks in use
  JPGD_UNDEFINED_QUANT_TABLE = -222,
  JPGD_UNDEFINED_HUFF_TABLE = -223,
  JPGD_UNSUPPORTED_COLORSPACE = -225,  // component count not 1 or 3
  JPGD_UNSUPPORTED_SAMP_FACTORS = -226,
  JPGD_DECODE_ERROR = -227,        // coefficient index beyond 63, a DC size above 15, a refinement size above 1
  JPGD_BAD_RESTART_MARKER = -228,
  JPGD_ASSERTION_ERROR = -229,     // more than 6144 blocks per MCU row, a block outside a coefficient buffer
  JPGD_BAD_SOS_SPECTRAL = -230,
  JPGD_BAD_SOS_SUCCESSIVE = -231,
  JPGD_STREAM_READ = -232,         // no data at all
  JPGD_NOTENOUGHMEM = -233,
};

// The decode table of one Huffman table slot, rebuilt for every scan. A
// look-up entry of 0 or more is the symbol of the code in the top bits of its
// index (code_size gives its length); a negative one is the tree node of a
// code longer than 8 bits, whose children stand at tree[-node - 1] (bit 1)
// and tree[-node] (bit 0).
struct huff_tables_tag {
  int32_t look_up[256];
  uint8_t code_size[256];
  int32_t tree[512];
};

// A coefficient buffer of a progressive image: blocks of block_len_x x
// block_len_y 16-bit coefficients; block (x, y) starts at
// data + block_size x (x + block_num_x x y).
struct coeff_buf_tag {
  uint8_t* data;
  int32_t block_num_x, block_num_y;
  int32_t block_len_x, block_len_y;
  int32_t block_size;
};

class jpeg_decoder;

// The block decoders of progressive scans, called for each block of a scan
// with the frame component and the block's place in that component's buffers.
using pdecode_block_func = void (*)(jpeg_decoder* decoder, int component, int block_x, int block_y);

struct progressive_block_decoder {
  static void decode_block_dc_first(jpeg_decoder* decoder, int component, int block_x, int block_y);
  static void decode_block_dc_refine(jpeg_decoder* decoder, int component, int block_x, int block_y);
  static void decode_block_ac_first(jpeg_decoder* decoder, int component, int block_x, int block_y);
  static void decode_block_ac_refine(jpeg_decoder* decoder, int component, int block_x, int block_y);
};

// 8 x 8 inverse DCT of one block of dequantised coefficients (natural order,
// used as scratch) into 64 samples, 8 to a line.
void idct(int16_t* coefficients, uint8_t* samples);

class jpeg_decoder : public ClassYLoaderBase {
 public:
  static constexpr int kMaxBlocks = 100;          // memory blocks
  static constexpr int kMaxBlocksPerMcu = 10;
  static constexpr int kMaxBlocksPerRow = 6144;
  static constexpr int kMaxComponents = 4;
  static constexpr int kMaxDimension = 8192;
  static constexpr int kInBufSize = 4096;
  static constexpr int kInBufRoom = 16;           // before the buffer: bytes put back
  static constexpr int kInBufTail = 128;          // behind it: 64 copies of 0xFF 0xD9

  // An empty decoder; Start and the tests call init and locate_sof_marker.
  jpeg_decoder();
  // init and locate_sof_marker over the data.
  jpeg_decoder(void* data, uint32_t size);
  ~jpeg_decoder() override;
  jpeg_decoder(const jpeg_decoder&) = delete;
  jpeg_decoder& operator=(const jpeg_decoder&) = delete;

  // --- Set-up (yldr_jpg.cpp)
  void init(void* data, uint32_t size);
  void reset();  // every field, table and buffer cleared, no data linked
  void decode_init(void* data, uint32_t size);  // init and locate_sof_marker again
  void locate_sof_marker();
  // Frame and first scan set-up (every scan, for a progressive frame). 0
  // ready (or already ready), -1 an error is recorded.
  int begin();
  void decode_start();
  void init_frame();
  void calc_mcu_block_order();
  void check_quant_tables();
  void check_huff_tables();
  int init_scan();  // 1 a scan was set up, 0 the end of the image (or an error)
  void init_sequential();
  int process_markers();  // the next marker the caller handles, 0 after an error
  int next_marker();
  void locate_soi_marker();
  int locate_sos_marker();  // 1 a scan header was read, 0 the end of the image or an error
  void find_eoi();
  void read_sof_marker();
  void read_dht_marker();
  void read_dqt_marker();
  void read_dri_marker();
  void read_sos_marker();
  void skip_variable_marker();
  void read_app_marker(int marker);  // APP0 (JFIF) and APP14 (Adobe): how colour is coded
  // Three components that are red, green and blue rather than YCbCr: an
  // Adobe segment with transform 0 and no JFIF segment before the first scan.
  bool rgb_components() const;

  // Memory blocks: alloc answers a zeroed block aligned to 8 bytes, or null
  // with -221 (no slot) or -233 (no memory, or a size past YLDR_MAXBLOCK).
  void* alloc(uint64_t size);
  void free_all_blocks();
  void terminate(int32_t code);  // records code (the first one stays) and frees every block
  static void word_clear(void* p, uint16_t value, uint32_t count);

  // Input: prep_in_buffer refills the input buffer from the linked data;
  // get_bits_1 is the marker-level bit reader (1 <= n <= 16), which sees
  // 0xFF 0xD9 for ever once the data are used up.
  void prep_in_buffer();
  uint32_t get_bits_1(int n);
  void fill_bits_1();   // two more bytes into the bit buffer
  void prime_bits_1();  // the bit buffer emptied and filled with the next four bytes

  // --- Entropy decoding (yldr_jpg_huff.cpp)
  void make_huff_table(int slot, huff_tables_tag* table);
  void fix_in_buffer();
  void process_restart();
  void decode_next_row();
  void init_progressive();
  void decode_scan(pdecode_block_func decode_block);
  void load_next_row();
  coeff_buf_tag coeff_buf_open(int blocks_across, int blocks_down, int block_width, int block_height);
  uint8_t* coeff_buf_getp(coeff_buf_tag* cb, int x, int y);  // null and -229 outside
  void coeff_buf_read(coeff_buf_tag* cb, int x, int y, int16_t* block);
  void coeff_buf_write(coeff_buf_tag* cb, int x, int y, const int16_t* block);

  // --- Rows (yldr_jpg_idct.cpp)
  // 0: *row holds the next row (*length bytes: one grey byte, or red, green,
  // blue and a fourth byte, per pixel) until the next call; 1 every row has
  // been handed out (and, for a sequential image, the end-of-image marker
  // read); -1 not ready, or an error is recorded.
  int decode(const void** row, uint32_t* length);
  void transform_row();
  void create_look_ups();
  void GrayConvert();
  void H1V1Convert();
  void H2V1Convert();
  void H1V2Convert();
  void H2V2Convert();

  // --- The entropy-coded data reader: one byte (0xFF 0xD9 for ever at the
  // end), a byte put back, bits with byte stuffing undone, one Huffman
  // symbol. Defined in yldr_jpg_detail.h.
  inline int get_char();
  inline void stuff_char(uint8_t c);
  inline int get_octet();
  inline void fill_bits();
  inline void consume_bits(int n);
  inline uint32_t get_bits_2(int n);
  inline int huff_decode(const huff_tables_tag* table);
  inline int huff_decode_value(const huff_tables_tag* table, int32_t& value);
  uint32_t get_octets();  // two bytes of entropy-coded data, the slow way

  // --- State
  int32_t error_code;
  bool ready_flag;
  void* blocks[kMaxBlocks];

  uint8_t in_buf[kInBufRoom + kInBufSize + kInBufTail];
  uint8_t* in_buf_ofs;  // the next byte
  int32_t in_buf_left;
  bool eof_flag;        // the linked data are used up
  bool tem_flag;        // the next fill byte is 0xD9
  uint32_t total_bytes_read;
  uint32_t bit_buf;     // the next bits, most significant first
  int32_t bits_left;

  int32_t image_x_size, image_y_size;
  bool progressive_flag;
  int32_t comps_in_frame;
  uint8_t comp_ident[kMaxComponents], comp_h_samp[kMaxComponents], comp_v_samp[kMaxComponents],
      comp_quant[kMaxComponents];
  int32_t comp_h_blocks[kMaxComponents], comp_v_blocks[kMaxComponents];

  uint16_t* quant[4];               // 64 values in zig-zag order
  uint8_t* huff_num[8];             // 17 counts (1 to 16 used)
  uint8_t* huff_val[8];             // 256 symbols
  huff_tables_tag* huff_tables[8];  // built for the scan

  int32_t comps_in_scan;
  int32_t comp_list[kMaxComponents];  // frame component of each scan component
  int32_t comp_dc_tab[kMaxComponents], comp_ac_tab[kMaxComponents];  // slots, per frame component
  int32_t spectral_start, spectral_end, successive_low, successive_high;

  int32_t scan_type;  // 0 grey, 1 H1V1, 2 H2V1, 3 H1V2, 4 H2V2
  int32_t max_mcu_x_size, max_mcu_y_size;
  int32_t max_blocks_per_mcu;  // of the frame
  int32_t max_mcus_per_row, max_mcus_per_col;
  int32_t max_blocks_per_row;
  int32_t mcus_per_row, mcus_per_col;  // of the scan
  int32_t mcu_org[kMaxBlocksPerMcu];   // frame component of each block of the scan's MCU
  int32_t blocks_per_mcu;              // of the scan
  huff_tables_tag* dc_huff_seg[kMaxBlocksPerMcu];
  huff_tables_tag* ac_huff_seg[kMaxBlocksPerMcu];

  int32_t restart_interval, restarts_left, next_restart_num;
  int32_t last_dc_val[kMaxComponents];
  int32_t eob_run;

  uint8_t* scan_line_0;
  uint8_t* scan_line_1;
  int32_t dest_bytes_per_pixel, dest_bytes_per_scan_line, real_dest_bytes_per_scan_line;
  int32_t total_lines_left, mcu_lines_left;
  int16_t* block_seg;  // the coefficient blocks of one MCU row
  uint8_t block_max_zag[kMaxBlocksPerRow];
  uint8_t* sample_buf;
  int32_t* crr;  // Cr to red
  int32_t* cbb;  // Cb to blue
  int32_t* crg;  // Cr to green, 16.16
  int32_t* cbg;  // Cb to green, 16.16 with the rounding half
  coeff_buf_tag dc_coeffs[kMaxComponents], ac_coeffs[kMaxComponents];
  uint8_t* ac_max_zag[kMaxComponents];  // per block of ac_coeffs: beyond this zig-zag index all 0
  uint16_t quant_natural[kMaxComponents][64];  // each component's table in natural order, for gathering
  int32_t block_y_mcu;  // the next MCU row gathered from the coefficient buffers
  bool eoi_checked;     // a sequential image's end-of-image marker has been looked for
  bool jfif_seen;           // a JFIF APP0 segment came before the first scan
  int32_t adobe_transform;  // the Adobe APP14 segment's transform flag, -1 without one
};
