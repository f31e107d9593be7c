// The JPEG reader against libjpeg-turbo's pixels for the committed files
// (tests/loaders/data/jpeg, made by make_fixtures.py), against itself for
// jpegtran's lossless re-encodings, and on small files written here from the
// format's rules: the decoder's edge cases, the refused kinds and damaged
// files with their codes.
//
// Our pixels may differ from libjpeg's by a step or two: our inverse DCT runs
// over the rows first with 16-bit intermediate results (libjpeg's runs the
// columns first), and our Cr-to-red factor is 91882 (libjpeg's 91881).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "loaders/yldr_jpg.h"
#include "tests/graphics/surface_rig.h"
#include "tests/loaders/jpeg_fixture.h"
#include "tests/loaders/recording_surface.h"

namespace jpeg_test {

using namespace jpeg_fixture;

uint32_t Decode(std::string bytes, RecordingSurface& surface) {
  YLoader_JPG reader;
  return reader.Start(&surface, bytes.empty() ? nullptr : &bytes[0], uint32_t(bytes.size()), 6, 1);
}

// The decoder's own account of a file: the code it ends with after set-up
// and every row.
int32_t DecoderCode(std::string bytes) {
  jpeg_decoder d;
  d.init(bytes.empty() ? nullptr : &bytes[0], uint32_t(bytes.size()));
  d.locate_sof_marker();
  if (d.error_code == 0 && d.begin() == 0) {
    const void* row;
    uint32_t length;
    while (d.decode(&row, &length) == 0) {
    }
  }
  return d.error_code;
}

std::vector<uint32_t> Pixels(const std::string& name) {
  RecordingSurface s;
  EXPECT_EQ(0u, Decode(Fixture(name), s)) << name;
  return s.pixels;
}

// --- Files written here

// A grey frame with all quantisation values 1: DC symbols 0 (code 0) and 7
// (code 1); AC symbols EOB (00), ZRL (01) and run 0 size 1 (10).
const Huffman kDc{{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 7}};
const Huffman kAc{{0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x00, 0xF0, 0x01}};

std::string Grey(uint16_t width, uint16_t height, const std::string& data, const std::string& beforeFrame = "",
                 const Huffman& dc = kDc, uint8_t sampling = 0x11) {
  return Soi() + Dqt(0, 1) + Dht(0x00, dc) + Dht(0x10, kAc) + beforeFrame +
         Sof(0xC0, width, height, {{1, sampling, 0}}) + Sos({{1, 0x00}}) + data + Eoi();
}

// Every block of a grey picture: DC difference 0, end of block.
std::string FlatBlocks(int blocks) {
  BitWriter w;
  for (int i = 0; i < blocks; ++i) {
    kDc.Put(w, 0);
    kAc.Put(w, 0x00);
  }
  return w.Finish();
}

// Three components of 1 x 1 sampling, one table each kind; the scan as given.
std::string Colour(const std::vector<ScanComponent>& scan, const std::string& data,
                   std::vector<Component> frame = {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}}, uint8_t sof = 0xC0) {
  return Soi() + Dqt(0, 1) + Dht(0x00, kDc) + Dht(0x10, kAc) + Sof(sof, 8, 8, frame) + Sos(scan) + data + Eoi();
}

std::string WithComment(const std::string& jpeg, size_t total) {
  const size_t payload = total - jpeg.size() - 4;
  return jpeg.substr(0, 2) + Segment(0xFE, std::string(payload, 'x')) + jpeg.substr(2);
}

// --- Against libjpeg-turbo

struct Difference {
  int max = 0;
  double mean = 0;
};

Difference Compare(const std::vector<uint32_t>& ours, const Picture& theirs) {
  Difference d;
  double sum = 0;
  const size_t n = size_t{theirs.width} * theirs.height;
  for (size_t i = 0; i < n; ++i)
    for (uint32_t c = 0; c < 3; ++c) {
      const int mine = int((ours[i] >> (8 * c)) & 0xFF);
      const int ref = uint8_t(theirs.pixels[i * theirs.channels + (theirs.channels == 3 ? c : 0)]);
      const int diff = std::abs(mine - ref);
      d.max = std::max(d.max, diff);
      sum += diff;
    }
  d.mean = sum / double(n * 3);
  return d;
}

const char* const kFixtures[] = {"c444",      "c422",      "c420",      "c440",    "grey",
                                 "c420_rst3b", "grey_rst1", "c420_q10",  "c444_prog", "c420_prog",
                                 "grey_prog", "tall420",   "tiny",      "wide422_rst"};

