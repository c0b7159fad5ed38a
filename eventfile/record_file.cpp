#include "eventfile/record_file.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/runtime_error.h"
#include "eventfile/conversions.h"
#include "eventfile/file_errors.h"

namespace eventfile {

struct RecordFile::Handle : base::OpenFile {
  FileSystem* fs = nullptr;
  base::OpenFiles* list = nullptr;
  std::string name;
  int descriptor = -1;
  bool written = false;
  int block_records = kDefaultBlockRecords;
  FileStatus status_at_open;
  int write_refusal = 0;  // why write access was refused, when opened for reading only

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

std::int32_t checked_record_number(float value, base::CodePlace where) {
  const std::int32_t number = to_record_number(value, where);
  if (number <= 0) base::raise_error(base::error::kBadRecordNumber, where);
  return number;
}

}  // namespace

Files::Files(FileSystem& fs, base::OpenFiles& open_files, int block_records)
    : fs_(fs), open_files_(open_files), block_records_(std::max(1, block_records)) {}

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

RecordFile::Handle& RecordFile::handle() const {
  if (!is_open()) base::raise_error(base::error::kIllegalFunctionCall);
  return *handle_;
}

RecordFile open_record_file(Files& files, std::string_view name) {
  FileSystem& fs = files.file_system();
  SysResult opened;
  Access granted = Access::kReadWrite;
  int refusal = 0;  // the latest refusal of write access
  for (const Access access : {Access::kReadWrite, Access::kWriteOnly, Access::kReadOnly}) {
    granted = access;
    opened = fs.open(name, {.access = access, .create = true});
    if (opened.ok() || !is_access_refusal(opened.error)) break;
    refusal = opened.error;
  }
  if (!opened.ok()) raise_file_error(FileOperation::kOpen, opened.error);
  const int descriptor = static_cast<int>(opened.value);
  FileStatus status;
  const SysResult looked = fs.status(descriptor, status);
  if (!looked.ok() || !status.regular) {
    fs.close(descriptor);
    if (!looked.ok()) raise_file_error(FileOperation::kStatus, looked.error);
    // A directory, FIFO or device is no event file, not even an empty one.
    base::raise_error(base::error::kPathFileAccessError);
  }
  RecordFile file = RecordFile::adopt(files, name, descriptor);
  file.handle_->status_at_open = status;
  file.handle_->write_refusal = granted == Access::kReadOnly ? refusal : 0;
  return file;
}

int write_refusal(const RecordFile& file) { return file.handle().write_refusal; }

RecordFile create_scratch_file(Files& files, std::string_view name, const RecordFile& like) {
  if (files.open_files().holds(name)) base::raise_error(base::error::kFileAlreadyOpen);
  const FileStatus& model = like.handle().status_at_open;
  FileSystem& fs = files.file_system();
  const SysResult removed = fs.remove(name);
  if (!removed.ok() && removed.error != ENOENT) {
    raise_file_error(FileOperation::kDelete, removed.error);
  }
  const SysResult opened =
      fs.open(name, {.access = Access::kReadWrite, .create = true, .exclusive = true});
  if (!opened.ok()) raise_file_error(FileOperation::kOpen, opened.error);
  RecordFile scratch = RecordFile::adopt(files, name, static_cast<int>(opened.value));
  // Before any record is in it; a failure closes the still empty file on the way out.
  const SysResult given = fs.set_owner_and_mode(scratch.handle_->descriptor, model);
  if (!given.ok()) raise_file_error(FileOperation::kOpen, given.error);
  return scratch;
}

float record_count(const RecordFile& file) {
  RecordFile::Handle& h = file.handle();
  FileStatus status;
  const SysResult looked = h.fs->status(h.descriptor, status);
  if (!looked.ok()) raise_file_error(FileOperation::kStatus, looked.error);
  return static_cast<float>(static_cast<double>(status.size) / kRecordSize);
}

std::int32_t last_whole_record(const RecordFile& file) { return whole_records(record_count(file)); }

std::size_t read_records(RecordFile& file, std::int64_t first, std::span<std::uint8_t> bytes) {
  if (first <= 0) base::raise_error(base::error::kBadRecordNumber);
  RecordFile::Handle& h = file.handle();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const SysResult got = h.fs->read_at(h.descriptor, bytes.subspan(done),
                                        offset_of(first) + static_cast<std::int64_t>(done));
    if (!got.ok()) raise_file_error(FileOperation::kRead, got.error);
    if (got.value == 0) break;  // the end of the file
    done += static_cast<std::size_t>(got.value);
  }
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(done), bytes.end(), std::uint8_t{0});
  return done;
}

