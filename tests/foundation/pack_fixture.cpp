/*
 * Builds the pack images the tests load: YPK2 packs with a header of at least 28 bytes, records
 * each followed by their stored bytes, a trailing table of record positions and an MD5-based
 * header checksum, and YPCK packs whose 152-byte directory entries precede all bodies. It also
 * makes bodies compressed with LZW or zlib, and deterministic filler text and noise. Integers are
 * little-endian, and a test that edits header bytes calls Reseal so the checksum matches again.
 */
#include "tests/foundation/pack_fixture.h"

#include <zlib.h>

#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace fixture {

namespace {

void Append32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

uint32_t Fcc(const std::string& text) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && i < text.size(); ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
  return v;
}

// Cuts or NUL-pads to exactly n bytes, so a name that fills the field has no terminating NUL.
std::string Padded(const std::string& text, size_t n) {
  std::string out = text.substr(0, n);
  out.resize(n, '\0');
  return out;
}

}  // namespace

// at() throws std::out_of_range when fewer than four bytes remain instead of reading past the
// string.
uint32_t Le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(b.at(at + i))) << (8 * i);
  return v;
}

void SetLe32(std::string& b, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<char>(value >> (8 * i));
}

// MD5 as RFC 1321 describes it, with the constants computed from the sine.
std::string Md5Hex(const std::string& message) {
  static const int kS[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
  uint32_t k[64];
  for (int i = 0; i < 64; ++i) k[i] = static_cast<uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
  std::string m = message;
  uint64_t bits = static_cast<uint64_t>(message.size()) * 8;
  // Worked: a 3-byte message gets 0x80, zeros up to byte 56 and the 8-byte bit length, filling one
  // 64-byte block; a 56-byte message needs two.
  m.push_back(static_cast<char>(0x80));
  while (m.size() % 64 != 56) m.push_back('\0');
  for (int i = 0; i < 8; ++i) m.push_back(static_cast<char>(bits >> (8 * i)));
  uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  for (size_t chunk = 0; chunk < m.size(); chunk += 64) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = Le32(m, chunk + 4 * i);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; ++i) {
      uint32_t f;
      int g;
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      uint32_t t = d;
      d = c;
      c = b;
      uint32_t x = a + f + k[i] + w[g];
      b = b + ((x << kS[i]) | (x >> (32 - kS[i])));
      a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint32_t word : h)
    for (int i = 0; i < 4; ++i) {
      uint8_t byte = static_cast<uint8_t>(word >> (8 * i));
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  return out;
}

// Reads hex characters 5 to 8 of the digest as a little-endian word and adds a fixed constant.
uint32_t QuickChecksum(const std::string& bytes) { return Le32(Md5Hex(bytes), 5) + 692792u; }

Entry Stored(const std::string& name, const std::string& bytes) {
  Entry e;
  e.name = name;
  e.stored = bytes;
  e.originalSize = static_cast<uint32_t>(bytes.size());
  return e;
}

void Reseal(std::string& pack) {
  uint32_t headerSize = Le32(pack, 8);
  // The checksum field at 20 is zeroed before hashing so the old value never feeds the new one;
  // only the first headerSize bytes count.
  SetLe32(pack, 20, 0);
  SetLe32(pack, 20, QuickChecksum(pack.substr(0, headerSize)));
}

std::string Ypk2(const std::vector<Entry>& entries, const std::string& vendor, uint32_t headerSize) {
  std::string out = "YPK2";
  Append32(out, Fcc(vendor));
  Append32(out, headerSize);
  out += std::string("\xC8\0\0\0", 4);  // version 200, padding
  Append32(out, static_cast<uint32_t>(entries.size()));
  Append32(out, 0);  // checksum, sealed below
  out += std::string(4, '\0');
  // The fixed fields already take 28 bytes, so a smaller headerSize throws rather than letting
  // resize cut them.
  if (headerSize < 28) throw std::invalid_argument("headers shorter than 28 bytes are not written");
  out.resize(headerSize, '\0');
  std::vector<uint32_t> positions;
  for (const Entry& e : entries) {
    positions.push_back(static_cast<uint32_t>(out.size()));
    std::string record;
    // Each record is 92 bytes before resizing: size word, 64-byte name, a zero word, both sizes, a
    // method byte with 3 pad bytes, and two times.
    Append32(record, e.recordSize);
    record += Padded(e.name, 64);
    Append32(record, 0);
    Append32(record, e.originalSize);
    Append32(record, static_cast<uint32_t>(e.stored.size()));
    record.push_back(static_cast<char>(e.method));
    record += std::string(3, '\0');
    Append32(record, e.fileTime);
    Append32(record, e.addedTime);
    if (e.recordSize >= 4) record.resize(e.recordSize, '\0');  // size 0 keeps a whole record
    out += record + e.stored;
  }
  for (uint32_t p : positions) Append32(out, p);
  Reseal(out);
  return out;
}

std::string Ypck(const std::vector<Entry>& entries, const std::string& vendor) {
  std::string out = "YPCK";
  Append32(out, Fcc(vendor));
  out += std::string(8, 'x');  // not read
  Append32(out, static_cast<uint32_t>(entries.size()));
  out += std::string(12, 'y');  // not read
  // Worked: with two entries, the 32-byte header and two 152-byte entries put the first body at
  // 336, and each later offset adds the bodies before it.
  uint32_t data = static_cast<uint32_t>(32 + 152 * entries.size());
  std::string body;
  for (const Entry& e : entries) {
    out += Padded(e.name, 128);
    Append32(out, data + static_cast<uint32_t>(body.size()));
    Append32(out, e.originalSize);
    Append32(out, static_cast<uint32_t>(e.stored.size()));
    Append32(out, e.method);
    out += std::string(8, 'z');  // not read
    body += e.stored;
  }
  return out + body;
}

// Straight from the stream rules: a dictionary of whole strings, the first
// entry of a string wins, widths and resets by the encoder's entry count.
std::string Lzw(const std::string& src) {
  size_t n = src.size();
  if (n == 0) return "";
  std::string out(16, '\0');
  uint32_t held = 0, bits = 0, width = 9, limit = 512;
  // Codes go out most significant bit first; held keeps fewer than 8 unwritten bits, so shifting
  // by a width of at most 12 stays within 32 bits.
  auto emit = [&](uint32_t code) {
    held = held << width | code;
    bits += width;
    while (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>(held >> bits));
    }
    held &= (1u << bits) - 1;
  };
  std::unordered_map<std::string, uint32_t> codes;
  size_t entries = 0;
  std::string current(1, src[0]);
  auto codeOf = [&](const std::string& s) {
    return s.size() == 1 ? static_cast<uint8_t>(s[0]) : codes.at(s);
  };
  for (size_t i = 1; i < n; ++i) {
    std::string candidate = current + src[i];
    if (candidate.size() <= 191 && entries > 0 && codes.count(candidate)) {
      current = candidate;
      continue;
    }
    // New codes start at 256 and stop at 4000; the entry is counted before the current code is
    // emitted, so width changes apply from the next code.
    if (256 + entries <= 4000) {
      codes.emplace(candidate, static_cast<uint32_t>(256 + entries));
      ++entries;
    }
    emit(codeOf(current));
    if (entries + 255 >= 4000) {
      codes.clear();
      entries = 0;
      width = 9;
      limit = 512;
    }
    // Worked: with 257 entries, 257 + 255 reaches 512, so codes become 10 bits and the limit
    // becomes 1024.
    if (entries + 255 >= limit) {
      limit *= 2;
      ++width;
    }
    if (out.size() + 6 >= n) return "";
    current = std::string(1, src[i]);
  }
  emit(codeOf(current));
  if (bits > 0) out.push_back(static_cast<char>(held << (8 - bits)));
  // Of the 16 reserved header bytes, offset 8 holds the whole output size and 12 the source size;
  // the first 8 stay zero.
  SetLe32(out, 8, static_cast<uint32_t>(out.size()));
  SetLe32(out, 12, static_cast<uint32_t>(n));
  return out;
}

std::string Deflate(const std::string& bytes) {
  // compressBound sizes for the worst case and compress writes back the real length; any zlib
  // error throws.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(bytes.data()),
               static_cast<uLong>(bytes.size())) != Z_OK)
    throw std::runtime_error("compress failed");
  out.resize(size);
  return out;
}

std::string Text(size_t n) {
  static const char* kWords[] = {"the ", "hero ", "jumps ", "over ", "a ", "crate ", "and ", "finds ",
                                 "coins ", "near ", "island ", "five\n"};
  std::string out;
  uint32_t state = 12345;
  while (out.size() < n) {
    // Bits 16 and up of each step pick one of 12 words, and the text is cut to exactly n bytes, so
    // the last word may be partial.
    state = state * 1103515245u + 12345u;
    out += kWords[(state >> 16) % 12];
  }
  out.resize(n);
  return out;
}

std::string Noise(size_t n, uint32_t seed) {
  std::string out(n, '\0');
  uint32_t state = seed;
  for (size_t i = 0; i < n; ++i) {
    // Seed 0 never leaves 0, so it gives all zero bytes; otherwise the top byte of each step is
    // kept.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    out[i] = static_cast<char>(state >> 24);
  }
  return out;
}

}  // namespace fixture