TEST(JpegReader, FixturesAgreeWithLibjpeg) {
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    const Picture reference = Reference(name);
    RecordingSurface s;
    ASSERT_EQ(0u, Decode(Fixture(name), s));
    EXPECT_EQ(1, s.creates);
    EXPECT_EQ(reference.width, s.created.width);
    EXPECT_EQ(reference.height, s.created.height);
    EXPECT_EQ(0, s.created.indexed);
    EXPECT_EQ(0, s.created.hasAlpha);
    EXPECT_EQ(6, s.created.colorFormat);
    EXPECT_EQ(int(reference.height), s.rows);
    EXPECT_TRUE(s.rowsInRange);
    for (uint32_t p : s.pixels) ASSERT_EQ(0xFF000000u, p & 0xFF000000u);
    const Difference d = Compare(s.pixels, reference);
    EXPECT_LE(d.max, 3);
    EXPECT_LT(d.mean, 0.15);
  }
}

// jpegtran changes only the coding, never a coefficient.
TEST(JpegReader, LosslessReencodingsGiveExactlyTheSourcePixels) {
  for (const char* source : {"c444", "c422", "c420", "c440", "grey"}) {
    const std::vector<uint32_t> expected = Pixels(source);
    for (const char* suffix : {"_jtprog", "_jtrst", "_jtopt"}) {
      SCOPED_TRACE(std::string(source) + suffix);
      EXPECT_EQ(expected, Pixels(std::string(source) + suffix));
    }
  }
}

