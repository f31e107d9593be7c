// Y3DSurface: the software 3D model. A block of fixed-point vertices with
// optional normals, colours and texture coordinates, a list of triangles, a
// 20.12 model matrix, an optional skeleton, and the buffers render
// preparation fills for Y2DSurface::Render (screen records and a draw list).
// Models come from the model readers through LoadModel or are built with the
// vertex and polygon setters. Main thread only.
//
// Files: ysurf_3d.cpp (layout, creation, matrices, locking, accessors),
// ysurf_3d_load.cpp (loading, reader callbacks, normals),
// ysurf_3d_anim.cpp (skeleton and key frames), ysurf_3d_render.cpp
// (projection, lighting, culling, depth sort).
#pragma once
#include <cstdint>

#include "graphics/yvector3d.h"

struct YCD;
struct YLDR_3DCALLBACKINFO;
class ClassYMemory;

// Create flags; the low byte is the callers' own.
enum : uint32_t {
  Y3DS_NONORMALS = 0x100,
  Y3DS_NOCOLORS = 0x200,
  Y3DS_NOTEXCOORDS = 0x400,
  Y3DS_PLANAR = 0x800,  // one array per component instead of interleaved vertices
};

// The largest model: triangles name their vertices with u16 indices and draw
// list entries their records with u16 indices. Joints name their parents
// with i16 indices.
constexpr uint32_t Y3DS_MAXVERTICES = 65535;
constexpr uint32_t Y3DS_MAXPOLYGONS = 65535;
constexpr uint32_t Y3DS_MAXJOINTS = 32767;

// What Lock hands a 3D driver: each component's first vertex and stride
// (null and 0 when the model has none), the triangle list and the 16.16 matrix.
struct Y3DSURFACEINFO {
  void* vertices;
  void* normals;
  void* colors;
  void* texCoords;
  uint16_t* polygons;  // three vertex indices a triangle
  int32_t* matrix;     // exportMatrix
  uint32_t vertexStride;
  uint32_t normalStride;
  uint32_t colorStride;
  uint32_t texCoordStride;
  uint8_t fixedPoint;   // 1: positions, matrix and texture coordinates are fixed point
  uint8_t hasPolygons;  // always 1: triangles are indexed through polygons
};

// One vertex as the accessors exchange it.
struct YVERTEX3D {
  int32_t x, y, z;     // position in model units
  int32_t nx, ny, nz;  // normal (the stored bytes, sign-extended)
  uint32_t color;      // 0xAABBGGRR
  int32_t u, v;        // 16.16
};

// One key frame: a time and a position (model units) or three rotation
// angles (4096 a turn). Keys of a track are in ascending time.
struct Y3DKEYFRAME {
  int32_t time;  // milliseconds
  int32_t x, y, z;
};

// One joint of a skeleton. Matrices are 20.12 in the layout of ClassYMath.
struct Y3DJOINT {
  int32_t absolute[16];  // bind pose in model space
  int32_t relative[16];  // bind pose relative to the parent
  int32_t skin[16];      // posed x inverse bind pose: bind-pose vertex to posed place
  int32_t posed[16];     // posed joint in model space
  int32_t inverse[16];   // inverse of absolute
  int32_t posePosition[3];
  int32_t poseRotation[3];
  int16_t parent;         // an earlier joint, or -1 for a root
  uint32_t positionKeys;  // keys in the position track
  uint32_t rotationKeys;  // keys in the rotation track (stored after the position keys)
  uint16_t vertexCount;
  uint16_t* vertices;  // attached vertex indices
  Y3DKEYFRAME* keys;   // position keys, then rotation keys
};

class Y3DSurface {
 public:
  Y3DSurface();
  ~Y3DSurface();
  Y3DSurface(const Y3DSurface&) = delete;
  Y3DSurface& operator=(const Y3DSurface&) = delete;

  // The component block: its memory module gives every buffer, its math
  // module the rotations, its display the lights, perspective, texture and
  // loader slots. Before Create or LoadModel.
  void LinkYCD(YCD* ycd) { coreData = ycd; }

  // An empty model (any earlier one freed first): 0 made; 4 a zero count,
  // more than 65535 vertices or triangles, or no memory module linked; 1 no
  // memory.
  uint32_t Create(uint32_t vertices, uint32_t polygons, uint32_t flags);
  void Free();
  bool IsCreated() const { return polygonCapacity != 0; }
  uint32_t VerticesInUse() const { return verticesInUse; }
  uint32_t PolygonsInUse() const { return polygonsInUse; }

