// The JPEG reader against libjpeg-turbo on pictures made here: random sizes,
// contents, qualities, samplings, restart intervals, optimised tables and
// progressive scans, each encoded by libjpeg and decoded by it with the
// integer inverse DCT and without fancy upsampling (the reader's way), then
// by us. Progressive files are also turned into sequential ones by libjpeg's
// lossless transcoding: both must give exactly the same pixels.
// Native builds only (the cross build has no libjpeg).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "loaders/yldr_jpg.h"
#include "tests/loaders/recording_surface.h"

namespace {

struct Settings {
  uint32_t width, height;
  bool grey;
  int h, v;  // luma sampling
  int quality;
  bool progressive, optimize;
  int restart;  // MCUs, 0 none
};

// libjpeg's default errors, without its warnings on stderr (such as "tables
// too coarse for baseline").
void Quiet(j_common_ptr, int) {}
jpeg_error_mgr* Errors(jpeg_error_mgr* e) {
  jpeg_std_error(e);
  e->emit_message = Quiet;
  return e;
}

std::string Describe(const Settings& s) {
  char text[160];
  std::snprintf(text, sizeof text, "%ux%u %s %dx%d q%d%s%s restart %d", s.width, s.height, s.grey ? "grey" : "colour",
                s.h, s.v, s.quality, s.progressive ? " progressive" : "", s.optimize ? " optimised" : "", s.restart);
  return text;
}

std::vector<uint8_t> Picture(const Settings& s, std::mt19937& random) {
  const uint32_t channels = s.grey ? 1 : 3;
  std::vector<uint8_t> pixels(size_t{s.width} * s.height * channels);
  const uint32_t grain = 1 + random() % 40;
  for (uint32_t y = 0; y < s.height; ++y)
    for (uint32_t x = 0; x < s.width; ++x)
      for (uint32_t c = 0; c < channels; ++c) {
        const bool edge = ((x / 5 + y / 3 + c) % 4) == 0;
        const uint32_t base = edge ? 255 * (c & 1) : (x * 7 + y * 3 + c * 60) & 255;
        pixels[(size_t{y} * s.width + x) * channels + c] = uint8_t(std::min<uint32_t>(255, base + random() % grain));
      }
  return pixels;
}

std::string Encode(const Settings& s, const std::vector<uint8_t>& pixels) {
  jpeg_compress_struct c;
  jpeg_error_mgr error;
  c.err = Errors(&error);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = s.width;
  c.image_height = s.height;
  c.input_components = s.grey ? 1 : 3;
  c.in_color_space = s.grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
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
    JSAMPROW row = const_cast<uint8_t*>(&pixels[size_t{c.next_scanline} * stride]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string file(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return file;
}

// The same coefficients in one sequential scan per frame.
std::string Sequential(const std::string& file) {
  jpeg_decompress_struct d;
  jpeg_error_mgr error;
  d.err = Errors(&error);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(file.data()), file.size());
  jpeg_read_header(&d, TRUE);
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&d);
  jpeg_compress_struct c;
  jpeg_error_mgr cerror;
  c.err = Errors(&cerror);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  jpeg_copy_critical_parameters(&d, &c);
  c.optimize_coding = TRUE;
  jpeg_write_coefficients(&c, coefficients);
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::string sequential(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return sequential;
}

// libjpeg's pixels as 0xFFBBGGRR words.
std::vector<uint32_t> DecodeLibjpeg(const std::string& file) {
  jpeg_decompress_struct d;
  jpeg_error_mgr error;
  d.err = Errors(&error);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(file.data()), file.size());
  jpeg_read_header(&d, TRUE);
  d.dct_method = JDCT_ISLOW;
  d.do_fancy_upsampling = FALSE;
  d.out_color_space = d.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&d);
  const uint32_t channels = d.output_components;
  std::vector<uint8_t> row(size_t{d.output_width} * channels);
  std::vector<uint32_t> words;
  while (d.output_scanline < d.output_height) {
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&d, &r, 1);
    for (uint32_t x = 0; x < d.output_width; ++x) {
      const uint8_t* p = &row[size_t{x} * channels];
      words.push_back(channels == 1 ? 0xFF000000u | p[0] * 0x010101u
                                    : 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    }
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return words;
}

std::vector<uint32_t> DecodeOurs(std::string file, uint32_t& result) {
  RecordingSurface s;
  YLoader_JPG reader;
  result = reader.Start(&s, &file[0], uint32_t(file.size()), 6, 1);
  return s.pixels;
}

TEST(JpegAgainstLibjpeg, RandomPicturesAndSettings) {
  std::mt19937 random(2024);
  const int samplings[4][2] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
  int worst = 0;
  for (int n = 0; n < 160; ++n) {
    Settings s;
    s.width = 1 + random() % 70;
    s.height = 1 + random() % 50;
    s.grey = random() % 5 == 0;
    const int* sampling = samplings[random() % 4];
    s.h = sampling[0];
    s.v = sampling[1];
    s.quality = 5 + int(random() % 96);
    s.progressive = random() % 2 == 0;
    s.optimize = random() % 3 == 0;
    s.restart = random() % 3 == 0 ? 1 + int(random() % 4) : 0;
    SCOPED_TRACE(Describe(s));
    const std::string file = Encode(s, Picture(s, random));
    uint32_t result = 9;
    const std::vector<uint32_t> ours = DecodeOurs(file, result);
    ASSERT_EQ(0u, result);
    const std::vector<uint32_t> theirs = DecodeLibjpeg(file);
    ASSERT_EQ(theirs.size(), ours.size());
    int max = 0;
    double sum = 0;
    for (size_t i = 0; i < ours.size(); ++i)
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(int((ours[i] >> (8 * c)) & 0xFF) - int((theirs[i] >> (8 * c)) & 0xFF));
        max = std::max(max, d);
        sum += d;
      }
    worst = std::max(worst, max);
    EXPECT_LE(max, 3);
    EXPECT_LT(sum / double(ours.size() * 3), 0.3);
    if (s.progressive) {
      uint32_t sequentialResult = 9;
      EXPECT_EQ(ours, DecodeOurs(Sequential(file), sequentialResult));
      EXPECT_EQ(0u, sequentialResult);
    }
  }
  RecordProperty("worst", worst);
}

}  // namespace