TEST(JpegReader, RefusedKindsAndTheirCodes) {
  std::string twelveBit = Fixture("c420");
  twelveBit[Find(twelveBit, 0xC0) + 4] = 12;
  std::string lossless = Fixture("c420");
  lossless[Find(lossless, 0xC0) + 1] = char(0xC3);
  struct Case {
    const char* what;
    std::string file;
    uint32_t result;
    int32_t code;
  } cases[] = {
      {"CMYK", Fixture("refused_cmyk"), 1, JPGD_UNSUPPORTED_COLORSPACE},
      {"4:1:1", Fixture("refused_411"), 1, JPGD_UNSUPPORTED_SAMP_FACTORS},
      {"components in separate sequential scans", Fixture("refused_noninterleaved"), 1, JPGD_BAD_SOS_LENGTH},
      {"12-bit samples", twelveBit, 3, JPGD_BAD_PRECISION},
      {"arithmetic coding", Fixture("refused_arith"), 3, JPGD_NO_ARITHMETIC_SUPPORT},
      {"lossless", lossless, 3, JPGD_UNSUPPORTED_MARKER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSurface s;
    EXPECT_EQ(c.result, Decode(c.file, s));
    EXPECT_EQ(c.result == 1 ? 1 : 0, s.creates);  // refused at set-up: after the surface was made
    EXPECT_EQ(0, s.rows);
    EXPECT_EQ(c.code, DecoderCode(c.file));
  }
}

// Deliberately beyond the rule that three components are YCbCr: under an
// Adobe segment with transform 0 and without a JFIF segment (both before
// the first scan), they are red, green and blue as they stand, as libjpeg
// takes them; decoded as YCbCr they come out in wrong colours. Every other
// file decodes as before.
TEST(JpegReader, DeliberateAnAdobeSegmentWithTransform0MeansRedGreenAndBlue) {
  for (const char* name : {"rgb444", "rgb444_prog"}) {  // cjpeg -rgb, against djpeg's pixels
    SCOPED_TRACE(name);
    const Picture reference = Reference(name);
    RecordingSurface s;
    ASSERT_EQ(0u, Decode(Fixture(name), s));
    ASSERT_EQ(size_t{reference.width} * reference.height, s.pixels.size());
    const Difference d = Compare(s.pixels, reference);
    EXPECT_LE(d.max, 3);
    EXPECT_LT(d.mean, 0.15);
  }
  // Flat 8 x 8 files with the samples 255, 0 and 128 in components 1, 2, 3.
  const Huffman dc{{0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 10, 11}};
  const Huffman ac{{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x00}};
  BitWriter sequential, dcOnly;
  for (BitWriter* w : {&sequential, &dcOnly}) {
    dc.Put(*w, 10), w->Put(1016, 10);
    if (w == &sequential) ac.Put(*w, 0);
    dc.Put(*w, 11), w->Put(1023, 11);  // -1024
    if (w == &sequential) ac.Put(*w, 0);
    dc.Put(*w, 0);
    if (w == &sequential) ac.Put(*w, 0);
  }
  const std::string sequentialData = sequential.Finish(), dcOnlyData = dcOnly.Finish();
  const std::vector<Component> frame = {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}};
  const std::string tables = Dqt(0, 1) + Dht(0x00, dc) + Dht(0x10, ac);
  auto adobe = [](uint8_t transform) { return Segment(0xEE, std::string("Adobe\0\x64\0\0\0\0", 11) + char(transform)); };
  const std::string jfif = Segment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
  auto baseline = [&](const std::string& segments) {
    return Soi() + segments + tables + Sof(0xC0, 8, 8, frame) + Sos({{1, 0}, {2, 0}, {3, 0}}) + sequentialData + Eoi();
  };
  // A progressive frame of one DC scan, with segments before it or after it.
  auto progressive = [&](const std::string& before, const std::string& after) {
    return Soi() + before + tables + Sof(0xC2, 8, 8, frame) + Sos({{1, 0}, {2, 0}, {3, 0}}, 0, 0) + dcOnlyData + after +
           Eoi();
  };
  constexpr uint32_t kRgb = 0xFF8000FFu;  // red 255, green 0, blue 128
  constexpr uint32_t kYcc = 0xFF1CFFFFu;  // Y 255, Cb 0, Cr 128: red 255, green 255 + 44 clamped, blue 255 - 227
  const struct {
    const char* what;
    std::string file;
    uint32_t pixel;
  } cases[] = {
      {"no segment", baseline(""), kYcc},
      {"Adobe, transform 0", baseline(adobe(0)), kRgb},
      {"Adobe, transform 0, after the tables", Soi() + tables + adobe(0) + baseline("").substr(2 + tables.size()), kRgb},
      {"Adobe, transform 1", baseline(adobe(1)), kYcc},
      {"Adobe, transform 2", baseline(adobe(2)), kYcc},
      {"JFIF, then Adobe with transform 0", baseline(jfif + adobe(0)), kYcc},
      {"Adobe with transform 0, then JFIF", baseline(adobe(0) + jfif), kYcc},
      {"an Adobe segment too short for its flag", baseline(Segment(0xEE, std::string("Adobe\0\x64\0\0\0\0", 11))), kYcc},
      {"another APP14 segment", baseline(Segment(0xEE, std::string("Adobf\0\x64\0\0\0\0\0", 12))), kYcc},
      {"progressive, Adobe 0 before the frame", progressive(adobe(0), ""), kRgb},
      {"progressive, Adobe 0 after the first scan", progressive("", adobe(0)), kYcc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSurface s;
    ASSERT_EQ(0u, Decode(c.file, s));
    EXPECT_EQ(std::vector<uint32_t>(64, c.pixel), s.pixels);
  }
}

// --- Edge cases of the decoder

TEST(JpegReader, ADcOfEightyAloneGivesSample138) {
  BitWriter w;
  kDc.Put(w, 7);
  w.Put(80, 7);
  kAc.Put(w, 0x00);
  RecordingSurface s;
  ASSERT_EQ(0u, Decode(Grey(8, 8, w.Finish()), s));
  EXPECT_EQ(std::vector<uint32_t>(64, 0xFF8A8A8Au), s.pixels);  // ((80 x 4 + 16) >> 5) + 128 = 138
}

TEST(JpegReader, ColourConversionClampsAtTheEnds) {
  // Y = 0 or 255 (DC -1024 or 1016), Cb = 128 (DC 0), Cr = 255 (DC 1016).
  const Huffman dc{{0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 10, 11}};
  const Huffman ac{{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x00}};
  for (const bool white : {false, true}) {
    BitWriter w;
    if (white) {
      dc.Put(w, 10), w.Put(1016, 10);
    } else {
      dc.Put(w, 11), w.Put(1023, 11);  // -1024
    }
    ac.Put(w, 0);
    dc.Put(w, 0), ac.Put(w, 0);
    dc.Put(w, 10), w.Put(1016, 10), ac.Put(w, 0);
    const std::string file = Soi() + Dqt(0, 1) + Dht(0x00, dc) + Dht(0x10, ac) +
                             Sof(0xC0, 8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}}) +
                             Sos({{1, 0}, {2, 0}, {3, 0}}) + w.Finish() + Eoi();
    RecordingSurface s;
    ASSERT_EQ(0u, Decode(file, s));
    // Black: red (91882 x 127 + 32768) >> 16 = 178, green below 0, blue 0.
    // White: red and blue clamped to 255, green 255 - 91.
    EXPECT_EQ(white ? 0xFFFFA4FFu : 0xFF0000B2u, s.pixels[0]) << white;
  }
  jpeg_decoder d;
  d.create_look_ups();
  EXPECT_EQ(178, d.crr[255]);
  EXPECT_EQ(-179, d.crr[0]);
  EXPECT_EQ(225, d.cbb[255]);
}