  // Each puts its transform in front of the model matrix, so that it acts
  // first, in the model's own space. Angles 4096 a turn, scale factors 16.16,
  // translations in model units. Nothing before Create.
  void Rotate(int32_t x, int32_t y, int32_t z);
  void Scale(int32_t x, int32_t y, int32_t z);
  void Translate(int32_t x, int32_t y, int32_t z);
  // Back to the identity when anything changed since the last Reset.
  void Reset();

  // Describes the data (the posed copy when animated asks and a pose
  // exists) and counts the lock: 1, or 0 for no info or no model. The last
  // Unlock marks the model changed.
  uint32_t Lock(Y3DSURFACEINFO* info, bool usePose);
  void Unlock();

  // Accessors. Indices at or past the capacity are ignored.
  void GetVertex(uint32_t index, YVERTEX3D* out);
  void SetVertex(uint32_t index, int32_t x, int32_t y, int32_t z);
  void SetNormal(uint32_t index, int8_t x, int8_t y, int8_t z);  // stored x 88 / 128 without 3D hardware
  void SetColor(uint32_t index, uint32_t colour);
  void SetTexCoord(uint32_t index, int32_t u, int32_t v);
  void SetVertex(uint32_t index, const YVERTEX3D* vertex);
  void SetPolygon(uint32_t index, uint32_t a, uint32_t b, uint32_t c);
  // A triangle by vertex values: with share, each corner reuses the first
  // vertex in use that stores the same values; the others are appended.
  void SetPolygon(uint32_t index, const YVERTEX3D* a, const YVERTEX3D* b, const YVERTEX3D* c, bool share);
  void SetModelColor(uint32_t colour);

  // Loading through the display's loader slots: 0 loaded; 3 no reader took
  // the data; 4 no display linked; 7/8/2 the file did not open, is empty or
  // finds no memory; else the reader's or a callback's code. Without normals
  // from the file they are computed from the triangles. colorFormat is not
  // used.
  uint32_t LoadModel(void* data, uint32_t size, uint8_t colorFormat, int8_t scaleShift, uint32_t flags);
  uint32_t LoadModel(const char16_t* fileName, uint8_t colorFormat, int8_t scaleShift, uint32_t flags);

  // The reader callbacks (records in loaders/yldr_base.h). Each stream
  // callback stores what fits the model and advances its running index by
  // the batch's records; the texel, colour and normal streams leave their
  // index alone when the model has no such component.
  uint32_t LdrOnCreate(YLDR_3DCALLBACKINFO* info);
  uint32_t LdrOnVertexStream(YLDR_3DCALLBACKINFO* info);
  uint32_t LdrOnPolygonStream(YLDR_3DCALLBACKINFO* info);
  uint32_t LdrOnTexelStream(YLDR_3DCALLBACKINFO* info);
  uint32_t LdrOnColorStream(YLDR_3DCALLBACKINFO* info);
  uint32_t LdrOnNormalStream(YLDR_3DCALLBACKINFO* info);
  // 8 without joints or data; pairs naming vertices or joints out of range
  // are dropped.
  uint32_t LdrOnJointStream(YLDR_3DCALLBACKINFO* info);
  // 1 without joints, for a joint out of range or one without key buffer.
  uint32_t LdrOnKeyFrameStream(YLDR_3DCALLBACKINFO* info);

  // Smooth vertex normals from the triangles in use.
  void CalculateNormals();

  // The skeleton (ysurf_3d_anim.cpp). CreateJoints replaces it by count
  // fresh joints (none for 0 or more than Y3DS_MAXJOINTS) on a created model.
  void CreateJoints(uint32_t count);
  // Appends the vertices below the vertex capacity to the joint's list.
  void AttachJoint(uint32_t joint, const uint16_t* vertices, uint16_t count);
  // parent must be an earlier joint or negative (a root); other parents
  // are refused and the call does nothing.
  void SetJointProperties(uint32_t joint, const YVECTOR3D* position, const YVECTOR3D* rotation, int32_t parent);
  void CreateJointKeyFrames(uint32_t joint, uint32_t positionKeys, uint32_t rotationKeys);
  void SetJointKeyFrames(uint32_t joint, const int32_t* keys, uint32_t count, bool rotation);
  // Poses the skeleton at time milliseconds into animatedData.
  void Animate(uint32_t time);
  void ResetAnimation() { animated = 0; }

