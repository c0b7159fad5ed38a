/*
 * Runs an action and returns the RuntimeError it threw; other exceptions pass through.
 */
#include "testing/expect_error.h"

namespace test_support {

std::optional<base::RuntimeError> error_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const base::RuntimeError& error) {
    return error;
  }
  return std::nullopt;
}

}  // namespace test_support
