// The engine's LZW against a reference encoder written from the stream
// rules, and the zlib services against zlib itself.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "foundation/ymod_memory.h"
#include "tests/foundation/pack_fixture.h"

namespace {

// Compress through the engine; "" when it declines.
std::string EngineLzw(const std::string& src) {
  // Sized to the source, with an 18-byte floor so the one-byte case's stream fits.
  std::vector<uint8_t> out(src.size() < 18 ? 18 : src.size(), 0xAA);  // leftover bytes must not leak
  uint32_t length = 0;
  ClassYMemory memory;
  // Compress returns 0 to decline, and on success sets length to the stream's size.
  if (!memory.Compress(out.data(), length, src.data(), static_cast<uint32_t>(src.size()))) return "";
  EXPECT_EQ(nullptr, memory.lzwOffsets) << "the dictionary lives for one call";
  return std::string(reinterpret_cast<char*>(out.data()), length);
}

// Expand with the given capacity; the count produced comes back.
std::string EngineExpand(const std::string& stream, uint32_t capacity, uint32_t* result = nullptr) {
  // One extra byte past the capacity holds the sentinel 0x5A, checked afterwards to catch writes
  // beyond the capacity.
  std::vector<uint8_t> out(capacity + 1, 0x5A);
  // Goes in as the capacity and comes back as the count of bytes produced.
  uint32_t length = capacity;
  ClassYMemory memory;
  uint32_t r = memory.UnCompress(capacity ? out.data() : nullptr, length, stream.data(),
                                 static_cast<uint32_t>(stream.size()));
  if (result) *result = r;
  EXPECT_EQ(0x5A, out[capacity]) << "wrote past the capacity";
  EXPECT_LE(length, capacity);
  return std::string(reinterpret_cast<char*>(out.data()), length);
}

std::string FourLetters(size_t n) {
  std::string s = fixture::Noise(n, 99);
  // Masking each noise byte to two bits and indexing "ACGT" leaves a four-symbol alphabet.
  for (char& c : s) c = "ACGT"[static_cast<uint8_t>(c) & 3];
  return s;
}

TEST(Lzw, OneByteHandVector) {
  std::string stream = EngineLzw("A");
  // Eight zero bytes, then little-endian 32-bit words at offset 8 (the total stream size, 18) and
  // offset 12 (here 1), then 'A' (0x41) as a 9-bit code written most significant bit first: 0x20
  // 0x80 is 00100000 1 followed by seven zero bits.
  const uint8_t expected[18] = {0, 0, 0, 0, 0, 0, 0, 0, 18, 0, 0, 0, 1, 0, 0, 0, 0x20, 0x80};
  ASSERT_EQ(18u, stream.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected), 18), stream);
  EXPECT_EQ("A", EngineExpand(stream, 1));
}

TEST(Lzw, ShortSourcesDecline) {
  // Lengths 2 through 23 are declined even for a single repeated byte, while 100 such bytes
  // compress and one byte is accepted.
  for (size_t n = 2; n <= 23; ++n) EXPECT_EQ("", EngineLzw(std::string(n, 'x'))) << n;
  EXPECT_NE("", EngineLzw(std::string(100, 'x')));
  ClassYMemory memory;
  uint8_t out[32];
  uint32_t length;
  // A null source or a zero length is declined outright.
  EXPECT_EQ(0u, memory.Compress(out, length, nullptr, 5));
  EXPECT_EQ(0u, memory.Compress(out, length, "abc", 0));
  EXPECT_EQ("", EngineLzw(fixture::Noise(5000, 1))) << "random data does not pay";
}

