// Real and virtual millisecond clocks over the platform's clock
// (platform/cclock.h). All arithmetic is unsigned 32-bit and wraps. The
// framework owns one ClassYVTimer and advances it once a frame.
#pragma once
#include <cstdint>

class ClassYRTimer {
 public:
  ClassYRTimer() : timeNow(0), timePrevious(0) {}
  static uint32_t Count();  // real clock in ms
  void Update();
  uint32_t RetrieveDelta() const { return timeNow - timePrevious; }
  static uint32_t Delta(uint32_t later, uint32_t earlier) { return later - earlier; }

  uint32_t timeNow;
  uint32_t timePrevious;
};

class ClassYVTimer {
 public:
  ClassYVTimer();
  void Reset();
  void Reset(uint32_t now);
  void SetSpeed(uint32_t newSpeed) { speed = newSpeed; }
  void Update();
  void Update(uint32_t now);
  void Increase(uint32_t realMs);
  void Suspend() { suspended = 1; }
  void Resume();
  void Resume(uint32_t now);
  uint32_t RetrieveTime() const { return virtualTime; }
  uint32_t RetrieveDelta() const { return virtualTime - virtualPrevious; }

  uint8_t suspended;
  uint32_t timeStart;
  uint32_t timeLastReal;
  uint32_t remainder;  // thousandths of a virtual millisecond
  uint32_t speed;      // virtual ms per 1000 real ms
  uint32_t virtualPrevious;
  uint32_t virtualTime;
  uint32_t realNow;
  uint32_t realPrevious;
};
