// Changing the event file: insertion at the front and at the end, removal at the front and
// compaction at 1e3, 1e5 and 1e6 events, each beside the limit of one change: copy the file
// with one read and one write to a new file, an fsync of it, a rename over the old name and
// an fsync of the directory. The counters give the file system calls, the fsyncs (the
// directory's included) and the locks of one operation, counted through the seam.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/open_files.h"
#include "eventfile/deletion.h"
#include "eventfile/event_record.h"
#include "eventfile/file_system.h"
#include "eventfile/insertion.h"
#include "eventfile/posix_file_system.h"
#include "eventfile/record_file.h"

namespace {

using eventfile::SysResult;

// Passes every call on and counts it.
class CountingFileSystem : public eventfile::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  long calls = 0;
  long syncs = 0;
  long locks = 0;

  SysResult open(std::string_view n, eventfile::OpenRequest r) override {
    ++calls;
    return target().open(n, r);
  }
  SysResult status(int d, eventfile::FileStatus& s) override {
    ++calls;
    return target().status(d, s);
  }
  SysResult link_status(std::string_view n, eventfile::FileStatus& s) override {
    ++calls;
    return target().link_status(n, s);
  }
  SysResult lock(int d, std::chrono::milliseconds patience) override {
    ++calls;
    ++locks;
    return target().lock(d, patience);
  }
  SysResult read_at(int d, std::span<std::uint8_t> b, std::int64_t o) override {
    ++calls;
    return target().read_at(d, b, o);
  }
  SysResult write_at(int d, std::span<const std::uint8_t> b, std::int64_t o) override {
    ++calls;
    return target().write_at(d, b, o);
  }
  SysResult sync(int d) override {
    ++calls;
    ++syncs;
    return target().sync(d);
  }
  SysResult close(int d) override {
    ++calls;
    return target().close(d);
  }
  SysResult remove(std::string_view n) override {
    ++calls;
    return target().remove(n);
  }
  SysResult rename(std::string_view f, std::string_view t, bool r) override {
    ++calls;
    return target().rename(f, t, r);
  }
  SysResult sync_directory(std::string_view d) override {
    ++calls;
    ++syncs;
    return target().sync_directory(d);
  }
  SysResult set_owner_and_mode(int d, const eventfile::FileStatus& like) override {
    ++calls;
    return target().set_owner_and_mode(d, like);
  }
};

// A temporary directory holding an event file of `events` events, all on the same date
// (so that an insertion of 1/1 goes to the front), and the record access working in it.
class Bench {
 public:
  explicit Bench(long events) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalendro-bench-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    image_.assign(eventfile::kRecordSize, 0);
    eventfile::EventRecord record;
    record.month = 6;
    record.day = 15;
    record.description = eventfile::description_field("an event of the benchmark");
    record_ = record;
    const auto bytes = eventfile::encode(record);
    for (long i = 0; i < events; ++i) image_.insert(image_.end(), bytes.begin(), bytes.end());
    restore();
    posix_ = std::make_unique<eventfile::PosixFileSystem>(dir_);
    counting_ = std::make_unique<CountingFileSystem>(*posix_);
    files_ = std::make_unique<eventfile::Files>(*counting_, open_files_);
  }
  ~Bench() { std::filesystem::remove_all(dir_); }

  // Puts the original event file back, at its original length.
  void restore() const {
    const int fd = ::open(path("reminder.dat").c_str(), O_WRONLY | O_CREAT, 0644);
    if (::pwrite(fd, image_.data(), image_.size(), 0) != static_cast<ssize_t>(image_.size()) ||
        ::ftruncate(fd, static_cast<off_t>(image_.size())) != 0) {
      std::abort();
    }
    ::close(fd);
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  eventfile::Files& files() { return *files_; }
  const CountingFileSystem& counts() const { return *counting_; }
  std::size_t bytes() const { return image_.size(); }
  const eventfile::EventRecord& record() const { return record_; }

 private:
  std::string dir_;
  std::vector<std::uint8_t> image_;
  eventfile::EventRecord record_;
  base::OpenFiles open_files_;
  std::unique_ptr<eventfile::PosixFileSystem> posix_;
  std::unique_ptr<CountingFileSystem> counting_;
  std::unique_ptr<eventfile::Files> files_;
};

