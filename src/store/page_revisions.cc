/*
 * Checks page tokens and keeps one revision per token in a small list ordered by last set, with a
 * separate slot for the empty token. Lookups are linear and change no order.
 */
#include "store/page_revisions.h"

#include <algorithm>

namespace pdv {

Status page_token_ok(std::string_view token) {
  bool ok = token.size() <= kMaxPageTokenBytes &&
            std::all_of(token.begin(), token.end(), [](char c) {
              return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                     c == '-' || c == '_';
            });
  if (ok) return Status::Ok();
  return Error::Invalid(std::string(kPageTokenText) + " (" + std::to_string(token.size()) +
                        " caracteres).");
}

std::optional<int64_t> PageRevisions::of(std::string_view token) const {
  if (token.empty()) return untokened_;
  for (const auto& [page, revision] : pages_) {
    if (page == token) return revision;
  }
  return std::nullopt;
}

void PageRevisions::set(std::string_view token, int64_t revision) {
  if (token.empty()) {
    untokened_ = revision;
    return;
  }
  // Erasing first keeps one entry per token and moves a known page to the back; with 16 held,
  // setting one of them leaves 15, so no other page is pushed out.
  forget(token);
  if (pages_.size() >= kMaxPages) pages_.erase(pages_.begin());
  pages_.emplace_back(std::string(token), revision);
}

void PageRevisions::forget(std::string_view token) {
  if (token.empty()) {
    untokened_.reset();
    return;
  }
  pages_.erase(std::remove_if(pages_.begin(), pages_.end(),
                              [token](const auto& p) { return p.first == token; }),
               pages_.end());
}

}  // namespace pdv
