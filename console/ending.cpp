#include "console/ending.h"

#include <chrono>
#include <memory>
#include <new>
#include <string>

#include "base/runtime_error.h"

namespace console {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::size_t kMemoryReserve = std::size_t{256} * 1024;

// Steps shared by the error report and the break ending: close the files and, at the
// console, wait for a key typed after the message.
void finish_ending(Console& con, base::OpenFiles& open_files) {
  open_files.close_all();
  if (con.keyboard().redirected() || con.report().redirected()) return;
  std::string text(kCrLf);
  text += base::kHitAnyKey;
  con.report().write(text);
  con.clock().pause(std::chrono::milliseconds(250));
  con.keyboard().discard_typeahead();
  for (;;) {
    const KeyPoll key = con.keyboard().poll();
    if (key.end_of_input || key.key) break;
    con.keyboard().wait();
  }
  con.report().write(kCrLf);
}

void report_error(Console& con, base::OpenFiles& open_files, int number, base::Location where) {
  con.display().prepare_for_report(con.screen());
  std::string line(kCrLf);
  line += base::error_text(number);
  line += base::kReportIn;
  line += base::kReportModule;
  line += base::kModuleName;
  line += base::kReportAtAddress;
  line += base::location_text(where);
  line += kCrLf;
  con.report().write(line);
  finish_ending(con, open_files);
}

}  // namespace

int run_program(Console& con, base::OpenFiles& open_files, const std::function<void()>& program) {
  // Set aside while the program runs and given back before an out-of-memory report, so that
  // the report itself has room to be made.
  auto reserve = std::make_unique_for_overwrite<char[]>(kMemoryReserve);
  try {
    program();
  } catch (const NormalEnding&) {
    // The last frame (the exit sequence's cleared screen) must reach the terminal.
    con.present();
    open_files.close_all();
  } catch (const base::RuntimeError& e) {
    report_error(con, open_files, e.number(), e.location());
    // A script must be able to tell "Disk full" from success; every number fits a status.
    return e.number();
  } catch (const BreakEnding&) {
    // The keys typed ahead go with the discard before the key wait.
    con.display().prepare_for_report(con.screen());
    con.report().write(base::kBreakText);
    finish_ending(con, open_files);
  } catch (const std::bad_alloc&) {
    reserve.reset();
    report_error(con, open_files, base::error::kOutOfMemory,
                 base::location_of(base::CodePlace::current()));
    return base::error::kOutOfMemory;
  }
  return 0;
}

void end_program() { throw NormalEnding{}; }

}  // namespace console