void report(benchmark::State& state, const Bench& bench) {
  const double n = static_cast<double>(state.iterations());
  state.counters["calls/op"] = static_cast<double>(bench.counts().calls) / n;
  state.counters["fsyncs/op"] = static_cast<double>(bench.counts().syncs) / n;
  state.counters["locks/op"] = static_cast<double>(bench.counts().locks) / n;
}

void BM_InsertFront(benchmark::State& state) {
  Bench bench(state.range(0));
  for (auto _ : state) {
    eventfile::insert_sorted(bench.files(), 1, 1, 0, "at the front");
    state.PauseTiming();
    bench.restore();
    state.ResumeTiming();
  }
  report(state, bench);
}

void BM_InsertEnd(benchmark::State& state) {
  Bench bench(state.range(0));
  for (auto _ : state) {
    eventfile::insert_sorted(bench.files(), 12, 31, 0, "at the end");
    state.PauseTiming();
    bench.restore();
    state.ResumeTiming();
  }
  report(state, bench);
}

void BM_RemoveFront(benchmark::State& state) {
  Bench bench(state.range(0));
  for (auto _ : state) {
    if (eventfile::remove_record(bench.files(), 2, bench.record()) != eventfile::Removal::removed) {
      state.SkipWithError("record 2 changed");
    }
  }
  report(state, bench);
}

void BM_Compact(benchmark::State& state) {
  // Without a month-0 record the first compaction adds one; after that each copies all.
  Bench bench(state.range(0));
  for (auto _ : state) eventfile::compact_file(bench.files());
  report(state, bench);
}

// The limit of a move: one read and one write of every record moved (shifted one record),
// with or without the one fsync that makes it last.
void move_limit(benchmark::State& state, bool with_fsync) {
  Bench bench(state.range(0));
  std::vector<std::uint8_t> buffer(bench.bytes() - eventfile::kRecordSize);
  const int fd = ::open(bench.path("reminder.dat").c_str(), O_RDWR);
  for (auto _ : state) {
    if (::pread(fd, buffer.data(), buffer.size(), eventfile::kRecordSize) < 0 ||
        ::pwrite(fd, buffer.data(), buffer.size(), 2 * eventfile::kRecordSize) < 0 ||
        (with_fsync && ::fsync(fd) != 0)) {
      state.SkipWithError("i/o failed");
    }
    state.PauseTiming();
    bench.restore();
    state.ResumeTiming();
  }
  ::close(fd);
}
void BM_MoveLimit(benchmark::State& state) { move_limit(state, false); }
void BM_MoveLimitWithFsync(benchmark::State& state) { move_limit(state, true); }

// The limit of a compaction: read the file, write it whole to a new file, rename it over.
void copy_limit(benchmark::State& state, bool with_fsyncs) {
  Bench bench(state.range(0));
  std::vector<std::uint8_t> buffer(bench.bytes() + eventfile::kRecordSize);
  const std::string from = bench.path("reminder.dat");
  const std::string to = bench.path("temp.dat");
  for (auto _ : state) {
    const int in = ::open(from.c_str(), O_RDONLY);
    const ssize_t got = ::pread(in, buffer.data(), buffer.size(), 0);
    ::close(in);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (got < 0 || ::pwrite(out, buffer.data(), buffer.size(), 0) < 0 ||
        (with_fsyncs && ::fsync(out) != 0)) {
      state.SkipWithError("i/o failed");
    }
    ::close(out);
    std::rename(to.c_str(), from.c_str());
    if (with_fsyncs) {
      const int dir = ::open(bench.path(".").c_str(), O_RDONLY | O_DIRECTORY);
      ::fsync(dir);
      ::close(dir);
    }
  }
}
void BM_CopyLimit(benchmark::State& state) { copy_limit(state, false); }
void BM_CopyLimitWithFsyncs(benchmark::State& state) { copy_limit(state, true); }

#define KALENDRO_SIZES \
  ->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->UseRealTime()
BENCHMARK(BM_InsertFront) KALENDRO_SIZES;
BENCHMARK(BM_InsertEnd) KALENDRO_SIZES;
BENCHMARK(BM_MoveLimitWithFsync) KALENDRO_SIZES;
BENCHMARK(BM_MoveLimit) KALENDRO_SIZES;
BENCHMARK(BM_RemoveFront) KALENDRO_SIZES;
BENCHMARK(BM_Compact) KALENDRO_SIZES;
BENCHMARK(BM_CopyLimitWithFsyncs) KALENDRO_SIZES;
BENCHMARK(BM_CopyLimit) KALENDRO_SIZES;

}  // namespace

BENCHMARK_MAIN();
