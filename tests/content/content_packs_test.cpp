// The game's packs as the build writes them (<build>/res): every entry of
// every pack read through the engine's own pack reader, every BMP through
// the registered BMP reader into the 16-bit surfaces the game uses (fonts
// built, the sheet's mask made), every WAV and MOD through the sound
// library; the PNG and 3DS entries and the data records are checked here
// with readers of their own (zlib), which share no code with the
// compilers that wrote them, and the PNG entries also through the engine's
// PNG reader.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/ymod_file.h"
#include "foundation/ymod_memory.h"
#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "graphics/ysurf_2drgba.h"
#include "loaders/yldr_bmp.h"
#include "loaders/yldr_png.h"
#include "sound/yss_music.h"
#include "sound/yss_sound.h"
#include "tests/graphics/surface_rig.h"
#include "tests/sound/yss_fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Le16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t Le32(const Bytes& b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }
uint32_t Be32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// name -> bytes of every entry, in pack order (the second map keeps the order).
struct Pack {
  std::vector<std::string> names;
  std::map<std::string, Bytes> data;
};

Pack ReadPack(const std::string& name) {
  Pack p;
  ClassYFile file;
  const std::string path = std::string(VOSTREL_PACK_DIR) + "/" + name;
  if (!file.Open(path.c_str(), 1) || !file.PackValid()) {
    ADD_FAILURE() << path << " does not open as a pack";
    return p;
  }
  const uint32_t count = file.PackContainFiles();
  for (uint32_t i = 0; i < count; ++i) {
    YPK_FILEINFO info;
    EXPECT_EQ(1u, file.PackGetFileInfo(&info, i, false)) << name << " entry " << i;
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(0u, file.PackGetFileData(bytes, size, i)) << name << " " << info.name;
    p.names.push_back(info.name);
    p.data[info.name] = Bytes(bytes, bytes + size);
    ClassYMemory::DeAlloc(bytes);
  }
  return p;
}

class ContentPacks : public ::testing::Test {
 protected:
  SurfaceRig rig;
  void SetUp() override { ASSERT_EQ(1u, YLoader_RegisterBMP(&rig.display)); }

  // Loads a BMP entry as the game does: a 16-bit surface, colour key set.
  void Load(Y2DSurface& s, Bytes& b) {
    s.LinkYCD(&rig.ycd);
    ASSERT_EQ(0u, s.LoadImage(b.data(), uint32_t(b.size()), YVT_RGB565, 0));
    s.SetColorKey(0xFF00FF);
  }
};

// The counts of key pixels in a 24-bit BMP's own bytes and on the loaded
// 16-bit surface are the same: no other colour turned into the key.
void ExpectKeyOnlyWhereKeyed(Y2DSurface& s, const Bytes& bmp, const std::string& name) {
  const uint32_t w = Le32(bmp, 18), h = Le32(bmp, 22), offset = Le32(bmp, 10);
  const uint32_t stride = (w * 3 + 3) & ~3u;
  size_t inFile = 0, onSurface = 0;
  const uint32_t key = YPix_Unpack(YVT_RGB565, YPix_Pack(YVT_RGB565, 0xFF00FF));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* p = &bmp[offset + y * stride + 3 * x];
      inFile += p[0] == 0xFF && p[1] == 0 && p[2] == 0xFF;
      onSurface += s.GetPixel(int32_t(x), int32_t(y)) == key;
    }
  EXPECT_EQ(inFile, onSurface) << name;
}

