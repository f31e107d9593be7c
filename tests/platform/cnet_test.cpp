// The socket layer against peers of the test's own on the loopback address:
// connecting without waiting, the readiness bits, receiving, sends that go
// out whole or fail within their time bound, no SIGPIPE, descriptors above
// select's reach, the shut-down drain that never waits, binding on every
// interface, and the Bluetooth answers and text helpers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/cnet.h"
#include "tests/support/loopback.h"

namespace {

// Counts the entries of /proc/self/fd, or gives -1 when it cannot be read. The count also takes in
// "." and ".." and the descriptor opendir holds. That constant offset cancels, because callers
// only compare two counts.
int OpenDescriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n;
}

// Waits on the socket for the events (the connect's end: POLLOUT).
void WaitFor(YC_SOCKET* s, short events) {
  // The poll's result is ignored. A timeout only lets the caller's next expectation fail instead
  // of hanging the test.
  pollfd p{s->descriptor, events, 0};
  poll(&p, 1, kNetGuardMs);
}

// Each test gets its own YC_NET. Every socket handed out by Open, and any accepted socket pushed
// onto sockets, is destroyed in TearDown.
class NetTest : public ::testing::Test {
 protected:
  void SetUp() override { net = ycNetCreate(); ASSERT_NE(net, nullptr); }
  void TearDown() override {
    // The sockets go first because each one points back at net (s->net), and net is destroyed only
    // after them.
    for (YC_SOCKET* s : sockets) ycNetDestroySocket(net, s);
    ycNetDestroy(net);
  }
  YC_SOCKET* Open() {
    // Kind 0 is the only kind the tests see open. A null result is not recorded, so TearDown never
    // destroys null.
    YC_SOCKET* s = ycNetOpenSocket(net, 0);
    if (s != nullptr) sockets.push_back(s);
    return s;
  }
  // A socket connected to the listener, and the listener's end of it.
  YC_SOCKET* Connected(const LoopbackListener& listener, int& peer) {
    YC_SOCKET* s = Open();
    char text[YC_NET_ADDRESSTEXT];
    EXPECT_EQ(ycNetSockConnect(s, "127.0.0.1", listener.port(), text), 1u);
    peer = listener.Accept();
    // The connect returns without waiting, so completion is seen only after the descriptor turns
    // writable. A connect state of 1 then means it succeeded.
    WaitFor(s, POLLOUT);
    EXPECT_EQ(ycNetSockConnectState(s), 1);
    return s;
  }

  // Set in SetUp, so it is non-null for every test body.
  YC_NET* net = nullptr;
  std::vector<YC_SOCKET*> sockets;
};

