// ClassYConnect: a network connection of the framework. ClassYarv creates
// the configured number of them at start-up (at most 16), numbers them and
// services each one every frame (CheckSockets, CheckBluetoothDevices), which
// turns socket events into network messages for the application
// (ClassYarv::OnNetMessage) or for an attached ClassYNetCapture.
//
// A connection is initialised (Init) for TCP/IP, then either connects to a
// host (client mode) or listens and accepts up to 16 clients (host mode)
// (SearchHost). Send frames data (framework/ynetstack.h); the HTTP requests
// of framework/yhttp.h travel over a connection in client mode.
//
// Nothing here waits for a peer inside a frame: a connect runs on across
// frames (message 0 when it is made, message 3 when it fails or takes longer
// than connectTimeout ms), sends wait for room at most sendTimeout ms, and a
// disconnect discards what has arrived without waiting.
// The application may call any operation from inside a message, except
// deleting the connection.
// Main thread only.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "platform/cnet.h"

class ClassYarv;
class ClassYConnect;
class YHTTPRequest;

// A receiver of a connection's messages in place of the application
// (AttachNetCapture); message 255 always goes to the application.
class ClassYNetCapture {
 public:
  ClassYNetCapture() : connection(nullptr) {}
  ClassYNetCapture(const ClassYNetCapture&) = delete;
  ClassYNetCapture& operator=(const ClassYNetCapture&) = delete;
  virtual void OnNetMessage(int32_t client, int32_t code, int32_t size, uint8_t* data) = 0;
  // Detaches itself from its connection.
  virtual ~ClassYNetCapture();

  ClassYConnect* connection;  // the connection attached to, or null
};

// Network message codes (ClassYarv::OnNetMessage's code).
enum : int32_t {
  YNET_MSG_CONNECTED = 0,     // client mode: connected; the host's address text
  YNET_MSG_LISTENING = 1,     // host mode: own address text + "/" + the port
  YNET_MSG_ACCEPTED = 2,      // host mode: client 1..16 accepted; its address text
  YNET_MSG_DISCONNECTED = 3,  // the client (or 0: the whole connection) ended
  YNET_MSG_DATA = 4,          // a chunk of at most 1024 bytes arrived from the client (0 in client mode)
  YNET_MSG_BTDEVICE = 16,     // Bluetooth search: a device record
  YNET_MSG_BTSERVICE = 17,    // Bluetooth search: a service record of this application
  YNET_MSG_BTSEARCHEND = 18,  // Bluetooth search ended
  YNET_MSG_PENDINGSENT = 255, // the pending request goes out now (to the application only)
};

// Connection types (Init).
enum : uint16_t { YNET_NONE = 0, YNET_TCPIP = 1, YNET_BLUETOOTH = 2 };

constexpr uint32_t YNET_MAXCLIENTS = 16;
constexpr uint32_t YNET_CHUNK = 1024;
constexpr uint32_t YNET_CONNECTTIMEOUT = 10000;  // ms, a new connection's connectTimeout
// Room of the GET and form-POST request texts, and of the form body.
constexpr uint32_t YHTTP_REQUESTROOM = 8192;
constexpr uint32_t YHTTP_FORMROOM = 4096;
// Room of the multipart text beyond its body (the header with every field full).
constexpr uint32_t YHTTP_MULTIPARTHEADROOM = 4142;
constexpr uint32_t YHTTP_BOUNDARY = 40;
constexpr uint32_t YHTTP_FIELD = 512;  // room of a request's host and path

class ClassYConnect {
 public:
  ClassYConnect();
  ~ClassYConnect();  // Cleanup
  ClassYConnect(const ClassYConnect&) = delete;
  ClassYConnect& operator=(const ClassYConnect&) = delete;

  // Cleans up a previous use, then: 0, 1 no network instance, 3 type not
  // YNET_TCPIP or YNET_BLUETOOTH, 4 no application.
  uint32_t Init(uint16_t connectionType, ClassYarv* app);
  // connectId = id, 15 when above 15.
  void SetConnectID(uint8_t id);
  void AttachNetCapture(ClassYNetCapture* receiver);
  void DetachNetCapture();
  // The internet link (TCP/IP only): 0 ok, 1 failed, 11 not TCP/IP.
  uint32_t EstablishConnection();
  uint32_t ReleaseConnection();
  // Ends what runs, then: host given, client mode: starts connecting (message
  // 0, and the pending request, when connected); host null, host mode:
  // listens on every interface (message 1 at once). 1 started, 0 failed.
  uint32_t SearchHost(const char* host, uint32_t port);
  // Every frame: completes a connect, accepts clients, reads at most 64
  // chunks per socket and ends what failed.
  void CheckSockets();
  // Frames the data and sends it to the client (1..16), to every client
  // (client 0 in host mode) or to the host. 1 when every addressee took all
  // of it; 0 for nothing to send, more than a frame holds (65535 bytes
  // framed), no addressee, or a failure. A socket whose send failed is ended
  // at the next CheckSockets.
  uint32_t Send(const uint8_t* data, int32_t length, uint8_t client);
  // Sends bytes as they are, addressed as Send. 1 or 0.
  uint32_t SendRaw(const uint8_t* data, int32_t length, uint8_t client);
  // The framer: measure true sets total to the frame's length; false sends
  // the frame (total as measured). 1 or 0.
  uint32_t YarvSend(uint8_t client, const uint8_t* data, int32_t length, int32_t& total, bool measure);
  // Record pingTime, send the ping request / answer frame, pingState = 2.
  uint32_t RequestPing(uint8_t client);
  uint32_t RespondPing(uint8_t client);
  uint32_t SendPingData(uint8_t client, bool request);
  // Half the time since the ping was recorded, once (then 0).
  uint32_t GetPingTime();
  // 0: the whole connection (message 3 for each client and then for 0, when
  // something was open); 1..16: that client.
  void Disconnect(uint8_t client);
  // Bluetooth (type 2): this platform finds no device; the search ends with message 18.
  void SearchWireless(uint32_t devices, bool all);
  void StopWirelessSearch();
  void CheckBluetoothDevices();
  // Disconnect(0), the link closed, the network instance destroyed, pending freed, type 0.
  void Cleanup();
  void LogStatus(const char* text);