TEST(Lzw, MatchesReferenceEncoderAndRoundTrips) {
  std::vector<std::string> inputs = {
      fixture::Text(3000),
      std::string(5000, 'z'),                         // strings grow to 191 bytes
      "abababababababababababababababababababab",  // the entry being defined is used at once
      FourLetters(60000),                             // long enough to reset the dictionary
      fixture::Text(40000) + std::string(700, '\0') + fixture::Text(900),
  };
  for (const std::string& src : inputs) {
    std::string stream = EngineLzw(src);
    ASSERT_NE("", stream) << src.size();
    // The stream must be byte for byte the reference encoder's, so code widths, dictionary growth
    // and resets match exactly rather than merely round-tripping.
    EXPECT_EQ(fixture::Lzw(src), stream) << src.size();
    EXPECT_EQ(src, EngineExpand(stream, static_cast<uint32_t>(src.size()))) << src.size();
    EXPECT_LT(stream.size(), src.size());
  }
}

TEST(Lzw, DictionaryResetsAfter3745Entries) {
  // Four letters of noise give short strings and so thousands of codes.
  std::string src = FourLetters(60000);
  std::string stream = fixture::Lzw(src);
  // Codes are at most 12 bits: more bits than 3745 such codes means more codes.
  ASSERT_GT((stream.size() - 16) * 8, 3745u * 12) << "enough codes to fill the dictionary";
  // The engine must reset at the same point as the reference, and expansion across the reset must
  // restore the source.
  EXPECT_EQ(stream, EngineLzw(src));
  EXPECT_EQ(src, EngineExpand(EngineLzw(src), 60000));
}

TEST(Lzw, LongRunsStayWithinTheLengthByte) {
  std::string src(100000, 'q');
  std::string stream = EngineLzw(src);
  ASSERT_NE("", stream);
  EXPECT_EQ(src, EngineExpand(stream, 100000));
  // 191-byte strings at most: at least 100000 / 191 codes of 9+ bits.
  EXPECT_GE(stream.size(), 16 + 100000 / 191 * 9 / 8);
}

TEST(Lzw, ExpanderStopsAtCapacityAndStreamEnd) {
  std::string src = fixture::Text(5000);
  std::string stream = EngineLzw(src);
  // A smaller capacity keeps the first bytes and never writes past it.
  EXPECT_EQ(src.substr(0, 1234), EngineExpand(stream, 1234));
  // A stream cut short yields what it holds, reported by the count.
  uint32_t result = 0;
  std::string part = EngineExpand(stream.substr(0, stream.size() / 2), 5000, &result);
  // Still 1: running out of stream is not treated as failure.
  EXPECT_EQ(1u, result);
  EXPECT_LT(part.size(), src.size());
  // Whatever came out must be an exact prefix of the source.
  EXPECT_EQ(src.substr(0, part.size()), part);
  // The header's total size bounds the decoding too.
  std::string claimed = stream;
  // Writing half the real size into the total at offset 8 must stop decoding where cutting the
  // stream did, though every byte is still present.
  fixture::SetLe32(claimed, 8, static_cast<uint32_t>(stream.size() / 2));
  EXPECT_EQ(part, EngineExpand(claimed, 5000));
  // A bare header: success, nothing produced.
  EXPECT_EQ("", EngineExpand(stream.substr(0, 16), 5000, &result));
  EXPECT_EQ(1u, result);
  // Seven bytes, shorter than the 16-byte header, also give success with nothing produced.
  EXPECT_EQ("", EngineExpand(stream.substr(0, 7), 5000, &result));
  EXPECT_EQ(1u, result);
  ClassYMemory memory;
  uint32_t length = 10;
  uint8_t out[10];
  // A null source or an empty stream returns 0.
  EXPECT_EQ(0u, memory.UnCompress(out, length, nullptr, 20));
  EXPECT_EQ(0u, memory.UnCompress(out, length, stream.data(), 0));
}