TEST(JpegReader, InverseDctMatchesTheDefiningSum) {
  std::mt19937 random(11);
  for (int n = 0; n < 200; ++n) {
    int16_t block[64] = {0};
    const int count = 1 + int(random() % 12);
    for (int i = 0; i < count; ++i) block[random() % (i < 6 ? 10 : 64)] = int16_t(int(random() % 601) - 300);
    double reference[64];
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        double sum = 0;
        for (int v = 0; v < 8; ++v)
          for (int u = 0; u < 8; ++u) {
            const double cu = u == 0 ? std::sqrt(0.5) : 1, cv = v == 0 ? std::sqrt(0.5) : 1;
            sum += cu * cv * block[v * 8 + u] * std::cos((2 * x + 1) * u * M_PI / 16) *
                   std::cos((2 * y + 1) * v * M_PI / 16);
          }
        reference[y * 8 + x] = std::min(255.0, std::max(0.0, sum / 4 + 128));
      }
    uint8_t samples[64];
    int16_t scratch[64];
    std::copy(block, block + 64, scratch);
    idct(scratch, samples);
    for (int i = 0; i < 64; ++i) ASSERT_NEAR(reference[i], samples[i], 1.01) << "block " << n << " sample " << i;
  }
}

TEST(JpegReader, HuffmanDecodeTables) {
  jpeg_decoder d;
  d.huff_num[0] = static_cast<uint8_t*>(d.alloc(17));
  d.huff_val[0] = static_cast<uint8_t*>(d.alloc(256));
  huff_tables_tag table;
  // One code of length 1: code 0, entries 0 to 127.
  d.huff_num[0][1] = 1;
  d.huff_val[0][0] = 42;
  d.make_huff_table(0, &table);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(i < 128 ? 42 : 0, table.look_up[i]) << i;
  EXPECT_EQ(1, table.code_size[42]);
  // 255 codes of 8 bits and two of 9 (0x1FE, 0x1FF): node -1 behind entry 255.
  d.huff_num[0][1] = 0;
  d.huff_num[0][8] = 255;
  d.huff_num[0][9] = 2;
  for (int i = 0; i < 255; ++i) d.huff_val[0][i] = uint8_t(i + 1);
  d.huff_val[0][255] = 0;  // the 256th symbol: the tables hold 256 bytes
  d.make_huff_table(0, &table);
  EXPECT_EQ(1, table.look_up[0]);
  EXPECT_EQ(255, table.look_up[254]);
  EXPECT_EQ(-1, table.look_up[255]);
  EXPECT_EQ(9, table.code_size[0]);
}

TEST(JpegReader, RowsOfAGreyPictureAreItsWidth) {
  std::string file = Fixture("grey");
  jpeg_decoder d;
  d.init(&file[0], uint32_t(file.size()));
  d.locate_sof_marker();
  ASSERT_EQ(0, d.begin());
  const void* row;
  uint32_t length = 0;
  ASSERT_EQ(0, d.decode(&row, &length));
  EXPECT_EQ(35u, length);
  EXPECT_EQ(48, d.dest_bytes_per_scan_line);  // padded to 16 pixels
}

TEST(JpegReader, AnImageSeventeenRowsHighEndsInItsSecondMcuRow) {
  std::string file = Fixture("tall420");
  jpeg_decoder d;
  d.init(&file[0], uint32_t(file.size()));
  d.locate_sof_marker();
  ASSERT_EQ(0, d.begin());
  EXPECT_EQ(2, d.max_mcus_per_col);
  const void* row;
  uint32_t length;
  int rows = 0;
  while (d.decode(&row, &length) == 0) ++rows;
  EXPECT_EQ(17, rows);
  EXPECT_EQ(1, d.decode(&row, &length));
  EXPECT_EQ(0, d.error_code);
}

TEST(JpegReader, JunkBeforeTheStartOfImage) {
  const std::string file = Fixture("tiny");
  RecordingSurface s300, s600;
  EXPECT_EQ(0u, Decode(std::string(300, 'j') + file, s300));
  EXPECT_EQ(Pixels("tiny"), s300.pixels);
  EXPECT_EQ(3u, Decode(std::string(600, 'j') + file, s600));
  EXPECT_EQ(JPGD_NOT_JPEG, DecoderCode(std::string(600, 'j') + file));
  EXPECT_EQ(JPGD_NOT_JPEG, DecoderCode(std::string(300, 'j') + "\xFF\xD8\x01" + file.substr(2)));
}

