#include "json/element_memo.h"

#include <algorithm>
#include <cstring>

namespace pdv {
namespace {

inline uint64_t mix(uint64_t a, uint64_t b) {
  unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

// A fast 64-bit hash of "text" for the memo's table (not for secrets).
uint64_t text_hash(std::string_view text) {
  constexpr uint64_t k0 = 0xa0761d6478bd642fULL, k1 = 0xe7037ed1a0b428dbULL,
                     k2 = 0x8ebc6af09c88c6e3ULL;
  const char* p = text.data();
  size_t n = text.size();
  uint64_t h = k2 ^ n;
  while (n >= 16) {
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    h = mix(a ^ k0 ^ h, b ^ k1);
    p += 16;
    n -= 16;
  }
  uint64_t a = 0, b = 0;
  std::memcpy(&a, p, std::min<size_t>(n, 8));
  if (n > 8) std::memcpy(&b, p + 8, n - 8);
  return mix(mix(a ^ k0 ^ h, b ^ k1), text.size() ^ k2);
}

}  // namespace

struct ElementMemo::Entry {
  // The source text when it differs from the canonical one (a page's own
  // member order); empty when the element came already canonical.
  std::string source;
  std::string canonical;
  std::string_view raw() const { return source.empty() ? canonical : source; }
  uint64_t hash = 0;
  uint64_t round = 0;
  // The element that followed this one in its array when last read.
  Entry* next = nullptr;
};

ElementMemo::ElementMemo() = default;
ElementMemo::~ElementMemo() = default;

ElementMemo::Entry* ElementMemo::lookup(std::string_view raw, uint64_t hash) const {
  if (slots_.empty()) return nullptr;
  size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    Entry* e = slots_[i];
    if (e == nullptr) return nullptr;
    if (e->hash == hash && e->raw() == raw) return e;
  }
}

// Files "entry" in "table" (a power of two in size, with room left).
void ElementMemo::file(std::vector<Entry*>& table, Entry* entry) {
  size_t mask = table.size() - 1;
  size_t i = entry->hash & mask;
  while (table[i] != nullptr) i = (i + 1) & mask;
  table[i] = entry;
}

// A table of "slots" slots (a power of two) holding every entry but "except".
std::vector<ElementMemo::Entry*> ElementMemo::table_of(
    const std::vector<std::unique_ptr<Entry>>& entries, size_t slots, const Entry* except) {
  std::vector<Entry*> table(std::max<size_t>(1024, slots), nullptr);
  for (const auto& e : entries) {
    if (e.get() != except) file(table, e.get());
  }
  return table;
}

void ElementMemo::insert(Entry* entry) {
  if (entries_.size() * 2 > slots_.size()) slots_ = table_of(entries_, slots_.size() * 2, entry);
  file(slots_, entry);
}

ElementMemo::Entry* ElementMemo::first_of(std::string_view key) const {
  for (const auto& [k, e] : firsts_) {
    if (k == key) return e;
  }
  return nullptr;
}

void ElementMemo::Cursor::met(Entry* e) {
  // The old successor stays the guess for the next element until that one
  // is met, also when an element follows itself.
  Entry* following = e->next;
  e->round = memo_.round_;
  if (last_ != nullptr) {
    last_->next = e;
  } else {
    first_ = e;
  }
  e->next = following;
  last_ = e;
}

const std::string* ElementMemo::Cursor::expected(std::string_view rest, size_t& length) {
  Entry* e = started_ ? (last_ != nullptr ? last_->next : nullptr) : memo_.first_of(key_);
  started_ = true;
  if (e == nullptr) return nullptr;
  std::string_view known = e->raw();
  if (known.empty() || (known[0] != '{' && known[0] != '[')) return nullptr;
  // An object or array ends at its own closing bracket, so a source that
  // starts with a text read before holds exactly that element.
  if (rest.size() < known.size() || std::memcmp(rest.data(), known.data(), known.size()) != 0) {
    return nullptr;
  }
  length = known.size();
  met(e);
  return &e->canonical;
}

bool ElementMemo::Cursor::knows_nothing() const {
  return !started_ && memo_.first_of(key_) == nullptr;
}

bool ElementMemo::Cursor::remembers(std::string_view raw) const {
  return memo_.lookup(raw, text_hash(raw)) != nullptr;
}

const std::string* ElementMemo::Cursor::find(std::string_view raw) {
  started_ = true;
  Entry* e = memo_.lookup(raw, text_hash(raw));
  if (e == nullptr) return nullptr;
  met(e);
  return &e->canonical;
}

ElementMemo::Prepared ElementMemo::prepare(std::string_view raw, std::string canonical) {
  std::string source = raw == canonical ? std::string() : std::string(raw);
  return Prepared{text_hash(raw), std::move(source), std::move(canonical)};
}

void ElementMemo::reserve(size_t more) {
  size_t wanted = std::bit_ceil((entries_.size() + more) * 2 + 1);
  if (wanted <= slots_.size()) return;
  entries_.reserve(std::max(entries_.size() + more, 2 * entries_.capacity()));
  slots_ = table_of(entries_, wanted, nullptr);
}

const std::string& ElementMemo::Cursor::keep(std::string_view raw, std::string canonical) {
  return keep(raw, prepare(raw, std::move(canonical)));
}

const std::string& ElementMemo::Cursor::keep(std::string_view raw, Prepared prepared) {
  started_ = true;
  Entry* e = memo_.lookup(raw, prepared.hash);
  if (e == nullptr) {
    memo_.entries_.push_back(std::make_unique<Entry>(Entry{
        std::move(prepared.source), std::move(prepared.canonical), prepared.hash, 0, nullptr}));
    e = memo_.entries_.back().get();
    memo_.insert(e);
  }
  met(e);
  return e->canonical;
}

ElementMemo::Cursor::~Cursor() {
  if (last_ != nullptr) last_->next = nullptr;
  for (auto& [k, e] : memo_.firsts_) {
    if (k == key_) {
      e = first_;
      return;
    }
  }
  memo_.firsts_.emplace_back(key_, first_);
}

void ElementMemo::end_round() {
  // Entries not met in this round go; no kept link may point at them.
  auto kept_entry = [&](const Entry* e) { return e != nullptr && e->round >= round_; };
  std::vector<std::unique_ptr<Entry>> kept;
  kept.reserve(entries_.size());
  for (auto& e : entries_) {
    if (kept_entry(e.get())) kept.push_back(std::move(e));
  }
  for (auto& e : kept) {
    if (!kept_entry(e->next)) e->next = nullptr;
  }
  std::erase_if(firsts_, [&](const auto& f) { return !kept_entry(f.second); });
  entries_.clear();
  // Kept entries stay where they are, so texts handed out stay valid.
  slots_ = table_of(kept, std::bit_ceil(kept.size() * 2 + 1), nullptr);
  entries_ = std::move(kept);
  ++round_;
}

void ElementMemo::clear() {
  firsts_.clear();
  slots_.clear();
  entries_.clear();
}

}  // namespace pdv
