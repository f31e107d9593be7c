#include "loaders/yldr_base.h"

ClassYLoaderBase::ClassYLoaderBase() : bigEndian(false), data(nullptr), position(0), size(0) {}

ClassYLoaderBase::~ClassYLoaderBase() = default;

uint32_t ClassYLoaderBase::Start(Y2DSurfaceBase*, void*, uint32_t, uint8_t, uint32_t) { return 3; }

uint32_t ClassYLoaderBase::Start(Y3DSurface*, void*, uint32_t, int8_t, uint32_t) { return 3; }
