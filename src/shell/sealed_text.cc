/*
 * Carries a text in an anonymous memory file that can no longer change once it is handed over.
 * write_sealed_pieces lets its callback write first and adds the seals last; SealedText::open
 * checks the seals before it measures and maps the file, and the object then owns the mapping.
 */
#include "shell/sealed_text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace pdv {
namespace {

constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

bool write_all(int fd, std::string_view part) {
  while (!part.empty()) {
    // One write may take only part of the piece: if 4 of 10 bytes go through, the next round sends
    // the other 6. A result of 0 counts as failure, since the loop would otherwise spin.
    ssize_t n = write(fd, part.data(), part.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    part.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

Result<int> write_sealed_pieces(const std::function<bool(const SealedWriter&)>& fill) {
  int fd = memfd_create("pdv-text", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return Error::Internal("Não foi possível criar o arquivo da mensagem.");
  bool ok = fill([fd](std::string_view piece) { return write_all(fd, piece); });
  ok = ok && fcntl(fd, F_ADD_SEALS, kSeals) == 0;
  if (!ok) {
    close(fd);
    return Error::Internal("Não foi possível escrever o arquivo da mensagem.");
  }
  return fd;
}

Result<SealedText> SealedText::open(int fd) {
  struct stat st;
  int seals = fd < 0 ? -1 : fcntl(fd, F_GET_SEALS);
  // A failed query gives -1, which has all bits set and would pass the mask, hence the sign test
  // first. Without the shrink seal, a file cut short after mapping would raise SIGBUS on reading.
  bool ok = seals >= 0 && (seals & (F_SEAL_WRITE | F_SEAL_SHRINK)) == (F_SEAL_WRITE | F_SEAL_SHRINK) &&
            fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) {
    if (fd >= 0) close(fd);
    return Error::Invalid(kBadSealedText);
  }
  size_t size = static_cast<size_t>(st.st_size);
  // mmap rejects a length of zero, so an empty text is held as a null pointer that the destructor
  // skips.
  if (size == 0) {
    close(fd);
    return SealedText(nullptr, 0);
  }
  void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  if (data == MAP_FAILED) return Error::Invalid(kBadSealedText);
  return SealedText(data, size);
}

SealedText::SealedText(SealedText&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SealedText& SealedText::operator=(SealedText&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr) munmap(data_, size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

SealedText::~SealedText() {
  if (data_ != nullptr) munmap(data_, size_);
}

}  // namespace pdv
