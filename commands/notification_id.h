// The notification server's number for the last notification sent, kept in the session's
// runtime folder (XDG_RUNTIME_DIR), so that the next run replaces that notification instead
// of stacking another. Without the folder, or with a file that does not hold a number,
// nothing is replaced (0). Keeping it is best effort: a failure only means no replacement.
#pragma once

#include <cstdint>
#include <string>

namespace commands {

inline constexpr const char* kNotificationIdFile = "kalendro-notification";

std::uint32_t last_notification_id(const char* runtime_folder);
void keep_notification_id(const char* runtime_folder, std::uint32_t id);

}  // namespace commands
