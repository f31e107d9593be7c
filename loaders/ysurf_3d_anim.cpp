// Y3DSurface: the skeleton. Joints form a hierarchy in index order (a
// parent comes before its children); each holds a bind pose, the vertices
// that follow it and two tracks of key frames. Animate interpolates the
// keys, composes the poses and moves the attached vertices into
// animatedData.
#include <algorithm>
#include <cstring>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_math.h"
#include "foundation/ymod_memory.h"
#include "loaders/yldr_base.h"
#include "loaders/ysurf_3d.h"
#include "loaders/ysurf_3d_detail.h"

using namespace y3d_detail;

namespace {

// The byte size of one key. SetJointKeyFrames copies count × 16 bytes from its int32 array, so
// each key there takes four int32 entries: time, x, y, z.
constexpr uint32_t kKeyBytes = sizeof(Y3DKEYFRAME);
static_assert(kKeyBytes == 16, "a key frame is four words");

// Zeroing and then loading identity matrices with parent -1 means a joint never given properties
// acts as a root with identity matrices, no vertices and empty tracks.
void InitJoint(Y3DJOINT& j) {
  std::memset(&j, 0, sizeof j);
  ClassYMath::MatrixLoadIdentity(j.absolute);
  ClassYMath::MatrixLoadIdentity(j.relative);
  ClassYMath::MatrixLoadIdentity(j.skin);
  ClassYMath::MatrixLoadIdentity(j.posed);
  ClassYMath::MatrixLoadIdentity(j.inverse);
  j.parent = -1;
}

// The track's values at time t: the first key's up to its time, the last
// key's from its time on, and in between the linear interpolation of the
// two keys around t in 256ths. An empty track gives 0.
void Interpolate(const Y3DKEYFRAME* keys, uint32_t n, uint32_t t, int32_t out[3]) {
  out[0] = out[1] = out[2] = 0;
  if (n == 0) return;
  const int64_t time = t;
  const Y3DKEYFRAME* k = keys;
  if (time <= k[0].time) {
    out[0] = k[0].x, out[1] = k[0].y, out[2] = k[0].z;
    return;
  }
  uint32_t i = 1;
  while (i < n && k[i].time < time) ++i;
  // Every key is before t, so the last one is held.
  if (i == n) {
    out[0] = k[n - 1].x, out[1] = k[n - 1].y, out[2] = k[n - 1].z;
    return;
  }
  const Y3DKEYFRAME& a = k[i - 1];
  const Y3DKEYFRAME& b = k[i];
  const int64_t span = int64_t{b.time} - a.time;
  // f is t's place between the two keys in 256ths. For keys at times 10 and 20 and t = 15, span is
  // 10 and f = 5 × 256 / 10 = 128.
  const int64_t f = span == 0 ? 0 : (time - a.time) * 256 / span;
  const int32_t from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
  // Continuing that example, from x = 0 and to x = 100 give 0 + 100 × 128 / 256 = 50. The division
  // truncates toward zero, and Wrap32 keeps the low 32 bits.
  for (int c = 0; c < 3; ++c) out[c] = Wrap32(from[c] + (int64_t{to[c]} - from[c]) * f / 256);
}

}  // namespace

// Each joint's vertex list and keys are freed before the array that holds them. Clearing the
// pointers makes every other joint method return early until CreateJoints runs again.
void Y3DSurface::ReleaseJoints() {
  if (joints != nullptr)
    for (uint32_t i = 0; i < jointCount; ++i) {
      FreeBlock(joints[i].vertices);
      FreeBlock(joints[i].keys);
    }
  FreeBlock(joints);
  FreeBlock(animatedData);
  joints = nullptr;
  jointCount = 0;
  animatedData = nullptr;
  animated = 0;
}

// A count of 0 or above Y3DS_MAXJOINTS leaves the model with no skeleton, though it is still
// marked dirty.
void Y3DSurface::CreateJoints(uint32_t count) {
  if (!IsCreated()) return;
  ReleaseJoints();
  if (count > 0 && count <= Y3DS_MAXJOINTS) {
    joints = static_cast<Y3DJOINT*>(AllocBlock(uint64_t{count} * sizeof(Y3DJOINT)));
    if (joints != nullptr) {
      for (uint32_t i = 0; i < count; ++i) InitJoint(joints[i]);
      jointCount = count;
      // The pose buffer is as large as the whole vertex block. Animate fills it from vertexData
      // whenever skeletonDirty is set.
      animatedData = static_cast<uint8_t*>(AllocBlock(vertexDataSize));
      if (animatedData == nullptr) ReleaseJoints();  // no pose buffer, no skeleton
    }
  }
  skeletonDirty = 1;
  animated = 0;
}

