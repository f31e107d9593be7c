// Helpers of the display's own files and of its operations built with the
// 3D model (loaders/ysurf_3d_display.cpp).
#pragma once
#include "platform/ytypes.h"

namespace ydsp_detail {

// An 8-bit file name, widened byte by byte; false when it does not fit.
bool WidenName(const char* name, char16_t (&out)[YC_MAXPATH]);

}  // namespace ydsp_detail
