// The SDL2 window front of the host build (cwindow_sdl.cpp). Linking it is
// enough: it registers itself with the host window back end. The read-back
// is for tests: what the window shows now.
#pragma once
#include <cstdint>
#include <vector>

// The window's pixels as 0x00RRGGBB rows; false when no window is open.
bool ycSdlReadWindow(std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height);
