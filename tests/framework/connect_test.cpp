// ClassYConnect against real peers on the loopback address: a host and a
// client exchanging frames and pings, sixteen clients and a seventeenth that
// waits, raw peers sending junk, parts of frames and oversized lengths or
// closing mid-frame, a connect that never completes, a peer that stops
// reading, captures, and an application that ends or restarts the
// connection from inside a message. The clock is the host's virtual clock:
// time moves only when a test moves it.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/ynetstack.h"
#include "framework_rig.h"
#include "net_peers.h"
#include "platform/host.h"
#include "tests/support/loopback.h"

namespace connect_test {

using Bytes = std::vector<uint8_t>;

// The byte form one payload takes on the stream; tests add these sizes to know how many DATA bytes
// a peer must receive.
Bytes Frame(const Bytes& payload) { return FrameOf(payload); }

// Produces the same bytes for the same n and seed. About one byte in seven is 0xFF, so payloads
// exercise the escaping the framing applies to that byte.
Bytes Pattern(size_t n, uint32_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 131 + seed) % 7 == 0 ? 0xFF : (i * seed) >> 3);
  return b;
}

// The frames in the chunks a client sent, through a YNetStack.
struct Unframer {
  // Holds the largest frame plus one chunk, which is the most Feed pushes before it drains.
  Unframer() { stack.Alloc(YNET_FRAMEMAX + YNET_CHUNK); }
  void Feed(const std::string& chunks) {
    // Splits the stream into YNET_CHUNK pieces, the size DATA messages use. It drains after each
    // push so complete frames leave the stack at once.
    for (size_t at = 0; at < chunks.size(); at += YNET_CHUNK) {
      const std::string piece = chunks.substr(at, YNET_CHUNK);
      ASSERT_EQ(stack.Push(piece.data(), static_cast<uint32_t>(piece.size())), 1u);
      Drain();
    }
  }
  void Drain() {
    Bytes out(YNET_FRAMEMAX);
    for (;;) {
      // length goes in as the buffer size and comes back as the frame size, so it is reset on
      // every pass.
      uint32_t length = static_cast<uint32_t>(out.size());
      // Any result other than YNET_POP_NONE is kept. In these tests 1 marks a data frame, 2 a ping
      // request and 3 a ping response.
      const uint32_t result = stack.Pop(out.data(), length);
      if (result == YNET_POP_NONE) return;
      results.push_back(result);
      frames.emplace_back(out.begin(), out.begin() + length);
    }
  }
  YNetStack stack;
  std::vector<uint32_t> results;
  std::vector<Bytes> frames;
};

class ConnectTest : public ::testing::Test {
 protected:
  // Time stands still unless a test advances it, so timeouts and ping times come out as exact
  // numbers. TearDown restores the real clock for later tests.
  void SetUp() override { ycHostClockSetVirtual(true, 1000000); }
  void TearDown() override { ycHostClockSetVirtual(false, 0); }

  // Host listening, client connected to it; the host has accepted client 1.
  void Join() {
    ASSERT_EQ(host.Init(YNET_TCPIP, &hostApp), 0u);
    ASSERT_EQ(client.Init(YNET_TCPIP, &clientApp), 0u);
    ASSERT_EQ(host.SearchHost(nullptr, 0), 1u);
    // The host listened on port 0, so the client connects to whatever port ListeningPort reports.
    ASSERT_EQ(client.SearchHost("127.0.0.1", ListeningPort(host)), 1u);
    ASSERT_TRUE(Pump({&host, &client}, [&] {
      return !clientApp.Of(YNET_MSG_CONNECTED).empty() && !hostApp.Of(YNET_MSG_ACCEPTED).empty();
    }));
  }

  NetApp hostApp, clientApp;
  ClassYConnect host, client;
};

