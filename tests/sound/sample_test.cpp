// WAV samples: PCM layouts, chunk walking, MS-ADPCM decoding by hand and
// against sox's decoder, and the damaged images that must return codes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/sound/yss_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

int Load(yssSound& s, const Bytes& image, bool copy = false) {
  return s.load(image.data(), uint32_t(image.size()), copy);
}

std::vector<int16_t> Samples(const yssSound& s) {
  const size_t n = size_t(s.frameCount()) * (s.stereo() ? 2 : 1);
  std::vector<int16_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = int16_t(uint16_t(s.data()[2 * i] | s.data()[2 * i + 1] << 8));
  return out;
}

TEST(WavPcm, LayoutsAndFrameCounts) {
  yssSound s;
  EXPECT_EQ(64u, s.volume());
  EXPECT_EQ(128u, s.pan());
  EXPECT_EQ(-1, s.maxplaybacks());
  EXPECT_EQ(1u, s.frequency());
  EXPECT_EQ(128u, s.frequency(22050)) << "nothing loaded: no base frequency to divide by";

  struct Case {
    uint16_t channels, bits;
    size_t bytes;
    uint32_t frames;
  } cases[] = {{2, 16, 4000, 1000}, {1, 16, 4000, 2000}, {2, 8, 4000, 2000}, {1, 8, 4001, 4001}, {2, 16, 4003, 1000}};
  for (const Case& c : cases) {
    const Bytes image = MakePcmWav(c.channels, 11025, c.bits, Bytes(c.bytes, 0x80));
    ASSERT_EQ(0, Load(s, image)) << c.channels << " " << c.bits;
    EXPECT_EQ(c.frames, s.frameCount());
    EXPECT_EQ(c.bits == 8, s.eightBit());
    EXPECT_EQ(c.channels == 2, s.stereo());
    EXPECT_EQ(11025u, s.baseFrequency());
    EXPECT_EQ(11025u, s.frequency());
    EXPECT_EQ(128u, s.speed());
  }
  s.speed(64);
  EXPECT_EQ(5512u, s.frequency());
  EXPECT_EQ(256u, s.frequency(22050));
}

TEST(WavPcm, ChunksBeforeDataAreSkippedByTheirPaddedSizes) {
  const Bytes pcm = Pcm16({1, 2, 3});
  WavFormat f;
  const Bytes image = MakeWav(f, {Chunk{"LIST", Bytes(26, 'x')}, Chunk{"junk", Bytes(3, 'y')}, Chunk{"data", pcm}});
  yssSound s;
  ASSERT_EQ(0, Load(s, image));
  EXPECT_EQ(std::vector<int16_t>({1, 2, 3}), Samples(s));
  // An odd fmt chunk is padded too.
  WavFormat odd;
  odd.extra = {0x00};
  ASSERT_EQ(0, Load(s, MakeWav(odd, {Chunk{"data", pcm}}))) << "fmt of 17 bytes plus its pad";
  EXPECT_EQ(3u, s.frameCount());
}

TEST(WavPcm, WithoutCopyTheSoundPointsIntoTheImage) {
  const Bytes image = MakePcmWav(1, 8000, 8, Bytes{1, 2, 3, 4, 5});
  {
    yssSound s;
    ASSERT_EQ(0, Load(s, image, false));
    EXPECT_EQ(image.data() + 44, s.data());
    s.destroy();  // must not free the caller's buffer
    EXPECT_EQ(nullptr, s.data());
  }
  yssSound c;
  ASSERT_EQ(0, Load(c, image, true));
  EXPECT_NE(image.data() + 44, c.data());
  EXPECT_EQ(0, std::memcmp(image.data() + 44, c.data(), 5));
}

TEST(WavPcm, DataChunkLongerThanTheImageIsCutToIt) {
  Bytes image = MakeWav(WavFormat{}, {Chunk{"data", Pcm16({7, 8, 9}), 1000000}});
  yssSound s;
  ASSERT_EQ(0, Load(s, image));
  EXPECT_EQ(3u, s.frameCount());
  image = MakeWav(WavFormat{}, {Chunk{"data", Pcm16({7, 8, 9}), 0xFFFFFFFFu - 1}});
  ASSERT_EQ(0, Load(s, image));
  EXPECT_EQ(3u, s.frameCount());
  // A chunk before data whose size runs past the end: no data chunk.
  image = MakeWav(WavFormat{}, {Chunk{"LIST", Bytes(4, 0), 0xFFFFFFF0u}, Chunk{"data", Pcm16({1})}});
  EXPECT_EQ(-300, Load(s, image));
}

