#include "eventfile/record_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>
#include <vector>

#include "base/runtime_error.h"
#include "eventfile/file_errors.h"
#include "eventfile/links.h"

namespace eventfile {

struct RecordFile::Handle : base::OpenFile {
  FileSystem* fs = nullptr;
  base::OpenFiles* list = nullptr;
  std::string name;
  std::string reported;  // the name its failures carry: a scratch file's is the file it replaces
  int descriptor = -1;
  bool written = false;
  int block_records = kDefaultBlockRecords;
  int write_refusal = 0;  // why write access was refused, when opened for reading only
  // The last block read for reads of single records: record `cached_first` on, of which
  // the file supplied `cached_present` bytes (zeros after them). 0: nothing cached.
  std::vector<std::uint8_t> cache;
  std::int64_t cached_first = 0;
  std::size_t cached_present = 0;

  const std::string& file_name() const override { return name; }

  // Takes the file off the list and releases the descriptor, whatever close answers.
  SysResult release() {
    list->remove(this);
    const SysResult closed = fs->close(descriptor);
    descriptor = -1;
    return closed;
  }

  void close_at_ending() noexcept override {
    if (descriptor < 0) return;
    if (written)
      fs->sync(descriptor);  // the ending is already reporting; a failure here adds nothing
    release();
  }
};

namespace {

bool is_disk_full(int errno_value) {
  return errno_value == ENOSPC || errno_value == EFBIG || errno_value == EDQUOT;
}

// Refusals after which a narrower kind of access may still be granted.
bool is_access_refusal(int errno_value) {
  return errno_value == EACCES || errno_value == EPERM || errno_value == EROFS ||
         errno_value == ETXTBSY || errno_value == EISDIR || errno_value == ENXIO;
}

std::int64_t offset_of(std::int64_t record_number) {
  return (record_number - 1) * static_cast<std::int64_t>(kRecordSize);
}

}  // namespace

Files::Files(FileSystem& fs, base::OpenFiles& open_files, int block_records,
             std::chrono::milliseconds lock_patience)
    : fs_(fs),
      open_files_(open_files),
      block_records_(std::max(1, block_records)),
      lock_patience_(lock_patience) {}

RecordFile::RecordFile() = default;
RecordFile::RecordFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
RecordFile::~RecordFile() {
  if (handle_) handle_->close_at_ending();
}
RecordFile::RecordFile(RecordFile&& other) noexcept = default;
RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_->close_at_ending();
    handle_ = std::move(other.handle_);
  }
  return *this;
}

RecordFile RecordFile::adopt(Files& files, std::string_view name, int descriptor) {
  try {
    auto handle = std::make_unique<Handle>();
    handle->fs = &files.file_system();
    handle->list = &files.open_files();
    handle->name = std::string(name);
    handle->reported = handle->name;
    handle->descriptor = descriptor;
    handle->block_records = files.block_records();
    files.open_files().add(handle.get());
    return RecordFile(std::move(handle));
  } catch (...) {
    files.file_system().close(descriptor);
    throw;
  }
}

bool RecordFile::is_open() const { return handle_ && handle_->descriptor >= 0; }
int RecordFile::block_records() const { return handle_ ? handle_->block_records : 1; }
const std::string& RecordFile::name() const { return handle().name; }

RecordFile::Handle& RecordFile::handle() const {
  if (!is_open()) base::raise_error(base::error::kIllegalFunctionCall);
  return *handle_;
}

namespace {

struct Opened {
  SysResult result;
  Access granted = Access::read_write;
  int refusal = 0;  // the latest refusal of write access
};

Opened open_widest(FileSystem& fs, std::string_view name, bool create, bool no_follow) {
  Opened opened;
  for (const Access access : {Access::read_write, Access::write_only, Access::read_only}) {
    opened.granted = access;
    opened.result = fs.open(name, {.access = access, .create = create, .no_follow = no_follow});
    if (opened.result.ok() || !is_access_refusal(opened.result.error)) break;
    opened.refusal = opened.result.error;
  }
  return opened;
}

}  // namespace

RecordFile RecordFile::open(Files& files, std::string_view name, bool no_follow) {
  return *open_as(files, name, no_follow, true);
}

std::optional<RecordFile> RecordFile::open_if_present(Files& files, std::string_view name) {
  return open_as(files, name, false, false);
}

std::optional<RecordFile> RecordFile::open_as(Files& files, std::string_view name, bool no_follow,
                                              bool create_missing) {
  FileSystem& fs = files.file_system();
  Opened opened = open_widest(fs, name, false, no_follow);
  if (opened.result.error == ENOENT && !create_missing) return std::nullopt;
  if (opened.result.error == ENOENT) {
    // A missing file is created only where a change would write it: a link that a change
    // refuses is refused here too, before anything exists, and the name found is not
    // followed again.
    opened = open_widest(fs, follow_own_links(fs, name), true, true);
  }
  if (!opened.result.ok()) raise_file_error(FileOperation::open, opened.result.error, name);
  const int descriptor = static_cast<int>(opened.result.value);
  FileStatus status;
  const SysResult looked = fs.status(descriptor, status);
  if (!looked.ok() || !status.regular) {
    fs.close(descriptor);
    if (!looked.ok()) raise_file_error(FileOperation::status, looked.error, name);
    // A directory, FIFO or device is no event file, not even an empty one.
    base::raise_error(base::error::kPathFileAccessError);
  }
  RecordFile file = RecordFile::adopt(files, name, descriptor);
  file.handle_->write_refusal = opened.granted == Access::read_only ? opened.refusal : 0;
  return file;
}

int RecordFile::write_refusal() const { return handle().write_refusal; }