TEST_F(ConnectTest, HostAndClientExchangeFramesAndPings) {
  Join();
  const std::vector<NetMessage> listening = hostApp.Of(YNET_MSG_LISTENING);
  ASSERT_EQ(listening.size(), 1u);
  EXPECT_EQ(listening[0].data.substr(listening[0].data.find('/')), "/0");  // the port as given
  EXPECT_EQ(clientApp.Of(YNET_MSG_CONNECTED)[0].data, "127.0.0.1");
  EXPECT_EQ(hostApp.Of(YNET_MSG_ACCEPTED)[0].client, 1);
  EXPECT_EQ(hostApp.Of(YNET_MSG_ACCEPTED)[0].data, "127.0.0.1");
  EXPECT_TRUE(hostApp.Of(YNET_MSG_DISCONNECTED).empty());
  EXPECT_TRUE(clientApp.Of(YNET_MSG_DISCONNECTED).empty());

  // Client to host: small and large frames (many chunks), and a ping.
  const std::vector<Bytes> sent = {{0x01, 0xFF, 0x02}, Pattern(60000, 3), {0xFF, 0xFC}, Pattern(1, 9)};
  for (const Bytes& b : sent) ASSERT_EQ(client.Send(b.data(), static_cast<int32_t>(b.size()), 0), 1u);
  ASSERT_EQ(client.RequestPing(0), 1u);
  // The 10 is the ping request's share of the stream, counted apart from the four data frames.
  size_t expected = 10;
  for (const Bytes& b : sent) expected += Frame(b).size();
  ASSERT_TRUE(Pump({&host, &client}, [&] { return hostApp.Data(1).size() == expected; }));
  // No DATA message carries more than YNET_CHUNK bytes, so the 60000-byte frame arrives as many
  // messages.
  for (const NetMessage& m : hostApp.Of(YNET_MSG_DATA)) EXPECT_LE(m.data.size(), YNET_CHUNK);
  Unframer atHost;
  atHost.Feed(hostApp.Data(1));
  std::vector<Bytes> withPing = sent;
  withPing.push_back({0xFF, 0xFC});
  EXPECT_EQ(atHost.frames, withPing);
  // A data payload equal to FF FC still reports 1; only the ping request reports 2.
  EXPECT_EQ(atHost.results, (std::vector<uint32_t>{1, 1, 1, 1, 2}));

  // The host answers the ping to client 1 and sends a frame to every client.
  ycHostClockAdvance(90000);
  ASSERT_EQ(host.RespondPing(1), 1u);
  const Bytes reply = Pattern(5000, 5);
  ASSERT_EQ(host.Send(reply.data(), static_cast<int32_t>(reply.size()), 0), 1u);
  // The client receives the 10-byte ping response and then the reply frame, which gives the
  // results 3 then 1.
  ASSERT_TRUE(Pump({&host, &client}, [&] { return clientApp.Data(0).size() == 10 + Frame(reply).size(); }));
  Unframer atClient;
  atClient.Feed(clientApp.Data(0));
  EXPECT_EQ(atClient.results, (std::vector<uint32_t>{3, 1}));
  EXPECT_EQ(atClient.frames.back(), reply);
  EXPECT_EQ(client.GetPingTime(), 45u);
  EXPECT_EQ(client.GetPingTime(), 0u);

  // Ending the client: each side hears of it once.
  client.Disconnect(0);
  EXPECT_EQ(clientApp.Of(YNET_MSG_DISCONNECTED).size(), 1u);
  ASSERT_TRUE(Pump({&host}, [&] { return !hostApp.Of(YNET_MSG_DISCONNECTED).empty(); }));
  EXPECT_EQ(hostApp.Of(YNET_MSG_DISCONNECTED)[0].client, 1);
  EXPECT_EQ(host.clients[0], nullptr);
  EXPECT_EQ(client.Send(reply.data(), 10, 0), 0u);
}

