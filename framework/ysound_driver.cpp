// The YSound_* functions: each reaches the driver table in use.
#include "framework/ysound_driver.h"

namespace {

// Starts at the null driver, so every YSound_* call reaches a table even when YSound_UseDriver is
// never called.
const YSOUND_DRIVER* g_driver = &ysound_nulldriver;

}  // namespace

// A null argument falls back to the null driver, which keeps g_driver non-null and spares every
// forwarder below a check. Switching while a module holds a driver would hand handles made by one
// table to another table's functions.
void YSound_UseDriver(const YSOUND_DRIVER* driver) { g_driver = driver != nullptr ? driver : &ysound_nulldriver; }

// Each forwarder reads g_driver when it is called, so a switch applies from the next call on;
// arguments and results pass through unchanged.
void* YSound_NewDriver() { return g_driver->newDriver(); }
void YSound_FreeDriver(void* driver) { g_driver->freeDriver(driver); }
uint32_t YSound_Open(void* driver, uint32_t rate, uint8_t bits, bool stereo, uint32_t soundChannels,
                     uint32_t musicChannels) {
  return g_driver->open(driver, rate, bits, stereo, soundChannels, musicChannels);
}
void YSound_Close(void* driver) { g_driver->close(driver); }
void YSound_Suspend(void* driver) { g_driver->suspend(driver); }
void YSound_Resume(void* driver) { g_driver->resume(driver); }
// Asks the table in use, not a driver handle, so its answer holds for every driver that table
// makes.
bool YSound_KeepFilePointers() { return g_driver->keepFilePointers(); }
void* YSound_NewSound(void* driver) { return g_driver->newSound(driver); }
uint32_t YSound_LoadSound(void* driver, void* sound, const void* data, uint32_t size) {
  return g_driver->loadSound(driver, sound, data, size);
}
void YSound_FreeSound(void* driver, void* sound) { g_driver->freeSound(driver, sound); }
void* YSound_NewMusic(void* driver) { return g_driver->newMusic(driver); }
uint32_t YSound_LoadMusic(void* driver, void* music, const void* data, uint32_t size) {
  return g_driver->loadMusic(driver, music, data, size);
}
void YSound_FreeMusic(void* driver, void* music) { g_driver->freeMusic(driver, music); }
void YSound_VolumeSound(void* driver, uint8_t volume) { g_driver->volumeSound(driver, volume); }
void YSound_VolumeMusic(void* driver, uint8_t volume) { g_driver->volumeMusic(driver, volume); }
// The driver's channel, or a negative value, is returned as is for ClassYSound to record or treat
// as a refusal.
int32_t YSound_PlaySound(void* driver, void* sound, int32_t a, int8_t b, bool c) {
  return g_driver->playSound(driver, sound, a, b, c);
}
int32_t YSound_PlayMusic(void* driver, void* music, bool c) { return g_driver->playMusic(driver, music, c); }
void YSound_StopSound(void* driver, void* sound, int32_t channel) { g_driver->stopSound(driver, sound, channel); }
void YSound_StopMusic(void* driver, void* music, int32_t channel) { g_driver->stopMusic(driver, music, channel); }
void YSound_Update(void* driver, uint32_t elapsed) { g_driver->update(driver, elapsed); }
// Levels pass through unscaled in 0-255, the level ClassYSound computes for a fade.
void YSound_ChannelSoundVolume(void* driver, void* sound, int32_t channel, uint8_t level) {
  g_driver->channelSoundVolume(driver, sound, channel, level);
}
void YSound_ChannelMusicVolume(void* driver, void* music, int32_t channel, uint8_t level) {
  g_driver->channelMusicVolume(driver, music, channel, level);
}
