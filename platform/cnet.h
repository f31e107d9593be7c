// Platform sockets: TCP stream sockets over IPv4 (BSD sockets), and the
// Bluetooth functions, which this platform answers without any Bluetooth
// support. The framework's connection class (framework/ymod_connect.h) is the
// only caller. Sockets are the same on the console and the host: one back end.
//
// Every socket is non-blocking and polled (poll, so any descriptor number
// works). No call waits for a peer, except ycNetSockSend, which waits for
// room in the socket's send buffer at most the socket's sendTimeout; connect
// returns at once and ycNetSockConnectState tells when it is done. Names are
// resolved by the system's resolver, which may wait (dotted quads never do).
// Sends never raise SIGPIPE. Boolean results: 1 success, 0 failure.
// Main thread only.
#pragma once
#include <cstdint>

// The platform's network instance: one per connection object.
struct YC_NET {
  uint8_t* deviceBuffer;   // YC_NET_DEVICEBUFFER bytes once a Bluetooth search started
  uint32_t writePosition;  // of the device buffer
  uint32_t readPosition;
  uint8_t searchStopped;
  uint8_t searchFinished;
};

struct YC_SOCKET {
  int descriptor;  // closed by ycNetDestroySocket
  YC_NET* net;
  uint8_t type;  // 0 TCP
  uint32_t availablePort;  // always 0 here
  uint32_t boundPort;      // as given to ycNetSockBind (0: the system chose one)
  uint32_t sendTimeout;    // ms ycNetSockSend waits for room; accepted sockets inherit it
};

constexpr uint32_t YC_NET_DEVICEBUFFER = 16384;
constexpr uint32_t YC_NET_SENDTIMEOUT = 2000;  // ms, a new socket's sendTimeout
constexpr uint32_t YC_NET_ADDRESSTEXT = 16;    // room of every address text written here

YC_NET* ycNetCreate();
void ycNetDestroy(YC_NET* net);
uint32_t ycNetOpenInet(YC_NET* net);  // 1: nothing needs to be brought up
void ycNetCloseInet(YC_NET* net);

// Type 0: a TCP socket; null for any other type (no Bluetooth here) or on failure.
YC_SOCKET* ycNetOpenSocket(YC_NET* net, uint8_t type);
// Closes the descriptor and frees the record (null accepted).
void ycNetDestroySocket(YC_NET* net, YC_SOCKET* socket);
uint32_t ycNetSockAvailablePort(YC_SOCKET* socket);  // 0

// Binds to the port on every interface (the address is reusable at once after
// a close). The text receives this machine's address as others would see it:
// the interface of the default route, else the first interface that is not
// loopback, else "127.0.0.1". Nothing is sent to find it. 1 or 0.
uint32_t ycNetSockBind(YC_SOCKET* socket, char* addressOut, uint32_t port);
uint32_t ycNetSockListen(YC_SOCKET* socket, uint8_t backlog);
// A pending connection as a new socket with the peer's address text; null
// when none is waiting.
YC_SOCKET* ycNetSockAccept(YC_SOCKET* socket, char* addressOut);

// Starts connecting to host (a dotted quad, else a name to resolve) and port
// (1..65535) and writes the address as text. 1 when connected or under way,
// 0 when refused at once or not started.
uint32_t ycNetSockConnect(YC_SOCKET* socket, const char* host, uint32_t port, char* addressOut);
// Of a socket ycNetSockConnect started: 1 connected, 0 still under way, -1 failed.
int32_t ycNetSockConnectState(YC_SOCKET* socket);

// Never waits. Bits: 1 readable (data, a connection to accept, or the peer
// closed), 2 writable, 4 error.
enum : uint32_t { YC_NET_READABLE = 1, YC_NET_WRITABLE = 2, YC_NET_ERROR = 4 };
uint32_t ycNetSockState(YC_SOCKET* socket);

// length: in the room, out the bytes received. 1 with the bytes (0 bytes when
// nothing is there now); 0 with length 0 when the peer closed; 0 with length
// unchanged on an error.
uint32_t ycNetSockRecv(YC_SOCKET* socket, uint8_t* buffer, uint32_t& length);
// Sends every byte: 1 when all went out; 0 for length 0, an error, or when the
// peer took no more for sendTimeout ms (some bytes may have gone out).
uint32_t ycNetSockSend(YC_SOCKET* socket, const uint8_t* data, uint32_t length);
// Ends sending and discards what has already arrived, without waiting.
void ycNetSockShutdown(YC_SOCKET* socket);

// Bluetooth on this platform: a search finds nothing, a service is never started.
uint32_t ycNetStartBluetoothSearch(YC_NET* net, bool all);  // 1 no memory, else 2
void ycNetStopBluetoothSearch(YC_NET* net);
// 3 with no search running or after a stop, else 2 (search finished, no record).
uint32_t ycNetFetchBluetoothID(YC_NET* net, uint8_t*& record, uint8_t& length);
uint32_t ycNetStartBluetoothService(YC_NET* net, const char* name, uint8_t port);  // 1, 2 for an empty name
void ycNetStopBluetoothService(YC_NET* net);
void ycNetBluetoothSetState(YC_NET* net, uint32_t state);
uint32_t ycNetBluetoothState(YC_NET* net);  // 0

// Dotted quad of an address, most significant byte first (16 bytes of room).
void yciNetIPAtoA(char* out, uint32_t address);
// Decimal parts separated by "." shifted in from the low end, each modulo
// 256; 0xFFFFFFFF for any other character or a fourth "."; "" gives 0.
uint32_t yciNetAtoIPA(const char* text);
// Appends a device record (a byte of length + 1, then the bytes) to the
// device buffer. 1; 0 without a buffer, when it does not fit whole, or for
// more than 254 bytes (the length byte could not hold length + 1).
uint32_t yciNetDeviceCallback(uint8_t kind, const uint8_t* data, uint32_t length, YC_NET* net);