TEST_F(ConnectTest, SendRefusesWhatNoFrameCanHold) {
  Join();
  // A payload of YNET_FRAMEMAX - 8 bytes fills a frame of exactly YNET_FRAMEMAX bytes on the wire,
  // and one byte more is refused. The check counts the escaped length, so 0xFF bytes can push a
  // shorter payload over.
  const Bytes fits(YNET_FRAMEMAX - 8, 0x41);
  const Bytes tooLong(YNET_FRAMEMAX - 7, 0x41);
  Bytes escapes(YNET_FRAMEMAX - 300, 0x41);
  escapes[0] = 0xFF;  // one escape per 255 bytes from here: far over the limit
  for (size_t i = 0; i < escapes.size(); i += 255) escapes[i] = 0xFF;
  EXPECT_EQ(client.Send(tooLong.data(), static_cast<int32_t>(tooLong.size()), 0), 0u);
  EXPECT_EQ(client.Send(escapes.data(), static_cast<int32_t>(escapes.size()), 0), 0u);
  // A length of zero or below is refused before anything is sent.
  EXPECT_EQ(client.Send(fits.data(), 0, 0), 0u);
  EXPECT_EQ(client.Send(fits.data(), -1, 0), 0u);
  ASSERT_EQ(client.Send(fits.data(), static_cast<int32_t>(fits.size()), 0), 1u);
  ASSERT_TRUE(Pump({&host, &client}, [&] { return hostApp.Data(1).size() == YNET_FRAMEMAX; }));
  Unframer atHost;
  atHost.Feed(hostApp.Data(1));
  EXPECT_EQ(atHost.frames, std::vector<Bytes>{fits});
  // Addressing: no client 17, no empty slot, nothing in client mode before a connection.
  EXPECT_EQ(host.Send(fits.data(), 10, 17), 0u);
  EXPECT_EQ(host.Send(fits.data(), 10, 2), 0u);
  // SendRaw to the connected client 1 is accepted.
  EXPECT_EQ(host.SendRaw(fits.data(), 10, 1), 1u);
}

TEST_F(ConnectTest, SixteenClientsAreAcceptedAndASeventeenthWaitsForASlot) {
  ASSERT_EQ(host.Init(YNET_TCPIP, &hostApp), 0u);
  ASSERT_EQ(host.SearchHost(nullptr, 0), 1u);
  const uint16_t port = ListeningPort(host);
  std::vector<int> peers;
  // All seventeen connect at once; only sixteen are accepted, numbered 1 to 16 in order.
  for (int i = 0; i < 17; ++i) peers.push_back(ConnectLoopback(port));
  ASSERT_TRUE(Pump({&host}, [&] { return hostApp.Of(YNET_MSG_ACCEPTED).size() == 16; }));
  // More frames: still sixteen.
  for (int i = 0; i < 5; ++i) host.CheckSockets();
  EXPECT_EQ(hostApp.Of(YNET_MSG_ACCEPTED).size(), 16u);
  for (int n = 1; n <= 16; ++n) EXPECT_EQ(hostApp.Of(YNET_MSG_ACCEPTED)[n - 1].client, n);
  // The third accepted peer leaves; the waiting one takes its slot.
  CloseSocket(peers[2]);
  ASSERT_TRUE(Pump({&host}, [&] { return hostApp.Of(YNET_MSG_ACCEPTED).size() == 17; }));
  EXPECT_EQ(hostApp.Of(YNET_MSG_DISCONNECTED)[0].client, 3);
  EXPECT_EQ(hostApp.Of(YNET_MSG_ACCEPTED)[16].client, 3);
  // Data from the newcomer arrives as client 3.
  ASSERT_TRUE(WriteAll(peers[16], "late"));
  ASSERT_TRUE(Pump({&host}, [&] { return hostApp.Data(3) == "late"; }));
  // Disconnect(0) on the host ends every client and then the connection itself: 1 earlier + 16
  // clients + 1 with client 0 = 18 messages.
  host.Disconnect(0);
  EXPECT_EQ(hostApp.Of(YNET_MSG_DISCONNECTED).size(), 1u + 16 + 1);
  EXPECT_EQ(hostApp.messages.back().client, 0);
  for (int p : peers) CloseSocket(p);
}