TEST_F(NetTest, OnlyTcpSocketsOpenAndDestroyingOneClosesItsDescriptor) {
  const int before = OpenDescriptors();
  // A refused kind must not leak a descriptor, which the unchanged count proves.
  EXPECT_EQ(ycNetOpenSocket(net, 1), nullptr);
  EXPECT_EQ(OpenDescriptors(), before);
  YC_SOCKET* s = ycNetOpenSocket(net, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(OpenDescriptors(), before + 1);
  EXPECT_EQ(s->net, net);
  EXPECT_EQ(ycNetSockAvailablePort(s), 0u);
  ycNetDestroySocket(net, s);
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(NetTest, ConnectWritesTheAddressAndCompletesAcrossCalls) {
  LoopbackListener listener;
  const char* hosts[] = {"127.0.0.1", "localhost"};
  for (const char* host : hosts) {
    YC_SOCKET* s = Open();
    // The "x" lets the STREQ prove that the connect overwrote the text, "localhost" included,
    // which resolves to 127.0.0.1.
    char text[YC_NET_ADDRESSTEXT] = "x";
    ASSERT_EQ(ycNetSockConnect(s, host, listener.port(), text), 1u) << host;
    EXPECT_STREQ(text, "127.0.0.1") << host;
    int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    WaitFor(s, POLLOUT);
    EXPECT_EQ(ycNetSockConnectState(s), 1);
    CloseSocket(peer);
  }
}

TEST_F(NetTest, ConnectRefusesPortsOutsideTheRangeAndReportsARefusal) {
  YC_SOCKET* s = Open();
  char text[YC_NET_ADDRESSTEXT];
  // Ports 0 and 65536 are rejected with 0 before anything is attempted.
  EXPECT_EQ(ycNetSockConnect(s, "127.0.0.1", 0, text), 0u);
  EXPECT_EQ(ycNetSockConnect(s, "127.0.0.1", 65536, text), 0u);
  uint16_t port = 0;
  int reserved = ReserveClosedPort(port);
  // Refused at once or while under way; either way it ends as a failure.
  if (ycNetSockConnect(s, "127.0.0.1", port, text) == 1) {
    WaitFor(s, POLLOUT);
    // A connect state of -1 marks a connect that ended in failure. A state of 0 (below) means it
    // is still under way.
    EXPECT_EQ(ycNetSockConnectState(s), -1);
  }
  CloseSocket(reserved);
}

TEST_F(NetTest, ConnectToAPeerThatNeverAnswersReturnsAtOnceAndStaysUnderWay) {
  // A listener whose accept queue is full drops every further SYN.
  LoopbackListener listener(0);
  // This connection takes the one place the listener has, so the socket's own connect stays
  // pending.
  int first = ConnectLoopback(listener.port());
  ASSERT_GE(first, 0);
  YC_SOCKET* s = Open();
  char text[YC_NET_ADDRESSTEXT];
  ASSERT_EQ(ycNetSockConnect(s, "127.0.0.1", listener.port(), text), 1u);
  pollfd p{s->descriptor, POLLOUT, 0};
  // Only 50 ms is waited, because no answer is expected. The state must stay 0 and the socket must
  // not show as writable meanwhile.
  poll(&p, 1, 50);
  EXPECT_EQ(ycNetSockConnectState(s), 0);
  EXPECT_EQ(ycNetSockState(s) & YC_NET_WRITABLE, 0u);
  CloseSocket(first);
}

TEST_F(NetTest, StateBitsAndReceiving) {
  LoopbackListener listener;
  int peer = -1;
  YC_SOCKET* s = Connected(listener, peer);
  EXPECT_EQ(ycNetSockState(s), YC_NET_WRITABLE);
  uint8_t buffer[64];
  uint32_t length = sizeof(buffer);
  // The length is in and out: the buffer's size goes in and the bytes read come back. A result of
  // 1 with length 0 means nothing has arrived yet, not an error.
  EXPECT_EQ(ycNetSockRecv(s, buffer, length), 1u);  // nothing yet
  EXPECT_EQ(length, 0u);
  ASSERT_TRUE(WriteAll(peer, "hello"));
  WaitFor(s, POLLIN);
  EXPECT_EQ(ycNetSockState(s), YC_NET_READABLE | YC_NET_WRITABLE);
  length = sizeof(buffer);
  EXPECT_EQ(ycNetSockRecv(s, buffer, length), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), "hello");
  CloseSocket(peer);
  WaitFor(s, POLLIN);
  EXPECT_NE(ycNetSockState(s) & YC_NET_READABLE, 0u);
  length = sizeof(buffer);
  // After the peer closes, the socket shows readable, yet the receive gives 0 with length 0. The
  // result is what tells the end apart from "nothing yet".
  EXPECT_EQ(ycNetSockRecv(s, buffer, length), 0u);
  EXPECT_EQ(length, 0u);
}

TEST_F(NetTest, ASendGoesOutWholeWhenItIsLargerThanTheSocketTakesAtOnce) {
  LoopbackListener listener;
  int peer = -1;
  YC_SOCKET* s = Connected(listener, peer);
  // 4 MiB of bytes, i*7 + (i>>11), so that shifted blocks differ. For example, i = 2048 gives
  // (14336 + 1) mod 256 = 1, not 0. The reader runs on its own thread because the send returns
  // only once everything is out.
  std::vector<uint8_t> data(4u << 20);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
  std::string received;
  std::thread reader([&] { received = ReadBytes(peer, data.size()); });
  // The long timeout keeps the send from failing while the reader drains the data.
  s->sendTimeout = kNetGuardMs;
  EXPECT_EQ(ycNetSockSend(s, data.data(), static_cast<uint32_t>(data.size())), 1u);
  reader.join();
  ASSERT_EQ(received.size(), data.size());
  EXPECT_EQ(std::memcmp(received.data(), data.data(), data.size()), 0);
  // A zero-length send reports 0.
  EXPECT_EQ(ycNetSockSend(s, data.data(), 0), 0u);
  CloseSocket(peer);
}

TEST_F(NetTest, ASendToAPeerThatDoesNotReadFailsAfterItsTimeout) {
  LoopbackListener listener;
  int peer = -1;
  YC_SOCKET* s = Connected(listener, peer);
  // With both buffers small and a 20 ms timeout, 1 MiB cannot leave, so the send must return 0
  // rather than block.
  ShrinkBuffers(peer);
  ShrinkBuffers(s->descriptor);
  s->sendTimeout = 20;
  std::vector<uint8_t> data(1u << 20, 0x5A);
  EXPECT_EQ(ycNetSockSend(s, data.data(), static_cast<uint32_t>(data.size())), 0u);
  CloseSocket(peer);
}

TEST_F(NetTest, SendingToAClosedPeerFailsWithoutRaisingSigpipe) {
  LoopbackListener listener;
  int peer = -1;
  YC_SOCKET* s = Connected(listener, peer);
  CloseSocket(peer);
  const uint8_t byte = 1;
  uint32_t result = 1;
  // The first sends may still be taken; the reset makes a later one fail.
  for (int i = 0; i < 1000 && result == 1; ++i) {
    result = ycNetSockSend(s, &byte, 1);
    if (result == 1) WaitFor(s, POLLIN);
  }
  EXPECT_EQ(result, 0u);
}

// 1500 lies above select's FD_SETSIZE of 1024. Only the soft limit is raised, to 1501, so that
// descriptor 1500 is valid for dup2.
TEST_F(NetTest, DescriptorsAboveSelectsReachArePolled) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  const rlim_t want = 1500;
  if (limit.rlim_cur <= want) {
    if (limit.rlim_max <= want) GTEST_SKIP() << "descriptor limit too low";
    rlimit raised = limit;
    raised.rlim_cur = want + 1;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
  }
  LoopbackListener listener;
  int peer = -1;
  YC_SOCKET* s = Connected(listener, peer);
  ASSERT_EQ(dup2(s->descriptor, static_cast<int>(want)), static_cast<int>(want));
  // The socket now lives only at descriptor 1500, which TearDown destroys through the updated
  // field.
  close(s->descriptor);
  s->descriptor = static_cast<int>(want);
  EXPECT_EQ(ycNetSockState(s), YC_NET_WRITABLE);
  ASSERT_TRUE(WriteAll(peer, "x"));
  WaitFor(s, POLLIN);
  EXPECT_EQ(ycNetSockState(s), YC_NET_READABLE | YC_NET_WRITABLE);
  CloseSocket(peer);
  // The earlier limit is restored for the tests that follow.
  setrlimit(RLIMIT_NOFILE, &limit);
}