void Y3DSurface::AttachJoint(uint32_t joint, const uint16_t* vertices, uint16_t count) {
  if (joints == nullptr || joint >= jointCount) return;
  // This is set even when nothing is attached, so the next Animate recopies the rest data.
  skeletonDirty = 1;
  if (vertices == nullptr) return;
  Y3DJOINT& j = joints[joint];
  // Animate writes every listed vertex into animatedData: only those the
  // model has room for are taken.
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) kept += vertices[i] < vertexCapacity ? 1 : 0;
  // vertexCount is 16 bits. A joint holding 65000 vertices that is offered 600 more rejects the
  // whole batch and keeps its old list.
  if (kept == 0 || j.vertexCount + kept > 0xFFFF) return;
  // The new list is the old one followed by the kept indices, and duplicates are not removed. When
  // one vertex is on several joints, the highest-indexed joint's transform wins, since Animate
  // writes joints in order from the rest data.
  auto* list = static_cast<uint16_t*>(AllocBlock(uint64_t{j.vertexCount + kept} * sizeof(uint16_t)));
  if (list == nullptr) return;
  if (j.vertexCount != 0) std::memcpy(list, j.vertices, size_t{j.vertexCount} * sizeof(uint16_t));
  uint32_t at = j.vertexCount;
  for (uint32_t i = 0; i < count; ++i)
    if (vertices[i] < vertexCapacity) list[at++] = vertices[i];
  FreeBlock(j.vertices);
  j.vertices = list;
  j.vertexCount = static_cast<uint16_t>(at);
}

void Y3DSurface::SetJointProperties(uint32_t joint, const YVECTOR3D* position, const YVECTOR3D* rotation,
                                    int32_t parent) {
  if (joints == nullptr || joint >= jointCount || position == nullptr || rotation == nullptr) return;
  // Poses are composed in index order: a parent must come first, which
  // also rules out cycles.
  if (parent >= 0 && static_cast<uint32_t>(parent) >= joint) return;
  if (coreData == nullptr || coreData->math == nullptr) return;
  Y3DJOINT& j = joints[joint];
  j.parent = static_cast<int16_t>(parent < 0 ? -1 : parent);
  ClassYMath::MatrixLoadIdentity(j.relative);
  coreData->math->MatrixSetRotate(static_cast<uint16_t>(rotation->x), static_cast<uint16_t>(rotation->y),
                                  static_cast<uint16_t>(rotation->z), j.relative);
  ClassYMath::MatrixSetTranslate(position->x, position->y, position->z, j.relative);
  // The parent's absolute is read as it is now, so parents must be set first. Changing a parent
  // later leaves its children's absolute and inverse unchanged.
  if (j.parent < 0) {
    std::memcpy(j.absolute, j.relative, sizeof j.absolute);
  } else {
    std::memcpy(j.absolute, joints[j.parent].absolute, sizeof j.absolute);
    ClassYMath::MatrixMultiply(j.absolute, j.relative);
  }
  // The inverse bind pose. PoseJoints forms skin = posed × inverse, which maps rest positions to
  // posed ones.
  std::memcpy(j.inverse, j.absolute, sizeof j.inverse);
  ClassYMath::MatrixReverse(j.inverse);
  skeletonDirty = 1;
}

void Y3DSurface::CreateJointKeyFrames(uint32_t joint, uint32_t positionKeys, uint32_t rotationKeys) {
  if (joints == nullptr || joint >= jointCount) return;
  Y3DJOINT& j = joints[joint];
  FreeBlock(j.keys);
  j.keys = nullptr;
  j.positionKeys = j.rotationKeys = 0;
  // The sum is taken in 64 bits so two large counts cannot wrap.
  const uint64_t total = uint64_t{positionKeys} + rotationKeys;
  if (total == 0) return;
  j.keys = static_cast<Y3DKEYFRAME*>(AllocBlock(total * kKeyBytes));
  if (j.keys == nullptr) return;
  // Unfilled keys read as time 0 with zero values.
  std::memset(j.keys, 0, static_cast<size_t>(total * kKeyBytes));
  j.positionKeys = positionKeys;
  j.rotationKeys = rotationKeys;
}