TEST(JpegReader, SizesUpTo8192) {
  RecordingSurface s;
  s.createResult = 9;  // the header alone is looked at
  EXPECT_EQ(9u, Decode(Grey(8192, 1, FlatBlocks(1024)), s));
  EXPECT_EQ(8192u, s.created.width);
  RecordingSurface t;
  EXPECT_EQ(3u, Decode(Grey(8193, 1, FlatBlocks(1025)), t));
  EXPECT_EQ(JPGD_BAD_WIDTH, DecoderCode(Grey(8193, 1, "")));
  EXPECT_EQ(JPGD_BAD_HEIGHT, DecoderCode(Grey(8, 8193, "")));
  EXPECT_EQ(JPGD_BAD_HEIGHT, DecoderCode(Grey(8, 0, "")));
  EXPECT_EQ(0, t.creates);
}

TEST(JpegReader, TwoTablesInOneQuantisationSegment) {
  const std::string two = Segment(0xDB, char(0) + std::string(64, char(1)) + char(1) + std::string(64, char(1)));
  const std::string file = Soi() + two + Dht(0x00, kDc) + Dht(0x10, kAc) + Sof(0xC0, 16, 8, {{1, 0x11, 1}}) +
                           Sos({{1, 0x00}}) + FlatBlocks(2) + Eoi();
  RecordingSurface s;
  EXPECT_EQ(0u, Decode(file, s));
  EXPECT_EQ(std::vector<uint32_t>(128, 0xFF808080u), s.pixels);
}

TEST(JpegReader, RestartMarkersInTurn) {
  // 20 blocks, a restart every 2: markers 0xD0 to 0xD7, then 0xD0 again.
  auto file = [](int wrong) {
    std::string data;
    for (int i = 0; i < 10; ++i) {
      if (i > 0) data += std::string{char(0xFF), char(0xD0 + ((i == wrong ? i + 1 : i - 1) & 7))};
      data += FlatBlocks(2);
    }
    return Grey(160, 8, data, Dri(2));
  };
  RecordingSurface s;
  EXPECT_EQ(0u, Decode(file(-1), s));
  EXPECT_EQ(std::vector<uint32_t>(160 * 8, 0xFF808080u), s.pixels);
  RecordingSurface t;
  EXPECT_EQ(1u, Decode(file(3), t));  // 0xD3 where 0xD2 belongs
  EXPECT_EQ(0, t.rows);
  EXPECT_EQ(JPGD_BAD_RESTART_MARKER, DecoderCode(file(3)));
}

// A progressive grey picture of 14 blocks: a DC scan, then an AC scan whose
// first block sends an end-of-band run of 2^3 + 5 - 1 = 12 further blocks;
// the last block alone has an AC coefficient.
TEST(JpegReader, AnEndOfBandRunSkipsTheBlocksItCounts) {
  const Huffman ac{{0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x00, 0x30, 0x07}};
  BitWriter dcScan;
  for (int i = 0; i < 14; ++i) kDc.Put(dcScan, 0);
  BitWriter acScan;
  ac.Put(acScan, 0x30);
  acScan.Put(5, 3);
  ac.Put(acScan, 0x07);
  acScan.Put(100, 7);
  ac.Put(acScan, 0x00);
  const std::string file = Soi() + Dqt(0, 1) + Dht(0x00, kDc) + Dht(0x10, ac) + Sof(0xC2, 112, 8, {{1, 0x11, 0}}) +
                           Sos({{1, 0x00}}, 0, 0, 0) + dcScan.Finish() + Sos({{1, 0x00}}, 1, 63, 0) +
                           acScan.Finish() + Eoi();
  RecordingSurface s;
  ASSERT_EQ(0u, Decode(file, s));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 104; ++x) ASSERT_EQ(0xFF808080u, s.pixels[y * 112 + x]) << x << "," << y;
  EXPECT_NE(s.pixels[104], s.pixels[111]);  // a horizontal cosine in the last block
}

// A one-component frame reads any sampling of 1 to 4 as 1 x 1.
TEST(JpegReader, OneComponentSamplingReadsAsOneByOne) {
  RecordingSurface plain, sampled;
  BitWriter w;
  for (int i = 0; i < 6; ++i) kDc.Put(w, 7), w.Put(uint32_t(20 * i + 10), 7), kAc.Put(w, 0);
  const std::string data = w.Finish();
  ASSERT_EQ(0u, Decode(Grey(24, 16, data), plain));
  ASSERT_EQ(0u, Decode(Grey(24, 16, data, "", kDc, 0x22), sampled));
  EXPECT_EQ(plain.pixels, sampled.pixels);
}

// --- Damaged files

