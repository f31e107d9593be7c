// ClassYarv: input recording and playback.
//
// A recording: a header of four little-endian words (header size, capacity,
// record bytes, the random seed when recording started) and records of one
// type byte and big-endian fields:
//   0 frame, ms below 256 (1 byte)       1 frame, ms (16 bits, at most 65535)
//   2 key up, key code (16 bits)         3 key down, key code (16 bits)
//   4 stylus up, 5 down, 6 double tap: x + 32768, y + 32768 (16 bits each,
//     clamped), button number (1 byte)
//   7 stylus move: x + 32768, y + 32768  8 wheel: 1 for an amount of 0 or more, 0 below
// The events a live run gets before a frame come before that frame's
// record, so a recording replays frame by frame in the live order: the
// events up to the next frame where live events come (the start of a
// frame), then the frames that the elapsed time covers.
//
// What the format cannot carry: characters and tilt readings are not
// recorded; a wheel amount keeps only its direction (a zero amount is not
// recorded); a stylus move keeps no button, and replays as the first
// button's; fields keep 16 bits.
#include "foundation/ymod_memory.h"
#include "framework/cevent.h"
#include "platform/cwindow.h"

namespace {

constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kMinimumCapacity = kHeaderSize + 1;

// Bytes of each record type, the type byte included.
constexpr uint8_t kRecordBytes[YARV_RECORD_TYPES] = {2, 3, 3, 3, 6, 6, 6, 5, 2};

uint32_t GetWord(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void PutWord(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// Header words.
constexpr uint32_t kWordHeader = 0, kWordCapacity = 4, kWordRecords = 8, kWordSeed = 12;

uint32_t Clamp16(uint32_t v) { return v > 0xFFFF ? 0xFFFF : v; }

// A stylus coordinate moved to 0..65535 (0 is -32768).
uint32_t Coordinate(int32_t v) {
  const int64_t shifted = static_cast<int64_t>(v) + 32768;
  return static_cast<uint32_t>(shifted < 0 ? 0 : shifted > 0xFFFF ? 0xFFFF : shifted);
}

// One record read back.
struct Record {
  uint8_t type;
  uint8_t length;
  uint32_t value;  // frame ms, key code, wheel direction
  int32_t x, y;
  uint8_t button;
};

// The record at the copy's read position, when a whole one of a known type
// lies within its record bytes.
bool ReadRecord(const uint8_t* copy, Record& r) {
  const uint32_t records = GetWord(copy + kWordRecords), position = GetWord(copy + kWordCapacity);
  if (position >= records) return false;
  const uint8_t* p = copy + GetWord(copy + kWordHeader) + position;
  r.type = p[0];
  if (r.type >= YARV_RECORD_TYPES || kRecordBytes[r.type] > records - position) return false;
  r.length = kRecordBytes[r.type];
  const bool stylus = r.type >= YARV_RECORD_STYLUSUP && r.type <= YARV_RECORD_STYLUSMOVE;
  r.value = r.type == YARV_RECORD_FRAME || r.type == YARV_RECORD_WHEEL ? p[1] : Get16(p + 1);
  r.x = stylus ? static_cast<int32_t>(Get16(p + 1)) - 32768 : 0;
  r.y = stylus ? static_cast<int32_t>(Get16(p + 3)) - 32768 : 0;
  r.button = stylus && r.type != YARV_RECORD_STYLUSMOVE ? p[5] : 0;
  return true;
}

void Skip(uint8_t* copy, const Record& r) {
  PutWord(copy + kWordCapacity, GetWord(copy + kWordCapacity) + r.length);
}

bool IsFrame(const Record& r) { return r.type == YARV_RECORD_FRAME || r.type == YARV_RECORD_FRAME16; }

}  // namespace

void Yarv_AddRecordEvent(uint8_t* buffer, bool& recording, uint8_t type, int32_t a, int32_t b, int32_t c) {
  if (buffer == nullptr) {
    recording = false;
    return;
  }
  if (type >= YARV_RECORD_TYPES) return;
  uint32_t value = static_cast<uint32_t>(a);
  if (type == YARV_RECORD_FRAME && value > 0xFF) type = YARV_RECORD_FRAME16;
  uint8_t record[6];
  record[0] = type;
  switch (type) {
    case YARV_RECORD_FRAME: record[1] = static_cast<uint8_t>(value); break;
    case YARV_RECORD_FRAME16:
    case YARV_RECORD_KEYUP:
    case YARV_RECORD_KEYDOWN: Put16(record + 1, Clamp16(value)); break;
    case YARV_RECORD_WHEEL: record[1] = a >= 0 ? 1 : 0; break;
    default:  // stylus
      Put16(record + 1, Coordinate(a));
      Put16(record + 3, Coordinate(b));
      record[5] = static_cast<uint8_t>(c);
      break;
  }
  const uint32_t length = kRecordBytes[type];
  const uint32_t records = GetWord(buffer + kWordRecords);
  const uint64_t at = static_cast<uint64_t>(GetWord(buffer + kWordHeader)) + records;
  if (at + length > GetWord(buffer + kWordCapacity)) {
    recording = false;
    return;
  }
  for (uint32_t i = 0; i < length; ++i) buffer[at + i] = record[i];
  PutWord(buffer + kWordRecords, records + length);
}

uint32_t ClassYarv::StartRecording(uint32_t size) {
  StopRecording();
  if (recordingBuffer == nullptr || GetWord(recordingBuffer + kWordCapacity) != size) {
    ClassYMemory::DeAlloc(recordingBuffer);
    recordingBuffer = nullptr;
    if (size < kMinimumCapacity) return 0;
    recordingBuffer = static_cast<uint8_t*>(ClassYMemory::Alloc(size));
    if (recordingBuffer == nullptr) return 0;
  }
  PutWord(recordingBuffer + kWordHeader, kHeaderSize);
  PutWord(recordingBuffer + kWordCapacity, size);
  PutWord(recordingBuffer + kWordRecords, 0);
  PutWord(recordingBuffer + kWordSeed, math.GetRandSeed());
  input.ResetState();
  recordingActive = true;
  return 1;
}

void ClassYarv::AddRecord(uint8_t type, int32_t a, int32_t b, int32_t c) {
  if (!recordingActive) return;
  Yarv_AddRecordEvent(recordingBuffer, recordingActive, type, a, b, c);
  // The back end that asked for the recording decides what a full one means
  // for the run.
  if (!recordingActive) ycWinRecordingFull();
}

void ClassYarv::StopRecording() {
  recordingActive = false;
  StopPlayback();
}

const void* ClassYarv::GetRecordingData() const { return recordingBuffer; }

uint32_t ClassYarv::GetRecordingDataSize() const {
  if (recordingBuffer == nullptr) return 0;
  return GetWord(recordingBuffer + kWordHeader) + GetWord(recordingBuffer + kWordRecords);
}

void ClassYarv::FreeRecording() {
  StopRecording();
  ClassYMemory::DeAlloc(recordingBuffer);
  recordingBuffer = nullptr;
}

uint32_t ClassYarv::PlayRecording(const void* data, uint32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (bytes == nullptr || size < kHeaderSize) return 0;
  const uint32_t header = GetWord(bytes + kWordHeader);
  const uint64_t used = static_cast<uint64_t>(header) + GetWord(bytes + kWordRecords);
  if (header < kHeaderSize || used > size) return 0;
  // The copy is made before the old one goes, so a playback restarted from
  // one of its own callbacks never gets the old copy's address back.
  auto* copy = static_cast<uint8_t*>(ClassYMemory::Alloc(static_cast<uint32_t>(used)));
  if (copy == nullptr) return 0;
  ClassYMemory::Copy(copy, bytes, static_cast<int32_t>(used), false);
  recordingActive = false;
  StopPlayback();
  playback = copy;
  input.ResetState();
  math.SetRandSeed(GetWord(copy + kWordSeed));
  PutWord(copy + kWordCapacity, 0);
  playbackTime = 0;
  return 1;
}

void ClassYarv::StopPlayback() {
  ClassYMemory::DeAlloc(playback);
  playback = nullptr;
  playbackTime = 0;
  // The time-warp keys held now are the recording's (live keys do not come
  // through while it plays).
  fastForwardHeld = slowMotionHeld = 0;
}

void ClassYarv::EndPlayback() {
  StopPlayback();
  console.ShowMsg("Yarv recording stopped", true);
}

void ClassYarv::ReplayRecordedEvents() {
  // Live input reaches the application only while it runs; so does replayed input.
  while (playback != nullptr && status == YARV_RUNNING) {
    Record r;
    if (!ReadRecord(playback, r)) {
      EndPlayback();  // used up, or a damaged record
      return;
    }
    if (IsFrame(r)) return;
    Skip(playback, r);
    switch (r.type) {
      case YARV_RECORD_KEYUP:
      case YARV_RECORD_KEYDOWN:
        if (r.value >= 1) KeyInput(r.type == YARV_RECORD_KEYDOWN, r.value);  // as live: no key 0
        break;
      case YARV_RECORD_STYLUSUP: StylusInput(YC_EVENT_STYLUSUP, r.button, r.x, r.y); break;
      case YARV_RECORD_STYLUSDOWN: StylusInput(YC_EVENT_STYLUSDOWN, r.button, r.x, r.y); break;
      case YARV_RECORD_STYLUSDOUBLE: StylusInput(YC_EVENT_STYLUSDOUBLE, r.button, r.x, r.y); break;
      case YARV_RECORD_STYLUSMOVE: StylusInput(YC_EVENT_STYLUSMOVE, 1, r.x, r.y); break;
      default: WheelInput(r.value != 0 ? 1 : -1); break;
    }
  }
}

void ClassYarv::PlayRecordingLoop(uint32_t elapsed) {
  playbackTime = elapsed > 0xFFFFFFFFu - playbackTime ? 0xFFFFFFFFu : playbackTime + elapsed;
  // Each turn reads the state afresh: a callback may stop or restart playback.
  while (playback != nullptr && FramesRun()) {
    ReplayRecordedEvents();
    Record r;
    if (playback == nullptr || !FramesRun() || !ReadRecord(playback, r) || !IsFrame(r) || r.value > playbackTime)
      return;
    Skip(playback, r);
    playbackTime -= r.value;
    input.CheckRepeat(r.value);
    OnNextFrame(&display, r.value);
    input.ResetEvents();
    if (playback != nullptr && playbackTime == 0) {
      // This frame's time is used up; the events before the next frame come
      // at the start of the next frame, as live ones would.
      if (!ReadRecord(playback, r)) EndPlayback();
      return;
    }
  }
}
