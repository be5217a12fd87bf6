#pragma once
// A value or the text that says why there is none: the error shape of lower layers, which a
// command body turns into the text the user reads.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace korvane {

// The failure half of a Result, convertible to a Result of any type: `return Failure{text};`.
struct Failure {
  std::string text;
};

// `Result<>` is the result of an operation that answers nothing but success.
template <class T = std::monostate>
class [[nodiscard]] Result {
 public:
  Result() requires std::is_same_v<T, std::monostate> : state_(std::in_place_index<0>) {}
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure.text)) {}
  static Result failure(std::string error) { return Result(Failure{std::move(error)}); }

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const std::string& error() const { return std::get<1>(state_); }
  // The failure, to hand on from a function whose Result holds another type.
  Failure failure() const { return Failure{error()}; }

 private:
  std::variant<T, std::string> state_;
};

}  // namespace korvane