TEST_F(ConnectTest, JunkPartsOfFramesAndOversizedLengthsDoNotStopTheStream) {
  ASSERT_EQ(host.Init(YNET_TCPIP, &hostApp), 0u);
  ASSERT_EQ(host.SearchHost(nullptr, 0), 1u);
  int peer = ConnectLoopback(ListeningPort(host));
  ASSERT_TRUE(Pump({&host}, [&] { return !hostApp.Of(YNET_MSG_ACCEPTED).empty(); }));
  // The host passes every received byte on as DATA unchanged, junk included, as the check against
  // stream shows; the Unframer below does the framing.
  std::string stream = "junk\xFF\xFA\xFF\xFF more junk \xFF\xFA\x03";
  const Bytes a = Pattern(3000, 4);
  const Bytes b = {0xFF, 0xFB, 0xFF, 0xFA};
  const Bytes fa = Frame(a);
  const Bytes fb = Frame(b);
  Bytes broken = Frame(Pattern(40, 2));
  // One bit is flipped in broken's body, and no frame comes out for it: only a and b are popped.
  broken[20] ^= 0x10;
  stream.append(fa.begin(), fa.end());
  stream.append(broken.begin(), broken.end());
  stream += std::string("\xFF\xFA\x00\xF0", 4);  // claims 61440 bytes
  stream.append(fb.begin(), fb.end());
  // The stream ends 100 bytes into a second copy of fa, leaving a frame that never completes.
  stream.append(fa.begin(), fa.begin() + 100);  // and ends mid-frame
  // Writing 7 bytes at a time splits headers and bodies across the host's reads.
  for (size_t at = 0; at < stream.size(); at += 7) ASSERT_TRUE(WriteAll(peer, stream.substr(at, 7)));
  CloseSocket(peer);
  ASSERT_TRUE(Pump({&host}, [&] { return !hostApp.Of(YNET_MSG_DISCONNECTED).empty(); }));
  EXPECT_EQ(hostApp.Data(1), stream);
  EXPECT_EQ(hostApp.Of(YNET_MSG_DISCONNECTED)[0].client, 1);
  Unframer atHost;
  atHost.Feed(hostApp.Data(1));
  // The oversized claim hides the frame behind it only until the stack is
  // full or more data arrives; here the stream ended, so push filler.
  const Bytes filler = Frame(Pattern(2000, 6));
  // Up to 40 filler frames are pushed until two frames have come out. Filler frames may follow
  // them, but only the first two are checked.
  for (int i = 0; i < 40 && atHost.frames.size() < 2; ++i) {
    atHost.stack.Push(filler.data(), static_cast<uint32_t>(filler.size()));
    atHost.Drain();
  }
  ASSERT_GE(atHost.frames.size(), 2u);
  EXPECT_EQ(atHost.frames[0], a);
  EXPECT_EQ(atHost.frames[1], b);
}

TEST_F(ConnectTest, AConnectThatNeverCompletesEndsAfterItsTimeoutWithoutBlockingAFrame) {
  LoopbackListener full(0);  // its accept queue holds one connection; later SYNs are dropped
  int first = ConnectLoopback(full.port());
  ASSERT_EQ(client.Init(YNET_TCPIP, &clientApp), 0u);
  // The ten passes move the clock 2000000 with no message, and connecting stays 1. The further
  // 1000000 brings the total to 3000000, after which one CheckSockets ends the attempt with a
  // single DISCONNECTED.
  client.connectTimeout = 3000;
  ASSERT_EQ(client.SearchHost("127.0.0.1", full.port()), 1u);
  for (int i = 0; i < 10; ++i) {
    client.CheckSockets();
    ycHostClockAdvance(200000);
  }
  EXPECT_TRUE(clientApp.messages.empty());
  EXPECT_EQ(client.connecting, 1);
  // A connection still being set up refuses to send.
  EXPECT_EQ(client.Send(reinterpret_cast<const uint8_t*>("x"), 1, 0), 0u);
  ycHostClockAdvance(1000000);
  client.CheckSockets();
  ASSERT_EQ(clientApp.messages.size(), 1u);
  EXPECT_EQ(clientApp.messages[0].code, YNET_MSG_DISCONNECTED);
  EXPECT_EQ(client.socket, nullptr);
  CloseSocket(first);
}

TEST_F(ConnectTest, AConnectionRefusedEndsWithMessage3) {
  uint16_t port = 0;
  // Nobody listens on the reserved port, so the connect is refused. That gives a DISCONNECTED with
  // no CONNECTED before it, and the socket is released.
  int reserved = ReserveClosedPort(port);
  ASSERT_EQ(client.Init(YNET_TCPIP, &clientApp), 0u);
  client.SearchHost("127.0.0.1", port);
  ASSERT_TRUE(Pump({&client}, [&] { return !clientApp.Of(YNET_MSG_DISCONNECTED).empty(); }));
  EXPECT_TRUE(clientApp.Of(YNET_MSG_CONNECTED).empty());
  EXPECT_EQ(client.socket, nullptr);
  CloseSocket(reserved);
}