// count is in keys and is cut to the track's room. With 4 position keys and 2 rotation keys, a
// rotation call with count 5 copies 2 keys starting at key 4.
void Y3DSurface::SetJointKeyFrames(uint32_t joint, const int32_t* keys, uint32_t count, bool rotation) {
  if (joints == nullptr || count == 0 || joint >= jointCount || keys == nullptr) return;
  Y3DJOINT& j = joints[joint];
  if (j.keys == nullptr) return;
  const uint32_t room = rotation ? j.rotationKeys : j.positionKeys;
  const uint32_t n = count < room ? count : room;
  if (n != 0) std::memcpy(j.keys + (rotation ? j.positionKeys : 0), keys, size_t{n} * kKeyBytes);
}

uint32_t Y3DSurface::LdrOnJointStream(YLDR_3DCALLBACKINFO* info) {
  if (info == nullptr) return YLDR_BADARGUMENT;
  if (joints == nullptr || info->dataSize == 0 || info->data == nullptr) return YLDR_EMPTYFILE;
  // Records are four bytes: a 16-bit vertex, then a 16-bit joint. Trailing bytes are ignored.
  const uint32_t n = info->dataSize / 4;
  if (n == 0) return YLDR_OK;
  // (vertex, joint) pairs, grouped by joint with the file's order kept
  // within a joint.
  auto* pairs = static_cast<uint32_t*>(ClassYMemory::Alloc(static_cast<uint32_t>(uint64_t{n} * 4)));
  auto* run = static_cast<uint16_t*>(ClassYMemory::Alloc(static_cast<uint32_t>(uint64_t{n} * 2)));
  if (pairs == nullptr || run == nullptr) {
    ClassYMemory::DeAlloc(pairs);
    ClassYMemory::DeAlloc(run);
    return YLDR_NOMEMORY;
  }
  const auto* bytes = static_cast<const uint8_t*>(info->data);
  // The joint goes in the high half, so sorting on it groups the pairs.
  for (uint32_t i = 0; i < n; ++i) pairs[i] = uint32_t{LoadU16(bytes + 4 * i + 2)} << 16 | LoadU16(bytes + 4 * i);
  std::stable_sort(pairs, pairs + n, [](uint32_t a, uint32_t b) { return (a >> 16) < (b >> 16); });
  for (uint32_t i = 0; i < n;) {
    const uint32_t joint = pairs[i] >> 16;
    uint32_t length = 0;
    while (i < n && pairs[i] >> 16 == joint && length < 0xFFFF) run[length++] = static_cast<uint16_t>(pairs[i++]);
    AttachJoint(joint, run, static_cast<uint16_t>(length));  // ignores joints past the count
  }
  ClassYMemory::DeAlloc(pairs);
  ClassYMemory::DeAlloc(run);
  return YLDR_OK;
}

uint32_t Y3DSurface::LdrOnKeyFrameStream(YLDR_3DCALLBACKINFO* info) {
  if (info == nullptr) return YLDR_BADARGUMENT;
  if (joints == nullptr || info->jointIndex >= jointCount) return YLDR_DAMAGED;
  Y3DJOINT& j = joints[info->jointIndex];
  if (j.keys == nullptr) return YLDR_DAMAGED;
  // A keyKind of 1 selects the rotation track; any other value selects the position track.
  const bool rotation = info->keyKind == 1;
  const uint32_t track = rotation ? j.rotationKeys : j.positionKeys;
  // The batch is copied from keyIndex onward and clipped at the track's end.
  if (info->data != nullptr && info->keyIndex < track) {
    const uint64_t room = uint64_t{track - info->keyIndex} * kKeyBytes;
    const uint64_t n = info->dataSize < room ? info->dataSize : room;
    auto* dest = reinterpret_cast<uint8_t*>(j.keys + (rotation ? j.positionKeys : 0) + info->keyIndex);
    std::memcpy(dest, info->data, static_cast<size_t>(n));
  }
  // The index advances by the whole keys in the batch even when they were clipped or data was
  // null, so later batches land at their place in the file. A track of 3 with keyIndex 2 and 48
  // bytes copies 16 bytes and leaves keyIndex at 5.
  info->keyIndex += info->dataSize / kKeyBytes;
  return YLDR_OK;
}

