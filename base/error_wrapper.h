#pragma once
// The error-catching wrapper: a call that fails is logged (one error-level
// record with the error's kind, message and stack trace) and gives no value.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace varnox {

// "<kind>: <message>" and the stack trace of the exception being handled
// (where it was thrown when known, else here). Call only inside a catch block.
std::string describe_current_error();

// Writes one error-level record: `prefix` followed by describe_current_error(),
// without trailing line breaks. Call only inside a catch block.
void log_current_error_after(std::string_view prefix);

// Writes the wrapper's error-level record for the exception being handled.
void log_current_error(std::string_view function_name);

namespace detail {
template <typename R> struct no_value_or { using type = std::optional<R>; };
template <typename T> struct no_value_or<std::optional<T>> { using type = std::optional<T>; };
}  // namespace detail

// Calls function(args...); on any error logs it and returns no value.
template <typename F, typename... Args>
auto call_catching_errors(std::string_view function_name, F&& function, Args&&... args) {
  using Result = typename detail::no_value_or<std::invoke_result_t<F, Args...>>::type;
  try {
    return Result(std::invoke(std::forward<F>(function), std::forward<Args>(args)...));
  } catch (...) {
    log_current_error(function_name);
    return Result();
  }
}

}  // namespace varnox