TEST_F(ConnectTest, APeerThatStopsReadingFailsASendAndIsEndedAtTheNextFrame) {
  ASSERT_EQ(host.Init(YNET_TCPIP, &hostApp), 0u);
  // Set before listening, the send timeout is copied into each accepted client, as the check on
  // clients[0] shows.
  host.sendTimeout = 20;
  ASSERT_EQ(host.SearchHost(nullptr, 0), 1u);
  int peer = ConnectLoopback(ListeningPort(host));
  // Small buffers at both ends fill quickly while the peer never reads.
  ShrinkBuffers(peer);
  ASSERT_TRUE(Pump({&host}, [&] { return !hostApp.Of(YNET_MSG_ACCEPTED).empty(); }));
  ShrinkBuffers(host.clients[0]->descriptor);
  EXPECT_EQ(host.clients[0]->sendTimeout, 20u);
  const Bytes block(60000, 0x22);
  uint32_t result = 1;
  // Blocks are sent until one fails after waiting out the send timeout; the cap of 1000 keeps the
  // loop bounded.
  for (int i = 0; i < 1000 && result == 1; ++i) result = host.Send(block.data(), static_cast<int32_t>(block.size()), 1);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(host.Send(block.data(), 10, 1), 0u);  // no second wait on a failed socket
  // The failure is not reported at once. The next CheckSockets ends client 1 and leaves the
  // listener open.
  EXPECT_TRUE(hostApp.Of(YNET_MSG_DISCONNECTED).empty());
  host.CheckSockets();
  ASSERT_EQ(hostApp.Of(YNET_MSG_DISCONNECTED).size(), 1u);
  EXPECT_EQ(hostApp.Of(YNET_MSG_DISCONNECTED)[0].client, 1);
  EXPECT_NE(host.socket, nullptr);  // still listening
  CloseSocket(peer);
}

TEST_F(ConnectTest, ABroadcastReportsAFailureWhileTheOtherClientsGetEverything) {
  ASSERT_EQ(host.Init(YNET_TCPIP, &hostApp), 0u);
  host.sendTimeout = 20;
  ASSERT_EQ(host.SearchHost(nullptr, 0), 1u);
  int good = ConnectLoopback(ListeningPort(host));
  ASSERT_TRUE(Pump({&host}, [&] { return hostApp.Of(YNET_MSG_ACCEPTED).size() == 1; }));
  int stuck = ConnectLoopback(ListeningPort(host));
  ShrinkBuffers(stuck);
  ASSERT_TRUE(Pump({&host}, [&] { return hostApp.Of(YNET_MSG_ACCEPTED).size() == 2; }));
  ShrinkBuffers(host.clients[1]->descriptor);
  std::string got;
  // The reader drains good so sends to it never stall. It returns when Disconnect(1) closes that
  // client.
  std::thread reader([&] { got = ReadToEnd(good); });
  const Bytes block = Pattern(60000, 8);
  size_t calls = 0;
  uint32_t result = 1;
  // Client 0 sends to every client and returns 0 if any one fails. good still receives every
  // block, the failing call's block included, so got.size() equals calls times the frame size.
  while (result == 1 && calls < 1000) {
    result = host.Send(block.data(), static_cast<int32_t>(block.size()), 0);
    ++calls;
  }
  EXPECT_EQ(result, 0u);
  host.CheckSockets();
  ASSERT_EQ(hostApp.Of(YNET_MSG_DISCONNECTED).size(), 1u);
  // Only client 2, the peer that stopped reading, is ended.
  EXPECT_EQ(hostApp.Of(YNET_MSG_DISCONNECTED)[0].client, 2);
  host.Disconnect(1);
  reader.join();
  EXPECT_EQ(got.size(), calls * Frame(block).size());
  CloseSocket(good);
  CloseSocket(stuck);
}

TEST_F(ConnectTest, AHostListensAgainOnItsPortRightAfterItsClientsLeft) {
  Join();
  const uint16_t port = ListeningPort(host);
  host.Disconnect(0);  // the host closes first: its side of the connection lingers
  ASSERT_TRUE(Pump({&client}, [&] { return !clientApp.Of(YNET_MSG_DISCONNECTED).empty(); }));
  // Listening on the same explicit port succeeds at once, and the LISTENING text ends in that
  // port.
  ASSERT_EQ(host.SearchHost(nullptr, port), 1u);
  EXPECT_EQ(ListeningPort(host), port);
  const std::string text = hostApp.Of(YNET_MSG_LISTENING).back().data;
  EXPECT_EQ(text.substr(text.find('/')), "/" + std::to_string(port));
}

