// The notify command: one desktop notification over the session bus for the events of
// today and the next N days, or nothing at all (not even the bus) when nothing is due,
// unless --test asks for one that says so. The summary names the first day's events (or
// counts them), the body lists them under each day, at most kBodyEventsAtMost of them and
// then how many more; something today makes it critical. Each notification replaces the
// last run's. Without a bus, or when the server refuses, one line on standard error and
// status 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "commands/due_events.h"
#include "eventfile/record_file.h"

namespace commands {

inline constexpr std::uint8_t kUrgencyNormal = 1;
inline constexpr std::uint8_t kUrgencyCritical = 2;
inline constexpr std::size_t kBodyEventsAtMost = 20;

struct Notification {
  std::string summary;  // plain text: servers show it as it is
  std::string body;     // lines; escaped for servers that read markup
  std::uint8_t urgency = kUrgencyNormal;
};

// The due events of one notification, handed over nearest first: all are counted, only
// those the body shows are kept, so that a day of many events costs no more memory.
class DueNotification {
 public:
  void add(const DueEvent& event);
  bool empty() const { return total_ == 0; }
  // `markup`: the server reads the body as markup, so &, < and > must be entities.
  Notification text(bool markup) const;

 private:
  std::vector<DueEvent> shown_;
  std::size_t total_ = 0;
  std::size_t first_day_ = 0;  // how many share the nearest date
};

// What --test sends when nothing is due; `nothing_due` says over which days.
Notification test_notification(const std::string& nothing_due);

int notify(const Invocation& invocation, Environment& env, eventfile::Files& files);

}  // namespace commands
