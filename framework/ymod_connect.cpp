/*
 * Runs one network session over TCP/IP or Bluetooth through the platform's net calls. Init creates
 * the net handle; SearchHost then either connects to a host through `socket` or listens on it and
 * accepts peers into numbered client slots. CheckSockets, when polled, completes a pending
 * connect, accepts, and reads incoming chunks. Every event goes through Tell to the attached
 * capture object or to the application. The generation counter is bumped on each teardown or
 * re-init, which lets code that called out detect that a callback ended or replaced the session,
 * and `broken` marks failed sends per slot for the next poll to end.
 */
#include "framework/ymod_connect.h"

#include "foundation/ymod_memory.h"
#include "foundation/ymod_std.h"
#include "foundation/ymod_vtimer.h"
#include "framework/yarvframe.h"
#include "framework/ynetstack.h"

namespace {

// ReadSocket reads at most this many chunks per call; anything left waits for the next
// CheckSockets.
constexpr uint32_t kChunksPerFrame = 64;
constexpr uint8_t kBacklog = 16;

// Slot 0 is the main socket and slots 1 to YNET_MAXCLIENTS are accepted clients; these are the
// bits of `broken`.
uint32_t Bit(uint8_t slot) { return 1u << slot; }

}  // namespace

ClassYNetCapture::~ClassYNetCapture() {
  // Unlinks itself only when its connection still points back to it, so a capture already replaced
  // by another is left alone.
  if (connection != nullptr && connection->capture == this) connection->DetachNetCapture();
}

ClassYConnect::ClassYConnect()
    : capture(nullptr),
      application(nullptr),
      net(nullptr),
      clients{},
      socket(nullptr),
      pending(nullptr),
      receiveBuffer{},
      connectId(0),
      pendingLength(0),
      pingTime(0),
      maxDevices(0),
      devicesReported(0),
      type(YNET_NONE),
      pingState(0),
      inetOpen(0),
      searchAll(0),
      isHost(0),
      serviceStarted(0),
      connecting(0),
      searching(0),
      connectStart(0),
      connectTimeout(YNET_CONNECTTIMEOUT),
      sendTimeout(YC_NET_SENDTIMEOUT),
      broken(0),
      peerAddress{},
      servicing(0),
      generation(0) {}

// Cleanup ends every socket and destroys the net handle before the capture is unlinked, so the
// capture can still hear the final disconnect.
ClassYConnect::~ClassYConnect() {
  Cleanup();
  DetachNetCapture();
}

// Returns 3 for an unknown type, 4 without an application, 1 when the net handle cannot be
// created, and 0 on success. Any previous session is torn down first.
uint32_t ClassYConnect::Init(uint16_t connectionType, ClassYarv* app) {
  Cleanup();
  if (connectionType != YNET_TCPIP && connectionType != YNET_BLUETOOTH) return 3;
  if (app == nullptr) return 4;
  net = ycNetCreate();
  if (net == nullptr) return 1;
  application = app;
  type = connectionType;
  for (YC_SOCKET*& c : clients) c = nullptr;
  socket = nullptr;
  pingState = 0;
  ++generation;
  return 0;
}

// Clamped to 15, so 20 becomes 15; the id is sent to the application with every message.
void ClassYConnect::SetConnectID(uint8_t id) { connectId = id > 15 ? 15 : id; }

void ClassYConnect::AttachNetCapture(ClassYNetCapture* receiver) {
  // Keeps a one-to-one link: the receiver is taken from any other connection, and the previous
  // capture here is unlinked.
  if (receiver != nullptr && receiver->connection != nullptr && receiver->connection != this)
    receiver->connection->DetachNetCapture();
  if (capture != nullptr && capture != receiver) capture->connection = nullptr;
  capture = receiver;
  if (receiver != nullptr) receiver->connection = this;
}

void ClassYConnect::DetachNetCapture() {
  if (capture != nullptr) capture->connection = nullptr;
  capture = nullptr;
}

