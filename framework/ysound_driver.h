// The sound driver under ClassYSound: mixing and output of the effects and
// music the module loads and plays. ClassYSound is the only caller of the
// YSound_* functions; every one but YSound_NewDriver and
// YSound_KeepFilePointers takes the driver that YSound_NewDriver made. They
// reach the driver in use, a table of the same operations: this system's is
// the null driver (ysound_null.cpp), which accepts everything and plays
// nothing; another table can take its place while no module holds a driver.
// Main thread only.
//
// Levels and volumes run 0-255. Sounds and musics are the driver's handles,
// null when it could not make one. Channel numbers: 0-7 for sounds, 0-1 for
// music; a negative number: nothing was started.
#pragma once
#include <cstdint>

struct YSOUND_DRIVER {
  void* (*newDriver)();
  void (*freeDriver)(void* driver);
  // 0, or the driver's code when it cannot open.
  uint32_t (*open)(void* driver, uint32_t rate, uint8_t bits, bool stereo, uint32_t soundChannels,
                   uint32_t musicChannels);
  void (*close)(void* driver);
  void (*suspend)(void* driver);
  void (*resume)(void* driver);
  // True: the driver plays from the loaded data, which must stay until the
  // sound or music is freed; false: it has taken what it needs when the load
  // returns.
  bool (*keepFilePointers)();
  void* (*newSound)(void* driver);
  uint32_t (*loadSound)(void* driver, void* sound, const void* data, uint32_t size);  // 0 loaded
  void (*freeSound)(void* driver, void* sound);
  void* (*newMusic)(void* driver);
  uint32_t (*loadMusic)(void* driver, void* music, const void* data, uint32_t size);  // 0 loaded
  void (*freeMusic)(void* driver, void* music);
  void (*volumeSound)(void* driver, uint8_t volume);
  void (*volumeMusic)(void* driver, uint8_t volume);
  // The channel it plays on, or negative.
  int32_t (*playSound)(void* driver, void* sound, int32_t a, int8_t b, bool c);
  int32_t (*playMusic)(void* driver, void* music, bool c);
  void (*stopSound)(void* driver, void* sound, int32_t channel);
  void (*stopMusic)(void* driver, void* music, int32_t channel);
  void (*update)(void* driver, uint32_t elapsed);
  void (*channelSoundVolume)(void* driver, void* sound, int32_t channel, uint8_t level);
  void (*channelMusicVolume)(void* driver, void* music, int32_t channel, uint8_t level);
};

// The null driver: a handle of 1, every open and load accepted, channel 0
// for every play, nothing kept, nothing heard.
extern const YSOUND_DRIVER ysound_nulldriver;

// The table YSound_* reach from now on; null: the null driver.
void YSound_UseDriver(const YSOUND_DRIVER* driver);

void* YSound_NewDriver();
void YSound_FreeDriver(void* driver);
uint32_t YSound_Open(void* driver, uint32_t rate, uint8_t bits, bool stereo, uint32_t soundChannels,
                     uint32_t musicChannels);
void YSound_Close(void* driver);
void YSound_Suspend(void* driver);
void YSound_Resume(void* driver);
bool YSound_KeepFilePointers();
void* YSound_NewSound(void* driver);
uint32_t YSound_LoadSound(void* driver, void* sound, const void* data, uint32_t size);
void YSound_FreeSound(void* driver, void* sound);
void* YSound_NewMusic(void* driver);
uint32_t YSound_LoadMusic(void* driver, void* music, const void* data, uint32_t size);
void YSound_FreeMusic(void* driver, void* music);
void YSound_VolumeSound(void* driver, uint8_t volume);
void YSound_VolumeMusic(void* driver, uint8_t volume);
int32_t YSound_PlaySound(void* driver, void* sound, int32_t a, int8_t b, bool c);
int32_t YSound_PlayMusic(void* driver, void* music, bool c);
void YSound_StopSound(void* driver, void* sound, int32_t channel);
void YSound_StopMusic(void* driver, void* music, int32_t channel);
void YSound_Update(void* driver, uint32_t elapsed);
void YSound_ChannelSoundVolume(void* driver, void* sound, int32_t channel, uint8_t level);
void YSound_ChannelMusicVolume(void* driver, void* music, int32_t channel, uint8_t level);