TEST(JpegReader, DamagedFilesReturnTheirCodes) {
  const std::string flat = FlatBlocks(1);
  BitWriter pastTheEnd;  // ZRL three times (k = 49), one coefficient (k = 50), ZRL again
  kDc.Put(pastTheEnd, 0);
  for (int i = 0; i < 3; ++i) kAc.Put(pastTheEnd, 0xF0);
  kAc.Put(pastTheEnd, 0x01);
  pastTheEnd.Put(1, 1);
  kAc.Put(pastTheEnd, 0xF0);
  const Huffman dcSixteen{{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 16}};
  BitWriter sixteen;
  dcSixteen.Put(sixteen, 16);
  const Huffman overfull{{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2}};
  Huffman tooMany{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 255}, std::vector<uint8_t>(256, 0)};
  const std::vector<ScanComponent> all = {{1, 0}, {2, 0}, {3, 0}};
  const std::string three = FlatBlocks(3);
  std::string rstOutOfTurn = Fixture("c420_rst3b");
  rstOutOfTurn[Find(rstOutOfTurn, 0xD0) + 1] = char(0xD3);
  std::string afterLastRow = Fixture("c420");
  afterLastRow.insert(afterLastRow.size() - 2, "\xFF\xD0");
  const std::string progressiveHead = Soi() + Dqt(0, 1) + Dht(0x00, kDc) + Dht(0x10, kAc);
  const std::vector<Component> frame3 = {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}};

  struct Case {
    const char* what;
    std::string file;
    uint32_t result;
    int32_t code;
    int rows;
  } cases[] = {
      {"empty", "", 3, JPGD_STREAM_READ, 0},
      {"coefficient index past 63", Grey(8, 8, pastTheEnd.Finish()), 1, JPGD_DECODE_ERROR, 0},
      {"DC size 16", Grey(8, 8, sixteen.Finish(), "", dcSixteen), 1, JPGD_DECODE_ERROR, 0},
      {"Huffman counts overfill their lengths", Grey(8, 8, flat, "", overfull), 3, JPGD_BAD_DHT_COUNTS, 0},
      {"256 Huffman codes", Grey(8, 8, flat, Dht(0x01, tooMany)), 3, JPGD_BAD_DHT_COUNTS, 0},
      {"Huffman slot 8", Grey(8, 8, flat, Dht(0x14, kDc)), 3, JPGD_BAD_DHT_INDEX, 0},
      {"Huffman segment short", Grey(8, 8, flat, Segment(0xC4, std::string(10, '\0'))), 3, JPGD_BAD_DHT_MARKER, 0},
      {"quantisation table 4", Grey(8, 8, flat, Dqt(4, 1)), 3, JPGD_BAD_DQT_TABLE, 0},
      {"quantisation segment short", Grey(8, 8, flat, Segment(0xDB, std::string(30, '\0'))), 3,
       JPGD_BAD_DQT_LENGTH, 0},
      {"restart segment of 5 bytes", Grey(8, 8, flat, Segment(0xDD, "\0\1\2")), 3, JPGD_BAD_DRI_LENGTH, 0},
      {"segment length 1", Grey(8, 8, flat, std::string("\xFF\xE1\x00\x01", 4)), 3, JPGD_BAD_VARIABLE_MARKER, 0},
      {"arithmetic conditioning", Grey(8, 8, flat, Segment(0xCC, "\0\0")), 3, JPGD_NO_ARITHMETIC_SUPPORT, 0},
      {"restart marker between segments", Grey(8, 8, flat, "\xFF\xD3"), 3, JPGD_UNEXPECTED_MARKER, 0},
      {"sampling 0", Grey(8, 8, flat, "", kDc, 0x00), 1, JPGD_UNSUPPORTED_SAMP_FACTORS, 0},
      {"one component sampled 15 x 15", Grey(8, 8, flat, "", kDc, 0xFF), 1, JPGD_UNSUPPORTED_SAMP_FACTORS, 0},
      {"chroma sampled 2 x 1", Colour(all, three, {{1, 0x11, 0}, {2, 0x21, 0}, {3, 0x11, 0}}), 1,
       JPGD_UNSUPPORTED_SAMP_FACTORS, 0},
      {"scan names a component twice", Colour({{1, 0}, {1, 0}, {3, 0}}, three), 1, JPGD_BAD_SOS_COMP_ID, 0},
      {"scan out of frame order", Colour({{1, 0}, {3, 0}, {2, 0}}, three), 1, JPGD_BAD_SOS_COMP_ID, 0},
      {"scan component not in the frame", Colour({{1, 0}, {2, 0}, {9, 0}}, three), 1, JPGD_BAD_SOS_COMP_ID, 0},
      {"scan DC table 4", Colour({{1, 0x40}, {2, 0}, {3, 0}}, three), 1, JPGD_UNDEFINED_HUFF_TABLE, 0},
      {"scan AC table 5", Colour({{1, 0x05}, {2, 0}, {3, 0}}, three), 1, JPGD_UNDEFINED_HUFF_TABLE, 0},
      {"scan AC table 1 undefined", Colour({{1, 0x01}, {2, 0}, {3, 0}}, three), 1, JPGD_UNDEFINED_HUFF_TABLE, 0},
      {"frame quantisation table 7", Colour(all, three, {{1, 0x11, 0}, {2, 0x11, 7}, {3, 0x11, 0}}), 1,
       JPGD_UNDEFINED_QUANT_TABLE, 0},
      {"frame quantisation table 1 undefined", Colour(all, three, {{1, 0x11, 1}, {2, 0x11, 0}, {3, 0x11, 0}}), 1,
       JPGD_UNDEFINED_QUANT_TABLE, 0},
      {"sequential scan of one component of three", Colour({{1, 0}}, flat), 1, JPGD_BAD_SOS_LENGTH, 0},
      {"scan of 5 components", Colour(all, three).replace(Find(Colour(all, three), 0xDA) + 4, 1, "\x05"), 1,
       JPGD_BAD_SOS_LENGTH, 0},
      {"scan header of 13 bytes for 3 components",
       Colour(all, three).replace(Find(Colour(all, three), 0xDA) + 3, 1, "\x0D"), 1, JPGD_BAD_SOS_LENGTH, 0},
      {"no scan", Soi() + Dqt(0, 1) + Sof(0xC0, 8, 8, {{1, 0x11, 0}}) + Eoi(), 1, JPGD_UNEXPECTED_MARKER, 0},
      {"frame of 5 components", Soi() + Sof(0xC0, 8, 8, std::vector<Component>(5, {1, 0x11, 0})), 3,
       JPGD_TOO_MANY_COMPONENTS, 0},
      {"restart marker out of turn", rstOutOfTurn, 1, JPGD_BAD_RESTART_MARKER, 16},
      {"bad marker after the last row", afterLastRow, 1, JPGD_UNEXPECTED_MARKER, 27},
      {"progressive of 4 components",
       progressiveHead + Sof(0xC2, 8, 8, std::vector<Component>(4, {1, 0x11, 0})) + Eoi(), 1,
       JPGD_UNSUPPORTED_COLORSPACE, 0},
      {"progressive AC scan of two components",
       progressiveHead + Sof(0xC2, 8, 8, frame3) + Sos({{1, 0}, {2, 0}}, 1, 5, 0) + Eoi(), 1, JPGD_BAD_SOS_SPECTRAL,
       0},
      {"progressive DC scan ending at 5", progressiveHead + Sof(0xC2, 8, 8, frame3) + Sos(all, 0, 5, 0) + Eoi(), 1,
       JPGD_BAD_SOS_SPECTRAL, 0},
      {"progressive DC refinement from 2 to 0",
       progressiveHead + Sof(0xC2, 8, 8, frame3) + Sos(all, 0, 0, 0x20) + Eoi(), 1, JPGD_BAD_SOS_SUCCESSIVE, 0},
      {"progressive approximation by 14 bits",
       progressiveHead + Sof(0xC2, 8, 8, frame3) + Sos(all, 0, 0, 0x0E) + Eoi(), 1, JPGD_BAD_SOS_SUCCESSIVE, 0},
      {"progressive grey sampled 15 x 15", progressiveHead + Sof(0xC2, 64, 64, {{1, 0xFF, 0}}) + Eoi(), 1,
       JPGD_UNSUPPORTED_SAMP_FACTORS, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSurface s;
    EXPECT_EQ(c.result, Decode(c.file, s));
    EXPECT_EQ(c.code, DecoderCode(c.file));
    EXPECT_EQ(c.rows, s.rows);
    EXPECT_TRUE(s.rowsInRange);
  }
}

