// The notify command: one desktop notification over the session bus for the events of
// today and the next N days, or nothing at all (not even the bus) when nothing is due.
// Something today makes it critical. Without a bus, or when the server refuses, one line
// on standard error and status 1.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "commands/command_line.h"
#include "commands/due_events.h"
#include "eventfile/record_file.h"

namespace commands {

inline constexpr std::uint8_t kUrgencyNormal = 1;
inline constexpr std::uint8_t kUrgencyCritical = 2;

struct Notification {
  std::string summary;  // plain text: servers show it as it is
  std::string body;     // one line per event; escaped for servers that read markup
  std::uint8_t urgency = kUrgencyNormal;
};

// The notification of `due` (nearest first), nullopt when it is empty. `markup`: the server
// reads the body as markup, so &, < and > must be written as entities.
std::optional<Notification> notification_of(std::span<const DueEvent> due, bool markup);

int notify(const Invocation& invocation, Environment& env, eventfile::Files& files);

}  // namespace commands
