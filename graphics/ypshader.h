// The ready-made pixel shaders for Y2DSurface::BltPixelShader. Colours are
// 0x00RRGGBB; x, y and param are not used.
#pragma once
#include <cstdint>

#include "graphics/ysurf_2d.h"

uint32_t YPShader_AND(uint32_t destination, uint32_t source, uint32_t x, uint32_t y, int32_t param);
uint32_t YPShader_OR(uint32_t destination, uint32_t source, uint32_t x, uint32_t y, int32_t param);
uint32_t YPShader_XOR(uint32_t destination, uint32_t source, uint32_t x, uint32_t y, int32_t param);
// The source's grey, (red + green + blue) / 3, in all three channels; the
// destination is not used.
uint32_t YPShader_Grayscale(uint32_t destination, uint32_t source, uint32_t x, uint32_t y, int32_t param);