uint32_t ClassYConnect::EstablishConnection() {
  if (type != YNET_TCPIP) return 11;
  if (ycNetOpenInet(net) == 0) return 1;
  inetOpen = 1;
  return 0;
}

uint32_t ClassYConnect::ReleaseConnection() {
  if (type != YNET_TCPIP) return 11;
  ycNetCloseInet(net);
  inetOpen = 0;
  return 0;
}

void ClassYConnect::Tell(int32_t client, int32_t code, int32_t size, uint8_t* data) {
  // The capture gets every message except PENDINGSENT, which always goes to the application along
  // with connectId.
  if (capture != nullptr && code != YNET_MSG_PENDINGSENT) {
    capture->OnNetMessage(client, code, size, data);
  } else if (application != nullptr) {
    application->OnNetMessage(connectId, client, code, size, data);
  }
}

// Client numbers are 1-based. The slot and its broken bit are cleared before the message, so a
// callback sees the slot free. Returns false only when the generation changed during the message,
// that is, when the callback ended or re-initialised the session.
bool ClassYConnect::EndClient(uint8_t client) {
  YC_SOCKET* s = clients[client - 1];
  if (s == nullptr) return true;
  clients[client - 1] = nullptr;
  broken &= ~Bit(client);
  ycNetSockShutdown(s);
  ycNetDestroySocket(net, s);
  const uint32_t mark = generation;
  Tell(client, YNET_MSG_DISCONNECTED, 0, nullptr);
  return generation == mark;
}

void ClassYConnect::EndAll(bool keepPending) {
  if (type == YNET_NONE) return;
  // Bumped first, so an EndClient below returns false only if its own callback bumps it again;
  // that newer call has then done the remaining teardown, and this one stops.
  ++generation;
  bool open = socket != nullptr;
  for (uint8_t n = 1; n <= YNET_MAXCLIENTS; ++n) {
    if (clients[n - 1] == nullptr) continue;
    open = true;
    // A connection the application replaced while hearing of this client
    // was ended by that call already.
    if (!EndClient(n)) return;
  }
  if (socket != nullptr) {
    // A socket whose connect never completed is destroyed without a shutdown.
    if (!connecting) ycNetSockShutdown(socket);
    ycNetDestroySocket(net, socket);
    socket = nullptr;
  }
  connecting = 0;
  broken = 0;
  if (serviceStarted) {
    ycNetStopBluetoothService(net);
    serviceStarted = 0;
  }
  // SearchHost passes true, so a stored request survives the teardown and is sent by FinishConnect
  // on the new connection.
  if (!keepPending) {
    ClassYMemory::DeAlloc(pending);
    pending = nullptr;
    pendingLength = 0;
  }
  // Client 0 hears DISCONNECTED only when a socket or client was actually open.
  if (open) Tell(0, YNET_MSG_DISCONNECTED, 0, nullptr);
}

void ClassYConnect::Disconnect(uint8_t client) {
  // 0 ends the whole session; 1 to YNET_MAXCLIENTS ends that client alone; larger numbers are
  // ignored.
  if (type == YNET_NONE || client > YNET_MAXCLIENTS) return;
  if (client == 0) {
    EndAll(false);
  } else {
    EndClient(client);
  }
}

