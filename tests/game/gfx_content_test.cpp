// The game's own packs through the graphics service. The loading screen's
// turning logo, drawn as the game draws it (back faces culled, the rest
// painted far to near) at every angle of its turn, against a
// depth-buffered drawing of the whole model made here from the model's own
// vertices: the same face shows at every pixel, and where the front is
// turned to the viewer it, not the sides, makes most of the picture, so
// the letters read. And the numbers of the status display, right-aligned
// under their icons as the level screen draws them: whole, outlined all
// round, the last one at the screen's edge; and the status display of every
// level and stage, none of its items overlapping or touching another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "game/entinfo.h"
#include "game/gamecfg.h"
#include "tests/game/entity_rig.h"
#include "tests/game/gfx_rig.h"

namespace {

const std::string kPacks = VOSTREL_PACK_DIR;

// The service with the game's own graphics pack, loaded up to a step.
struct OwnPack : GfxRig {
  explicit OwnPack(uint32_t last) : GfxRig(std::map<std::string, std::string>{}) {
    WriteFile(dir.file("res/gfx.ypk"), ReadFile(kPacks + "/gfx.ypk"));
    loaded = LoadUpTo(last) == 0;
  }
  bool loaded = false;
};

constexpr uint32_t kW = 320, kH = 240;
constexpr int32_t kLogoY = -20;  // as the loading screen draws it
constexpr uint32_t kNone = 0xFFFFFFFF;

// The colour that names triangle t (the background stays 0).
uint32_t Id(uint32_t t) { return 0x010000 + t; }

struct Plane {
  int64_t nx, ny, nz, d;
  bool operator==(const Plane& o) const { return nx == o.nx && ny == o.ny && nz == o.nz && d == o.d; }
};

// Per triangle, the first triangle of the same plane (same outward
// direction, same place): two triangles of one flat face are one face.
std::vector<uint32_t> Faces(Y3DSurface& logo, std::vector<Plane>& planes) {
  const uint32_t n = logo.PolygonsInUse();
  std::vector<uint32_t> face(n);
  planes.assign(n, Plane{});
  for (uint32_t t = 0; t < n; ++t) {
    YVERTEX3D a, b, c;
    logo.GetVertex(logo.polygons[3 * t], &a);
    logo.GetVertex(logo.polygons[3 * t + 1], &b);
    logo.GetVertex(logo.polygons[3 * t + 2], &c);
    const int64_t ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    Plane p{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx, 0};
    const int64_t g = std::gcd(std::gcd(std::llabs(p.nx), std::llabs(p.ny)), std::llabs(p.nz));
    if (g != 0) p.nx /= g, p.ny /= g, p.nz /= g;
    p.d = p.nx * a.x + p.ny * a.y + p.nz * a.z;
    planes[t] = p;
    face[t] = t;
    for (uint32_t s = 0; s < t; ++s)
      if (planes[s] == p) {
        face[t] = face[s];
        break;
      }
  }
  return face;
}

// The transformed depth of a model point under the model matrix (20.12).
double Depth(const int32_t* m, const YVERTEX3D& v) {
  return (double(m[2]) * v.x + double(m[6]) * v.y + double(m[10]) * v.z) / 4096.0 + m[14];
}

// Per pixel, the triangle nearest the viewer among all triangles, none
// culled: the screen corners the model prepares, and between them the
// inverse of the perspective divisor (linear on the screen) as the depth.
std::vector<uint32_t> DepthBuffered(Y3DSurface& logo) {
  const uint32_t n = logo.PolygonsInUse();
  EXPECT_EQ(n, logo.PrepareRender(false, true, false, false, false));
  std::vector<uint32_t> id(kW * kH, kNone);
  std::vector<double> nearest(kW * kH, 0.0);
  for (uint32_t t = 0; t < n; ++t) {
    const int32_t* rec = logo.screenPolygons + size_t(t) * 7;  // flat records, in triangle order
    double sx[3], sy[3], w[3];
    for (int k = 0; k < 3; ++k) {
      YVERTEX3D v;
      logo.GetVertex(logo.polygons[3 * t + k], &v);
      sx[k] = kW / 2.0 + rec[2 * k] / 1048576.0;  // 12.20, y up, about the centre
      sy[k] = kH / 2.0 + kLogoY - rec[2 * k + 1] / 1048576.0;
      w[k] = 1.0 / (32768.0 - Depth(logo.modelMatrix, v));
    }
    const double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
    if (std::fabs(area) < 1e-9) continue;
    const int x0 = std::max(0, int(std::floor(std::min({sx[0], sx[1], sx[2]}))));
    const int x1 = std::min(int(kW) - 1, int(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
    const int y0 = std::max(0, int(std::floor(std::min({sy[0], sy[1], sy[2]}))));
    const int y1 = std::min(int(kH) - 1, int(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double b1 = ((px - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (py - sy[0])) / area;
        const double b2 = ((sx[1] - sx[0]) * (py - sy[0]) - (px - sx[0]) * (sy[1] - sy[0])) / area;
        const double b0 = 1 - b1 - b2;
        if (b0 < 0 || b1 < 0 || b2 < 0) continue;
        const double inv = b0 * w[0] + b1 * w[1] + b2 * w[2];  // larger is nearer
        if (inv > nearest[size_t(y) * kW + x]) {
          nearest[size_t(y) * kW + x] = inv;
          id[size_t(y) * kW + x] = t;
        }
      }
  }
  return id;
}

TEST(GfxContent, TheLogoShowsItsNearFacesAndItsLettersAtEveryAngleOfItsTurn) {
  OwnPack rig(4);  // the logo is step 4's
  ASSERT_TRUE(rig.loaded);
  Y3DSurface& logo = rig.g.logo;
  const uint32_t n = logo.PolygonsInUse();
  ASSERT_GT(n, 0u);
  std::vector<Plane> planes;
  const std::vector<uint32_t> face = Faces(logo, planes);
  // The front: the plane facing +z farthest out.
  uint32_t front = kNone;
  for (uint32_t t = 0; t < n; ++t)
    if (planes[t].nx == 0 && planes[t].ny == 0 && planes[t].nz > 0 &&
        (front == kNone || planes[t].d > planes[front].d))
      front = face[t];
  ASSERT_NE(kNone, front);
  // Vertex c of each triangle carries the triangle's own colour: drawn
  // unlit, every painted pixel names its triangle.
  for (uint32_t t = 0; t < n; ++t) logo.SetColor(logo.polygons[3 * t + 2], Id(t));
  auto faceAt = [&](uint32_t colour) -> uint32_t {
    if (colour == 0) return kNone;
    return colour - 0x010000 < n ? face[colour - 0x010000] : kNone - 1;
  };

  Y2DSurface dest;
  uint32_t facing = 0;
  for (uint32_t angle = 16; angle < 4096; angle += 16) {  // about a frame apart
    SCOPED_TRACE(angle);
    const auto pose = ClassGraphics::LogoPose(angle);
    if (pose.scale < 0x2000) continue;  // an eighth of full size: its letters a few pixels across
    logo.Reset();
    logo.Translate(pose.x, pose.y, 0);
    logo.Scale(pose.scale, pose.scale, pose.scale);
    logo.Rotate(pose.turnX, pose.turnY, 0);
    rig.Make(dest, kW, kH, 0);
    dest.Render(0, kLogoY, &logo, 0x80000000, 0);
    const std::vector<uint32_t> want = DepthBuffered(logo);
    // Pixels well inside one triangle of the depth-buffered picture (its
    // eight neighbours the same triangle: a pixel at an edge is the fill
    // rule's): the painted picture shows that triangle's face there.
    uint32_t wrong = 0, frontPixels = 0, logoPixels = 0;
    for (uint32_t y = 1; y + 1 < kH; ++y)
      for (uint32_t x = 1; x + 1 < kW; ++x) {
        const uint32_t got = faceAt(dest.GetPixel(int32_t(x), int32_t(y)));
        logoPixels += got != kNone;
        frontPixels += got == front;
        const uint32_t t = want[y * kW + x], f = t == kNone ? kNone : face[t];
        bool inside = true;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) inside = inside && want[(y + dy) * kW + x + dx] == t;
        if (inside && got != f && wrong++ == 0)
          ADD_FAILURE() << "at " << x << "," << y << " the nearest face is " << f << ", painted " << got;
      }
    EXPECT_EQ(0u, wrong) << "pixels that do not show the nearest face";
    // Where the front is turned to the viewer by 60 degrees or less (its
    // normal's share toward the eye, from the model matrix: the logo turns
    // about the centre of the screen), the letters make most of the picture.
    const double nz = logo.modelMatrix[10], len = std::hypot(logo.modelMatrix[8], logo.modelMatrix[9], nz);
    if (len > 0 && nz / len >= 0.5) {
      ++facing;
      EXPECT_GT(2 * frontPixels, logoPixels) << frontPixels << " of " << logoPixels << " pixels on the front";
    }
  }
  EXPECT_GT(facing, 40u);  // the middle of the turn, and its ends
}

// The level screen writes a number under an icon in the value font,
// right-aligned to end 28 pixels right of the icon's left side; the last
// icon stands at 320 - w (w the weapon icon's width), and below it the
// lives, and the dragon's hit points below the icon under that.
TEST(GfxContent, EveryNumberOfTheStatusDisplayIsDrawnWhole) {
  OwnPack rig(5);  // the fonts are step 5's
  ASSERT_TRUE(rig.loaded);
  static ENTITYINFO info[kEntityInfoCount];
  ASSERT_GT(EntityInfo_Load(info, (kPacks + "/misc.ypk").c_str()), 0u);
  const int32_t w = info[239].width;
  ASSERT_GT(w, 0);
  const int32_t end = 320 - w + 28;
  EXPECT_LE(end, 320) << "the numbers under the last icon reach past the screen";
  constexpr uint32_t kBackground = 0x808080;
  Y2DSurface dest;
  for (const char* text : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "47", "99", "120", "w", "2x", "3x"}) {
    SCOPED_TRACE(text);
    rig.Make(dest, kW, kH, kBackground);
    rig.g.DrawFont(&dest, 1, end - rig.g.GetFontWidth(1, text), 24, text);
    // Whole: the pixels of the number that touch what is around it (the
    // background, or the screen's edge) are all of one colour, its outline.
    auto drawn = [&](int32_t x, int32_t y) {
      return x >= 0 && y >= 0 && x < int32_t(kW) && y < int32_t(kH) && dest.GetPixel(x, y) != kBackground;
    };
    std::set<uint32_t> border;
    uint32_t pixels = 0;
    for (int32_t y = 0; y < int32_t(kH); ++y)
      for (int32_t x = 0; x < int32_t(kW); ++x) {
        if (!drawn(x, y)) continue;
        ++pixels;
        bool edge = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) edge = edge || !drawn(x + dx, y + dy);
        if (edge) border.insert(dest.GetPixel(x, y));
      }
    EXPECT_GT(pixels, 20u);
    EXPECT_EQ(1u, border.size()) << "colours where the number meets its surroundings: " << border.size();
  }
}

// --- The status display's items apart ---------------------------------------

// The box of the pixels drawn (left, top inclusive; right, bottom exclusive).
struct Box {
  int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
  bool Empty() const { return l >= r; }
  void Add(const Box& o) {
    l = std::min(l, o.l), t = std::min(t, o.t), r = std::max(r, o.r), b = std::max(b, o.b);
  }
  // At least one clear pixel between the two, across or down: pixels side
  // by side (diagonally too) read as one blob, the dark outline of one
  // running into the other's.
  bool ApartFrom(const Box& o) const { return r < o.l || o.r < l || b < o.t || o.b < t; }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "x " << b.l << ".." << b.r - 1 << ", y " << b.t << ".." << b.b - 1;
}

// The level screen with the game's own packs: graphics, the entity table,
// levels and stages.
struct StatusRig : EntityRig {
  OwnPack own{8};  // the fonts (step 5) and the sprite sheet (step 8)
  std::string levels = kPacks + "/levels.ypk", instant = kPacks + "/instant.ypk";
  static constexpr uint32_t kBackground = 0x010203;  // no picture of the game's uses it
  Y2DSurface screen;

  StatusRig() {
    EXPECT_GT(EntityInfo_Load(data->entityInfo, (kPacks + "/misc.ypk").c_str()), 0u);
    level->levelPackName = levels.c_str();
    level->instantPackName = instant.c_str();
  }
  // Pixels other than the background, in a box; Empty when none.
  Box Drawn(Y2DSurface& s) {
    Box box;
    for (int32_t y = 0; y < int32_t(kH); ++y)
      for (int32_t x = 0; x < int32_t(kW); ++x)
        if (s.GetPixel(x, y) != kBackground) box.Add(Box{x, y, x + 1, y + 1});
    return box;
  }
  template <typename Draw>
  Box Alone(const Draw& draw) {
    own.Make(screen, kW, kH, kBackground);
    draw(&screen);
    return Drawn(screen);
  }
};

// One item of the status display: its name and the box of what it draws
// where the layout puts it, over every text it can show.
struct Item {
  std::string name;
  Box box;
};

// The status display on the game's own packs, for every adventure level and
// instant stage (with the goal icon and count it shows, if any), at the
// widest values each item can show: no two items overlap or touch, but for
// the no-fire cross, which is drawn over the weapon icon. An item's box is
// that of the pixels it draws alone where the layout puts it; the level
// screen's own drawing of the display is those items drawn in turn, pixel
// for pixel, so the boxes are where the player sees the items.
TEST(GfxContent, NothingInTheStatusDisplayOverlapsAnotherOfItsItems) {
  StatusRig rig;
  ASSERT_TRUE(rig.own.loaded);
  ClassGraphics& g = rig.own.g;
  const ENTITYINFO* info = rig.data->entityInfo;
  const int32_t w = info[239].width;
  ASSERT_GT(w, 0);
  auto icon = [&](uint16_t type, int32_t x, int32_t y, int32_t shift) {
    return [&g, info, type, x, y, shift](Y2DSurface* s) {
      g.DrawSprite(s, x, y, info[type].sheetX + shift, info[type].sheetY, info[type].width, info[type].height, 1, 1,
                   0);
    };
  };
  // A value under an icon at x: right-aligned in the value font to end 28
  // pixels right of it. Its box over every text it can show.
  auto under = [&](int32_t x, int32_t y, const std::vector<std::string>& texts) {
    Box box;
    for (const std::string& text : texts)
      box.Add(rig.Alone([&](Y2DSurface* s) {
        g.DrawFont(s, 1, x + 28 - g.GetFontWidth(1, text.c_str()), y, text.c_str());
      }));
    return box;
  };
  auto numbers = [](uint32_t from, uint32_t to) {
    std::vector<std::string> texts;
    for (uint32_t v = from; v <= to; ++v) texts.push_back(std::to_string(v));
    return texts;
  };

  // The widest the items can show: the score up to 2147483647 (the level
  // score, or an instant game's best, "(High)" after it and the level score
  // under it), "CHEATER"; seconds up to 4294967 (and every digit six times),
  // seeds 0-99, lives 0-9 ("w" for each with its cheat), the harpoon's "2x",
  // "3x" and "w"; the goal count from the level's own down to 0, the
  // dragon's hit points from its own.
  const int32_t timeX = 320 - 3 * w, weaponX = 320 - 2 * w, lifeX = 320 - w;
  std::vector<std::string> seconds = {"4294967", "w"};
  for (char d = '0'; d <= '9'; ++d) seconds.push_back(std::string(6, d));
  std::vector<std::string> weaponTexts = numbers(0, 99);
  for (const char* text : {"w", "2x", "3x"}) weaponTexts.push_back(text);
  std::vector<std::string> lives = numbers(0, 9);
  lives.push_back("w");
  const int32_t h0 = g.GetFontHeight(0);
  Box topLeft = rig.Alone([&](Y2DSurface* s) { rig.level->RenderFillNumber(s, 8, 2, INT32_MAX, 6); });
  topLeft.Add(rig.Alone([&](Y2DSurface* s) { g.DrawFontColor(s, 0, 8, 2, "CHEATER", 0x0000FF); }));
  topLeft.Add(rig.Alone([&](Y2DSurface* s) {
    const uint32_t n = rig.level->RenderFillNumberColor(s, 8, 2, INT32_MAX, 6, 0x00FFFF);
    g.DrawFontColor(s, 0, int32_t(n) * g.GetFontWidth(0) + 10, 2, "(High)", 0x00FFFF);
    rig.level->RenderFillNumber(s, 8, h0 + 2, INT32_MAX, 6);
  }));
  Box weaponIcons;
  for (int32_t weapon = 0; weapon < 3; ++weapon) weaponIcons.Add(rig.Alone(icon(239, weaponX, 4, weapon * w)));
  const std::vector<Item> fixed = {
      {"score", topLeft},
      {"clock icon", rig.Alone(icon(241, timeX, 4, 0))},
      {"seconds", under(timeX, 24, seconds)},
      {"weapon icon", weaponIcons},
      {"seeds or harpoon power", under(weaponX, 24, weaponTexts)},
      {"lives icon", rig.Alone(icon(240, lifeX, 4, 0))},
      {"lives", under(lifeX, 24, lives)},
      {"no-fire cross", rig.Alone(icon(242, 320 - 2 * w + 8, 12, 0))},
  };
  for (const Item& item : fixed) EXPECT_FALSE(item.box.Empty()) << item.name;

  // Every adventure level and instant stage with a goal shown: its icon and
  // its count at every value.
  uint32_t shown = 0;
  for (uint8_t group = 0; group < 2; ++group) {
    for (uint8_t n = 1; n <= (group == 0 ? 50 : 14); ++n) {
      const std::string what = (group == 0 ? "level " : "stage ") + std::to_string(n);
      SCOPED_TRACE(what);
      rig.player.gameType = group == 0 ? GAME_ADVENTURE : GAME_INSTANT;
      const uint8_t letter = n == 1 ? INSTANT_GOLDMINE : n == 2 ? INSTANT_SKYSCRAPER : n <= 8 ? INSTANT_MARATHON
                                                                                               : INSTANT_HOTTOUR;
      rig.player.letter = group == 0 ? 0 : letter;
      rig.level->StartLevel(n);
      const uint8_t kind = rig.level->header.goalKind;
      std::vector<Item> items = fixed;
      uint32_t most = 0;
      if (kind == GOAL_HEAD) {
        most = rig.player.bossHealthMax;
        items.push_back({"dragon icon", rig.Alone(icon(238, lifeX, w + 4, 0))});
      } else if (kind == GOAL_BOUNCERS_COLLECT || kind == GOAL_COLLECT) {
        most = rig.level->header.goalCount;
        items.push_back({"goal icon", rig.Alone(icon(237, lifeX, w + 4, 0))});
      }
      if (items.size() > fixed.size()) {
        ++shown;
        items.push_back({"goal count", under(lifeX, w + 24, numbers(0, most))});
        EXPECT_FALSE(items.back().box.Empty());
      }
      for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j) {
          if (items[i].name == "weapon icon" && items[j].name == "no-fire cross") continue;  // drawn over it
          EXPECT_TRUE(items[i].box.ApartFrom(items[j].box))
              << items[i].name << " (" << items[i].box << ") and " << items[j].name << " (" << items[j].box << ")";
        }

      // The level screen draws these items where the test measured them:
      // its status display is the items drawn in turn, at their widest.
      rig.data->graphics = &g;
      for (uint8_t cheats : {0, 1}) {
        for (uint32_t c = 0; c < 6; ++c) rig.config[CFG_CHEAT_ON + c] = cheats;
        rig.player.cheater = 0;
        rig.player.timeLeft = 4294967295u;
        rig.player.weapon = cheats != 0 ? 0 : 1;
        rig.player.seeds = 99;
        rig.player.lives = 9;
        rig.player.noFireTimer = 2000;
        rig.player.collected = 0;
        rig.player.bossHealth = uint8_t(most);
        rig.player.score = 0x7FFFFFFF;
        rig.own.Make(rig.screen, kW, kH, StatusRig::kBackground);
        rig.level->RenderHUD(&rig.screen);
        Y2DSurface expected;
        rig.own.Make(expected, kW, kH, StatusRig::kBackground);
        if (rig.player.gameType == GAME_ADVENTURE) {
          rig.level->RenderFillNumber(&expected, 8, 2, INT32_MAX, 6);
        } else {
          const uint32_t best = GameCfg_Get32(rig.config, CFG_INSTANT_BEST + 4 * (rig.player.letter - '@'));
          const uint32_t chars = rig.level->RenderFillNumberColor(&expected, 8, 2, int32_t(best), 6, 0x00FFFF);
          g.DrawFontColor(&expected, 0, int32_t(chars) * g.GetFontWidth(0) + 10, 2, "(High)", 0x00FFFF);
          rig.level->RenderFillNumber(&expected, 8, h0 + 2, INT32_MAX, 6);
        }
        auto text = [&](int32_t x, int32_t y, const std::string& t) {
          g.DrawFont(&expected, 1, x + 28 - g.GetFontWidth(1, t.c_str()), y, t.c_str());
        };
        icon(241, timeX, 4, 0)(&expected);
        text(timeX, 24, cheats != 0 ? "w" : "4294967");
        icon(239, weaponX, 4, rig.player.weapon * w)(&expected);
        text(weaponX, 24, cheats != 0 ? "w" : "99");
        icon(240, lifeX, 4, 0)(&expected);
        text(lifeX, 24, cheats != 0 ? "w" : "9");
        icon(242, 320 - 2 * w + 8, 12, 0)(&expected);
        if (kind == GOAL_HEAD || kind == GOAL_BOUNCERS_COLLECT || kind == GOAL_COLLECT) {
          icon(kind == GOAL_HEAD ? 238 : 237, lifeX, w + 4, 0)(&expected);
          text(lifeX, w + 24, std::to_string(most));
        }
        uint32_t differ = 0;
        for (int32_t y = 0; y < int32_t(kH); ++y)
          for (int32_t x = 0; x < int32_t(kW); ++x) differ += rig.screen.GetPixel(x, y) != expected.GetPixel(x, y);
        EXPECT_EQ(0u, differ) << "pixels of the status display not where its items are, cheats " << int(cheats);
      }
      rig.data->graphics = nullptr;
      for (uint32_t c = 0; c < 6; ++c) rig.config[CFG_CHEAT_ON + c] = 0;
    }
  }
  EXPECT_GE(shown, 3u) << "levels and stages that show a goal";
}

}  // namespace
