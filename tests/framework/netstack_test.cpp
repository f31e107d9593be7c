// The packet framing and the receiving ring: the frame layout and its
// checksums, escapes, ping frames, frames split into any chunks and across
// the ring's wrap, chunks refused rather than frames lost, and the stream
// going on after junk, broken frames and frames that can never complete.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framework/ynetstack.h"
#include "net_peers.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Frame(const Bytes& payload) { return FrameOf(payload); }

// The checksums from their definition, written apart from the engine's.
void ReferenceChecksums(const Bytes& body, uint8_t& weighted, uint8_t& simple) {
  unsigned long w = 0;
  unsigned long s = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    w += (i + 1) * body[i];
    s += body[i] % 128;
  }
  weighted = static_cast<uint8_t>(w % 256);
  simple = static_cast<uint8_t>(127 - s % 128);
}

struct Popped {
  uint32_t result;
  Bytes payload;
};

Popped PopOne(YNetStack& stack, uint32_t room = 70000) {
  Bytes out(room);
  uint32_t length = room;
  const uint32_t result = stack.Pop(out.data(), length);
  out.resize(result == YNET_POP_NONE ? 0 : length);
  return {result, out};
}

TEST(NetFrame, APayloadWithAMarkByteIsEscapedToItsEnd) {
  const Bytes frame = Frame({0x01, 0xFF, 0x02});
  const Bytes expected = {0xFF, 0xFA, 0x0E, 0x00, 0x01, 0xFF, 0xFF, 0x02, 0xFF, 0x02, 0x0B, 0x7D, 0xFF, 0xFB};
  EXPECT_EQ(frame, expected);
  uint8_t w = 0;
  uint8_t s = 0;
  ReferenceChecksums(Bytes(frame.begin() + 4, frame.end() - 4), w, s);
  EXPECT_EQ(w, frame[10]);
  EXPECT_EQ(s, frame[11]);
}

TEST(NetFrame, APayloadWithoutMarkBytesIsSentAsItIs) {
  Bytes payload(300);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i % 251);
  const Bytes frame = Frame(payload);
  ASSERT_EQ(frame.size(), payload.size() + 8);
  EXPECT_EQ(frame[2] | frame[3] << 8, static_cast<int>(frame.size()));
  EXPECT_EQ(Bytes(frame.begin() + 4, frame.end() - 4), payload);
  uint8_t w = 0;
  uint8_t s = 0;
  ReferenceChecksums(payload, w, s);
  EXPECT_EQ(frame[frame.size() - 4], w);
  EXPECT_EQ(frame[frame.size() - 3], s);
}

TEST(NetFrame, AnEscapeCoversAtMost255Bytes) {
  const Bytes frame = Frame(Bytes(300, 0xFF));
  ASSERT_EQ(frame.size(), 300u + 6 + 8);
  EXPECT_EQ(Bytes(frame.begin() + 4, frame.begin() + 7), (Bytes{0xFF, 0xFF, 255}));
  EXPECT_EQ(Bytes(frame.begin() + 262, frame.begin() + 265), (Bytes{0xFF, 0xFF, 45}));
}

TEST(NetFrame, ThePingFramesCarryTheirChecksums) {
  for (const uint8_t* ping : {YNET_PINGREQUEST, YNET_PINGANSWER}) {
    uint8_t w = 0;
    uint8_t s = 0;
    ReferenceChecksums(Bytes(ping + 4, ping + 6), w, s);
    EXPECT_EQ(ping[6], w);
    EXPECT_EQ(ping[7], s);
  }
  EXPECT_EQ(YNET_PINGREQUEST[6], 0xF7);
  EXPECT_EQ(YNET_PINGREQUEST[7], 0x04);
}

class StackTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(stack.Alloc(4096), 1u); }
  bool Push(const Bytes& b) { return stack.Push(b.data(), static_cast<uint32_t>(b.size())) == 1; }
  YNetStack stack;
};

TEST_F(StackTest, PingsPopAsPingsAndAPayloadOfTheirBytesAsData) {
  ASSERT_TRUE(Push(Bytes(YNET_PINGREQUEST, YNET_PINGREQUEST + YNET_PINGSIZE)));
  ASSERT_TRUE(Push(Bytes(YNET_PINGANSWER, YNET_PINGANSWER + YNET_PINGSIZE)));
  ASSERT_TRUE(Push(Frame({0xFF, 0xFC})));
  ASSERT_TRUE(Push(Frame({0xFF, 0xFD})));
  const Popped request = PopOne(stack);
  EXPECT_EQ(request.result, YNET_POP_PINGREQUEST);
  EXPECT_EQ(request.payload, (Bytes{0xFF, 0xFC}));
  EXPECT_EQ(PopOne(stack).result, YNET_POP_PINGANSWER);
  const Popped data = PopOne(stack);
  EXPECT_EQ(data.result, YNET_POP_DATA);
  EXPECT_EQ(data.payload, (Bytes{0xFF, 0xFC}));
  EXPECT_EQ(PopOne(stack).result, YNET_POP_DATA);
}

