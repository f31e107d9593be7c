/*
 * Builds the loopback peers from plain BSD socket calls. Every address here comes from Loopback. A
 * listener binds port 0 so the kernel picks a free port, which LocalPort then reads back. Each
 * read and accept first waits in WaitReadable, so no wait outlasts the guard time. Writes loop
 * until every byte is sent, and reads loop until the wanted count arrives, the peer closes or the
 * wait times out.
 */
#include "tests/support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Port and address go in network byte order, and port 0 lets bind choose any free port.
sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

}  // namespace

uint16_t LocalPort(int descriptor) {
  sockaddr_in a{};
  socklen_t n = sizeof(a);
  // Returns 0 when getsockname fails.
  if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&a), &n) != 0) return 0;
  return ntohs(a.sin_port);
}

// port_ stays 0 until bind and listen have both worked; if any step fails the constructor throws,
// so every listener that exists is listening.
LoopbackListener::LoopbackListener(int backlog) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), port_(0) {
  sockaddr_in a = Loopback(0);
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(fd_, backlog) != 0)
    throw std::runtime_error("loopback listener");
  port_ = LocalPort(fd_);
}

LoopbackListener::~LoopbackListener() { close(fd_); }

int LoopbackListener::Accept() const {
  // Waiting first keeps accept4 from blocking past the guard time; a timeout gives the same -1 as
  // a failed accept.
  if (!WaitReadable(fd_)) return -1;
  return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

int ConnectLoopback(uint16_t port) {
  int d = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(port);
  if (d >= 0 && connect(d, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) return d;
  if (d >= 0) close(d);
  return -1;
}

// Bound but never listening, so a connect to this port is refused for as long as the caller holds
// the descriptor.
int ReserveClosedPort(uint16_t& port) {
  int d = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  if (d < 0 || bind(d, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) throw std::runtime_error("reserve port");
  port = LocalPort(d);
  return d;
}

bool WaitReadable(int descriptor, int timeoutMs) {
  pollfd p{descriptor, POLLIN, 0};
  int r;
  // A signal that interrupts poll is not a timeout, so poll is retried, each time with the full
  // timeout again.
  do {
    r = poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  return r > 0;
}

bool WriteAll(int descriptor, const void* data, size_t length) {
  const auto* p = static_cast<const char*>(data);
  while (length > 0) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE in
    // the test process.
    ssize_t n = send(descriptor, p, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A send of 0 bytes also counts as failure, so the loop cannot spin without progress.
    if (n <= 0) return false;
    p += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int descriptor, const std::string& bytes) { return WriteAll(descriptor, bytes.data(), bytes.size()); }

std::string ReadBytes(int descriptor, size_t length) {
  std::string out;
  char chunk[4096];
  while (out.size() < length && WaitReadable(descriptor)) {
    // Never asks for more than the chunk holds: 10000 wanted is read as 4096, 4096, then 1808.
    const size_t want = length - out.size() < sizeof(chunk) ? length - out.size() : sizeof(chunk);
    ssize_t n = recv(descriptor, chunk, want, 0);
    if (n < 0 && errno == EINTR) continue;
    // 0 means the peer closed; the bytes so far are returned, possibly fewer than asked.
    if (n <= 0) break;
    out.append(chunk, static_cast<size_t>(n));
  }
  return out;
}

// With the largest size_t as the count, only a close or the guard time ends the read.
std::string ReadToEnd(int descriptor) { return ReadBytes(descriptor, static_cast<size_t>(-1)); }

std::string ReadHttpRequest(int descriptor) {
  std::string out;
  char c;
  // One byte at a time, so nothing past the blank line is taken here and the body is left for
  // ReadBytes.
  while (out.find("\r\n\r\n") == std::string::npos && WaitReadable(descriptor)) {
    if (recv(descriptor, &c, 1, 0) != 1) return out;
    out += c;
  }
  // An exact, case-sensitive match; without it only the header is returned. 18 is the length of
  // "\r\nContent-Length: " (2 plus 16), so strtoul starts at the digits.
  size_t at = out.find("\r\nContent-Length: ");
  if (at == std::string::npos) return out;
  const size_t length = std::strtoul(out.c_str() + at + 18, nullptr, 10);
  return out + ReadBytes(descriptor, length);
}

void CloseSocket(int descriptor) {
  if (descriptor >= 0) close(descriptor);
}

void ShrinkBuffers(int descriptor) {
  int size = 4096;
  // Results are not checked; a refused setsockopt leaves the default size.
  setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
  setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
}