TEST_F(NetTest, ShutdownNeverWaitsForASilentPeerAndEndsSending) {
  LoopbackListener listener;
  int peer = -1;
  YC_SOCKET* s = Connected(listener, peer);
  // 3000 bytes sit unread at our end when it shuts down. The peer must still see a plain end with
  // no data.
  ASSERT_TRUE(WriteAll(peer, std::string(3000, 'q')));  // unread, and the peer stays open
  WaitFor(s, POLLIN);
  ycNetSockShutdown(s);
  EXPECT_EQ(ReadToEnd(peer), "");  // the peer sees our end
  CloseSocket(peer);
}

TEST_F(NetTest, BindListensOnEveryInterfaceAndReportsADottedQuad) {
  YC_SOCKET* s = Open();
  char text[YC_NET_ADDRESSTEXT] = "x";
  // Port 0 leaves the choice to the system. The text must parse as an IPv4 dotted quad, and
  // boundPort keeps the 0 it was given.
  ASSERT_EQ(ycNetSockBind(s, text, 0), 1u);
  in_addr parsed{};
  EXPECT_EQ(inet_pton(AF_INET, text, &parsed), 1) << text;
  EXPECT_EQ(s->boundPort, 0u);
  ASSERT_EQ(ycNetSockListen(s, 4), 1u);
  // The port the system picked is read from the descriptor itself.
  const uint16_t port = LocalPort(s->descriptor);
  int client = ConnectLoopback(port);
  ASSERT_GE(client, 0);
  WaitFor(s, POLLIN);
  // A pending connection shows on the listener as readable.
  EXPECT_NE(ycNetSockState(s) & YC_NET_READABLE, 0u);
  char peerText[YC_NET_ADDRESSTEXT] = "x";
  YC_SOCKET* accepted = ycNetSockAccept(s, peerText);
  ASSERT_NE(accepted, nullptr);
  // Recorded so that TearDown destroys the accepted socket too.
  sockets.push_back(accepted);
  EXPECT_STREQ(peerText, "127.0.0.1");
  // An accepted socket takes over the listener's send timeout.
  EXPECT_EQ(accepted->sendTimeout, s->sendTimeout);
  EXPECT_EQ(ycNetSockAccept(s, peerText), nullptr);  // nothing more waits: no blocking
  CloseSocket(client);
}

