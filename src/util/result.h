// Result<T> and Status: a value or an Error with a kind and a Portuguese text.
#ifndef PDV_UTIL_RESULT_H_
#define PDV_UTIL_RESULT_H_

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace pdv {

class Error {
 public:
  enum class Kind { kNotFound, kInvalid, kDenied, kInternal };

  static Error NotFound(std::string text) { return Error(Kind::kNotFound, std::move(text)); }
  static Error Invalid(std::string text) { return Error(Kind::kInvalid, std::move(text)); }
  static Error Denied(std::string text) { return Error(Kind::kDenied, std::move(text)); }
  static Error Internal(std::string text) { return Error(Kind::kInternal, std::move(text)); }
  // A failure SQLite reported with its own damage codes (a damaged page, a
  // file that is no database), marked where the code arises: whether an
  // error means damage is never read back out of its text, which may quote
  // the shop's data.
  static Error StoreDamage(std::string text) {
    Error e(Kind::kInternal, std::move(text));
    e.store_damage_ = true;
    return e;
  }
  // "error" with another text, still telling damage as "error" does.
  static Error Reworded(const Error& error, std::string text) {
    Error e(error.kind_, std::move(text));
    e.store_damage_ = error.store_damage_;
    return e;
  }

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  bool is_not_found() const { return kind_ == Kind::kNotFound; }
  bool is_denied() const { return kind_ == Kind::kDenied; }
  bool is_store_damage() const { return store_damage_; }

 private:
  Error(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
  bool store_damage_ = false;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error) : v_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return v_.index() == 0; }
  const T& value() const& { assert(ok()); return std::get<0>(v_); }
  T& value() & { assert(ok()); return std::get<0>(v_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
  const Error& error() const { assert(!ok()); return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)) {}  // NOLINT: implicit by design
  static Status Ok() { return Status(); }

  bool ok() const { return !error_.has_value(); }
  const Error& error() const { assert(!ok()); return *error_; }

 private:
  std::optional<Error> error_;
};

}  // namespace pdv

#endif  // PDV_UTIL_RESULT_H_
