// Peers of the network tests, on the loopback address only, written with
// plain BSD sockets (no engine code): a listener on a port the system
// chooses, blocking connects, and reads and writes bounded by a guard time.
// The guard only ends a test that would otherwise hang; no test measures time.
#pragma once
#include <cstdint>
#include <string>

constexpr int kNetGuardMs = 20000;

// The port a socket is bound to (getsockname).
uint16_t LocalPort(int descriptor);

class LoopbackListener {
 public:
  // Listens on 127.0.0.1 with the given backlog.
  explicit LoopbackListener(int backlog = 16);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  // The next connection, -1 when none came within the guard time.
  int Accept() const;
  int fd() const { return fd_; }
  uint16_t port() const { return port_; }

 private:
  int fd_;
  uint16_t port_;
};

// A connected blocking socket to 127.0.0.1:port, or -1.
int ConnectLoopback(uint16_t port);
// A port with nothing listening on it: bound, and held by the returned
// descriptor so that no other test takes it.
int ReserveClosedPort(uint16_t& port);
// Waits until the descriptor is readable (or closed); false after timeoutMs.
bool WaitReadable(int descriptor, int timeoutMs = kNetGuardMs);
bool WriteAll(int descriptor, const void* data, size_t length);
bool WriteAll(int descriptor, const std::string& bytes);
// Everything until the peer closes (or the guard time passes).
std::string ReadToEnd(int descriptor);
// Reads until `length` bytes arrived, the peer closed or the guard time passed.
std::string ReadBytes(int descriptor, size_t length);
// Reads an HTTP request: the header through its blank line and as many body
// bytes as its Content-Length names.
std::string ReadHttpRequest(int descriptor);
void CloseSocket(int descriptor);
// Sets a socket's buffers small, so that a peer that does not read fills them soon.
void ShrinkBuffers(int descriptor);
