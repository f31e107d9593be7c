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

#include "loaders/yldr_jpg.h"
#include "tests/loaders/libjpeg_peer.h"
#include "tests/loaders/recording_surface.h"

namespace {

using libjpeg_peer::Settings;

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
    const std::string file = libjpeg_peer::Encode(s, Picture(s, random).data());
    uint32_t result = 9;
    const std::vector<uint32_t> ours = DecodeOurs(file, result);
    ASSERT_EQ(0u, result);
    std::vector<uint32_t> theirs(size_t{s.width} * s.height);
    libjpeg_peer::Decode(file, theirs.data());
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
      EXPECT_EQ(ours, DecodeOurs(libjpeg_peer::Sequential(file), sequentialResult));
      EXPECT_EQ(0u, sequentialResult);
    }
  }
  RecordProperty("worst", worst);
}

// Deliberately beyond the rule that three components are YCbCr: pictures
// libjpeg stores as red, green and blue (an Adobe segment, transform 0) at
// random samplings, qualities and scan kinds decode to libjpeg's pixels;
// with a JFIF segment beside the Adobe one both read them as YCbCr.
TEST(JpegAgainstLibjpeg, DeliberateRedGreenAndBlueComponentsAsLibjpegReadsThem) {
  std::mt19937 random(36);
  const int samplings[4][2] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
  for (int n = 0; n < 48; ++n) {
    Settings s;
    s.width = 1 + random() % 60;
    s.height = 1 + random() % 40;
    const int* sampling = samplings[random() % 4];
    s.h = sampling[0];
    s.v = sampling[1];
    s.quality = 20 + int(random() % 81);
    s.progressive = random() % 2 == 0;
    s.restart = random() % 3 == 0 ? 1 + int(random() % 4) : 0;
    s.rgb = true;
    s.jfif = n % 4 == 3;
    SCOPED_TRACE(Describe(s) + (s.jfif ? " RGB with JFIF" : " RGB"));
    const std::vector<uint8_t> pixels = Picture(s, random);
    const std::string file = libjpeg_peer::Encode(s, pixels.data());
    uint32_t result = 9;
    const std::vector<uint32_t> ours = DecodeOurs(file, result);
    ASSERT_EQ(0u, result);
    std::vector<uint32_t> theirs(size_t{s.width} * s.height);
    libjpeg_peer::Decode(file, theirs.data());
    ASSERT_EQ(theirs.size(), ours.size());
    int max = 0;
    double fromSource = 0;
    for (size_t i = 0; i < ours.size(); ++i)
      for (int c = 0; c < 3; ++c) {
        const int mine = int((ours[i] >> (8 * c)) & 0xFF);
        max = std::max(max, std::abs(mine - int((theirs[i] >> (8 * c)) & 0xFF)));
        fromSource += std::abs(mine - int(pixels[i * 3 + c]));
      }
    EXPECT_LE(max, 3);
    // Without JFIF, at full sampling and a fair quality the colours are the
    // picture's own: read as YCbCr they would be far off.
    if (!s.jfif && s.h == 1 && s.v == 1 && s.quality >= 90) {
      EXPECT_LT(fromSource / double(ours.size() * 3), 12);
    }
  }
}

}  // namespace