class Capture : public ClassYNetCapture {
 public:
  // Each entry packs code * 100 + client, so 100, 201 and 401 are codes 1, 2 and 4 with clients 0,
  // 1 and 1.
  void OnNetMessage(int32_t client, int32_t code, int32_t, uint8_t*) override { codes.push_back(code * 100 + client); }
  std::vector<int> codes;
};

TEST_F(ConnectTest, ACaptureTakesTheMessagesAndDetachesItselfWhenDestroyed) {
  ASSERT_EQ(host.Init(YNET_TCPIP, &hostApp), 0u);
  auto capture = std::make_unique<Capture>();
  // Attaching links both ways: the capture records the connection, and the connection records the
  // capture.
  host.AttachNetCapture(capture.get());
  EXPECT_EQ(capture->connection, &host);
  ASSERT_EQ(host.SearchHost(nullptr, 0), 1u);
  int peer = ConnectLoopback(ListeningPort(host));
  ASSERT_TRUE(WriteAll(peer, "abc"));
  ASSERT_TRUE(Pump({&host}, [&] { return capture->codes.size() >= 3; }));
  EXPECT_EQ(capture->codes, (std::vector<int>{100, 201, 401}));
  // While attached, the capture receives the messages in place of the application.
  EXPECT_TRUE(hostApp.messages.empty());
  // Another connection takes the capture over; this one no longer has it.
  ClassYConnect other;
  // Attaching the capture to another connection takes it away from host.
  other.AttachNetCapture(capture.get());
  EXPECT_EQ(host.capture, nullptr);
  EXPECT_EQ(capture->connection, &other);
  // Destroying the capture clears other.capture, and the host's messages go to hostApp again:
  // Disconnect(1) gives one message.
  capture.reset();
  EXPECT_EQ(other.capture, nullptr);
  host.Disconnect(1);
  EXPECT_EQ(hostApp.messages.size(), 1u);
  CloseSocket(peer);
}

TEST_F(ConnectTest, TheApplicationMayEndOrRestartTheConnectionInsideAMessage) {
  Join();
  // Ending everything while data is being delivered.
  hostApp.react = [&](const NetMessage& m) {
    if (m.code == YNET_MSG_DATA) host.Disconnect(0);
  };
  const Bytes b = Pattern(100, 1);
  ASSERT_EQ(client.Send(b.data(), 100, 0), 1u);
  ASSERT_EQ(client.Send(b.data(), 100, 0), 1u);
  ASSERT_TRUE(Pump({&host}, [&] { return host.socket == nullptr; }));
  EXPECT_EQ(hostApp.Of(YNET_MSG_DATA).size(), 1u);
  EXPECT_EQ(hostApp.Of(YNET_MSG_DISCONNECTED).size(), 2u);  // client 1, then the whole connection

  // Listening again from inside the message that a client ended.
  hostApp.messages.clear();
  ASSERT_EQ(host.SearchHost(nullptr, 0), 1u);
  ASSERT_TRUE(Pump({&client}, [&] { return !clientApp.Of(YNET_MSG_DISCONNECTED).empty(); }));
  ASSERT_EQ(client.SearchHost("127.0.0.1", ListeningPort(host)), 1u);
  ASSERT_TRUE(Pump({&host, &client}, [&] { return !hostApp.Of(YNET_MSG_ACCEPTED).empty(); }));
  hostApp.react = [&](const NetMessage& m) {
    // The host listens again from inside client 1's DISCONNECTED. After Disconnect(0) returns, the
    // host still holds a socket and isHost, so the rest of the teardown kept the new listener.
    if (m.code == YNET_MSG_DISCONNECTED && m.client == 1) host.SearchHost(nullptr, 0);
  };
  host.Disconnect(0);
  hostApp.react = nullptr;
  ASSERT_NE(host.socket, nullptr);
  EXPECT_EQ(host.isHost, 1);
  EXPECT_EQ(hostApp.Of(YNET_MSG_LISTENING).size(), 2u);
  // The new listener works.
  int peer = ConnectLoopback(ListeningPort(host));
  ASSERT_TRUE(Pump({&host}, [&] { return hostApp.Of(YNET_MSG_ACCEPTED).size() == 2; }));
  CloseSocket(peer);
}