uint32_t ClassYConnect::SearchHost(const char* host, uint32_t port) {
  if (type == YNET_NONE) return 0;
  EndAll(true);
  // The application may have cleaned up or started anew while it heard
  // that the old connection ended.
  if (type == YNET_NONE || socket != nullptr) return 0;
  pingState = 0;
  // The internet link is opened on first use and stays open until Cleanup.
  if (type == YNET_TCPIP && !inetOpen && EstablishConnection() != 0) return 0;
  YC_SOCKET* s = ycNetOpenSocket(net, type == YNET_BLUETOOTH ? 1 : 0);
  if (s == nullptr) {
    EndAll(false);
    return 0;
  }
  s->sendTimeout = sendTimeout;
  socket = s;
  broken = 0;
  if (host != nullptr) {
    isHost = 0;
    // A non-null host makes this side a client. The connect may finish at once (state > 0), or
    // CheckSockets polls it until connectTimeout runs out. A negative state tears everything down
    // and returns 0.
    if (!ycNetSockConnect(s, host, port, peerAddress)) {
      EndAll(false);
      return 0;
    }
    connecting = 1;
    connectStart = ClassYRTimer::Count();
    const int32_t state = ycNetSockConnectState(s);
    if (state < 0) {
      EndAll(false);
      return 0;
    }
    if (state > 0) FinishConnect();
    return 1;
  }
  isHost = 1;
  char text[YC_NET_ADDRESSTEXT + 16];
  if (!ycNetSockBind(s, text, port) || !ycNetSockListen(s, kBacklog)) {
    EndAll(false);
    return 0;
  }
  // The LISTENING message carries the bound address text followed by "/" and the port.
  ClassYStd::StrCat(text, "/");
  ClassYStd::StrCat(text, static_cast<int32_t>(port), 10, false);
  Tell(0, YNET_MSG_LISTENING, static_cast<int32_t>(ClassYStd::StrLen(text, sizeof(text))),
       reinterpret_cast<uint8_t*>(text));
  return 1;
}

// Returns false when the session ended while the application was being told, and the caller must
// then stop. The pending request is handed to the application as PENDINGSENT and then sent; its
// block is freed on every path, and a failed send ends the session.
bool ClassYConnect::FinishConnect() {
  connecting = 0;
  const uint32_t mark = generation;
  char address[YC_NET_ADDRESSTEXT];
  // The peer address is copied into a local buffer, and that copy is what the message passes out.
  ClassYStd::StrCpy(address, peerAddress, sizeof(address));
  Tell(0, YNET_MSG_CONNECTED, static_cast<int32_t>(ClassYStd::StrLen(address, sizeof(address))),
       reinterpret_cast<uint8_t*>(address));
  if (generation != mark) return false;
  if (pending == nullptr) return true;
  // Taken out first: the application may store a new request while it hears of this one.
  uint8_t* text = pending;
  const uint32_t length = pendingLength;
  pending = nullptr;
  pendingLength = 0;
  if (application != nullptr)
    application->OnNetMessage(connectId, 0, YNET_MSG_PENDINGSENT, static_cast<int32_t>(length), text);
  if (generation != mark) {
    ClassYMemory::DeAlloc(text);
    return false;
  }
  const bool sent = socket != nullptr && ycNetSockSend(socket, text, length) != 0;
  ClassYMemory::DeAlloc(text);
  if (!sent) {
    EndAll(false);
    return false;
  }
  return true;
}

// Reads chunks of up to YNET_CHUNK bytes into the shared receiveBuffer and forwards each as DATA.
// An error state or failed receive ends that socket. The loop stops when nothing is readable, zero
// bytes arrive, the limit is reached, or the slot no longer holds the same socket. Returns false
// only when the generation changed.
bool ClassYConnect::ReadSocket(uint8_t client) {
  const uint32_t mark = generation;
  YC_SOCKET* s = client == 0 ? socket : clients[client - 1];
  for (uint32_t chunk = 0; chunk < kChunksPerFrame; ++chunk) {
    const uint32_t state = ycNetSockState(s);
    uint32_t length = YNET_CHUNK;
    const bool failed = (state & YC_NET_ERROR) != 0 ||
                        ((state & YC_NET_READABLE) != 0 && ycNetSockRecv(s, receiveBuffer, length) == 0);
    if (failed) {
      if (client == 0) {
        EndAll(false);
      } else {
        EndClient(client);
      }
      return generation == mark;
    }
    if ((state & YC_NET_READABLE) == 0 || length == 0) return true;
    Tell(client, YNET_MSG_DATA, static_cast<int32_t>(length), receiveBuffer);
    if (generation != mark) return false;
    if ((client == 0 ? socket : clients[client - 1]) != s) return true;  // the application ended it
  }
  return true;
}

