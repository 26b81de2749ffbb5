// PageRevisions: the stored revision each page last loaded or stored, by
// the token the page sends, so that one page's save is judged by what that
// page saw and not by what another page of the same program saw.
#ifndef PDV_STORE_PAGE_REVISIONS_H_
#define PDV_STORE_PAGE_REVISIONS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.h"

namespace pdv {

// Refuses (kInvalid) a page token that no page makes.
inline constexpr char kPageTokenText[] = "Identificação da página inválida";
inline constexpr size_t kMaxPageTokenBytes = 64;

// Ok for "" (a caller that sends no token: an older page, a tool) and for
// a token of 1 to kMaxPageTokenBytes letters, digits, "-" or "_".
Status page_token_ok(std::string_view token);

class PageRevisions {
 public:
  // The revision the page "token" last loaded or stored; none when it
  // never did, or was forgotten.
  std::optional<int64_t> of(std::string_view token) const;
  void set(std::string_view token, int64_t revision);
  // The page "token" must load again before it saves.
  void forget(std::string_view token);

  // Pages kept besides the token-less caller; a page older than these
  // (long reloaded or closed) is refused as stale, and loads again.
  static constexpr size_t kMaxPages = 16;

 private:
  std::optional<int64_t> untokened_;
  // Most recently used last.
  std::vector<std::pair<std::string, int64_t>> pages_;
};

}  // namespace pdv

#endif  // PDV_STORE_PAGE_REVISIONS_H_
