// The canonical text of root-array elements remembered by their source text.
#ifndef PDV_JSON_ELEMENT_MEMO_H_
#define PDV_JSON_ELEMENT_MEMO_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pdv {

// Remembers the canonical text of root-array elements by their exact
// source text, so that an element sent again byte for byte is not read a
// second time. The canonical form is a function of the source text alone,
// so what it remembers never goes stale. It keeps what was used since the
// previous round and forgets the rest at the end of each round.
class ElementMemo {
  struct Entry;

 public:
  ElementMemo();
  ~ElementMemo();
  ElementMemo(const ElementMemo&) = delete;
  ElementMemo& operator=(const ElementMemo&) = delete;

  // What keep needs of an element, worked out away from the memo: its
  // source's hash and, when it differs from the canonical text, its copy.
  struct Prepared {
    uint64_t hash = 0;
    std::string source;
    std::string canonical;
  };
  static Prepared prepare(std::string_view raw, std::string canonical);
  // Makes room for "more" elements at once.
  void reserve(size_t more);

  // Goes through the elements of one root array in order. Elements usually
  // come in the order of the previous round, so the one that followed last
  // time is tried first, by comparing bytes; the table comes second.
  class Cursor {
   public:
    // The canonical text of the element at the start of "rest" when it is
    // the one expected next; "length" receives its source length.
    const std::string* expected(std::string_view rest, size_t& length);
    // The canonical text remembered for the source text "raw", if any.
    const std::string* find(std::string_view raw);
    // Whether the memo knows "raw", without meeting it.
    bool remembers(std::string_view raw) const;
    // Whether nothing of this array was read before (and nothing of it is
    // met yet in this round).
    bool knows_nothing() const;
    // Remembers "canonical" for "raw"; returns the kept copy.
    const std::string& keep(std::string_view raw, std::string canonical);
    // As keep, with what "prepare" made of them, on any thread, beforehand.
    const std::string& keep(std::string_view raw, Prepared prepared);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

   private:
    friend class ElementMemo;
    Cursor(ElementMemo& memo, std::string_view key) : memo_(memo), key_(key) {}
    void met(Entry* e);
    ElementMemo& memo_;
    std::string key_;
    Entry* last_ = nullptr;
    Entry* first_ = nullptr;
    bool started_ = false;
  };

  Cursor array(std::string_view key) { return Cursor(*this, key); }
  // Forgets every element not met since the last round.
  void end_round();
  // Forgets everything.
  void clear();
  size_t size() const { return entries_.size(); }

 private:
  Entry* lookup(std::string_view raw, uint64_t hash) const;
  void insert(Entry* entry);
  static void file(std::vector<Entry*>& table, Entry* entry);
  static std::vector<Entry*> table_of(const std::vector<std::unique_ptr<Entry>>& entries,
                                      size_t slots, const Entry* except);
  Entry* first_of(std::string_view key) const;

  // Open addressing over the entries, a power of two in size.
  std::vector<Entry*> slots_;
  std::vector<std::unique_ptr<Entry>> entries_;
  // Each array's first element in the last round it was read.
  std::vector<std::pair<std::string, Entry*>> firsts_;
  uint64_t round_ = 1;
};

}  // namespace pdv

#endif  // PDV_JSON_ELEMENT_MEMO_H_