TEST(WavPcm, DamagedImagesReturnTheirCodes) {
  yssSound s;
  const Bytes good = MakePcmWav(1, 8000, 16, Pcm16({1, 2}));
  EXPECT_EQ(-10, s.load(nullptr, 100, false));
  EXPECT_EQ(-300, Load(s, Bytes(good.begin(), good.begin() + 19)));
  Bytes noFmt = good;
  noFmt[12] = 'F';
  EXPECT_EQ(-300, Load(s, noFmt));
  EXPECT_EQ(-300, Load(s, MakeWav(WavFormat{}, {Chunk{"LIST", Bytes(8, 0)}}))) << "no data chunk";
  EXPECT_EQ(-300, Load(s, Bytes(good.begin(), good.begin() + 40))) << "data header cut";

  struct Bad {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
  } bad[] = {{3, 8000, 16}, {0, 8000, 16}, {1, 8000, 12}, {1, 8000, 24}, {1, 0, 16}};
  for (const Bad& b : bad) {
    WavFormat f;
    f.channels = b.channels, f.rate = b.rate, f.bits = b.bits;
    EXPECT_EQ(-100, Load(s, MakeWav(f, {Chunk{"data", Bytes(8, 0)}}))) << b.channels << " " << b.rate << " " << b.bits;
    EXPECT_EQ(nullptr, s.data());
  }
  Bytes shortFmt = good;
  shortFmt[16] = 12;  // a fmt chunk too short to hold its fields
  EXPECT_EQ(-100, Load(s, shortFmt));
  PullSpeaker speaker;
  EXPECT_EQ(YSS_CANNOT_PLAY, speaker->playSound(&s, YSS_FIRST_FREE)) << "a failed load holds no data";
}