TEST_F(ContentPacks, EveryPictureLoadsThroughTheBmpReader) {
  Pack gfx = ReadPack("gfx.ypk");
  const std::map<std::string, std::pair<uint32_t, uint32_t>> fixed = {
      {"logo.bmp", {320, 240}},        {"title.bmp", {320, 240}},       {"mapstatus.bmp", {320, 16}},
      {"optionstxt.bmp", {128, 378}},  {"island_main.bmp", {360, 480}}, {"island_sub1.bmp", {360, 480}},
      {"island_sub5.bmp", {360, 480}}, {"title_sub2.bmp", {320, 240}},  {"bg1.bmp", {480, 640}},
  };
  for (const char* required : {"logo.bmp", "yarvlogo.3ds", "yarvbanner.png", "font.bmp", "valuefont.bmp",
                               "keyfont.bmp", "kbkey.png", "optionstxt.bmp", "sheet.bmp", "mapstatus.bmp",
                               "endpicture.bmp", "title.bmp", "title_sub1.bmp", "title_sub3.bmp",
                               "island_main.bmp", "bg1.bmp", "bg2.bmp", "bg3.bmp", "bg4.bmp", "bg5.bmp"})
    EXPECT_EQ(1u, gfx.data.count(required)) << required;
  int pictures = 0;
  for (auto& [name, bytes] : gfx.data) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".bmp") != 0) continue;
    SCOPED_TRACE(name);
    Y2DSurface s;
    Load(s, bytes);
    ++pictures;
    auto it = fixed.find(name);
    if (it != fixed.end()) {
      EXPECT_EQ(it->second.first, s.GetWidth());
      EXPECT_EQ(it->second.second, s.GetHeight());
    }
    ExpectKeyOnlyWhereKeyed(s, bytes, name);
  }
  EXPECT_EQ(23, pictures);
}

TEST_F(ContentPacks, FontsBuildTheirGlyphsAsTheGameReadsThem) {
  Pack gfx = ReadPack("gfx.ypk");
  struct Case {
    const char* name;
    bool proportional;
  } cases[] = {{"font.bmp", false}, {"valuefont.bmp", true}, {"keyfont.bmp", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Y2DSurface font;
    Load(font, gfx.data[c.name]);
    font.SetFontCharacters(0, 127);
    font.BuildFont(c.proportional, 0xFF00FF);
    ASSERT_NE(nullptr, font.glyphs);
    const auto* table = static_cast<const int16_t*>(font.glyphs);
    ASSERT_EQ(128, table[3]);
    // Every one of the 128 glyphs was found: the last has a rectangle.
    const int16_t* last = table + 4 + 4 * 127;
    EXPECT_GT(last[2], last[0]);
    EXPECT_GT(last[3], last[1]);
    if (!c.proportional) {
      EXPECT_EQ(0u, font.GetWidth() % 128);
      EXPECT_LE(font.GetHeight(), 12u);  // the help window needs 116 - 9 h >= 0
      EXPECT_EQ(int32_t(font.GetWidth() / 128 * 5), font.GetFontWidth("Vostr"));
    } else {
      EXPECT_GT(font.GetFontWidth("0123456789"), 10);
    }
  }
}

TEST_F(ContentPacks, TheSheetTakesItsMaskAndTheHeroFitsOnIt) {
  Pack gfx = ReadPack("gfx.ypk");
  Pack misc = ReadPack("misc.ypk");
  Y2DSurface sheet;
  Load(sheet, gfx.data["sheet.bmp"]);
  sheet.BuildTableMask(0);
  const Bytes& info = misc.data["entinfo.dat"];
  ASSERT_GE(info.size(), 2u);
  const uint32_t count = Le16(info, 0);
  ASSERT_EQ(info.size(), 2 + 44u * count);
  ASSERT_GT(count, 262u);
  ASSERT_LE(count, 300u);
  const size_t hero = 2 + 44 * 100;
  const uint32_t x = Le16(info, hero + 4) * 4, y = Le16(info, hero + 6) * 4;
  const uint32_t w = Le16(info, hero + 24) * 4, h = Le16(info, hero + 26) * 4;
  EXPECT_EQ(30u, Le16(info, hero + 32));          // script
  EXPECT_EQ(4u, Le16(info, hero + 36));           // transform type: the lost-life marker
  EXPECT_NE(0u, Le16(info, hero + 34) & 0x2000);  // the hero flag
  EXPECT_EQ(0u, Le16(info, hero + 28));           // frames chosen by number
  EXPECT_EQ(31u, info[hero + 39]);
  // Its 48 frames wrap into bands of its height: the last lies on the sheet.
  const uint32_t pos = x + 47 * w;
  EXPECT_LE(pos % sheet.GetWidth() + w, sheet.GetWidth());
  EXPECT_LE(y + (pos / sheet.GetWidth() + 1) * h, sheet.GetHeight());
}

TEST(ContentSounds, EveryEffectAndTuneLoadsThroughTheSoundLibrary) {
  Pack sfx = ReadPack("sfx.ypk");
  ASSERT_EQ(24u, sfx.names.size());
  for (auto& name : sfx.names) {
    SCOPED_TRACE(name);
    Bytes& b = sfx.data[name];
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(0, std::memcmp(&b[12], "fmt ", 4));  // canonical: "fmt " first
    yssSound s;
    ASSERT_EQ(0, s.load(b.data(), unsigned(b.size()), true));
    EXPECT_GT(s.frameCount(), 0u);
    EXPECT_FALSE(s.stereo());
  }
  Pack bgm = ReadPack("bgm.ypk");
  ASSERT_EQ(4u, bgm.names.size());
  for (auto& name : bgm.names) {
    SCOPED_TRACE(name);
    Bytes& b = bgm.data[name];
    yssMusic m;
    ASSERT_EQ(0, m.load(b.data(), unsigned(b.size()), true));
    EXPECT_EQ(4, yssMusic::translatePTSign(reinterpret_cast<const signed char*>(&b[1080])));
  }
}

// The share of a signal's power at or above a frequency, in dB: Hann
// windows of 1024 samples, half overlapping, through a radix-2 FFT.
double PowerAboveDb(const std::vector<double>& x, double rate, double from) {
  constexpr size_t n = 1024;
  const double pi = std::acos(-1.0);
  double above = 0, total = 0;
  for (size_t start = 0; start + n <= x.size() + n / 2; start += n / 2) {
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i)
      a[i] = (start + i < x.size() ? x[start + i] : 0.0) * (0.5 - 0.5 * std::cos(2 * pi * double(i) / n));
    for (size_t i = 1, j = 0; i < n; ++i) {  // bit-reversed order
      size_t bit = n >> 1;
      for (; j & bit; bit >>= 1) j ^= bit;
      j ^= bit;
      if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
      const std::complex<double> w = std::polar(1.0, -2 * pi / double(len));
      for (size_t i = 0; i < n; i += len) {
        std::complex<double> t = 1;
        for (size_t k = 0; k < len / 2; ++k, t *= w) {
          const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * t;
          a[i + k] = u + v;
          a[i + k + len / 2] = u - v;
        }
      }
    }
    for (size_t k = 1; k <= n / 2; ++k) {
      const double p = std::norm(a[k]);
      total += p;
      if (double(k) * rate / n >= from) above += p;
    }
  }
  return 10 * std::log10(std::max(above, 1e-30) / std::max(total, 1e-30));
}

