/*
 * TCP over IPv4 through BSD sockets, plus Bluetooth calls that keep a device buffer but never hand
 * out a record. ycNetCreate makes the per-connection YC_NET, and NewRecord wraps each non-blocking
 * descriptor in a YC_SOCKET that ycNetDestroySocket closes and frees. A server binds, listens and
 * accepts. A client connects and then polls ycNetSockConnectState until it leaves 0.
 * ycNetSockState, ycNetSockRecv and ycNetSockSend then move data, and only send waits, up to the
 * socket's sendTimeout. System calls interrupted by a signal are retried.
 */
#include "platform/cnet.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/cmemory.h"

namespace {

// The own-address probe connects a datagram socket towards this outside
// address: the system picks the interface of the route there (the default
// route), and connecting a datagram socket sends nothing.
constexpr uint8_t kProbeAddress[4] = {1, 0, 0, 127};
constexpr uint16_t kProbePort = 9;
// Bounds the recv calls in ycNetSockShutdown, so a peer that keeps sending cannot hold it: at most
// 1024 × 256 bytes are discarded.
constexpr uint32_t kDrainCalls = 1024;

// Monotonic milliseconds, so a change of the wall clock cannot move a send deadline; for example
// tv_sec 5 and tv_nsec 250000000 give 5250.
uint64_t MonotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}

void WriteAddress(char* out, const in_addr& address) {
  if (out == nullptr) return;
  if (inet_ntop(AF_INET, &address, out, YC_NET_ADDRESSTEXT) == nullptr) out[0] = 0;
}

// Answers 0 both on timeout and when poll itself fails, so callers treat an error of poll as
// "nothing ready".
short PollOnce(int descriptor, short events, int timeoutMs) {
  pollfd p{descriptor, events, 0};
  int r;
  do {
    r = poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  return r > 0 ? p.revents : 0;
}

// Ports start at 0. On a null return the caller still owns the descriptor and must close it.
YC_SOCKET* NewRecord(YC_NET* net, int descriptor, uint8_t type, uint32_t sendTimeout) {
  auto* s = static_cast<YC_SOCKET*>(ycMemAlloc(sizeof(YC_SOCKET)));
  if (s == nullptr) return nullptr;
  s->descriptor = descriptor;
  s->net = net;
  s->type = type;
  s->availablePort = 0;
  s->boundPort = 0;
  s->sendTimeout = sendTimeout;
  return s;
}

// Connecting the datagram probe makes the system choose a source address, which getsockname then
// reads. An address of 0 means no route was chosen. The probe is closed on every path.
bool RouteAddress(in_addr& out) {
  int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (probe < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kProbePort);
  std::memcpy(&to.sin_addr, kProbeAddress, 4);
  sockaddr_in self{};
  socklen_t length = sizeof(self);
  bool ok = connect(probe, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0 &&
            getsockname(probe, reinterpret_cast<sockaddr*>(&self), &length) == 0 &&
            self.sin_addr.s_addr != 0;
  close(probe);
  if (ok) out = self.sin_addr;
  return ok;
}

bool InterfaceAddress(in_addr& out) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* i = list; i != nullptr && !found; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    in_addr a = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
    if ((ntohl(a.s_addr) >> 24) == 127 || a.s_addr == 0) continue;
    out = a;
    found = true;
  }
  freeifaddrs(list);
  return found;
}

}  // namespace

// The device buffer is allocated only when a Bluetooth search starts.
YC_NET* ycNetCreate() {
  auto* net = static_cast<YC_NET*>(ycMemAlloc(sizeof(YC_NET)));
  if (net == nullptr) return nullptr;
  net->deviceBuffer = nullptr;
  net->writePosition = 0;
  net->readPosition = 0;
  net->searchStopped = 0;
  net->searchFinished = 1;
  return net;
}

// The device buffer may still be null here, and freeing null does nothing.
void ycNetDestroy(YC_NET* net) {
  if (net == nullptr) return;
  ycMemFree(net->deviceBuffer);
  ycMemFree(net);
}

uint32_t ycNetOpenInet(YC_NET*) { return 1; }

void ycNetCloseInet(YC_NET*) {}

// Non-blocking from creation, so connect and accept never wait for a peer.
YC_SOCKET* ycNetOpenSocket(YC_NET* net, uint8_t type) {
  if (type != 0) return nullptr;
  int d = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (d < 0) return nullptr;
  YC_SOCKET* s = NewRecord(net, d, 0, YC_NET_SENDTIMEOUT);
  // Closed here so that the descriptor does not outlive a failed call.
  if (s == nullptr) close(d);
  return s;
}

void ycNetDestroySocket(YC_NET*, YC_SOCKET* socket) {
  if (socket == nullptr) return;
  if (socket->descriptor >= 0) close(socket->descriptor);
  ycMemFree(socket);
}

uint32_t ycNetSockAvailablePort(YC_SOCKET*) { return 0; }

