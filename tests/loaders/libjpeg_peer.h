// libjpeg-turbo as the JPEG reader's peer, for the native test and the
// benchmark: encoding pictures with chosen settings, and decoding them the
// way our reader works (the integer inverse DCT, chroma replicated rather
// than interpolated) into 0xFFBBGGRR words. Warnings stay off stderr.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

namespace libjpeg_peer {

struct Settings {
  uint32_t width = 0, height = 0;
  bool grey = false;
  int h = 2, v = 2;  // luma sampling
  int quality = 85;
  bool progressive = false, optimize = false;
  int restart = 0;  // MCUs, 0 none
  bool rgb = false;   // colour stored as red, green and blue: an Adobe segment with transform 0
  bool jfif = false;  // with rgb: a JFIF segment as well, which makes decoders read YCbCr
};

inline void Quiet(j_common_ptr, int) {}
inline jpeg_error_mgr* Errors(jpeg_error_mgr* e) {
  jpeg_std_error(e);
  e->emit_message = Quiet;
  return e;
}

// A compressor writing into memory that libjpeg grows; Finish hands it over.
struct Compressor {
  jpeg_compress_struct c;
  jpeg_error_mgr error;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  Compressor() {
    c.err = Errors(&error);
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &out, &size);
  }
  std::string Finish() {
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string file(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return file;
  }
};

// A decompressor over a file in memory, its header read.
struct Decompressor {
  jpeg_decompress_struct d;
  jpeg_error_mgr error;
  explicit Decompressor(const std::string& file) {
    d.err = Errors(&error);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    jpeg_read_header(&d, TRUE);
  }
  ~Decompressor() { jpeg_destroy_decompress(&d); }
};

// pixels: rows of grey bytes or of red, green, blue.
inline std::string Encode(const Settings& s, const uint8_t* pixels) {
  Compressor compressor;
  jpeg_compress_struct& c = compressor.c;
  c.image_width = s.width;
  c.image_height = s.height;
  c.input_components = s.grey ? 1 : 3;
  c.in_color_space = s.grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  if (s.rgb) {
    jpeg_set_colorspace(&c, JCS_RGB);
    c.write_JFIF_header = s.jfif ? TRUE : FALSE;
  }
  jpeg_set_quality(&c, s.quality, FALSE);
  if (!s.grey) {
    c.comp_info[0].h_samp_factor = s.h;
    c.comp_info[0].v_samp_factor = s.v;
  }
  c.optimize_coding = s.optimize ? TRUE : FALSE;
  c.restart_interval = static_cast<unsigned int>(s.restart);
  if (s.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  const uint32_t stride = s.width * (s.grey ? 1 : 3);
  while (c.next_scanline < s.height) {
    JSAMPROW row = const_cast<uint8_t*>(pixels + size_t{c.next_scanline} * stride);
    jpeg_write_scanlines(&c, &row, 1);
  }
  return compressor.Finish();
}

// The same coefficients in one sequential scan (libjpeg's lossless
// transcoding, with optimised tables).
inline std::string Sequential(const std::string& file) {
  Decompressor source(file);
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&source.d);
  Compressor compressor;
  jpeg_copy_critical_parameters(&source.d, &compressor.c);
  compressor.c.optimize_coding = TRUE;
  jpeg_write_coefficients(&compressor.c, coefficients);
  std::string sequential = compressor.Finish();
  jpeg_finish_decompress(&source.d);
  return sequential;
}

// Decodes into width x height words of 0xFFBBGGRR (grey as three equal
// channels); words must hold them all.
inline void Decode(const std::string& file, uint32_t* words) {
  Decompressor source(file);
  jpeg_decompress_struct& d = source.d;
  d.dct_method = JDCT_ISLOW;
  d.do_fancy_upsampling = FALSE;
  d.out_color_space = JCS_EXT_RGBX;  // the X byte is 0xFF
  jpeg_start_decompress(&d);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(words + size_t{d.output_scanline} * d.output_width);
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
}

}  // namespace libjpeg_peer
