// ClassYConnect: a network connection of the framework. ClassYarv creates
// the configured number of them at start-up (at most 16), numbers them and
// services each one every frame (CheckSockets, CheckBluetoothDevices). This
// form is a connection that is never initialised: servicing it does nothing.
// Main thread only.
#pragma once
#include <cstdint>

class ClassYarv;

class ClassYConnect {
 public:
  ClassYConnect();
  ~ClassYConnect();
  ClassYConnect(const ClassYConnect&) = delete;
  ClassYConnect& operator=(const ClassYConnect&) = delete;

  // connectId = id, 15 when above 15.
  void SetConnectID(uint8_t id);
  // Each frame: nothing while the connection is not initialised.
  void CheckSockets();
  void CheckBluetoothDevices();

  ClassYarv* application;  // set by Init
  uint8_t connectId;
  uint16_t type;  // 0 not initialised, 1 TCP/IP, 2 Bluetooth
};
