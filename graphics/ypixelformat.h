// The pixel layouts live beside the kernels that pack them, so that the
// render layer below the surfaces can read them too.
#pragma once
#include "graphics/render/ypixelformat.h"
