// A text in the other unit width (8-bit text widened, UTF-16 text reduced
// to the low 8 bits of each unit) for as long as it is needed, the way the
// framework prepares texts for the log and the message console: a text under
// 256 units is copied into the object itself, a longer one into a temporary
// block, cut at 256 characters when the block cannot be had. A null text is
// empty. Main thread only.
#pragma once
#include <cstdint>

#include "foundation/ymod_memory.h"
#include "foundation/ymod_std.h"

namespace yarv_detail {

template <typename To, typename From>
class TextCopy {
 public:
  explicit TextCopy(const From* text) {
    const uint32_t length = ClassYStd::StrLen(text, ClassYStd::kMaxLength);
    if (length >= kShort) block_ = static_cast<To*>(ClassYMemory::Alloc((length + 1) * sizeof(To)));
    if (block_ != nullptr)
      ClassYStd::StrCpy(block_, text, static_cast<int32_t>(length + 1));
    else
      ClassYStd::StrCpy(local_, text, kShort + 1);
  }
  ~TextCopy() { ClassYMemory::DeAlloc(block_); }
  TextCopy(const TextCopy&) = delete;
  TextCopy& operator=(const TextCopy&) = delete;

  const To* get() const { return block_ != nullptr ? block_ : local_; }

 private:
  static constexpr uint32_t kShort = 256;
  To local_[kShort + 1];  // 256 characters and the terminator
  To* block_ = nullptr;   // owned
};

}  // namespace yarv_detail
