/*
 * Null 3D driver: every function ignores its arguments and either does nothing or returns a fixed
 * answer. No function keeps state, so calls may come in any order. A null handle from
 * YarvGL_NewDriver is accepted by every function that takes one.
 */
#include "graphics/yarvgl.h"

#include "graphics/ydsp_result.h"

uint32_t YarvGL_Use() { return 0; }
uint32_t YarvGL_FixedPoint() { return 1; }
void* YarvGL_NewDriver() { return nullptr; }
void YarvGL_FreeDriver(void*) {}
// Fails with YDSP_NODRIVER whatever window, video type or size is asked for.
uint32_t YarvGL_Open(void*, void*, uint8_t, uint32_t, uint32_t, bool) { return YDSP_NODRIVER; }
void YarvGL_Close(void*) {}
void YarvGL_UpdateDisplay(void*) {}
void YarvGL_Suspend(void*) {}
void YarvGL_Resume(void*) {}
void YarvGL_Flip(void*) {}
uint8_t YarvGL_GetVideoType(void*) { return 0; }
// Writes neither output, so the caller reads back exactly what it put in.
void YarvGL_GetVideoSize(void*, uint32_t&, uint32_t&) {}
uint32_t YarvGL_GenTexture(void*) { return 0; }
void YarvGL_DeleteTexture(void*, uint32_t) {}
void YarvGL_SelectTexture(void*, uint32_t) {}
// Nothing is uploaded; the call answers YDSP_UNSUPPORTED, including for texture 0 from
// YarvGL_GenTexture.
uint32_t YarvGL_UpdateTextureData(void*, uint32_t, uint32_t, uint32_t, tagRECT*, uint8_t, uint8_t, void*, bool) {
  return YDSP_UNSUPPORTED;
}
void YarvGL_EnableLight(void*, uint8_t, bool) {}
void YarvGL_LightPosition(void*, uint8_t, int32_t, int32_t, int32_t) {}
void YarvGL_LightIntensity(void*, uint8_t, uint32_t, uint32_t, uint32_t) {}
void YarvGL_SetColor(void*, uint32_t, uint8_t) {}
void YarvGL_SetShading(void*, uint8_t) {}
void YarvGL_UseTexturing(void*, bool) {}
void YarvGL_Ortho(void*, int32_t*) {}
void YarvGL_Perspective(void*, int32_t*) {}
void YarvGL_PushMatrix(void*) {}
void YarvGL_PopMatrix(void*) {}
void YarvGL_LoadIdentity(void*) {}
void YarvGL_MultiplyMatrix(void*, void*) {}
void YarvGL_Translate(void*, int32_t, int32_t, int32_t) {}
void YarvGL_Rotate(void*, int32_t, int32_t, int32_t) {}
void YarvGL_Scale(void*, int32_t, int32_t, int32_t) {}
// Draws nothing: the matrix, light and colour calls above leave no state for a model to use.
void YarvGL_RenderModel(void*, void**, int32_t*, uint32_t, bool, bool) {}