TEST(NetBluetooth, ThePlatformFindsNothing) {
  YC_NET* net = ycNetCreate();
  uint8_t* record = nullptr;
  uint8_t length = 9;
  // The codes as this platform reports them: 3 with no search running, 2 while one runs (with no
  // record given), and 3 again once it stops.
  EXPECT_EQ(ycNetFetchBluetoothID(net, record, length), 3u);  // no search
  EXPECT_EQ(ycNetStartBluetoothSearch(net, true), 2u);
  EXPECT_EQ(ycNetFetchBluetoothID(net, record, length), 2u);
  EXPECT_EQ(record, nullptr);
  ycNetStopBluetoothSearch(net);
  EXPECT_EQ(ycNetFetchBluetoothID(net, record, length), 3u);
  // A service with a name gives 1 and one with an empty name gives 2.
  EXPECT_EQ(ycNetStartBluetoothService(net, "svc", 1), 1u);
  EXPECT_EQ(ycNetStartBluetoothService(net, "", 1), 2u);
  EXPECT_EQ(ycNetBluetoothState(net), 0u);
  EXPECT_EQ(ycNetOpenInet(net), 1u);
  ycNetDestroy(net);
}

TEST(NetBluetooth, DeviceRecordsStopAtTheBufferEnd) {
  YC_NET* net = ycNetCreate();
  uint8_t data[255] = {};
  // The callback refuses records until a search has set up the buffer.
  EXPECT_EQ(yciNetDeviceCallback(0, data, 3, net), 0u);  // no buffer yet
  ASSERT_EQ(ycNetStartBluetoothSearch(net, false), 2u);
  EXPECT_EQ(yciNetDeviceCallback(0, data, 255, net), 0u);  // length + 1 would not fit its byte
  // Fill to 10 bytes before the end: a 10-byte record needs 11.
  while (YC_NET_DEVICEBUFFER - net->writePosition >= 255) ASSERT_EQ(yciNetDeviceCallback(0, data, 254, net), 1u);
  const uint32_t left = YC_NET_DEVICEBUFFER - net->writePosition;
  if (left > 10) {
    // A record of left-11 bytes takes left-10. With 200 left, a 189-byte record uses 190 and
    // leaves exactly 10.
    ASSERT_EQ(yciNetDeviceCallback(0, data, left - 11, net), 1u);
  }
  ASSERT_EQ(YC_NET_DEVICEBUFFER - net->writePosition, 10u);
  EXPECT_EQ(yciNetDeviceCallback(0, data, 10, net), 0u);
  data[0] = 0xAB;
  // A 9-byte record takes the last 10 bytes. Its length byte holds 10, the record's length plus
  // one, followed by the data.
  EXPECT_EQ(yciNetDeviceCallback(0, data, 9, net), 1u);
  EXPECT_EQ(net->writePosition, YC_NET_DEVICEBUFFER);
  EXPECT_EQ(net->deviceBuffer[YC_NET_DEVICEBUFFER - 10], 10);
  EXPECT_EQ(net->deviceBuffer[YC_NET_DEVICEBUFFER - 9], 0xAB);
  ycNetDestroy(net);
}

TEST(NetText, AddressTexts) {
  char text[YC_NET_ADDRESSTEXT];
  // The value is read most significant byte first: 0x7F000001 gives 127.0.0.1.
  yciNetIPAtoA(text, 0x7F000001u);
  EXPECT_STREQ(text, "127.0.0.1");
  yciNetIPAtoA(text, 0xC0A80A05u);
  EXPECT_STREQ(text, "192.168.10.5");
  const struct {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"127.0.0.1", 0x7F000001u}, {"1.2", 0x0102u},       {"", 0u},
      {"300.1.1.1", 0x2C010101u}, {"1.2.3.4.5", 0xFFFFFFFFu}, {"1.2.x", 0xFFFFFFFFu},
      {"10.0.0.", 0x0A000000u},
  };
  // The parts are shifted together in order. "1.2" gives 0x0102, 300 keeps only its low byte 0x2C,
  // and a trailing empty part counts as 0. Five parts or a non-digit give 0xFFFFFFFF.
  for (const auto& c : cases) {
    EXPECT_EQ(yciNetAtoIPA(c.text), c.value) << c.text;
  }
}

}  // namespace
