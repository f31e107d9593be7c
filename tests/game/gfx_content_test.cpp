// The game's own packs through the graphics service. The loading screen's
// turning logo, drawn as the game draws it (back faces culled, the rest
// painted far to near) at every angle of its turn, against a
// depth-buffered drawing of the whole model made here from the model's own
// vertices: the same face shows at every pixel, and where the front is
// turned to the viewer it, not the sides, makes most of the picture, so
// the letters read. And the numbers of the status display, right-aligned
// under their icons as the level screen draws them: whole, outlined all
// round, the last one at the screen's edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "game/entinfo.h"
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

}  // namespace