// Deliberate: Pop without a buffer answers 0 (no frame) with length 0, not
// 1 (data popped) with nothing copied.
TEST_F(StackTest, DeliberatePopWithoutAFrameOrBufferFailsAndATooSmallRoomChangesNothing) {
  YNetStack none;
  uint8_t out[8];
  uint32_t length = sizeof(out);
  EXPECT_EQ(none.Pop(out, length), YNET_POP_NONE);
  EXPECT_EQ(length, 0u);
  length = sizeof(out);
  EXPECT_EQ(stack.Pop(out, length), YNET_POP_NONE);
  EXPECT_EQ(length, 0u);
  ASSERT_TRUE(Push(Frame({1, 2, 3, 4, 5})));
  EXPECT_EQ(stack.Peek(), 5u);
  length = 4;
  EXPECT_EQ(stack.Pop(out, length), YNET_POP_NONE);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(stack.Peek(), 5u);
  EXPECT_EQ(PopOne(stack).payload, (Bytes{1, 2, 3, 4, 5}));
}

TEST_F(StackTest, BrokenFramesAreSkippedAndTheNextIsFound) {
  Bytes bad = Frame({10, 11, 12});
  bad[bad.size() - 4] ^= 1;  // weighted checksum
  Bytes badSimple = Frame({13});
  badSimple[badSimple.size() - 3] ^= 1;
  Bytes badEnd = Frame({14});
  badEnd.back() = 0xFC;
  // An escape that reaches past the frame's end, and a frame with no end mark in it.
  const Bytes overreach = {0xFF, 0xFA, 0x0C, 0x00, 0xFF, 0xFF, 0x09, 0x00, 0x00, 0x00, 0xFF, 0xFB};
  const Bytes noEnd = {0xFF, 0xFA, 0x08, 0x00, 0x01, 0x02, 0x03, 0x04};
  for (const Bytes& b : {bad, badSimple, badEnd, overreach, noEnd}) ASSERT_TRUE(Push(b));
  ASSERT_TRUE(Push(Frame({7, 8, 9})));
  const Popped p = PopOne(stack);
  EXPECT_EQ(p.result, YNET_POP_DATA);
  EXPECT_EQ(p.payload, (Bytes{7, 8, 9}));
  EXPECT_EQ(stack.count, 0u);
}

TEST_F(StackTest, LengthsOutsideTheRingOrBelowAFrameStartNothing) {
  ASSERT_TRUE(Push({0xFF, 0xFA, 0xFF, 0xFF}));  // 65535: more than the ring holds
  ASSERT_TRUE(Push({0xFF, 0xFA, 0x07, 0x00}));  // 7: shorter than any frame
  ASSERT_TRUE(Push({0xFF, 0xFA, 0x01, 0x10}));  // 4097
  ASSERT_TRUE(Push(Frame({42})));
  EXPECT_EQ(PopOne(stack).payload, (Bytes{42}));
}

// Deliberate: a frame finder that kept a valid frame of no payload would
// report it as the first frame, with length 0, which Peek reports as no
// frame at all: an
// application that pops only once Peek has found a frame, as it must,
// would wait for good for every frame behind it.
TEST_F(StackTest, DeliberateFramesWithAnEmptyPayloadAreDropped) {
  ASSERT_TRUE(Push({0xFF, 0xFA, 0x08, 0x00, 0x00, 0x7F, 0xFF, 0xFB}));
  EXPECT_EQ(stack.Peek(), 0u);
  EXPECT_EQ(stack.count, 0u);
  ASSERT_TRUE(Push({0xFF, 0xFA, 0x08, 0x00, 0x00, 0x7F, 0xFF, 0xFB}));
  ASSERT_TRUE(Push(Frame({3})));
  EXPECT_EQ(stack.Peek(), 1u);
}

// Deliberate: Push makes room by dropping what cannot begin or complete a
// frame. Refusing any chunk that does not fit beside what is held, and
// dropping junk only by a scan that finds a frame after it, would take
// nothing more once junk fills the ring.
TEST_F(StackTest, DeliberateJunkWithNoFrameAfterItNeverStallsTheStream) {
  std::mt19937 random(7);
  Bytes junk(1000);
  for (int round = 0; round < 200; ++round) {
    for (uint8_t& b : junk) b = static_cast<uint8_t>(random());
    // Now and then a header whose frame never completes.
    if (round % 3 == 0) {
      junk[100] = 0xFF;
      junk[101] = 0xFA;
      junk[102] = 0x00;
      junk[103] = static_cast<uint8_t>(0x08 + round % 8);
    }
    ASSERT_TRUE(Push(junk)) << "round " << round;
    EXPECT_EQ(stack.Peek(), 0u);
  }
  const Bytes payload(900, 0x33);
  // A broken header in the junk before it hides the frame only until the
  // bytes it claims are held; pushing on brings the frame out.
  for (int i = 0; i < 8 && stack.Peek() == 0; ++i) Push(Frame(payload));
  EXPECT_EQ(PopOne(stack).payload, payload);
}