RecordFile RecordFile::create_scratch(Files& files, std::string_view target,
                                      const FileStatus& like) {
  FileSystem& fs = files.file_system();
  std::string name;
  const SysResult opened = create_scratch_file(fs, target, name);
  if (!opened.ok()) raise_file_error(FileOperation::create, opened.error, target);
  try {
    RecordFile scratch = RecordFile::adopt(files, name, static_cast<int>(opened.value));
    scratch.handle_->reported = std::string(target);
    // Before any record is in it.
    const SysResult given = fs.set_owner_and_mode(scratch.handle_->descriptor, like);
    if (!given.ok()) raise_file_error(FileOperation::create, given.error, target);
    return scratch;
  } catch (...) {
    // Closed on the way here; this change made it, so it is this change's to remove.
    fs.remove(name);
    throw;
  }
}

FileStatus RecordFile::status() const {
  Handle& h = handle();
  FileStatus status;
  const SysResult looked = h.fs->status(h.descriptor, status);
  if (!looked.ok()) raise_file_error(FileOperation::status, looked.error, h.reported);
  return status;
}

std::int64_t last_whole_record(const RecordFile& file) { return file.status().size / kRecordSize; }

namespace {

// Reads from record `first` on until `bytes` is full or the file ends; zeros after that.
// Gives the number of bytes the file supplied.
std::size_t read_through(FileSystem& fs, int descriptor, std::string_view name, std::int64_t first,
                         std::span<std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const SysResult got = fs.read_at(descriptor, bytes.subspan(done),
                                     offset_of(first) + static_cast<std::int64_t>(done));
    if (!got.ok()) raise_file_error(FileOperation::read, got.error, name);
    if (got.value == 0) break;  // the end of the file
    done += static_cast<std::size_t>(got.value);
  }
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(done), bytes.end(), std::uint8_t{0});
  return done;
}

}  // namespace

// Reads smaller than a block, the screens' record-by-record reads, come from the block that
// holds them, read whole on a miss: paging reads the file once per block. Every write drops
// the block, and a replaced file is a new RecordFile, so a read never sees older bytes than
// the file holds. Bigger reads go straight to the file.
std::size_t RecordFile::read(std::int64_t first, std::span<std::uint8_t> bytes) {
  if (first <= 0) base::raise_error(base::error::kBadRecordNumber);
  Handle& h = handle();
  const std::int64_t per_block = h.block_records;
  const auto block_bytes = static_cast<std::size_t>(per_block) * kRecordSize;
  const std::int64_t block_first = (first - 1) / per_block * per_block + 1;
  const auto at = static_cast<std::size_t>(first - block_first) * kRecordSize;
  if (bytes.size() >= block_bytes || at + bytes.size() > block_bytes) {
    return read_through(*h.fs, h.descriptor, h.reported, first, bytes);
  }
  if (h.cached_first != block_first) {
    h.cached_first = 0;  // until the read below has succeeded
    h.cache.resize(block_bytes);
    h.cached_present = read_through(*h.fs, h.descriptor, h.reported, block_first, h.cache);
    h.cached_first = block_first;
  }
  std::copy_n(h.cache.begin() + static_cast<std::ptrdiff_t>(at), bytes.size(), bytes.begin());
  return std::min(bytes.size(), h.cached_present > at ? h.cached_present - at : 0);
}

std::size_t RecordFile::read_uncached(std::int64_t first, std::span<std::uint8_t> bytes) {
  if (first <= 0) base::raise_error(base::error::kBadRecordNumber);
  Handle& h = handle();
  return read_through(*h.fs, h.descriptor, h.reported, first, bytes);
}

void RecordFile::write(std::int64_t first, std::span<const std::uint8_t> bytes) {
  if (first <= 0) base::raise_error(base::error::kBadRecordNumber);
  Handle& h = handle();
  h.written = true;
  h.cached_first = 0;
  const SysResult put = h.fs->write_at(h.descriptor, bytes, offset_of(first));
  if (put.ok() && static_cast<std::size_t>(put.value) == bytes.size()) return;
  if (put.ok() || is_disk_full(put.error)) {
    const std::string name = h.reported;
    h.close_at_ending();
    // A short write is the system's way of saying that nothing more fits.
    base::raise_file_failure(base::error::kDiskFull,
                             {FileOperation::write, put.ok() ? ENOSPC : put.error, "", name});
  }
  // A descriptor opened for reading only says nothing of why: the open's refusal does.
  if (put.error == EBADF && h.write_refusal != 0) {
    raise_file_error(FileOperation::write, h.write_refusal, h.reported);
  }
  raise_file_error(FileOperation::write, put.error, h.reported);
}

void RecordFile::lock(std::chrono::milliseconds patience) {
  Handle& h = handle();
  const SysResult locked = h.fs->lock(h.descriptor, patience);
  if (!locked.ok()) raise_file_error(FileOperation::lock, locked.error, h.reported);
}

void RecordFile::sync() {
  Handle& h = handle();
  if (!h.written) return;
  const SysResult synced = h.fs->sync(h.descriptor);
  if (!synced.ok()) {
    h.release();
    raise_file_error(FileOperation::sync, synced.error, h.reported);
  }
  h.written = false;
}

void RecordFile::close() {
  if (!is_open()) return;
  sync();
  const SysResult closed = handle_->release();
  if (!closed.ok()) raise_file_error(FileOperation::close, closed.error, handle_->reported);
}

void read_record(RecordFile& file, std::int64_t record_number, EventRecord& record) {
  std::array<std::uint8_t, kRecordSize> bytes;
  file.read(record_number, bytes);
  record = decode(bytes);
}

}  // namespace eventfile
