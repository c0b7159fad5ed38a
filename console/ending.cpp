#include "console/ending.h"

#include <chrono>
#include <memory>
#include <new>
#include <string>

#include "console/runtime_error.h"

namespace console {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::size_t kMemoryReserve = std::size_t{256} * 1024;

// Steps shared by the error report and the break ending: close the files and, at the
// console, wait for a key typed after the message.
void finish_ending(Console& console, OpenFiles& open_files) {
  open_files.close_all();
  if (console.keyboard().redirected() || console.report().redirected()) return;
  std::string text(kCrLf);
  text += kHitAnyKey;
  console.report().write(text);
  console.clock().pause(std::chrono::milliseconds(250));
  console.keyboard().discard_typeahead();
  for (;;) {
    const KeyPoll key = console.keyboard().poll();
    if (key.end_of_input || !key.text.empty()) break;
    console.keyboard().wait();
  }
  console.report().write(kCrLf);
}

void report_error(Console& console, OpenFiles& open_files, int number, Location where) {
  console.display().prepare_for_report(console.screen());
  std::string line(kCrLf);
  line += error_text(number);
  line += kReportIn;
  line += kReportModule;
  line += kModuleName;
  line += kReportAtAddress;
  line += location_text(where);
  line += kCrLf;
  console.report().write(line);
  finish_ending(console, open_files);
}

}  // namespace

int run_program(Console& console, OpenFiles& open_files, const std::function<void()>& program) {
  // Set aside while the program runs and given back before an out-of-memory report, so that
  // the report itself has room to be made.
  auto reserve = std::make_unique_for_overwrite<char[]>(kMemoryReserve);
  try {
    program();
  } catch (const NormalEnding&) {
    // The last frame (the exit sequence's cleared screen) must reach the terminal.
    console.present();
    open_files.close_all();
  } catch (const RuntimeError& e) {
    report_error(console, open_files, e.number(), e.location());
    // A script must be able to tell "Disk full" from success; every number fits a status.
    return e.number();
  } catch (const BreakEnding&) {
    // The keys typed ahead go with the discard before the key wait.
    console.display().prepare_for_report(console.screen());
    console.report().write(kBreakText);
    finish_ending(console, open_files);
  } catch (const std::bad_alloc&) {
    reserve.reset();
    report_error(console, open_files, error::kOutOfMemory, location_of(CodePlace::current()));
    return error::kOutOfMemory;
  }
  return 0;
}

}  // namespace console