void ClassYConnect::CheckSockets() {
  if (type == YNET_NONE || socket == nullptr || servicing) return;
  // servicing blocks re-entry from callbacks; the do/while(false) lets every break reach the reset
  // below.
  servicing = 1;
  const uint32_t mark = generation;
  do {
    if (connecting) {
      const int32_t state = ycNetSockConnectState(socket);
      // Unsigned subtraction keeps the elapsed time right across a timer wrap. A pending connect
      // ends the session on error or after connectTimeout; on success it falls through to reading
      // at once.
      if (state < 0 || (state == 0 && ClassYRTimer::Count() - connectStart >= connectTimeout)) {
        EndAll(false);
        break;
      }
      if (state == 0 || !FinishConnect()) break;
    }
    if (!isHost) {
      // A client whose send failed is ended here, not inside the send call.
      if (broken & Bit(0)) {
        EndAll(false);
      } else {
        ReadSocket(0);
      }
      break;
    }
    const uint32_t state = ycNetSockState(socket);
    if (state & YC_NET_ERROR) {
      EndAll(false);
      break;
    }
    if (state & YC_NET_READABLE) {
      // With every slot taken the connection waits in the backlog.
      for (uint8_t n = 1; n <= YNET_MAXCLIENTS; ++n) {
        if (clients[n - 1] != nullptr) continue;
        char address[YC_NET_ADDRESSTEXT];
        YC_SOCKET* c = ycNetSockAccept(socket, address);
        if (c != nullptr) {
          c->sendTimeout = sendTimeout;
          clients[n - 1] = c;
          Tell(n, YNET_MSG_ACCEPTED, static_cast<int32_t>(ClassYStd::StrLen(address, sizeof(address))),
               reinterpret_cast<uint8_t*>(address));
        }
        break;
      }
      if (generation != mark) break;
    }
    // Clients with a failed send are ended; the rest are read. Any false result means the session
    // changed, so the loop stops.
    for (uint8_t n = 1; n <= YNET_MAXCLIENTS; ++n) {
      if (clients[n - 1] == nullptr) continue;
      if (broken & Bit(n)) {
        if (!EndClient(n)) break;
        continue;
      }
      if (!ReadSocket(n)) break;
    }
  } while (false);
  servicing = 0;
}

// A failed send sets the slot's broken bit; later sends to that slot are refused until
// CheckSockets ends it.
bool ClassYConnect::SendTo(uint8_t slot, const uint8_t* data, uint32_t length) {
  YC_SOCKET* s = slot == 0 ? socket : clients[slot - 1];
  if (s == nullptr || (broken & Bit(slot)) != 0) return false;
  if (ycNetSockSend(s, data, length) != 0) return true;
  broken |= Bit(slot);
  return false;
}

// Nothing is sent while a connect is pending. A client side sends only on `socket`. A host sends
// to one client, or with client 0 to every client; the broadcast returns 1 only when at least one
// client exists and all sends succeed, so one failure among three returns 0 even though two peers
// received the data.
uint32_t ClassYConnect::SendRaw(const uint8_t* data, int32_t length, uint8_t client) {
  if (type == YNET_NONE || socket == nullptr || connecting || data == nullptr || length <= 0) return 0;
  const auto size = static_cast<uint32_t>(length);
  if (!isHost) return SendTo(0, data, size) ? 1 : 0;
  if (client > YNET_MAXCLIENTS) return 0;
  if (client != 0) return SendTo(client, data, size) ? 1 : 0;
  bool any = false;
  bool all = true;
  for (uint8_t n = 1; n <= YNET_MAXCLIENTS; ++n) {
    if (clients[n - 1] == nullptr) continue;
    any = true;
    if (!SendTo(n, data, size)) all = false;
  }
  return any && all ? 1 : 0;
}

