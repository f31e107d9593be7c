// The application base class ClassYarv and the start-up records of the
// framework. The configuration records and the engine component block YCD
// that the lower layers read are foundation/records/yarvrecords.h.
#pragma once
#include <cstdint>

#include "foundation/records/yarvrecords.h"
#include "platform/cinstance.h"  // YC_WINDOWSTYLE

// Start-up record handed to the application factory.
struct YARVSTARTUP {
  uint32_t param;
  char commandLine[4096];
  uint32_t result;
};

// The application's start data inside ClassYarv.
struct YARVDATA {
  uint32_t param;
  char16_t wideText[512];
  char commandLine[4096];
  uint32_t result;
  uint32_t reserved1;
  uint32_t reserved2;
};

// Application base class. The display holds the application in
// ClassYDisplay.application and tells it when the display's buffers were made
// anew; the application's other callbacks belong to the framework.
class ClassYarv : public ClassYDisplayListener {
 public:
  ~ClassYarv() override;
  // Called by the display after an orientation or size change re-created its
  // buffers. Does nothing here.
  void OnDisplayChange(ClassYDisplay* display) override;
};