// Each effect mixed as the game mixes it, at 44,100 Hz: one output frame a
// stored sample (the mixer's step is one sample; no sample is held twice),
// and nothing above 11.5 kHz, where a 22,050 Hz effect held twice would
// put the mirror image of everything it holds.
TEST(ContentSounds, EveryEffectPlaysAtTheMixersRateWithNothingMirroredAbove11kHz) {
  Pack sfx = ReadPack("sfx.ypk");
  ASSERT_EQ(24u, sfx.names.size());
  for (auto& name : sfx.names) {
    SCOPED_TRACE(name);
    Bytes& b = sfx.data[name];
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(44100u, Le32(b, 24));
    yssSound sound;
    ASSERT_EQ(0, sound.load(b.data(), unsigned(b.size()), true));
    PullSpeaker mixer(44100, 16, false, 1, 1);
    ASSERT_EQ(0, mixer.openResult);
    ASSERT_GE(mixer->playSound(&sound, YSS_FIRST_FREE), 0);
    const uint32_t frames = sound.frameCount();
    const std::vector<int16_t> out = mixer.mix16(frames + 64);
    std::vector<double> heard(out.begin(), out.end());
    // The effect's own samples, in step: the output follows them one to one
    // (the mixer scales by the volume; the frames after the end are quiet).
    double dot = 0, own = 0, mixed = 0;
    for (uint32_t i = 0; i < frames; ++i) {
      const double v = int16_t(Le16(b, 44 + 2 * i));
      dot += v * heard[i], own += v * v, mixed += heard[i] * heard[i];
    }
    ASSERT_GT(own, 0);
    EXPECT_GT(dot / std::sqrt(own * mixed), 0.9999) << "the output is not the effect sample by sample";
    uint32_t after = 0;
    for (uint32_t i = frames; i < heard.size(); ++i) after += heard[i] != 0;
    EXPECT_EQ(0u, after) << "frames sound after the effect's last sample";
    EXPECT_LT(PowerAboveDb(heard, 44100, 11500), -45.0);
  }
}

