// The 3D driver interface. This program carries the null driver: YarvGL_Use
// answers 0, so the display never makes a driver, ClassYDisplay.gl stays null
// and every display operation takes its software path. The functions exist
// because the display calls some of them unconditionally and tests the
// answers of others. All but the first three take the driver handle first.
#pragma once
#include <cstdint>

#include "foundation/yrect.h"

uint32_t YarvGL_Use();         // 0: no driver
uint32_t YarvGL_FixedPoint();  // 1
void* YarvGL_NewDriver();      // null
void YarvGL_FreeDriver(void* driver);
uint32_t YarvGL_Open(void* driver, void* window, uint8_t videoType, uint32_t width, uint32_t height, bool flag);  // 10
void YarvGL_Close(void* driver);
void YarvGL_UpdateDisplay(void* driver);
void YarvGL_Suspend(void* driver);
void YarvGL_Resume(void* driver);
void YarvGL_Flip(void* driver);
uint8_t YarvGL_GetVideoType(void* driver);  // 0
void YarvGL_GetVideoSize(void* driver, uint32_t& width, uint32_t& height);  // outputs untouched
uint32_t YarvGL_GenTexture(void* driver);  // 0: no handle
void YarvGL_DeleteTexture(void* driver, uint32_t texture);
void YarvGL_SelectTexture(void* driver, uint32_t texture);
uint32_t YarvGL_UpdateTextureData(void* driver, uint32_t texture, uint32_t width, uint32_t height, tagRECT* rect,
                                  uint8_t videoType, uint8_t option, void* pixels, bool flag);  // 3
void YarvGL_EnableLight(void* driver, uint8_t light, bool on);
void YarvGL_LightPosition(void* driver, uint8_t light, int32_t x, int32_t y, int32_t z);
void YarvGL_LightIntensity(void* driver, uint8_t light, uint32_t colour1, uint32_t colour2, uint32_t colour3);
void YarvGL_SetColor(void* driver, uint32_t colour, uint8_t option);
void YarvGL_SetShading(void* driver, uint8_t shading);
void YarvGL_UseTexturing(void* driver, bool on);
void YarvGL_Ortho(void* driver, int32_t* parameters);
void YarvGL_Perspective(void* driver, int32_t* parameters);
void YarvGL_PushMatrix(void* driver);
void YarvGL_PopMatrix(void* driver);
void YarvGL_LoadIdentity(void* driver);
void YarvGL_MultiplyMatrix(void* driver, void* matrix);
void YarvGL_Translate(void* driver, int32_t x, int32_t y, int32_t z);
void YarvGL_Rotate(void* driver, int32_t x, int32_t y, int32_t z);
void YarvGL_Scale(void* driver, int32_t x, int32_t y, int32_t z);
void YarvGL_RenderModel(void* driver, void** components, int32_t* strides, uint32_t count, bool flag1, bool flag2);