  // Transforms, projects, culls and lights the triangles in use into screen
  // records, packed in the order kept, and a draw list sorted farthest
  // first; answers the number kept. Records: x, y of corners a, b, c in
  // 12.20 screen units about the projection centre, y up; then one colour
  // (colour), three (colour and gouraud) or six texture positions in 22.10
  // texels (texture, which outranks colour). 0 also when texturing finds no
  // usable texture.
  uint32_t PrepareRender(bool light, bool colour, bool gouraud, bool texture, bool cull);

  YCD* coreData;
  Y3DJOINT* joints;
  int32_t* viewMatrix;       // 20.12, applied after the model matrix; set by the display before drawing
  int32_t modelMatrix[16];   // 20.12; elements 12-14 the translation
  int32_t exportMatrix[16];  // modelMatrix in 16.16, refreshed by Lock
  void* drawList;            // per kept triangle: u16 record index, i16 depth key; ascending after sorting
  uint16_t* polygons;        // three vertex indices a triangle
  uint8_t* vertexData;
  uint8_t* animatedData;    // the posed copy of vertexData, with a skeleton
  int32_t* screenPolygons;  // 12 words a triangle
  int32_t positionOffset;   // where each component starts in the vertex block; -1 absent
  int32_t texCoordOffset;
  int32_t normalOffset;
  int32_t colorOffset;
  uint32_t positionStride;  // bytes from one vertex's component to the next
  uint32_t texCoordStride;
  uint32_t normalStride;
  uint32_t colorStride;
  uint32_t polygonCapacity;  // 0: not created
  uint32_t vertexCapacity;
  uint32_t polygonsInUse;  // one past the highest triangle stored
  uint32_t verticesInUse;  // one past the highest vertex stored
  uint32_t jointCount;
  uint32_t vertexDataSize;
  uint32_t lockCount;
  uint8_t dirty;           // the matrix or the data changed since the last Reset
  uint8_t animated;        // animatedData holds a pose
  uint8_t normalsPending;  // LoadModel computes normals unless the reader brought some
  uint8_t skeletonDirty;   // animatedData must be refreshed from vertexData

 private:
  // The memory module that gave the buffers; they go back to it whatever
  // is linked by then.
  ClassYMemory* blockOwner;

  void* AllocBlock(uint64_t size);
  void FreeBlock(void* block);
  bool Hardware() const;  // a 3D driver is attached to the display
  void BeginWrite();      // the lock steps around every write
  void EndWrite() { Unlock(); }
  bool FixedPoint() const;  // what Lock reports in Y3DSURFACEINFO.fixedPoint
  void MultiplyModel(const int32_t m[16]);
  void ReleaseJoints();
  // The component at offset of vertex index in block base.
  uint8_t* At(uint8_t* base, int32_t offset, uint32_t stride, uint32_t index) const {
    return base + offset + static_cast<uint64_t>(stride) * index;
  }
  bool Matches(uint32_t index, const YVERTEX3D* vertex) const;
  void PoseJoints(uint32_t time);
};

// matrix = translation by (x, y, z), then matrix.
void Y3DSurface_UpdateMatrixTranslate(int32_t x, int32_t y, int32_t z, int32_t* matrix);

// Smooth vertex normals over a vertex block: for every vertex used by a
// triangle, the mean of the cross products (A - C) x (C - B) of its
// triangles, scaled to unit length and stored negated as three i8 (length
// 88 without 3D hardware, 127 with). Vertices of no triangle keep theirs.
// Triangles naming a vertex at or past vertices are skipped.
void Y3DSurface_PolygonNormals(uint8_t* block, const uint16_t* polygons, uint32_t positionOffset, uint32_t normalOffset,
                               uint32_t vertices, uint32_t polygonCount, uint32_t positionStride, uint32_t normalStride,
                               bool hardware);

// Scales (x, y, z) to length 16384 (2.14), the components first shifted
// right by preShift when it is not 0; a vector shorter than 1 becomes zero.
void Y3DSurface_Normalize_exp(int32_t& x, int32_t& y, int32_t& z, int32_t preShift);

// The projection of one point: d = 0x800000 / (32768 - z) (z = -32768
// divides by 65537); out = (d x scale x coordinate) >> 1, the unit 12.20
// screen pixels when scale is the display's perspective. Returns d: negative
// beyond the eye plane, whose points mirror; a z of 32768 (on the eye plane,
// where PrepareRender drops the triangle) projects to (0, 0) and returns 0.
int32_t Y3DSurface_Perspective_exp(int32_t& outX, int32_t& outY, int32_t x, int32_t y, int32_t z, int32_t scale);