// A PNG read with zlib alone: signature, chunk CRCs, IHDR of 8-bit RGBA
// without interlace, and data that inflates to height rows of filter byte
// and 4 x width bytes.
void CheckPng(const Bytes& b, uint32_t& w, uint32_t& h, Bytes& raw) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_GE(b.size(), 8u);
  ASSERT_EQ(0, std::memcmp(b.data(), kSignature, 8));
  Bytes idat;
  bool header = false;
  for (size_t at = 8; at + 12 <= b.size();) {
    const uint32_t n = Be32(b, at);
    ASSERT_LE(at + 12 + n, b.size());
    const uint32_t crc = uint32_t(crc32(0, &b[at + 4], 4 + n));
    ASSERT_EQ(Be32(b, at + 8 + n), crc);
    const std::string kind(reinterpret_cast<const char*>(&b[at + 4]), 4);
    if (kind == "IHDR") {
      w = Be32(b, at + 8);
      h = Be32(b, at + 12);
      EXPECT_EQ(8, b[at + 16]);   // depth
      EXPECT_EQ(6, b[at + 17]);   // RGBA
      EXPECT_EQ(0, b[at + 20]);   // not interlaced
      header = true;
    } else if (kind == "IDAT") {
      idat.insert(idat.end(), b.begin() + at + 8, b.begin() + at + 8 + n);
    }
    at += 12 + n;
  }
  ASSERT_TRUE(header);
  uLongf size = uLongf(h) * (1 + 4 * w);
  raw.assign(size, 0);
  ASSERT_EQ(Z_OK, uncompress(raw.data(), &size, idat.data(), uLong(idat.size())));
  ASSERT_EQ(uLongf(h) * (1 + 4 * w), size);
  for (uint32_t y = 0; y < h; ++y) ASSERT_EQ(0, raw[y * (1 + 4 * w)]) << "filter of row " << y;
}

// The PNG pictures read with zlib alone, then through the engine's PNG
// reader into the RGBA surfaces the game draws them from: the same
// colours and alpha at every pixel.
TEST_F(ContentPacks, RgbaPicturesAreEightBitPngsThePngReaderTakes) {
  ASSERT_EQ(1u, YLoader_RegisterPNG(&rig.display));
  Pack gfx = ReadPack("gfx.ypk");
  for (const char* name : {"yarvbanner.png", "kbkey.png"}) {
    SCOPED_TRACE(name);
    uint32_t w = 0, h = 0;
    Bytes raw;
    Bytes& png = gfx.data[name];
    CheckPng(png, w, h, raw);
    if (std::string(name) == "yarvbanner.png") {
      EXPECT_LE(w, 320u);
      EXPECT_LE(h, 40u);
    } else {
      EXPECT_GE(w, 24u);
      EXPECT_EQ(0u, w % 2);  // 24 + 2m
      EXPECT_GE(h, 24u);
    }
    Y2DSurfaceRGBA s;
    s.LinkYCD(&rig.ycd);
    ASSERT_EQ(0u, s.LoadImage(png.data(), uint32_t(png.size()), YVT_XRGB8888, 0));
    ASSERT_EQ(w, s.GetWidth());
    ASSERT_EQ(h, s.GetHeight());
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t* p = &raw[y * (1 + 4 * w) + 1 + 4 * x];
        uint32_t colour = 0;
        uint8_t alpha = 0;
        s.GetPixel(int32_t(x), int32_t(y), colour, alpha);
        ASSERT_EQ(p[3], alpha) << x << "," << y;
        if (alpha) {
          ASSERT_EQ(uint32_t(p[0] | p[1] << 8 | p[2] << 16), colour) << x << "," << y;
        }
      }
  }
}

