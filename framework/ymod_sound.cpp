#include "framework/ymod_sound.h"

ClassYSound::ClassYSound() : driver(nullptr), open(0), suspended(0), muted(0) {}

ClassYSound::~ClassYSound() { Close(); }

void ClassYSound::Close() {
  if (driver == nullptr) return;
  open = 0;
  driver = nullptr;
}

void ClassYSound::Suspend() { suspended = 1; }

void ClassYSound::Resume() {
  if (muted) return;
  suspended = 0;
}

void ClassYSound::Update(uint32_t) {}