TEST(Lzw, DamagedStreamsStayInBounds) {
  std::string base = EngineLzw(fixture::Text(4000));
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    std::string damaged = base;
    std::string noise = fixture::Noise(8, seed);
    for (int k = 0; k < 4; ++k)
      damaged[16 + static_cast<uint8_t>(noise[k]) * 7 % (damaged.size() - 16)] = noise[k + 4];
    // Output is not compared: only EngineExpand's sentinel and length-within-capacity checks
    // apply.
    EngineExpand(damaged, 4000);
    // Codes beyond the dictionary and runaway string lengths, raw.
    EngineExpand(std::string(16, '\0') + fixture::Noise(600, seed), 70000);
  }
  // A body of all ones gives every code the largest value for its width.
  EngineExpand(std::string(16, '\0') + std::string(5000, '\xFF'), 200000);
}

TEST(Lzw, DictionaryHelpers) {
  ClassYMemory memory;
  const uint8_t data[] = "abcabc";
  EXPECT_EQ(0u, memory.FindString(data, data, 0));
  // A one-byte string needs no dictionary and maps to its byte value plus one.
  EXPECT_EQ('b' + 1u, memory.FindString(data, data + 1, 1));
  EXPECT_EQ(0u, memory.FindString(data, data, 2)) << "no dictionary outside a call";
  uint8_t out[256];
  uint32_t length = 9;
  // A code below 256 yields that single byte and sets length to 1 whatever it held; code 256
  // yields nothing outside a call.
  memory.GetString(data, out, length, 'c');
  EXPECT_EQ(1u, length);
  EXPECT_EQ('c', out[0]);
  memory.GetString(data, out, length, 256);
  EXPECT_EQ(0u, length);
}

// zlib services: zlib itself is the oracle.
std::string ZlibInflate(const std::string& stream, size_t size) {
  std::string out(size, '\0');
  uLongf n = static_cast<uLongf>(size);
  EXPECT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(&out[0]), &n, reinterpret_cast<const Bytef*>(stream.data()),
                             static_cast<uLong>(stream.size())));
  // uncompress set n to the bytes produced, so the string is trimmed to them.
  out.resize(n);
  return out;
}

TEST(Zlib, OneShotCallsAgainstZlib) {
  std::string src = fixture::Text(20000);
  std::vector<uint8_t> packed(src.size() + 64);
  uint32_t length = static_cast<uint32_t>(packed.size());
  // length goes in as the 64-bytes-larger capacity and comes back as the stream size.
  ASSERT_EQ(1u, ClassYMemory::CompressZLib(packed.data(), length, src.data(), static_cast<uint32_t>(src.size())));
  EXPECT_EQ(src, ZlibInflate(std::string(reinterpret_cast<char*>(packed.data()), length), src.size()));

  std::string stream = fixture::Deflate(src);
  std::vector<uint8_t> out(src.size());
  length = static_cast<uint32_t>(out.size());
  ASSERT_EQ(1u, ClassYMemory::UnCompressZLib(out.data(), length, stream.data(), static_cast<uint32_t>(stream.size())));
  EXPECT_EQ(src.size(), length);
  EXPECT_EQ(src, std::string(reinterpret_cast<char*>(out.data()), length));
}

TEST(Zlib, FailuresLeaveTheLengthAlone) {
  std::string src = fixture::Noise(4000, 5);
  std::vector<uint8_t> small(100);
  uint32_t length = 100;
  // 4000 noise bytes cannot fit in 100; the call returns 0 and length keeps its 100.
  EXPECT_EQ(0u, ClassYMemory::CompressZLib(small.data(), length, src.data(), 4000));
  EXPECT_EQ(100u, length);

  std::string stream = fixture::Deflate(fixture::Text(4000));
  std::vector<uint8_t> out(4000);
  // Cuts from empty to one byte short of the end are each rejected with length untouched.
  for (size_t cut : {size_t{0}, size_t{1}, stream.size() / 2, stream.size() - 1}) {
    length = 4000;
    EXPECT_EQ(0u, ClassYMemory::UnCompressZLib(out.data(), length, stream.data(), static_cast<uint32_t>(cut))) << cut;
    EXPECT_EQ(4000u, length);
  }
  std::string damaged = stream;
  damaged[stream.size() / 2] ^= 0x55;
  damaged[stream.size() - 2] ^= 0x55;  // the Adler-32 trailer
  length = 4000;
  EXPECT_EQ(0u, ClassYMemory::UnCompressZLib(out.data(), length, damaged.data(), static_cast<uint32_t>(damaged.size())));
  // One byte less than the 4000 the stream expands to.
  length = 3999;
  EXPECT_EQ(0u, ClassYMemory::UnCompressZLib(out.data(), length, stream.data(), static_cast<uint32_t>(stream.size())))
      << "output too small";
}

