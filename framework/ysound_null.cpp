// The null sound driver: this system plays its audio through the sound
// library, not through ClassYSound. It accepts every call, answers a handle
// of 1 and channel 0, keeps nothing and makes no sound.
#include "framework/ysound_driver.h"

namespace {

void* const kHandle = reinterpret_cast<void*>(1);

void* NewHandle() { return kHandle; }
void* NewHandleOf(void*) { return kHandle; }
void Nothing(void*) {}
uint32_t OpenNull(void*, uint32_t, uint8_t, bool, uint32_t, uint32_t) { return 0; }
bool KeepNothing() { return false; }
uint32_t LoadNull(void*, void*, const void*, uint32_t) { return 0; }
void FreeNull(void*, void*) {}
void VolumeNull(void*, uint8_t) {}
int32_t PlaySoundNull(void*, void*, int32_t, int8_t, bool) { return 0; }
int32_t PlayMusicNull(void*, void*, bool) { return 0; }
void StopNull(void*, void*, int32_t) {}
void UpdateNull(void*, uint32_t) {}
void LevelNull(void*, void*, int32_t, uint8_t) {}

}  // namespace

const YSOUND_DRIVER ysound_nulldriver = {
    NewHandle,      // newDriver
    Nothing,        // freeDriver
    OpenNull,       // open
    Nothing,        // close
    Nothing,        // suspend
    Nothing,        // resume
    KeepNothing,    // keepFilePointers
    NewHandleOf,    // newSound
    LoadNull,       // loadSound
    FreeNull,       // freeSound
    NewHandleOf,    // newMusic
    LoadNull,       // loadMusic
    FreeNull,       // freeMusic
    VolumeNull,     // volumeSound
    VolumeNull,     // volumeMusic
    PlaySoundNull,  // playSound
    PlayMusicNull,  // playMusic
    StopNull,       // stopSound
    StopNull,       // stopMusic
    UpdateNull,     // update
    LevelNull,      // channelSoundVolume
    LevelNull,      // channelMusicVolume
};
