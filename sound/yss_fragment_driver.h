// The work every output driver shares: validating the format, sizing the ring
// of 20 ms fragments, the writer thread that mixes one fragment at a time under
// the sound lock and writes it, the pause and quit flags, and holding a device
// that does not block to real time. A back end only opens, writes and closes
// its device (yssGP2X for the OSS device, the host drivers beside it).
#pragma once
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "sound/yss_driver.h"

class yssFragmentDriver : public yssDriver {
 public:
  yssFragmentDriver();
  // Concrete drivers call shutdown() in their own destructors: the writer
  // thread calls back into the back end, which is gone by the time this runs.
  ~yssFragmentDriver() override;
  yssFragmentDriver(const yssFragmentDriver&) = delete;
  yssFragmentDriver& operator=(const yssFragmentDriver&) = delete;

  int open(AudioSpec* spec, unsigned int samples, yssAudioCallback callback, void* user) override;
  int close() override;
  void enterCriticalSection() override { lock_.lock(); }
  void leaveCriticalSection() override { lock_.unlock(); }
  // Waits for a pass already mixing or writing, so that nothing is mixed or
  // written once it returns. Never with the sound lock held (the pass may be
  // waiting for it), nor from the mixing callback.
  void suspend() override;
  void resume() override { paused_.store(0); }

  bool opened() const { return opened_ != 0; }
  bool paused() const { return paused_.load() != 0; }
  uint32_t fragmentCount() const { return fragmentCount_; }
  uint32_t fragmentIndex() const { return fragmentIndex_; }
  uint32_t fragmentBytes() const { return fragmentBytes_; }
  uint32_t frameBytes() const { return frameBytes_; }
  uint32_t ringBytes() const { return ringBytes_; }
  const AudioSpec& spec() const { return spec_; }

  // The writer thread; argument the driver. Null argument: returns at once.
  static void* gp2xThreadProc(void* driver);

  static constexpr uint32_t kMaxRingBytes = 16u << 20;

 protected:
  // Back end. openDevice runs on the caller's thread during open (0 or an
  // open code); writeDevice on the writer thread (true when the device took
  // every byte); closeDevice after the writer thread has ended.
  virtual int openDevice() = 0;
  virtual bool writeDevice(const uint8_t* bytes, uint32_t count) = 0;
  virtual void closeDevice() = 0;
  // False for a driver that is pumped by its owner instead of a thread.
  virtual bool threaded() const { return true; }
  // False when the device may take fragments as fast as they are mixed.
  virtual bool paced() const { return true; }
  // Starts the writer thread; a seam for the tests of a failed start.
  virtual bool startWriter();

  // One pass of the writer loop after its sleep: nothing while paused, else
  // mix the next fragment under the sound lock, write it, move on. Returns
  // the fragment written, null while paused.
  const uint8_t* pump();
  void shutdown();  // close if open
  // Set by close before it joins the writer thread: a back end whose write
  // waits for its device gives up when it is.
  bool quitting() const { return quit_.load() != 0; }

 private:
  void pace(bool deviceTookIt, int64_t writeStart);

  pthread_t thread_;
  bool threadStarted_;
  std::atomic<uint32_t> quit_;
  uint32_t fragmentCount_;
  uint32_t fragmentIndex_;
  AudioSpec spec_;
  uint8_t* ring_;
  uint32_t frameBytes_;
  uint32_t fragmentBytes_;
  uint32_t ringBytes_;
  yssAudioCallback callback_;
  void* user_;
  uint8_t opened_;
  std::atomic<uint8_t> paused_;
  std::recursive_mutex lock_;
  std::mutex pass_;  // held by pump for a whole pass: the pause check, the mixing, the write
  // Real-time pacing (writer thread only): when the audio written so far ends.
  int64_t deadlineNs_;
  int64_t fragmentNs_;
};
