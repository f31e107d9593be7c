// Skeletal animation: key-frame interpolation against its exact cases and
// doubles, a joint hierarchy posed against double-precision matrices, joint
// batches, and the guards of the skeleton's operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/loaders/model_rig.h"

namespace {

class ModelAnimTest : public ModelTest {
 protected:
  YVERTEX3D Posed(uint32_t i) {
    Y3DSURFACEINFO info;
    model.Lock(&info, true);
    const uint8_t* p = static_cast<const uint8_t*>(info.vertices) + size_t{info.vertexStride} * i;
    YVERTEX3D v{};
    std::memcpy(&v.x, p, 12);
    if (info.normals != nullptr) {
      const auto* n = static_cast<const int8_t*>(info.normals) + size_t{info.normalStride} * i;
      v.nx = n[0], v.ny = n[1], v.nz = n[2];
    }
    model.Unlock();
    return v;
  }
  void Keys(uint32_t joint, std::vector<Y3DKEYFRAME> positions, std::vector<Y3DKEYFRAME> rotations) {
    model.CreateJointKeyFrames(joint, uint32_t(positions.size()), uint32_t(rotations.size()));
    const auto words = [](std::vector<Y3DKEYFRAME>& keys) { return keys.empty() ? nullptr : &keys[0].time; };
    model.SetJointKeyFrames(joint, words(positions), uint32_t(positions.size()), false);
    model.SetJointKeyFrames(joint, words(rotations), uint32_t(rotations.size()), true);
  }
};

TEST_F(ModelAnimTest, ARootMovesItsVerticesAlongThePositionTrack) {
  ASSERT_EQ(0u, model.Create(3, 1, 0));
  for (uint32_t i = 0; i < 3; ++i) model.SetVertex(i, 100 * int32_t(i), 7, -3);
  model.CreateJoints(1);
  const YVECTOR3D zero{0, 0, 0};
  model.SetJointProperties(0, &zero, &zero, -1);
  const uint16_t attached[2] = {0, 2};
  model.AttachJoint(0, attached, 2);
  Keys(0, {{0, 0, 0, 0}, {1000, 4096, 0, 0}}, {});
  struct Case {
    uint32_t time;
    int32_t dx;
  } cases[] = {{500, 2048}, {2000, 4096}, {0, 0}, {250, 1024}, {999, 4080}};
  for (const Case& c : cases) {
    model.Animate(c.time);
    EXPECT_EQ(c.dx, Posed(0).x) << c.time;
    EXPECT_EQ(200 + c.dx, Posed(2).x) << c.time;
    EXPECT_EQ(7, Posed(2).y);
    EXPECT_EQ(100, Posed(1).x) << "attached to no joint";
  }
  model.ResetAnimation();
  EXPECT_EQ(0, Posed(0).x) << "the unposed vertices again";
  YVERTEX3D v;
  model.GetVertex(2, &v);
  EXPECT_EQ(200, v.x) << "the model's own vertices never move";
}

// Positions between keys: the linear interpolation in 256ths of the span,
// within one 256th of the step (plus one) of the exact line; 64-bit
// products, so that steps of 2^31 do not wrap.
TEST_F(ModelAnimTest, InterpolationFollowsTheKeysWithin256ths) {
  ASSERT_EQ(0u, model.Create(1, 1, 0));
  model.CreateJoints(1);
  ClassYMath dice;
  dice.SetRandSeed(1234);
  std::vector<Y3DKEYFRAME> keys;
  int32_t time = 40;
  for (int k = 0; k < 12; ++k) {
    keys.push_back({time, dice.Rand(-(1 << 30), 1 << 30), dice.Rand(-5000, 5000), k == 5 ? INT32_MIN : INT32_MAX});
    time += dice.Rand(1, 3000);
  }
  keys[3].time = keys[2].time;  // two keys at one time
  Keys(0, keys, {});
  for (int i = 0; i < 300; ++i) {
    const uint32_t t = uint32_t(dice.Rand(0, time + 500));
    model.Animate(t);
    const int32_t* got = model.joints[0].posePosition;
    double expected[3];
    double step[3] = {0, 0, 0};
    if (int64_t(t) <= keys[0].time) {
      expected[0] = keys[0].x, expected[1] = keys[0].y, expected[2] = keys[0].z;
    } else if (int64_t(t) >= keys.back().time) {
      expected[0] = keys.back().x, expected[1] = keys.back().y, expected[2] = keys.back().z;
    } else {
      size_t k = 1;
      while (keys[k].time < int64_t(t)) ++k;
      const double f = double(int64_t(t) - keys[k - 1].time) / (int64_t(keys[k].time) - keys[k - 1].time);
      const double a[3] = {double(keys[k - 1].x), double(keys[k - 1].y), double(keys[k - 1].z)};
      const double b[3] = {double(keys[k].x), double(keys[k].y), double(keys[k].z)};
      for (int c = 0; c < 3; ++c) {
        expected[c] = a[c] + (b[c] - a[c]) * f;
        step[c] = std::fabs(b[c] - a[c]);
      }
    }
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(expected[c], got[c], step[c] / 256 + 1) << t << " " << c;
  }
}

// A root and a child with bind rotations, turned and moved by their keys:
// the posed vertices against the same poses composed in doubles (row
// vectors: x' = x R + t; a joint's pose acts before its bind transform,
// a child's before its parent's). The pose values are the keys'
// interpolation in 256ths. Tolerance: 0.6 % of the reach (14000 units)
// plus 4: every 20.12 product rounds down, and a child's skin passes
// through six matrix products; a wrong order of composition is off by
// thousands.
TEST_F(ModelAnimTest, AHierarchyPosesLikeDoublePrecisionMatrices) {
  const double turn = 2 * std::acos(-1.0) / 4096;
  using M = std::array<double, 16>;
  auto mul = [](const M& a, const M& b) {
    M c{};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) c[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return c;
  };
  // About x, then y, then z; then the translation.
  auto transform = [&](const int32_t r[3], const int32_t t[3]) {
    const double ax = r[0] * turn, ay = r[1] * turn, az = r[2] * turn;
    const M rx = {1, 0, 0, 0, 0, std::cos(ax), std::sin(ax), 0, 0, -std::sin(ax), std::cos(ax), 0, 0, 0, 0, 1};
    const M ry = {std::cos(ay), 0, -std::sin(ay), 0, 0, 1, 0, 0, std::sin(ay), 0, std::cos(ay), 0, 0, 0, 0, 1};
    const M rz = {std::cos(az), std::sin(az), 0, 0, -std::sin(az), std::cos(az), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    M m = mul(mul(rx, ry), rz);
    m[12] = t[0], m[13] = t[1], m[14] = t[2];
    return m;
  };
  auto inverse = [](const M& m) {  // a rotation and a translation
    M r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[4 * i + j] = m[4 * j + i];
    for (int j = 0; j < 3; ++j) r[12 + j] = -(m[12] * r[j] + m[13] * r[4 + j] + m[14] * r[8 + j]);
    r[15] = 1;
    return r;
  };

  ASSERT_EQ(0u, model.Create(6, 4, 0));
  const int32_t bar[6][2] = {{0, 0}, {0, 4096}, {4096, 0}, {4096, 4096}, {8192, 0}, {8192, 4096}};
  for (uint32_t i = 0; i < 6; ++i) model.SetVertex(i, bar[i][0], bar[i][1], 1000);
  model.CreateJoints(2);
  const int32_t bindRotation[2][3] = {{0, 200, 0}, {0, 0, 256}}, bindPosition[2][3] = {{10, -20, 30}, {4096, 0, 0}};
  for (uint32_t j = 0; j < 2; ++j) {
    const YVECTOR3D r{bindRotation[j][0], bindRotation[j][1], bindRotation[j][2]};
    const YVECTOR3D p{bindPosition[j][0], bindPosition[j][1], bindPosition[j][2]};
    model.SetJointProperties(j, &p, &r, int32_t(j) - 1);
  }
  const uint16_t rootVertices[4] = {0, 1, 2, 3}, tipVertices[2] = {4, 5};
  model.AttachJoint(0, rootVertices, 4);
  model.AttachJoint(1, tipVertices, 2);
  Keys(0, {{0, 0, 0, 0}, {1000, 0, 4096, -2000}}, {{0, 0, 0, 0}, {1000, 300, 0, 1024}});
  Keys(1, {{0, 0, 0, 0}}, {{0, 0, 0, 0}, {500, 0, 700, 512}, {1000, 0, 0, 0}});

  for (uint32_t time : {0u, 250u, 500u, 777u, 1000u, 1500u}) {
    model.Animate(time);
    M posed[2], skin[2];
    for (uint32_t j = 0; j < 2; ++j) {
      const Y3DJOINT& joint = model.joints[j];
      const M relative = transform(bindRotation[j], bindPosition[j]);
      const M absolute = j == 0 ? relative : mul(relative, transform(bindRotation[0], bindPosition[0]));
      const M local = mul(transform(joint.poseRotation, joint.posePosition), relative);
      posed[j] = j == 0 ? local : mul(local, posed[0]);
      skin[j] = mul(inverse(absolute), posed[j]);
    }
    for (uint32_t i = 0; i < 6; ++i) {
      const M& s = skin[i < 4 ? 0 : 1];
      const double p[3] = {double(bar[i][0]), double(bar[i][1]), 1000};
      const YVERTEX3D got = Posed(i);
      const int32_t g[3] = {got.x, got.y, got.z};
      for (int c = 0; c < 3; ++c) {
        const double expected = p[0] * s[c] + p[1] * s[4 + c] + p[2] * s[8 + c] + s[12 + c];
        EXPECT_NEAR(expected, g[c], 0.006 * 14000 + 4) << "time " << time << " vertex " << i << " axis " << c;
      }
    }
  }
  // At time 0 every pose is the bind pose: nothing moves, up to the
  // rounding of the bind pose and its inverse (0.3 %).
  model.Animate(0);
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(bar[i][0], Posed(i).x, 0.003 * 8192 + 2) << i;
    EXPECT_NEAR(bar[i][1], Posed(i).y, 0.003 * 8192 + 2) << i;
  }
}

TEST_F(ModelAnimTest, NormalsTurnWithTheirJoint) {
  ASSERT_EQ(0u, model.Create(2, 1, 0));
  model.SetNormal(0, 127, 0, 0);  // stored 87
  model.SetNormal(1, 0, 0, -128);
  model.CreateJoints(1);
  const YVECTOR3D zero{0, 0, 0};
  model.SetJointProperties(0, &zero, &zero, -1);
  const uint16_t both[2] = {0, 1};
  model.AttachJoint(0, both, 2);
  Keys(0, {{0, 0, 0, 0}}, {{0, 0, 0, 1024}});  // a quarter turn about z
  model.Animate(10);
  EXPECT_NEAR(0, Posed(0).nx, 1);
  EXPECT_NEAR(87, Posed(0).ny, 1);
  EXPECT_EQ(-88, Posed(1).nz);
}

TEST_F(ModelAnimTest, JointBatchesAttachByJointInFileOrder) {
  ASSERT_EQ(0u, model.Create(8, 1, 0));
  model.CreateJoints(2);
  const uint16_t pairs[] = {5, 1, 3, 0, 4, 1, 6, 9, 9, 0, 7, 1};  // joint 9 does not exist, vertex 9 neither
  YLDR_3DCALLBACKINFO info{};
  info.data = const_cast<uint16_t*>(pairs);
  info.dataSize = sizeof pairs;
  EXPECT_EQ(0u, model.LdrOnJointStream(&info));
  const Y3DJOINT* j = model.joints;
  EXPECT_EQ((std::vector<uint16_t>{3}), std::vector<uint16_t>(j[0].vertices, j[0].vertices + j[0].vertexCount));
  EXPECT_EQ((std::vector<uint16_t>{5, 4, 7}), std::vector<uint16_t>(j[1].vertices, j[1].vertices + j[1].vertexCount));
  EXPECT_EQ(1, model.skeletonDirty);
  info.dataSize = 0;
  EXPECT_EQ(8u, model.LdrOnJointStream(&info));
  Y3DSurface bare;
  rig.Link(bare);
  ASSERT_EQ(0u, bare.Create(2, 1, 0));
  info.dataSize = 4;
  EXPECT_EQ(8u, bare.LdrOnJointStream(&info)) << "no joints";
}

TEST_F(ModelAnimTest, TheSkeletonsGuards) {
  ASSERT_EQ(0u, model.Create(4, 1, 0));
  model.CreateJoints(3);
  ASSERT_EQ(3u, model.jointCount);
  for (uint32_t j = 0; j < 3; ++j) {
    EXPECT_EQ(4096, model.joints[j].inverse[0]) << "every matrix starts as the identity";
    EXPECT_EQ(4096, model.joints[j].posed[10]);
    EXPECT_EQ(-1, model.joints[j].parent);
  }
  // Parents come first: a joint's own index, a later joint and one past
  // the count are refused.
  const YVECTOR3D p{1, 2, 3}, r{0, 0, 0};
  model.SetJointProperties(1, &p, &r, 1);
  model.SetJointProperties(1, &p, &r, 2);
  model.SetJointProperties(2, &p, &r, 70000);
  EXPECT_EQ(-1, model.joints[1].parent);
  EXPECT_EQ(0, model.joints[1].relative[12]);
  model.SetJointProperties(2, &p, &r, 0);
  EXPECT_EQ(0, model.joints[2].parent);
  EXPECT_EQ(1, model.joints[2].absolute[12]);
  model.SetJointProperties(3, &p, &r, -1);  // no such joint
  // Bind positions at the ends of the range (a file's saturated floats)
  // wrap instead of overflowing.
  const YVECTOR3D far{INT32_MIN, INT32_MAX, INT32_MIN};
  model.SetJointProperties(1, &far, &r, 0);
  EXPECT_EQ(INT32_MIN, model.joints[1].relative[12]);
  EXPECT_EQ(INT32_MIN, model.joints[1].inverse[12]) << "-(-2^31) wraps to itself";

  // Vertices past the capacity are not attached.
  const uint16_t vertices[4] = {3, 4, 65535, 0};
  model.AttachJoint(0, vertices, 4);
  EXPECT_EQ(2, model.joints[0].vertexCount);
  model.AttachJoint(5, vertices, 4);

  // Tracks without keys pose nothing, whatever the other track holds.
  model.CreateJointKeyFrames(0, 0, 2);
  const Y3DKEYFRAME turn[2] = {{0, 0, 0, 0}, {100, 0, 0, 1024}};
  model.SetJointKeyFrames(0, &turn[0].time, 5, true);  // more than the track holds: two copied
  model.SetJointKeyFrames(0, &turn[0].time, 1, false);
  model.Animate(50);
  EXPECT_EQ(0, model.joints[0].posePosition[0]);
  EXPECT_EQ(512, model.joints[0].poseRotation[2]);

  // Key-frame batches: only into tracks that exist, never past them.
  YLDR_3DCALLBACKINFO info{};
  const Y3DKEYFRAME batch[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  info.data = const_cast<Y3DKEYFRAME*>(batch);
  info.dataSize = sizeof batch;
  info.keyKind = 1;
  info.keyIndex = 1;
  EXPECT_EQ(0u, model.LdrOnKeyFrameStream(&info));
  EXPECT_EQ(4u, info.keyIndex);
  EXPECT_EQ(1, model.joints[0].keys[1].time);
  info.jointIndex = 1;
  EXPECT_EQ(1u, model.LdrOnKeyFrameStream(&info)) << "no key buffer";
  info.jointIndex = 3;
  EXPECT_EQ(1u, model.LdrOnKeyFrameStream(&info)) << "no such joint";

  // A second skeleton replaces the first; none removes it.
  const uint32_t before = rig.memory.InUse();
  model.CreateJoints(2);
  EXPECT_EQ(2u, model.jointCount);
  EXPECT_EQ(nullptr, model.joints[0].keys);
  model.CreateJoints(0);
  EXPECT_EQ(nullptr, model.joints);
  EXPECT_EQ(0u, model.jointCount);
  EXPECT_EQ(nullptr, model.animatedData);
  EXPECT_LT(rig.memory.InUse(), before);
  model.CreateJoints(Y3DS_MAXJOINTS + 1);
  EXPECT_EQ(0u, model.jointCount);
  model.Animate(10);  // no skeleton: nothing
}

}  // namespace
