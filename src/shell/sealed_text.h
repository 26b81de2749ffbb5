// A text passed between processes as a sealed memory file: the writer
// fills it and seals it against change, the reader maps it read-only.
#ifndef PDV_SHELL_SEALED_TEXT_H_
#define PDV_SHELL_SEALED_TEXT_H_

#include <functional>
#include <string_view>

#include "util/result.h"

namespace pdv {

// Writes into a new memory file what "fill" passes, piece by piece, to
// the writer it is given (which answers false when it cannot write), and
// seals it against writing, growing and shrinking. Returns its descriptor
// (close on exec), which the caller owns; a false from "fill" leaves no
// file.
using SealedWriter = std::function<bool(std::string_view)>;
Result<int> write_sealed_pieces(const std::function<bool(const SealedWriter&)>& fill);

// The text of a sealed memory file, mapped read-only for its lifetime.
class SealedText {
 public:
  // Takes "fd" (closed here whatever the outcome). Fails when the file is
  // not sealed against writing and shrinking, since its sender could then
  // change the text while it is read.
  static Result<SealedText> open(int fd);

  SealedText(SealedText&& other) noexcept;
  SealedText& operator=(SealedText&& other) noexcept;
  SealedText(const SealedText&) = delete;
  SealedText& operator=(const SealedText&) = delete;
  ~SealedText();

  std::string_view text() const { return {static_cast<const char*>(data_), size_}; }

 private:
  SealedText(void* data, size_t size) : data_(data), size_(size) {}
  void* data_ = nullptr;
  size_t size_ = 0;
};

// Text of a message whose memory file is missing, unsealed or unreadable.
inline constexpr char kBadSealedText[] = "Mensagem inválida: arquivo da mensagem ilegível.";

}  // namespace pdv

#endif  // PDV_SHELL_SEALED_TEXT_H_
