// ClassYarv: the hooks of input recording and playback. The framework calls
// them for every frame and input event; recording and playback are started
// by operations of their own (StartRecording, PlayRecording) that this
// program does not have yet, so the hooks only end what claims to run.
#include "framework/yarvframe.h"

void Yarv_AddRecordEvent(uint8_t* buffer, bool& recording, uint8_t, int32_t, int32_t, int32_t) {
  (void)buffer;
  recording = false;
}

void ClassYarv::PlayRecordingLoop(uint32_t) { playback = nullptr; }
