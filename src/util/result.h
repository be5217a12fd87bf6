#pragma once
// A value or the text that says why there is none: the error shape of lower layers, which a
// command body turns into the text the user reads.

#include <string>
#include <utility>
#include <variant>

namespace korvane {

template <class T>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  static Result failure(std::string error) { return Result(std::in_place_index<1>, std::move(error)); }

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const T& operator*() const& { return value(); }
  const T* operator->() const { return &value(); }
  const std::string& error() const { return std::get<1>(state_); }

 private:
  Result(std::in_place_index_t<1> tag, std::string error) : state_(tag, std::move(error)) {}
  std::variant<T, std::string> state_;
};

}  // namespace korvane