// The text is cleared first, so any early return leaves it empty. boundPort is stored before bind,
// so it holds the port even when bind then fails. Port 0 lets the system choose one.
uint32_t ycNetSockBind(YC_SOCKET* socket, char* addressOut, uint32_t port) {
  if (addressOut != nullptr) addressOut[0] = 0;
  if (socket == nullptr || port > 65535) return 0;
  socket->boundPort = port;
  in_addr own{};
  // Order of fallbacks: the route's interface, then the first interface that is not loopback, then
  // 127.0.0.1.
  if (!RouteAddress(own) && !InterfaceAddress(own)) own.s_addr = htonl(INADDR_LOOPBACK);
  WriteAddress(addressOut, own);
  int yes = 1;
  // Its result is not checked. It lets a listener bind a port again at once while old connections
  // on it linger after a close.
  setsockopt(socket->descriptor, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<uint16_t>(port));
  at.sin_addr.s_addr = htonl(INADDR_ANY);
  return bind(socket->descriptor, reinterpret_cast<sockaddr*>(&at), sizeof(at)) == 0 ? 1 : 0;
}

uint32_t ycNetSockListen(YC_SOCKET* socket, uint8_t backlog) {
  if (socket == nullptr) return 0;
  return listen(socket->descriptor, backlog) == 0 ? 1 : 0;
}

// With nothing pending, accept4 fails with EAGAIN and null comes back. The new record inherits
// type and sendTimeout, and accept4's flags make it non-blocking too.
YC_SOCKET* ycNetSockAccept(YC_SOCKET* socket, char* addressOut) {
  if (socket == nullptr || socket->type != 0) return nullptr;
  sockaddr_in peer{};
  socklen_t length = sizeof(peer);
  int d;
  do {
    d = accept4(socket->descriptor, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  } while (d < 0 && errno == EINTR);
  if (d < 0) return nullptr;
  YC_SOCKET* s = NewRecord(socket->net, d, socket->type, socket->sendTimeout);
  if (s == nullptr) {
    close(d);
    return nullptr;
  }
  WriteAddress(addressOut, peer.sin_addr);
  return s;
}

// A dotted quad is taken by inet_aton and never reaches the resolver. Otherwise the first IPv4
// result of getaddrinfo is used.
uint32_t ycNetSockConnect(YC_SOCKET* socket, const char* host, uint32_t port, char* addressOut) {
  if (socket == nullptr || host == nullptr || port == 0 || port > 65535) return 0;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_aton(host, &to.sin_addr) == 0) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return 0;
    to.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
  }
  WriteAddress(addressOut, to.sin_addr);
  int r;
  do {
    r = connect(socket->descriptor, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  } while (r < 0 && errno == EINTR);
  // errno is read only when connect failed, because r == 0 is tested first. EINPROGRESS is the
  // normal answer of a non-blocking connect.
  return (r == 0 || errno == EINPROGRESS) ? 1 : 0;
}

