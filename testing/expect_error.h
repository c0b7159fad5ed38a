// Run-time errors seen from a test: what `action` raised, so that a test asserts on the
// number (and, where it matters, the place) instead of writing its own try/catch.
#pragma once

#include <functional>
#include <optional>

#include "base/runtime_error.h"

namespace test_support {

// The run-time error that `action` raised, or nothing when it returned.
std::optional<base::RuntimeError> error_of(const std::function<void()>& action);

// The number of that error, or nothing.
inline std::optional<int> error_number_of(const std::function<void()>& action) {
  const auto error = error_of(action);
  if (!error) return std::nullopt;
  return error->number();
}

}  // namespace test_support