  // HTTP (ymod_connect_http.cpp): build the request text, store it as
  // pending and connect to the request's host; the response arrives as
  // message 4 chunks for a YHTTPStack. 1 started; 0 when the connection is
  // not initialised, the request is refused (CR or LF or an unterminated
  // text in a field, no host, a text over its bound) or no memory.
  uint32_t SendHTTPGet(YHTTPRequest* request);
  uint32_t SendHTTPPost(YHTTPRequest* request);
  uint32_t SendHTTPPostMultipart(YHTTPRequest* request);
  // The URL given as a printf format and its arguments (at most 2047 bytes;
  // a "%" of the URL itself is written "%%").
  uint32_t SendHTTPGet(const char* format, ...) __attribute__((format(printf, 2, 3)));
  uint32_t SendHTTPPost(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Text functions. out needs: UrlEncode 3 x the text + 1, UrlDecode and
  // Base64Decode the text + 1, Base64Encode 4 x ceil(bytes / 3) + 1. Each
  // answers the bytes written without the terminator.
  static uint32_t UrlEncode(char* out, const char* text);
  static uint32_t UrlDecode(char* out, const char* text);
  static uint32_t Base64Encode(char* out, const char* text);
  static uint32_t Base64Encode(char* out, const uint8_t* data, uint32_t length);
  static uint32_t Base64Decode(char* out, const char* text);  // stops at "=" or a byte outside the alphabet
  // The first `length` bytes of a URL into host and path (YHTTP_FIELD bytes
  // each); "http://" (any case) skipped; path "/" when there is none. 1, or
  // 0 with both empty when either does not fit.
  static uint32_t SplitURL(const char* url, char* host, char* path, uint32_t length);
  // `length` characters (at most 255): "-" with the millisecond clock in
  // hexadecimal written over the last ones; out needs length + 1 bytes.
  static void GenerateBoundary(char* out, uint8_t length);
  // Appends more to text, whose bytes in use are `length`, when it fits with
  // its terminator in `room` bytes: 1 and length grown; else 0, nothing changed.
  static uint32_t ExpandString(char* text, uint32_t& length, const char* more, uint32_t room);

  // Fields, in order.
  ClassYNetCapture* capture;
  ClassYarv* application;
  YC_NET* net;
  YC_SOCKET* clients[YNET_MAXCLIENTS];
  YC_SOCKET* socket;  // connecting, connected or listening
  uint8_t* pending;   // request bytes sent once connected
  uint8_t receiveBuffer[YNET_CHUNK];
  uint8_t connectId;
  uint32_t pendingLength;
  uint32_t pingTime;
  uint32_t maxDevices;
  uint32_t devicesReported;
  uint16_t type;
  uint8_t pingState;
  uint8_t inetOpen;
  uint8_t searchAll;
  uint8_t isHost;
  uint8_t serviceStarted;
  // Beyond the data model: the connect that runs across frames, the time
  // bounds (tests shorten them), the sockets whose send failed.
  uint8_t connecting;
  uint8_t searching;  // a Bluetooth search runs
  uint32_t connectStart;  // ClassYRTimer::Count when the connect began
  uint32_t connectTimeout;  // ms
  uint32_t sendTimeout;     // ms, given to every socket opened or accepted
  uint32_t broken;          // bit 0 the host connection, bit n client n: a send failed
  char peerAddress[YC_NET_ADDRESSTEXT];

 private:
  void Tell(int32_t client, int32_t code, int32_t size, uint8_t* data);
  // The steps below answer false when the application ended or replaced the
  // whole connection while it heard a message: the caller stops.
  bool EndClient(uint8_t client);
  void EndAll(bool keepPending);
  bool FinishConnect();
  bool ReadSocket(uint8_t client);
  bool SendTo(uint8_t slot, const uint8_t* data, uint32_t length);
  uint32_t StartRequest(uint8_t* text, uint32_t length, const YHTTPRequest* request);
  uint32_t SendFormatted(bool post, const char* format, va_list arguments);
  uint8_t servicing;  // CheckSockets runs (a call from inside a message returns)
  // Counts the ends and starts of the whole connection.
  uint32_t generation;
};
