// What the connection and HTTP tests share: an application that records its
// network messages, and a pump that services connections until a condition
// holds, waiting on their sockets between rounds (never on a clock).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/yarvframe.h"
#include "framework/ymod_connect.h"

struct NetMessage {
  int connection;
  int client;
  int code;
  std::string data;
};

class NetApp : public ClassYarv {
 public:
  void OnNetMessage(uint8_t connection, int32_t client, int32_t code, int32_t size, uint8_t* data) override;
  // Messages of a code, in order.
  std::vector<NetMessage> Of(int code) const;
  // The bytes of every message 4 from a client, joined.
  std::string Data(int client) const;

  std::vector<NetMessage> messages;
  // Runs after a message is recorded.
  std::function<void(const NetMessage&)> react;
};

// CheckSockets on each connection until done() holds; false when the guard
// time ran out first.
bool Pump(const std::vector<ClassYConnect*>& connections, const std::function<bool()>& done);
// The frame of a payload (YNet_WriteFrame).
std::vector<uint8_t> FrameOf(const std::vector<uint8_t>& payload);
// The port a connection in host mode listens on.
uint16_t ListeningPort(const ClassYConnect& host);
