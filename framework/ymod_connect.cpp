#include "framework/ymod_connect.h"

ClassYConnect::ClassYConnect() : application(nullptr), connectId(0), type(0) {}

ClassYConnect::~ClassYConnect() {}

void ClassYConnect::SetConnectID(uint8_t id) { connectId = id > 15 ? 15 : id; }

void ClassYConnect::CheckSockets() {
  if (type == 0) return;
}

void ClassYConnect::CheckBluetoothDevices() {
  if (type != 2) return;
}