// Becoming writable means the connect finished either way. SO_ERROR tells a failure, and
// getpeername confirms that a peer is attached.
int32_t ycNetSockConnectState(YC_SOCKET* socket) {
  if (socket == nullptr) return -1;
  short events = PollOnce(socket->descriptor, POLLOUT, 0);
  if (events == 0) return 0;
  int error = 0;
  socklen_t length = sizeof(error);
  if (getsockopt(socket->descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return -1;
  sockaddr_in peer{};
  socklen_t peerLength = sizeof(peer);
  return getpeername(socket->descriptor, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 ? 1 : -1;
}

// POLLHUP counts as readable, so a closed peer shows up and the next ycNetSockRecv returns 0 with
// length 0.
uint32_t ycNetSockState(YC_SOCKET* socket) {
  if (socket == nullptr) return YC_NET_ERROR;
  short events = PollOnce(socket->descriptor, POLLIN | POLLOUT, 0);
  uint32_t state = 0;
  if (events & (POLLIN | POLLHUP)) state |= YC_NET_READABLE;
  if (events & POLLOUT) state |= YC_NET_WRITABLE;
  if (events & (POLLERR | POLLNVAL)) state |= YC_NET_ERROR;
  return state;
}

uint32_t ycNetSockRecv(YC_SOCKET* socket, uint8_t* buffer, uint32_t& length) {
  if (socket == nullptr || buffer == nullptr) return 0;
  // A request for zero bytes succeeds without calling recv, so it cannot be confused with a close.
  if (length == 0) return 1;
  ssize_t n;
  do {
    n = recv(socket->descriptor, buffer, length, 0);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    length = static_cast<uint32_t>(n);
    return 1;
  }
  if (n == 0) {
    length = 0;
    return 0;
  }
  // Nothing there now is success with length 0. Only a return of 0 from recv means the peer
  // closed.
  if (errno == EAGAIN || errno == EWOULDBLOCK) {
    length = 0;
    return 1;
  }
  return 0;
}

uint32_t ycNetSockSend(YC_SOCKET* socket, const uint8_t* data, uint32_t length) {
  if (socket == nullptr || data == nullptr || length == 0) return 0;
  // One deadline covers the whole buffer, not each chunk. With sendTimeout 2000 and a start at
  // 10000 ms, a send that stalls at 11500 waits at most 500 ms more.
  const uint64_t deadline = MonotonicMs() + socket->sendTimeout;
  uint32_t sent = 0;
  while (sent < length) {
    // MSG_NOSIGNAL makes a closed peer fail with an error instead of raising SIGPIPE.
    ssize_t n = send(socket->descriptor, data + sent, length - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A send that returns 0, or EAGAIN, falls through to wait for room.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return 0;
    const uint64_t now = MonotonicMs();
    if (now >= deadline) return 0;
    // The wait is the time left until the deadline, so it never exceeds sendTimeout and fits in
    // int.
    short events = PollOnce(socket->descriptor, POLLOUT, static_cast<int>(deadline - now));
    if (events & (POLLERR | POLLNVAL)) return 0;
  }
  return 1;
}

// SHUT_WR ends this side's sending while the descriptor stays open. The loop discards data without
// waiting and stops at end of stream, EAGAIN, any other error, or after kDrainCalls calls; retries
// after EINTR count toward that bound.
void ycNetSockShutdown(YC_SOCKET* socket) {
  if (socket == nullptr) return;
  shutdown(socket->descriptor, SHUT_WR);
  uint8_t discard[256];
  for (uint32_t i = 0; i < kDrainCalls; ++i) {
    ssize_t n = recv(socket->descriptor, discard, sizeof(discard), MSG_DONTWAIT);
    if (n <= 0 && !(n < 0 && errno == EINTR)) break;
  }
}

// The buffer is allocated once and kept across searches; each start only rewinds both positions
// and clears the stop flag.
uint32_t ycNetStartBluetoothSearch(YC_NET* net, bool) {
  if (net == nullptr) return 1;
  if (net->deviceBuffer == nullptr) {
    net->deviceBuffer = static_cast<uint8_t*>(ycMemAlloc(YC_NET_DEVICEBUFFER));
    if (net->deviceBuffer == nullptr) return 1;
  }
  net->writePosition = 0;
  net->readPosition = 0;
  net->searchStopped = 0;
  return 2;
}

void ycNetStopBluetoothSearch(YC_NET* net) {
  if (net != nullptr) net->searchStopped = 1;
}

// record and length are cleared before any return, so a caller never reads a stale record.
uint32_t ycNetFetchBluetoothID(YC_NET* net, uint8_t*& record, uint8_t& length) {
  record = nullptr;
  length = 0;
  if (net == nullptr || net->deviceBuffer == nullptr || net->searchStopped) return 3;
  return 2;
}

// 1 for a non-empty name and 2 for a null or empty one; nothing is started in either case.
uint32_t ycNetStartBluetoothService(YC_NET*, const char* name, uint8_t) {
  return (name != nullptr && name[0] != 0) ? 1 : 2;
}

void ycNetStopBluetoothService(YC_NET*) {}

void ycNetBluetoothSetState(YC_NET*, uint32_t) {}

uint32_t ycNetBluetoothState(YC_NET*) { return 0; }

void yciNetIPAtoA(char* out, uint32_t address) {
  in_addr a{};
  a.s_addr = htonl(address);
  WriteAddress(out, a);
}

uint32_t yciNetAtoIPA(const char* text) {
  if (text == nullptr) return 0xFFFFFFFFu;
  uint32_t value = 0;
  uint32_t part = 0;
  uint32_t dots = 0;
  for (const char* c = text; *c != 0; ++c) {
    if (*c >= '0' && *c <= '9') {
      part = (part * 10u + static_cast<uint32_t>(*c - '0')) & 0xFFu;
    } else if (*c == '.') {
      if (++dots > 3) return 0xFFFFFFFFu;
      value = (value << 8) | part;
      part = 0;
    } else {
      return 0xFFFFFFFFu;
    }
  }
  if (text[0] == 0) return 0;
  return (value << 8) | part;
}

uint32_t yciNetDeviceCallback(uint8_t, const uint8_t* data, uint32_t length, YC_NET* net) {
  // The length byte stores length + 1, so lengths above 254 are refused.
  if (net == nullptr || net->deviceBuffer == nullptr || length > 254 || (data == nullptr && length != 0)) return 0;
  // The first test keeps the subtraction from wrapping. Recording 6 bytes at position 0 writes 7
  // at [0] and the data at [1..6], and leaves writePosition at 7.
  if (net->writePosition > YC_NET_DEVICEBUFFER || YC_NET_DEVICEBUFFER - net->writePosition < length + 1u) return 0;
  net->deviceBuffer[net->writePosition] = static_cast<uint8_t>(length + 1);
  if (length != 0) std::memcpy(net->deviceBuffer + net->writePosition + 1, data, length);
  net->writePosition += length + 1;
  return 1;
}