// Deliberate: an error the decoder meets once the surface is made (a CMYK
// or 4:1:1 picture refused at set-up, damaged tables or entropy data) is
// answered 1, no memory 2; the rows delivered before it stay in the surface.
// Answering 0 for all of these, as for a picture read whole, would report a
// failure as success. Here the error comes after the last row's
// data (looking for the end of the image): every row is delivered, then the
// error is answered.
TEST(JpegReader, DeliberateAnErrorWhileDecodingIsAFailureAndTheRowsStay) {
  std::string file = Fixture("c420");
  file.insert(file.size() - 2, "\xFF\xD0");
  RecordingSurface s;
  EXPECT_EQ(1u, Decode(file, s));
  EXPECT_EQ(Pixels("c420"), s.pixels);
}

// The end of the data is noticed when the last byte is buffered: a file that
// ends exactly where an input piece does is no "no data" error.
TEST(JpegReader, DataEndingWithAnInputPiece) {
  for (const char* name : {"c420", "c420_prog", "grey_rst1"}) {
    for (size_t total : {4096u, 8192u}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(total));
      const std::string file = WithComment(Fixture(name), total);
      ASSERT_EQ(total, file.size());
      RecordingSurface s;
      EXPECT_EQ(0u, Decode(file, s));
      EXPECT_EQ(Pixels(name), s.pixels);
      EXPECT_EQ(0, DecoderCode(file));
    }
  }
}