// The logo's 3DS chunks walked by hand: the version chunk right after the
// main chunk's header (the reader skips those 14 bytes), one object, and
// faces that name vertices the object has.
TEST(ContentPictures, TheLogoModelIsAThreeDsTheReaderCanWalk) {
  Pack gfx = ReadPack("gfx.ypk");
  const Bytes& b = gfx.data["yarvlogo.3ds"];
  ASSERT_GE(b.size(), 16u);
  EXPECT_EQ(0x4D4Du, Le16(b, 0));
  EXPECT_EQ(b.size(), Le32(b, 2));
  EXPECT_EQ(0x0002u, Le16(b, 6));
  EXPECT_EQ(10u, Le32(b, 8));
  uint32_t vertices = 0, faces = 0, objects = 0, materials = 0, materialChunks = 0;
  size_t faceAt = 0;
  // Chunks that hold sub-chunks are entered, others skipped.
  std::vector<std::pair<size_t, size_t>> stack = {{0, b.size()}};
  while (!stack.empty()) {
    auto [at, end] = stack.back();
    stack.pop_back();
    while (at + 6 <= end) {
      const uint32_t id = Le16(b, at), size = Le32(b, at + 2);
      ASSERT_GE(size, 6u);
      ASSERT_LE(at + size, end);
      if (id == 0x4D4D || id == 0x3D3D || id == 0x4100 || id == 0xAFFF) {
        materialChunks += id == 0xAFFF;
        stack.push_back({at + 6, at + size});
      } else if (id == 0x4000) {
        ++objects;
        EXPECT_GT(materialChunks, 0u) << "the reader finds a group's material only when it came first";
        size_t name = at + 6;
        while (b[name] != 0) ++name;
        stack.push_back({name + 1, at + size});
      } else if (id == 0x4110) {
        vertices = Le16(b, at + 6);
        EXPECT_EQ(size, 8 + 12 * vertices);
      } else if (id == 0x4120) {
        faces = Le16(b, at + 6);
        faceAt = at + 8;
      } else if (id == 0xA000) {
        ++materials;
      }
      at += size;
    }
  }
  EXPECT_EQ(1u, objects);
  EXPECT_EQ(3u, materials);
  ASSERT_GT(faces, 0u);
  for (uint32_t i = 0; i < faces; ++i)
    for (int k = 0; k < 3; ++k) ASSERT_LT(Le16(b, faceAt + 8 * i + 2 * k), vertices);
}

// Level records: 50 adventure levels and 14 instant stages, each as long
// as its header's entity count says, each with a hero.
TEST(ContentLevels, EveryLevelRecordHoldsItsEntitiesAndAHero) {
  for (auto [name, count] : {std::pair<const char*, size_t>{"levels.ypk", 50}, {"instant.ypk", 14}}) {
    SCOPED_TRACE(name);
    Pack p = ReadPack(name);
    ASSERT_EQ(count, p.names.size());
    for (auto& entry : p.names) {
      SCOPED_TRACE(entry);
      const Bytes& b = p.data[entry];
      ASSERT_GE(b.size(), 316u);
      const uint32_t n = Le16(b, 16);
      ASSERT_EQ(316 + 24 * size_t(n), b.size());
      EXPECT_GE(b[8], 1);  // background 1..5
      EXPECT_LE(b[8], 5);
      EXPECT_GE(b[14], 1);  // music 1..4
      EXPECT_LE(b[14], 4);
      int heroes = 0;
      for (uint32_t i = 0; i < n; ++i) heroes += Le16(b, 316 + 24 * i + 16) == 100;
      EXPECT_GE(heroes, 1);
    }
  }
}

}  // namespace