// Tracks are interpolated for every joint before any pose is composed.
void Y3DSurface::PoseJoints(uint32_t time) {
  for (uint32_t i = 0; i < jointCount; ++i) {
    Y3DJOINT& j = joints[i];
    Interpolate(j.keys, j.keys != nullptr ? j.positionKeys : 0, time, j.posePosition);
    Interpolate(j.keys != nullptr ? j.keys + j.positionKeys : nullptr, j.keys != nullptr ? j.rotationKeys : 0, time,
                j.poseRotation);
  }
  for (uint32_t i = 0; i < jointCount; ++i) {
    Y3DJOINT& j = joints[i];
    int32_t pose[16];
    ClassYMath::MatrixLoadIdentity(pose);
    coreData->math->MatrixSetRotate(static_cast<uint16_t>(j.poseRotation[0]), static_cast<uint16_t>(j.poseRotation[1]),
                                    static_cast<uint16_t>(j.poseRotation[2]), pose);
    ClassYMath::MatrixSetTranslate(j.posePosition[0], j.posePosition[1], j.posePosition[2], pose);
    int32_t local[16];
    std::memcpy(local, j.relative, sizeof local);
    // local = relative × pose, so the keyed rotation and offset act in the joint's bind frame.
    ClassYMath::MatrixMultiply(local, pose);
    // A lower-indexed parent has already been posed in this call. A parent that is not lower is
    // treated as no parent.
    if (j.parent >= 0 && static_cast<uint32_t>(j.parent) < i) {
      std::memcpy(j.posed, joints[j.parent].posed, sizeof j.posed);
      ClassYMath::MatrixMultiply(j.posed, local);
    } else {
      std::memcpy(j.posed, local, sizeof j.posed);
    }
    std::memcpy(j.skin, j.posed, sizeof j.skin);
    ClassYMath::MatrixMultiply(j.skin, j.inverse);
  }
}

void Y3DSurface::Animate(uint32_t time) {
  if (joints == nullptr || jointCount == 0 || animatedData == nullptr) return;
  if (coreData == nullptr || coreData->math == nullptr) return;
  // The full block is copied only after skeleton changes. Vertices on no joint keep their rest
  // data, and attached ones are overwritten on each call.
  if (skeletonDirty != 0) {
    std::memcpy(animatedData, vertexData, vertexDataSize);
    skeletonDirty = 0;
  }
  PoseJoints(time);
  for (uint32_t i = 0; i < jointCount; ++i) {
    const Y3DJOINT& j = joints[i];
    const int32_t* s = j.skin;
    for (uint32_t k = 0; k < j.vertexCount; ++k) {
      const uint32_t v = j.vertices[k];
      if (v >= vertexCapacity) continue;
      const uint8_t* from = At(vertexData, positionOffset, positionStride, v);
      uint8_t* to = At(animatedData, positionOffset, positionStride, v);
      const int32_t x = LoadI32(from), y = LoadI32(from + 4), z = LoadI32(from + 8);
      // The skin elements carry 12 fraction bits. Each output coordinate sums element c of rows 0
      // to 2 times x, y, z, plus row 3 as the translation.
      for (int c = 0; c < 3; ++c)
        StoreI32(to + 4 * c,
                 Wrap32(MulShift12(s[c], x) + MulShift12(s[4 + c], y) + MulShift12(s[8 + c], z) + s[12 + c]));
      // Normals get the same rows without the translation, as signed bytes.
      if (normalOffset == -1) continue;
      // Each product is cut to 8 bits before the sum, which stays 8 bits.
      const uint8_t* nf = At(vertexData, normalOffset, normalStride, v);
      uint8_t* nt = At(animatedData, normalOffset, normalStride, v);
      const int32_t n[3] = {static_cast<int8_t>(nf[0]), static_cast<int8_t>(nf[1]), static_cast<int8_t>(nf[2])};
      for (int c = 0; c < 3; ++c)
        nt[c] = static_cast<uint8_t>(static_cast<uint8_t>(MulShift12(s[c], n[0])) +
                                     static_cast<uint8_t>(MulShift12(s[4 + c], n[1])) +
                                     static_cast<uint8_t>(MulShift12(s[8 + c], n[2])));
    }
  }
  // This marks animatedData as holding a pose. ReleaseJoints and CreateJoints clear the mark.
  animated = 1;
}