TEST_F(StackTest, CompleteFramesWaitAndTheRingRefusesWhatDoesNotFit) {
  const Bytes frame = Frame(Bytes(1000, 0x11));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Push(frame));
  EXPECT_FALSE(Push(frame));  // 5 x 1008 > 4096, and nothing may be dropped
  EXPECT_EQ(PopOne(stack).payload.size(), 1000u);
  EXPECT_TRUE(Push(frame));
  EXPECT_FALSE(Push(Bytes(4097, 0)));
}

// Pushes a chunk as a receiver does: a refused chunk is pushed again after
// popping the frames that wait, or in two halves when none waits (the chunk
// completes a frame begun in the ring but does not fit with it).
void PushWhole(YNetStack& stack, const uint8_t* data, size_t n, std::vector<Bytes>& received) {
  while (stack.Push(data, static_cast<uint32_t>(n)) == 0) {
    if (stack.Peek() == 0) {
      ASSERT_GT(n, 1u) << "one byte always fits beside a frame that is not complete";
      PushWhole(stack, data, n / 2, received);
      data += n / 2;
      n -= n / 2;
      continue;
    }
    const Popped p = PopOne(stack);
    ASSERT_EQ(p.result, YNET_POP_DATA);
    received.push_back(p.payload);
  }
}

// Random frames through random chunks of up to 1024 bytes: every payload
// comes out once, in order, in a ring far larger than the frames, in one
// that holds two or three, and in one the largest frames nearly fill.
TEST(NetStack, FramesComeThroughAnyChunkingAndTheRingsWrap) {
  std::mt19937 random(11);
  const struct {
    uint32_t capacity, largest;
  } rings[] = {{70000, 20000}, {3000, 1200}, {3000, 2900}};
  for (const auto& ring : rings) {
    YNetStack stack;
    ASSERT_EQ(stack.Alloc(ring.capacity), 1u);
    std::vector<Bytes> sent;
    Bytes stream;
    for (int i = 0; i < 60; ++i) {
      Bytes payload(1 + random() % ring.largest);
      const uint32_t density = random() % 4;  // how often 0xFF, 0xFA, 0xFB appear
      for (uint8_t& b : payload) {
        const uint32_t r = random();
        b = (r % 4 < density) ? static_cast<uint8_t>(0xFA + r % 6) : static_cast<uint8_t>(r >> 8);
      }
      sent.push_back(payload);
      const Bytes f = Frame(payload);
      stream.insert(stream.end(), f.begin(), f.end());
    }
    std::vector<Bytes> received;
    size_t at = 0;
    while (at < stream.size()) {
      const size_t n = std::min<size_t>(stream.size() - at, 1 + random() % 1024);
      PushWhole(stack, stream.data() + at, n, received);
      at += n;
    }
    for (Popped p = PopOne(stack); p.result != YNET_POP_NONE; p = PopOne(stack)) received.push_back(p.payload);
    EXPECT_EQ(received, sent) << "capacity " << ring.capacity << ", payloads up to " << ring.largest;
  }
}

// A ring of 3000 holds 2900 bytes of a 2950-byte frame; the next chunk of
// 1024 bytes has the frame's last 50 and the start of the next frame. It
// does not fit: it is refused whole and the frame begun is kept. The same
// bytes pushed in two pieces at the frame's end bring out both frames.
TEST(NetStack, AChunkThatCompletesAFrameButDoesNotFitIsRefusedAndTheFrameKept) {
  YNetStack stack;
  ASSERT_EQ(stack.Alloc(3000), 1u);
  const Bytes first(2942, 0x21), second(1500, 0x42);
  Bytes stream = Frame(first);
  ASSERT_EQ(stream.size(), 2950u);
  const Bytes next = Frame(second);
  stream.insert(stream.end(), next.begin(), next.end());
  ASSERT_EQ(stack.Push(stream.data(), 2900), 1u);
  EXPECT_EQ(stack.Push(stream.data() + 2900, 1024), 0u);
  EXPECT_EQ(stack.count, 2900u) << "nothing stored, nothing dropped";
  EXPECT_EQ(stack.Peek(), 0u);
  ASSERT_EQ(stack.Push(stream.data() + 2900, 50), 1u);
  EXPECT_EQ(PopOne(stack).payload, first);
  ASSERT_EQ(stack.Push(stream.data() + 2950, 974), 1u);
  ASSERT_EQ(stack.Push(stream.data() + 3924, static_cast<uint32_t>(stream.size() - 3924)), 1u);
  EXPECT_EQ(PopOne(stack).payload, second);
  EXPECT_EQ(stack.count, 0u);
}

TEST(NetStack, AllocBounds) {
  YNetStack stack;
  EXPECT_EQ(stack.Alloc(0), 0u);
  EXPECT_EQ(stack.Alloc(YNetStack::kMaxCapacity + 1), 0u);
  EXPECT_EQ(stack.Push("x", 1), 0u);
  EXPECT_EQ(stack.Peek(), 0u);
}

}  // namespace
