// Paging through the list screen at 1e3, 1e5 and 1e6 events: the reads of the event file
// that one pass through every page makes, counted through the seam, and the time per page.
// Instructions per page: bench/paging_instructions.sh runs this under callgrind.
// Usage: paging_bench [events...]
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/open_files.h"
#include "console/fake_console.h"
#include "eventfile/event_record.h"
#include "eventfile/file_system.h"
#include "eventfile/posix_file_system.h"
#include "eventfile/record_file.h"
#include "screens/list_screen.h"
#include "testing/records.h"
#include "testing/temp_directory.h"

namespace {

class CountingReads : public eventfile::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  long reads = 0;
  eventfile::SysResult read_at(int d, std::span<std::uint8_t> b, std::int64_t o) override {
    ++reads;
    return target().read_at(d, b, o);
  }
};

constexpr long kEventsPerPage = 19;

void page_through(long events) {
  test_support::TempDirectory dir;
  {
    std::string image = test_support::reserved_record();
    image.reserve(static_cast<std::size_t>(events + 1) * 56);
    for (long i = 0; i < events; ++i) {
      image += test_support::record_bytes(1 + static_cast<int>(i * 12 / events), 1, 1990,
                                          "a paged event");
    }
    test_support::write_file(dir.file("reminder.dat"), image);
  }
  eventfile::PosixFileSystem real(dir.path());
  CountingReads counting(real);
  base::OpenFiles open_files;
  eventfile::Files files(counting, open_files);
  console::FakeConsole fake;
  const long pages = (events + kEventsPerPage - 1) / kEventsPerPage;
  // Enter at every page's pause and at the end.
  fake.keyboard.push_bytes(std::string(static_cast<std::size_t>(pages), '\r'));
  const auto started = std::chrono::steady_clock::now();
  screens::list_events(fake.console, files);
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - started;
  std::printf("%8ld events  %6ld pages  %8ld reads  %7.1f reads/page  %7.1f us/page\n", events,
              pages, counting.reads, static_cast<double>(counting.reads) / pages,
              took.count() / pages);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes = {1000, 100000, 1000000};
  if (argc > 1) {
    sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  }
  for (const long events : sizes) page_through(events);
}