TEST_F(ConnectTest, UninitialisedAndBluetoothConnections) {
  // Before Init, every call fails or does nothing and no message is posted.
  EXPECT_EQ(client.SearchHost("127.0.0.1", 80), 0u);
  EXPECT_EQ(client.Send(reinterpret_cast<const uint8_t*>("x"), 1, 0), 0u);
  EXPECT_EQ(client.RequestPing(0), 0u);
  EXPECT_EQ(client.pingState, 0);
  EXPECT_EQ(client.EstablishConnection(), 11u);
  client.CheckSockets();
  client.Disconnect(0);
  // Init returns 3 for an unknown type and 4 for a null application, and SetConnectID caps the ID
  // at 15.
  EXPECT_EQ(client.Init(3, &clientApp), 3u);
  EXPECT_EQ(client.Init(YNET_TCPIP, nullptr), 4u);
  client.SetConnectID(20);
  EXPECT_EQ(client.connectId, 15);
  client.SetConnectID(7);
  EXPECT_EQ(client.connectId, 7);
  EXPECT_TRUE(clientApp.messages.empty());

  ASSERT_EQ(client.Init(YNET_BLUETOOTH, &clientApp), 0u);
  EXPECT_EQ(client.EstablishConnection(), 11u);
  // In Bluetooth mode SearchHost fails. The search posts one BTSEARCHEND carrying the connect ID
  // 7, and a second check posts nothing more.
  EXPECT_EQ(client.SearchHost(nullptr, 0), 0u);  // no Bluetooth sockets here
  client.SearchWireless(4, true);
  client.CheckBluetoothDevices();
  ASSERT_EQ(clientApp.messages.size(), 1u);
  EXPECT_EQ(clientApp.messages[0].code, YNET_MSG_BTSEARCHEND);
  EXPECT_EQ(clientApp.messages[0].connection, 7);
  client.CheckBluetoothDevices();
  EXPECT_EQ(clientApp.messages.size(), 1u);
  // Cleanup resets the type to YNET_NONE and clears net.
  client.Cleanup();
  EXPECT_EQ(client.type, YNET_NONE);
  EXPECT_EQ(client.net, nullptr);
}

// The framework's main loop services its connections every frame.
class NetLogApp : public LogApp {
 public:
  using LogApp::LogApp;
  // Records every code and appends DATA bytes, so the frame callback can see what arrived.
  void OnNetMessage(uint8_t, int32_t client, int32_t code, int32_t size, uint8_t* data) override {
    codes.push_back(code);
    if (code == YNET_MSG_DATA) received.append(reinterpret_cast<char*>(data), size);
    (void)client;
  }
  std::vector<int> codes;
  std::string received;
};

TEST(ConnectLoop, TheMainLoopServicesTheConnectionsEveryFrame) {
  ResetHost();
  std::vector<int> codes;
  std::string received;
  int peer = -1;
  // RunProcess runs the application g_makeApp builds, asking the framework for two connections and
  // using connect[1]. Results are copied into locals because they are checked after RunProcess
  // returns. The loop quits once "frame" has arrived, or at frame 5000 so a failure cannot hang.
  g_makeApp = [&](YARVSTARTUP*) {
    auto* app = new NetLogApp(nullptr);
    app->changeFramework = [](YFRAMEWORKCONFIG* c) { c->connections = 2; };
    app->onFrame = [&](LogApp& a, uint32_t frame) {
      auto& self = static_cast<NetLogApp&>(a);
      ClassYConnect* c = a.coreData.connect[1];
      if (frame == 1) {
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->Init(YNET_TCPIP, &a), 0u);
        ASSERT_EQ(c->SearchHost(nullptr, 0), 1u);
        peer = ConnectLoopback(ListeningPort(*c));
        ASSERT_TRUE(WriteAll(peer, "frame"));
      }
      if (self.received == "frame" || frame == 5000) {
        codes = self.codes;
        received = self.received;
        a.Quit();
      }
    };
    return app;
  };
  RunProcess();
  g_makeApp = nullptr;
  ResetHost();
  EXPECT_EQ(received, "frame");
  ASSERT_GE(codes.size(), 3u);
  // Listening comes first, then the peer's acceptance, and then the data.
  EXPECT_EQ(codes[0], YNET_MSG_LISTENING);
  EXPECT_EQ(codes[1], YNET_MSG_ACCEPTED);
  CloseSocket(peer);
}

}  // namespace
