/*
 * Holds the helpers that the network tests share. NetApp logs every network message in the order
 * it arrives and runs an optional hook after each one; Of and Data filter that log. Pump
 * alternates CheckSockets on every connection with a poll over their sockets, until done() holds
 * or the guard time passes. FrameOf calls YNet_WriteFrame twice, first without a buffer to learn
 * the frame's size and then to write it.
 */
#include "net_peers.h"

#include <poll.h>

#include <chrono>

#include "framework/ynetstack.h"
#include "tests/support/loopback.h"

void NetApp::OnNetMessage(uint8_t connection, int32_t client, int32_t code, int32_t size, uint8_t* data) {
  // A null pointer or a size of zero or less is stored as an empty string, so data is read only
  // when there are bytes.
  messages.push_back({connection, client, code,
                      data != nullptr && size > 0 ? std::string(reinterpret_cast<char*>(data), size) : std::string()});
  // The message is already stored, so react sees it in messages.
  if (react) react(messages.back());
}

std::vector<NetMessage> NetApp::Of(int code) const {
  std::vector<NetMessage> out;
  for (const NetMessage& m : messages)
    if (m.code == code) out.push_back(m);
  return out;
}

std::string NetApp::Data(int client) const {
  std::string out;
  for (const NetMessage& m : messages)
    if (m.code == YNET_MSG_DATA && m.client == client) out += m.data;
  return out;
}

bool Pump(const std::vector<ClassYConnect*>& connections, const std::function<bool()>& done) {
  const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(kNetGuardMs);
  for (;;) {
    for (ClassYConnect* c : connections) c->CheckSockets();
    // done() is tested after each servicing round and before the guard, so a condition met in the
    // last round still returns true.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > guard) return false;
    std::vector<pollfd> waits;
    for (ClassYConnect* c : connections) {
      if (c->socket != nullptr)
        waits.push_back({c->socket->descriptor, static_cast<short>(c->connecting ? POLLOUT : POLLIN), 0});
      for (YC_SOCKET* s : c->clients)
        if (s != nullptr) waits.push_back({s->descriptor, POLLIN, 0});
    }
    // The 20 ms timeout bounds each wait. The result is ignored, because the next round services
    // every socket anyway.
    poll(waits.data(), waits.size(), 20);
  }
}

uint16_t ListeningPort(const ClassYConnect& host) {
  return host.socket != nullptr ? LocalPort(host.socket->descriptor) : 0;
}

std::vector<uint8_t> FrameOf(const std::vector<uint8_t>& payload) {
  // With no buffer, YNet_WriteFrame only returns the frame's length.
  std::vector<uint8_t> out(YNet_WriteFrame(nullptr, payload.data(), static_cast<uint32_t>(payload.size())));
  YNet_WriteFrame(out.data(), payload.data(), static_cast<uint32_t>(payload.size()));
  return out;
}