// WAVE_FORMAT_EXTENSIBLE's fmt extension: its size, the valid bits, the
// channel mask and the sub-format GUID, whose first two bytes are a tag.
Bytes Extensible(uint16_t validBits, uint16_t subTag) {
  return {22, 0, uint8_t(validBits), 0, 4, 0, 0, 0,  // size, valid bits, channel mask
          uint8_t(subTag), uint8_t(subTag >> 8),     // the GUID: its tag, then its fixed 14 bytes
          0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
}

// Only PCM is read as PCM: other encodings of 8 or 16 bits would play as loud
// noise and are refused, in memory and from a file.
TEST(WavPcm, OnlyPcmEncodingsLoad) {
  struct Case {
    const char* what;
    uint16_t tag, bits;
    Bytes extra;
    int expected;
  } cases[] = {
      {"PCM", 1, 16, {}, 0},
      {"PCM, 8 bits", 1, 8, {}, 0},
      {"extensible PCM", 0xFFFE, 16, Extensible(16, 1), 0},
      {"extensible PCM, 8 bits", 0xFFFE, 8, Extensible(8, 1), 0},
      {"extensible PCM, 12 valid bits of 16", 0xFFFE, 16, Extensible(12, 1), 0},
      {"extensible float", 0xFFFE, 16, Extensible(16, 3), -100},
      {"extensible mu-law", 0xFFFE, 8, Extensible(8, 7), -100},
      {"extensible without its sub-format", 0xFFFE, 16, {22, 0, 16, 0}, -100},
      {"unknown", 0, 16, {}, -100},
      {"float", 3, 16, {}, -100},
      {"A-law", 6, 8, {}, -100},
      {"mu-law", 7, 8, {}, -100},
      {"MS-ADPCM tag on 16 bits", 2, 16, {}, -100},
      {"IMA ADPCM", 0x11, 16, {}, -100},
  };
  TempDir dir;
  const Bytes pcm = {0x10, 0x00, 0xF0, 0xFF, 0x00, 0x80, 0xFF, 0x7F};
  for (const Case& c : cases) {
    WavFormat f;
    f.tag = c.tag, f.bits = c.bits, f.extra = c.extra;
    const Bytes image = MakeWav(f, {Chunk{"data", pcm}});
    yssSound s;
    EXPECT_EQ(c.expected, Load(s, image)) << c.what;
    WriteFile(dir.file("w.wav"), std::string(image.begin(), image.end()));
    EXPECT_EQ(c.expected, s.load(dir.file("w.wav").c_str())) << c.what << " from a file";
    if (c.expected != 0) {
      EXPECT_EQ(nullptr, s.data()) << c.what;
    } else if (c.bits == 16) {
      EXPECT_EQ(std::vector<int16_t>({16, -16, -32768, 32767}), Samples(s)) << c.what;
    } else {
      EXPECT_EQ(8u, s.frameCount()) << c.what;
    }
  }
}

TEST(WavFile, LoadsFromAFileWithTheFileCodes) {
  TempDir dir;
  const Bytes image = MakePcmWav(2, 22050, 16, Pcm16({1, -1, 2, -2}));  // 52 bytes: a short file
  WriteFile(dir.file("a.wav"), std::string(image.begin(), image.end()));
  yssSound s;
  ASSERT_EQ(0, s.load(dir.file("a.wav").c_str()));
  EXPECT_EQ(2u, s.frameCount());
  EXPECT_EQ(std::vector<int16_t>({1, -1, 2, -2}), Samples(s));
  EXPECT_EQ(-200, s.load(dir.file("missing.wav").c_str()));
  const Bytes empty = MakePcmWav(1, 22050, 16, Bytes());
  WriteFile(dir.file("empty.wav"), std::string(empty.begin(), empty.end()));
  EXPECT_EQ(-300, s.load(dir.file("empty.wav").c_str()));
  yssSound inMemory;
  EXPECT_EQ(0, Load(inMemory, empty)) << "in memory an empty data chunk loads";
  EXPECT_EQ(0u, inMemory.frameCount());
  WriteFile(dir.file("zero.wav"), "");
  EXPECT_EQ(-300, s.load(dir.file("zero.wav").c_str()));
}

// --- MS-ADPCM ---------------------------------------------------------------

WavFormat AdpcmFormat(uint16_t channels, uint16_t blockAlign, uint16_t samplesPerBlock) {
  WavFormat f;
  f.tag = 2, f.channels = channels, f.rate = 8000, f.bits = 4, f.blockAlign = blockAlign;
  f.extra = AdpcmFmtExtra(samplesPerBlock);
  return f;
}

TEST(MsAdpcm, NibbleStepByHand) {
  const int16_t pair0[2] = {256, 0};
  yssAdpcmState s{0, 16, 0, 0};
  EXPECT_EQ(-128, yssSound::nibble_MSADPCM(s, pair0, 8)) << "nibble 8 with delta 16 lowers the prediction by 128";
  EXPECT_EQ(48, s.delta);
  EXPECT_EQ(-80, yssSound::nibble_MSADPCM(s, pair0, 1)) << "-128 + 48";
  EXPECT_EQ(43, s.delta) << "230 * 48 / 256";
  EXPECT_EQ(-128, s.sample2);

  const int16_t pair1[2] = {512, -256};
  yssAdpcmState high{1, 16, 32000, 0};
  EXPECT_EQ(32767, yssSound::nibble_MSADPCM(high, pair1, 0)) << "held at 32767";
  EXPECT_EQ(16, high.delta) << "raised to 16";
  yssAdpcmState low{1, 16, -32768, 0};
  EXPECT_EQ(-32768, yssSound::nibble_MSADPCM(low, pair1, 8));

  // The prediction is shifted right by 8 bits, as the encoders compute it:
  // a negative sum rounds toward minus infinity, not toward zero.
  const int16_t pair3[2] = {192, 64};
  yssAdpcmState down{3, 16, -1, 0};
  EXPECT_EQ(-1, yssSound::nibble_MSADPCM(down, pair3, 0)) << "-192 >> 8";
  yssAdpcmState exact{3, 16, -4, 0};
  EXPECT_EQ(-3, yssSound::nibble_MSADPCM(exact, pair3, 0)) << "-768 >> 8";
  yssAdpcmState up{3, 16, 1, 0};
  EXPECT_EQ(0, yssSound::nibble_MSADPCM(up, pair3, 0)) << "192 >> 8";

  yssAdpcmState big{0, 0x7FFF, 0, 0};
  for (int i = 0; i < 20; ++i) yssSound::nibble_MSADPCM(big, pair0, 8);  // the step grows, and stays in range
  EXPECT_GT(big.delta, 0);
}

TEST(MsAdpcm, MonoAndStereoBlocks) {
  // Mono, 6 samples per block: header samples then 4 nibbles.
  Bytes block = AdpcmBlock({{0, 16, 0, 0}}, {8, 1, 0, 0}, 10);  // 9 bytes padded to a block align of 10
  const Bytes data = [&] {
    Bytes d = block;
    d.insert(d.end(), block.begin(), block.end());
    return d;
  }();
  yssSound s;
  ASSERT_EQ(0, Load(s, MakeWav(AdpcmFormat(1, 10, 6), {Chunk{"data", data}})));
  EXPECT_FALSE(s.eightBit());
  EXPECT_EQ(12u, s.frameCount());
  // Each block starts at its block align: the pad byte is not decoded.
  const std::vector<int16_t> one = {0, 0, -128, -80, -80, -80};
  std::vector<int16_t> two = one;
  two.insert(two.end(), one.begin(), one.end());
  EXPECT_EQ(two, Samples(s));

  // Stereo: left then right in the header and the output, nibble high = left.
  const Bytes st = AdpcmBlock({{0, 16, 100, 50}, {0, 32, -100, -50}}, {8, 1, 1, 8}, 16);
  ASSERT_EQ(0, Load(s, MakeWav(AdpcmFormat(2, 16, 4), {Chunk{"data", st}})));
  EXPECT_TRUE(s.stereo());
  EXPECT_EQ(4u, s.frameCount());
  // Left: 100 - 8 * 16 = -28, then -28 + 48 = 20. Right: -100 + 32 = -68,
  // then -68 - 8 * 28 = -292.
  EXPECT_EQ(std::vector<int16_t>({50, -50, 100, -100, -28, -68, 20, -292}), Samples(s));
}

TEST(MsAdpcm, BlockCountComesFromTheBlockAlign) {
  // Mono, block align 256, 500 samples per block.
  const Bytes block = AdpcmBlock({{0, 16, 0, 0}}, std::vector<uint8_t>(498, 0), 256);
  Bytes data;
  for (int i = 0; i < 4; ++i) data.insert(data.end(), block.begin(), block.end());
  yssSound s;
  ASSERT_EQ(0, Load(s, MakeWav(AdpcmFormat(1, 256, 500), {Chunk{"data", data}})));
  EXPECT_EQ(2000u, s.frameCount());
  data.resize(1100, 0);  // a trailing part block is dropped
  ASSERT_EQ(0, Load(s, MakeWav(AdpcmFormat(1, 256, 500), {Chunk{"data", data}})));
  EXPECT_EQ(2000u, s.frameCount());
  ASSERT_EQ(0, Load(s, MakeWav(AdpcmFormat(1, 256, 500), {Chunk{"data", Bytes(100, 0)}})));
  EXPECT_EQ(0u, s.frameCount()) << "less than a block";
}

TEST(MsAdpcm, DamagedFormatsAndBlocks) {
  const Bytes block = AdpcmBlock({{0, 16, 0, 0}}, {1, 2, 3, 4}, 9);
  struct Case {
    const char* what;
    WavFormat fmt;
    Bytes data;
  };
  std::vector<Case> cases;
  cases.push_back({"block align 0", AdpcmFormat(1, 0, 6), block});
  cases.push_back({"one sample per block", AdpcmFormat(1, 9, 1), block});
  cases.push_back({"more samples than the block holds", AdpcmFormat(1, 9, 7), block});
  cases.push_back({"more samples than a stereo block holds", AdpcmFormat(2, 16, 5), Bytes(32, 0)});
  cases.push_back({"predictor 7", AdpcmFormat(1, 9, 6), AdpcmBlock({{7, 16, 0, 0}}, {1, 2, 3, 4}, 9)});
  WavFormat pcmTag = AdpcmFormat(1, 9, 6);
  pcmTag.tag = 1;
  cases.push_back({"4 bits without the MS-ADPCM tag", pcmTag, block});
  WavFormat six = AdpcmFormat(1, 9, 6);
  six.extra = AdpcmFmtExtra(6, 6);
  cases.push_back({"six coefficient pairs", six, block});
  WavFormat shortFmt = AdpcmFormat(1, 9, 6);
  shortFmt.extra.resize(10);
  cases.push_back({"fmt without the coefficients", shortFmt, block});
  for (const Case& c : cases) {
    yssSound s;
    EXPECT_EQ(-100, Load(s, MakeWav(c.fmt, {Chunk{"data", c.data}}))) << c.what;
    EXPECT_EQ(nullptr, s.data()) << c.what;
  }
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

uint32_t U32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }
int32_t S16(const Bytes& b, size_t at) { return int16_t(uint16_t(b[at] | b[at + 1] << 8)); }

// Offset and size of a RIFF chunk.
std::pair<size_t, size_t> FindChunk(const Bytes& b, const char* id) {
  for (size_t at = 12; at + 8 <= b.size(); at += 8 + U32(b, at + 4) + (U32(b, at + 4) & 1))
    if (std::memcmp(&b[at], id, 4) == 0) return {at + 8, U32(b, at + 4)};
  return {0, 0};
}

// A plain MS-ADPCM decoder written from the format description, with the
// prediction's rounding as a parameter: sox shifts (rounds toward minus
// infinity), this library divides (toward zero).
std::vector<int16_t> ReferenceDecode(const Bytes& wav, bool floorPrediction) {
  static const int kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
  const auto fmt = FindChunk(wav, "fmt ");
  const auto data = FindChunk(wav, "data");
  const int channels = S16(wav, fmt.first + 2);
  const size_t align = size_t(S16(wav, fmt.first + 12));
  const int perBlock = S16(wav, fmt.first + 18);
  std::vector<int16_t> out;
  for (size_t block = data.first; block + align <= data.first + data.second; block += align) {
    int pred[2], delta[2], s1[2], s2[2];
    for (int c = 0; c < channels; ++c) {
      pred[c] = wav[block + c];
      delta[c] = S16(wav, block + channels + 2 * c);
      s1[c] = S16(wav, block + 3 * channels + 2 * c);
      s2[c] = S16(wav, block + 5 * channels + 2 * c);
    }
    for (int c = 0; c < channels; ++c) out.push_back(int16_t(s2[c]));
    for (int c = 0; c < channels; ++c) out.push_back(int16_t(s1[c]));
    for (int k = 0; k < channels * (perBlock - 2); ++k) {
      const uint8_t byte = wav[block + 7 * channels + k / 2];
      const int n = (k & 1) ? byte & 15 : byte >> 4;
      const int c = channels == 2 ? (k & 1) : 0;
      const int c1 = S16(wav, fmt.first + 22 + 4 * pred[c]), c2 = S16(wav, fmt.first + 24 + 4 * pred[c]);
      const int sum = s1[c] * c1 + s2[c] * c2;
      const int p = floorPrediction ? (sum >> 8) : sum / 256;
      const int v = std::max(-32768, std::min(32767, p + (n >= 8 ? n - 16 : n) * delta[c]));
      delta[c] = std::max(16, kAdapt[n] * delta[c] / 256);
      s2[c] = s1[c], s1[c] = v;
      out.push_back(int16_t(v));
    }
  }
  return out;
}

std::vector<int16_t> ReferencePcm(const Bytes& wav) {
  const auto data = FindChunk(wav, "data");
  std::vector<int16_t> out;
  for (size_t i = 0; i + 1 < data.second; i += 2) out.push_back(int16_t(S16(wav, data.first + i)));
  return out;
}

// sox's encoder made these blocks and its decoder the reference samples
// (make_fixtures.sh). The library decodes them sample for sample as sox does,
// over the frames both produce: sox also decodes a trailing part block,
// which the library drops. The reference decoder above agrees with sox when
// it shifts the prediction, and does not when it divides toward zero.
// Deliberate: the prediction is shifted right by 8, not divided by 256
// toward zero; division is not how the encoders that make these files
// predict: decoded so, a real file drifts from its samples by more than a hundred.
TEST(MsAdpcm, DeliberateThePredictionIsShiftedAsSoxDecodes) {
  for (const char* kind : {"mono", "stereo", "partial"}) {
    const std::string base = std::string(VOSTREL_SOURCE_DIR) + "/tests/sound/data/adpcm_" + kind;
    const Bytes encoded = ReadBytes(base + ".wav");
    const std::vector<int16_t> sox = ReferencePcm(ReadBytes(base + "_decoded.wav"));
    ASSERT_FALSE(sox.empty()) << kind;
    yssSound s;
    ASSERT_EQ(0, s.load((base + ".wav").c_str())) << kind;
    const std::vector<int16_t> ours = Samples(s);
    const auto data = FindChunk(encoded, "data");
    const size_t align = size_t(S16(encoded, FindChunk(encoded, "fmt ").first + 12));
    const size_t perBlock = size_t(S16(encoded, FindChunk(encoded, "fmt ").first + 18));
    const size_t channels = s.stereo() ? 2 : 1;
    ASSERT_EQ(data.second / align * perBlock * channels, ours.size()) << kind << ": whole blocks only";
    ASSERT_LE(ours.size(), sox.size()) << kind;
    const std::vector<int16_t> common(sox.begin(), sox.begin() + ptrdiff_t(ours.size()));
    EXPECT_EQ(common, ours) << kind;
    EXPECT_EQ(common, ReferenceDecode(encoded, true)) << kind;
    EXPECT_NE(common, ReferenceDecode(encoded, false)) << kind << ": the fixture shows the rounding";
    if (std::string(kind) == "partial") {
      EXPECT_LT(ours.size(), sox.size()) << "the part block is in the fixture";
    }
  }
}

}  // namespace