void write_records(RecordFile& file, std::int64_t first, std::span<const std::uint8_t> bytes) {
  if (first <= 0) base::raise_error(base::error::kBadRecordNumber);
  RecordFile::Handle& h = file.handle();
  h.written = true;
  const SysResult put = h.fs->write_at(h.descriptor, bytes, offset_of(first));
  if (put.ok() && static_cast<std::size_t>(put.value) == bytes.size()) return;
  if (put.ok() || is_disk_full(put.error)) {
    h.close_at_ending();
    base::raise_error(base::error::kDiskFull);
  }
  // A descriptor opened for reading only says nothing of why: the open's refusal does.
  if (put.error == EBADF && h.write_refusal != 0) {
    raise_file_error(FileOperation::kWrite, h.write_refusal);
  }
  raise_file_error(FileOperation::kWrite, put.error);
}

void read_record(RecordFile& file, float record_number, EventRecord& record) {
  const std::int32_t n = checked_record_number(record_number, base::CodePlace::current());
  std::array<std::uint8_t, kRecordSize> bytes;
  read_records(file, n, bytes);
  record = decode(bytes);
}

void write_record(RecordFile& file, float record_number, const EventRecord& record) {
  const std::int32_t n = checked_record_number(record_number, base::CodePlace::current());
  write_records(file, n, encode(record));
}

void sync_record_file(RecordFile& file) {
  RecordFile::Handle& h = file.handle();
  if (!h.written) return;
  const SysResult synced = h.fs->sync(h.descriptor);
  if (!synced.ok()) {
    h.release();
    raise_file_error(FileOperation::kSync, synced.error);
  }
  h.written = false;
}

void close_record_file(RecordFile& file) {
  if (!file.is_open()) return;
  sync_record_file(file);
  const SysResult closed = file.handle_->release();
  if (!closed.ok()) raise_file_error(FileOperation::kClose, closed.error);
}

void delete_file(Files& files, std::string_view name) {
  if (files.open_files().holds(name)) base::raise_error(base::error::kFileAlreadyOpen);
  const SysResult removed = files.file_system().remove(name);
  if (!removed.ok()) raise_file_error(FileOperation::kDelete, removed.error);
}

void rename_file(Files& files, std::string_view old_name, std::string_view new_name) {
  if (files.open_files().holds(old_name) || files.open_files().holds(new_name)) {
    base::raise_error(base::error::kFileAlreadyOpen);
  }
  const SysResult renamed = files.file_system().rename(old_name, new_name, false);
  if (!renamed.ok()) raise_file_error(FileOperation::kRename, renamed.error);
}

void replace_file(Files& files, std::string_view from, std::string_view to) {
  if (files.open_files().holds(from) || files.open_files().holds(to)) {
    base::raise_error(base::error::kFileAlreadyOpen);
  }
  const SysResult renamed = files.file_system().rename(from, to, true);
  if (!renamed.ok()) raise_file_error(FileOperation::kRename, renamed.error);
  const SysResult synced = files.file_system().sync_directory();
  if (!synced.ok()) raise_file_error(FileOperation::kSync, synced.error);
}

}  // namespace eventfile