TEST(Zlib, HooksAndWrapper) {
  uint8_t* block = static_cast<uint8_t*>(zcalloc(nullptr, 100, 3));
  ASSERT_NE(nullptr, block);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(0, block[i]);
  zcfree(nullptr, block);
  // 0x10000 times 0x10000 is 2^32, past 32 bits; the call returns null.
  EXPECT_EQ(nullptr, zcalloc(nullptr, 0x10000, 0x10000));

  // A streamed deflate in small output steps, checked by zlib's inflate.
  std::string src = fixture::Text(10000);
  CZLib deflater;
  ASSERT_EQ(Z_OK, deflater.DeflateInit(9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY));
  deflater.SetupInput(src.data(), static_cast<uint32_t>(src.size()));
  std::string stream;
  int result;
  do {
    uint8_t chunk[256];
    deflater.SetupOutput(chunk, sizeof chunk);
    // Each Z_FINISH call fills up to 256 bytes; Z_OK means more output is pending, Z_STREAM_END
    // that the stream is complete, and the bytes produced are 256 minus what is left available.
    result = deflater.Deflate(Z_FINISH);
    stream.append(reinterpret_cast<char*>(chunk), sizeof chunk - deflater.AvailableOutput());
  } while (result == Z_OK);
  EXPECT_EQ(Z_STREAM_END, result);
  EXPECT_EQ(src.size(), deflater.TotalInput());
  EXPECT_EQ(stream.size(), deflater.TotalOutput());
  // Adler-32 starts from 1, as in the zlib format.
  uint32_t adler = CZLib::Adler32(1, reinterpret_cast<const uint8_t*>(src.data()), static_cast<uint32_t>(src.size()));
  EXPECT_EQ(adler, deflater.Adler());
  EXPECT_EQ(Z_OK, deflater.DeflateEnd());
  EXPECT_EQ(src, ZlibInflate(stream, src.size()));

  CZLib inflater;
  ASSERT_EQ(Z_OK, inflater.InflateInit(15));
  std::string back(src.size(), '\0');
  inflater.SetupInput(stream.data(), static_cast<uint32_t>(stream.size()));
  inflater.SetupOutput(&back[0], static_cast<uint32_t>(back.size()));
  // The output buffer is the exact size, so one call finishes the stream and consumes all input.
  EXPECT_EQ(Z_STREAM_END, inflater.Inflate(Z_FINISH));
  EXPECT_EQ(0u, inflater.AvailableInput());
  EXPECT_EQ(Z_OK, inflater.InflateEnd());
  EXPECT_EQ(src, back);

  std::vector<uint8_t> packed(20000);
  uint32_t length = 20000;
  EXPECT_EQ(Z_OK, CZLib::Compress(packed.data(), length, src.data(), 10000, 1));
  std::vector<uint8_t> out(10000);
  uint32_t outLength = 10000;
  EXPECT_EQ(Z_OK, CZLib::Uncompress(out.data(), outLength, packed.data(), length));
  EXPECT_EQ(10000u, outLength);
  outLength = 10;
  // A 10-byte output for 10000 bytes is reported as Z_BUF_ERROR.
  EXPECT_EQ(Z_BUF_ERROR, CZLib::Uncompress(out.data(), outLength, packed.data(), length));
  EXPECT_EQ(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(src.data()), 10000)),
            CZLib::Crc32(0, reinterpret_cast<const uint8_t*>(src.data()), 10000));
}

}  // namespace
