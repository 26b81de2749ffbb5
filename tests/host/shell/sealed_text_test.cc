/*
 * Checks the passing of text through a sealed memory file: write_sealed_pieces fills and seals
 * one, and SealedText::open maps it for reading. open takes over the descriptor and closes it
 * whether it accepts or refuses the file, so a caller must not use or close it afterwards. Files
 * that lack the needed seals are refused with one fixed text.
 */
#include "shell/sealed_text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <initializer_list>
#include <string>

#include "testutil.h"

namespace pdv {
namespace {

// F_GETFD fails with EBADF when the number is not an open descriptor; another error would still
// mean open.
bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

int memfd_with(std::string_view text, int seals) {
  // Without MFD_ALLOW_SEALING the kernel refuses to add seals later.
  int fd = memfd_create("test", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  EXPECT_EQ(static_cast<ssize_t>(text.size()), write(fd, text.data(), text.size()));
  if (seals != 0) {
    EXPECT_EQ(0, fcntl(fd, F_ADD_SEALS, seals));
  }
  return fd;
}

// A sealed file of the concatenation of "parts".
Result<int> sealed_of(std::initializer_list<std::string_view> parts) {
  return write_sealed_pieces([parts](const SealedWriter& write) {
    for (std::string_view p : parts) {
      // Stops at the first piece that cannot be written and passes the failure on.
      if (!write(p)) return false;
    }
    return true;
  });
}

}  // namespace

TEST(SealedText, CarriesThePartsWholeAndCannotBeChanged) {
  std::string big(3 << 20, 'a');
  // A zero byte inside 3 MiB shows that the length, not a terminator, decides where the text ends.
  big[12345] = '\0';
  struct {
    std::initializer_list<std::string_view> parts;
    std::string want;
  } cases[] = {
      {{}, ""},
      {{"{\"op\":\"invoke\"}", "\n", "ção 😀"}, "{\"op\":\"invoke\"}\nção 😀"},
      {{"", "x", ""}, "x"},
      {{"h\n", big}, "h\n" + big},
  };
  for (const auto& c : cases) {
    Result<int> fd = sealed_of(c.parts);
    ASSERT_OK(fd);
    // The writer itself can no longer change it.
    EXPECT_EQ(-1, write(fd.value(), "z", 1));
    EXPECT_EQ(-1, ftruncate(fd.value(), static_cast<off_t>(c.want.size() + 1)));
    // Cutting an empty file to 0 bytes changes nothing and would not be refused, so the shrinking
    // check needs content.
    if (!c.want.empty()) {
      EXPECT_EQ(-1, ftruncate(fd.value(), 0));
    }
    Result<SealedText> text = SealedText::open(fd.value());
    ASSERT_OK(text);
    EXPECT_TRUE(text.value().text() == c.want) << c.want.substr(0, 40);
    // The descriptor is already closed while the text is still readable through its mapping.
    EXPECT_FALSE(is_open(fd.value()));
  }
}

TEST(SealedText, AFillThatStopsLeavesNoFile) {
  Result<int> fd = write_sealed_pieces([](const SealedWriter& write) {
    // Writes a piece, then reports failure whatever the write returned.
    return write("half of a text") && false;
  });
  EXPECT_FALSE(fd.ok());
}

TEST(SealedText, RefusesFilesItsSenderCouldStillChange) {
  int pipe_fds[2];
  ASSERT_EQ(0, pipe(pipe_fds));
  close(pipe_fds[1]);
  char path[] = "/tmp/pdv-sealed-XXXXXX";
  int plain = mkstemp(path);
  // The open descriptor keeps the file usable after its name is gone, so nothing stays in /tmp.
  unlink(path);
  struct {
    const char* name;
    int fd;
  } cases[] = {
      {"no descriptor", -1},
      {"unsealed", memfd_with("abc", 0)},
      {"sealed against growing only", memfd_with("abc", F_SEAL_GROW)},
      {"sealed against writing but not shrinking", memfd_with("abc", F_SEAL_WRITE)},
      {"a pipe", pipe_fds[0]},
      {"a file on disk", plain},
  };
  for (const auto& c : cases) {
    Result<SealedText> text = SealedText::open(c.fd);
    ASSERT_FALSE(text.ok()) << c.name;
    EXPECT_EQ(kBadSealedText, text.error().text()) << c.name;
    if (c.fd >= 0) {
      EXPECT_FALSE(is_open(c.fd)) << c.name;
    }
  }
}

TEST(SealedText, MovedTextStaysMapped) {
  Result<int> fd = sealed_of({"abc"});
  ASSERT_OK(fd);
  Result<SealedText> opened = SealedText::open(fd.value());
  ASSERT_OK(opened);
  SealedText moved = std::move(opened).value();
  SealedText again = std::move(moved);
  EXPECT_EQ("abc", again.text());
  EXPECT_EQ("", moved.text());  // NOLINT: checking the moved-from state
}

}  // namespace pdv