uint32_t ClassYConnect::YarvSend(uint8_t client, const uint8_t* data, int32_t length, int32_t& total,
                                 bool measure) {
  if (data == nullptr || length <= 0) return 0;
  // With a null target, YNet_WriteFrame only returns the framed size. Measure mode reports that
  // size, clamped to the int32 range; send mode requires `total` to match it and to be within
  // YNET_FRAMEMAX.
  const uint32_t size = YNet_WriteFrame(nullptr, data, static_cast<uint32_t>(length));
  if (measure) {
    total = size > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(size);
    return 1;
  }
  if (size > YNET_FRAMEMAX || static_cast<uint32_t>(total) != size) return 0;
  auto* frame = static_cast<uint8_t*>(ClassYMemory::Alloc(size));
  if (frame == nullptr) return 0;
  YNet_WriteFrame(frame, data, static_cast<uint32_t>(length));
  const uint32_t result = SendRaw(frame, static_cast<int32_t>(size), client);
  ClassYMemory::DeAlloc(frame);
  return result;
}

uint32_t ClassYConnect::Send(const uint8_t* data, int32_t length, uint8_t client) {
  if (type == YNET_NONE || data == nullptr || length <= 0) return 0;
  int32_t total = 0;
  // The first call measures the framed size and the second builds and sends the frame, so both
  // calls use the same length.
  YarvSend(client, data, length, total, true);
  if (total <= 0 || static_cast<uint32_t>(total) > YNET_FRAMEMAX) return 0;
  return YarvSend(client, data, length, total, false);
}

uint32_t ClassYConnect::SendPingData(uint8_t client, bool request) {
  if (type == YNET_NONE) return 0;
  const uint32_t result = SendRaw(request ? YNET_PINGREQUEST : YNET_PINGANSWER, YNET_PINGSIZE, client);
  // The ping counts as sent even when SendRaw fails.
  pingState = 2;
  return result;
}

uint32_t ClassYConnect::RequestPing(uint8_t client) {
  if (type == YNET_NONE) return 0;
  pingTime = ClassYRTimer::Count();
  return SendPingData(client, true);
}

uint32_t ClassYConnect::RespondPing(uint8_t client) {
  if (type == YNET_NONE) return 0;
  pingTime = ClassYRTimer::Count();
  return SendPingData(client, false);
}

// Returns half the time since the last request or answer, and only once: a ping at count 1000 read
// at 1080 gives 40, and later reads give 0 until the next ping.
uint32_t ClassYConnect::GetPingTime() {
  if (pingState != 2) return 0;
  pingState = 0;
  return (ClassYRTimer::Count() - pingTime) / 2;
}

void ClassYConnect::SearchWireless(uint32_t devices, bool all) {
  if (type != YNET_BLUETOOTH) return;
  maxDevices = devices;
  devicesReported = 0;
  searchAll = all ? 1 : 0;
  // A start result of 1 leaves searching off, so CheckBluetoothDevices does nothing.
  if (ycNetStartBluetoothSearch(net, all) == 1) return;
  searching = 1;
}

void ClassYConnect::StopWirelessSearch() {
  if (type != YNET_BLUETOOTH) return;
  ycNetStopBluetoothSearch(net);
}

void ClassYConnect::CheckBluetoothDevices() {
  if (type != YNET_BLUETOOTH || !searching) return;
  // The platform finds no device: every fetch reports the end of the search
  // (2) or that it was stopped (3); it hands out no record.
  uint8_t* record = nullptr;
  uint8_t length = 0;
  const uint32_t result = ycNetFetchBluetoothID(net, record, length);
  // searching is cleared before the message, so BTSEARCHEND is sent once per search.
  if (result == 2 || result == 3) {
    searching = 0;
    Tell(0, YNET_MSG_BTSEARCHEND, 0, nullptr);
  }
}

void ClassYConnect::Cleanup() {
  // The teardown runs only for an initialised session, but any stored request is freed in every
  // case.
  if (type != YNET_NONE) {
    EndAll(false);
    if (inetOpen) ReleaseConnection();
    ycNetDestroy(net);
    net = nullptr;
    searching = 0;
    type = YNET_NONE;
    ++generation;
  }
  ClassYMemory::DeAlloc(pending);
  pending = nullptr;
  pendingLength = 0;
}

void ClassYConnect::LogStatus(const char*) {}