// Cut at every marker and just after it: the answer is a loader code, rows
// stay inside the picture, and a file that answers 0 has every row.
TEST(JpegReader, FilesCutAtEveryMarker) {
  for (const char* name : {"c420", "c420_prog", "grey_rst1", "c420_rst3b", "c444_jtprog"}) {
    const std::string whole = Fixture(name);
    const Picture reference = Reference(name == std::string("c444_jtprog") ? "c444" : name);
    for (size_t marker : Markers(whole))
      for (size_t cut : {marker, marker + 1, marker + 3}) {
        if (cut >= whole.size()) continue;
        RecordingSurface s;
        const uint32_t result = Decode(whole.substr(0, cut), s);
        ASSERT_TRUE(result == 0 || result == 1 || result == 3) << name << " cut at " << cut << ": " << result;
        ASSERT_TRUE(s.rowsInRange);
        if (result == 0) {
          ASSERT_EQ(int(reference.height), s.rows) << name << " cut at " << cut;
        }
      }
  }
}

TEST(JpegReader, RandomlyDamagedFilesAnswerWithACode) {
  std::mt19937 random(5);
  for (const char* name : {"c420", "c444_prog", "grey_rst1", "c422_jtopt"}) {
    const std::string whole = Fixture(name);
    for (int n = 0; n < 150; ++n) {
      std::string damaged = whole;
      for (int flips = 1 + int(random() % 4); flips > 0; --flips) damaged[random() % damaged.size()] = char(random());
      RecordingSurface s;
      const uint32_t result = Decode(damaged, s);
      ASSERT_LE(result, 3u) << name << " damage " << n;
      ASSERT_TRUE(s.rowsInRange);
      ASSERT_LE(s.creates, 1);
      if (result == 0) {
        for (uint32_t p : s.pixels) ASSERT_NE(RecordingSurface::kUnset, p);
      }
    }
  }
}

TEST(JpegReader, RowRefusedBySurface) {
  RecordingSurface s;
  s.failRow = 3;
  s.rowResult = 7;
  EXPECT_EQ(1u, Decode(Fixture("c444"), s));
  EXPECT_EQ(3, s.rows);
}

TEST(JpegDecoder, MemoryBlocks) {
  jpeg_decoder d;
  void* first = d.alloc(3);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(first) % 8);
  for (int i = 1; i < jpeg_decoder::kMaxBlocks; ++i) ASSERT_NE(nullptr, d.alloc(1)) << i;
  EXPECT_EQ(nullptr, d.alloc(1));
  EXPECT_EQ(JPGD_TOO_MANY_BLOCKS, d.error_code);
  for (void* b : d.blocks) EXPECT_EQ(nullptr, b);  // all freed with the error

  jpeg_decoder e;
  EXPECT_EQ(nullptr, e.alloc(uint64_t{8192} * 8192 * 15 * 15 * 2));  // no 32-bit wrap to a small block
  EXPECT_EQ(JPGD_NOTENOUGHMEM, e.error_code);
}

TEST(JpegRegistration, TheReaderTakesTheNextFreeSlotAndSurfacesLoadThroughIt) {
  SurfaceRig rig;
  ASSERT_EQ(1u, YLoader_RegisterJPEG(&rig.display));
  EXPECT_NE(nullptr, dynamic_cast<YLoader_JPG*>(rig.display.loaders[0]));
  for (int i = 1; i < 16; ++i) ASSERT_EQ(1u, rig.display.RegisterLoader(new ClassYLoaderBase));
  EXPECT_EQ(0u, YLoader_RegisterJPEG(&rig.display));  // full: the reader is deleted again
  EXPECT_EQ(0u, YLoader_RegisterJPEG(nullptr));

  Y2DSurface s;
  s.LinkYCD(&rig.ycd);
  std::string file = Fixture("c444");
  ASSERT_EQ(0u, s.LoadImage(&file[0], uint32_t(file.size()), YVT_XRGB8888, 1));
  const std::vector<uint32_t> pixels = Pixels("c444");
  for (uint32_t y = 0; y < 27; ++y)
    for (uint32_t x = 0; x < 37; ++x) ASSERT_EQ(pixels[y * 37 + x] & 0xFFFFFF, s.GetPixel(x, y));
}

}  // namespace
