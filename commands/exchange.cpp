#include "commands/exchange.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <variant>
#include <vector>

#include "base/quote.h"
#include "base/runtime_error.h"
#include "commands/event_store.h"
#include "commands/event_text.h"
#include "commands/messages.h"
#include "commands/output.h"
#include "commands/output_file.h"
#include "commands/sync_state.h"
#include "commands/vdir_export.h"
#include "eventfile/file_change.h"
#include "eventfile/links.h"
#include "interchange/export.h"
#include "interchange/ical_library.h"
#include "interchange/import.h"
#include "interchange/merge.h"

namespace commands {

namespace {

using eventfile::EventRecord;

// The exporters write to a stream; this one hands its bytes on in large pieces.
class SinkBuffer : public std::streambuf {
 public:
  template <typename Sink>
  explicit SinkBuffer(Sink sink) : sink_(std::move(sink)), buffer_(std::size_t{64} * 1024) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }

 protected:
  int_type overflow(int_type c) override {
    sync();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    const auto size = static_cast<std::size_t>(pptr() - pbase());
    if (size > 0) sink_(std::string_view(pbase(), size));
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return 0;
  }

 private:
  std::function<void(std::string_view)> sink_;
  std::vector<char> buffer_;
};

std::string count_text(int count, std::string_view one, std::string_view many) {
  return std::to_string(count).append(" ").append(count == 1 ? one : many);
}

// The identity of what `name` leads to, links followed; nullopt when it does not exist.
std::optional<eventfile::FileStatus> identity(eventfile::FileSystem& fs, const std::string& name) {
  const eventfile::SysResult opened = fs.open(name, {.access = eventfile::Access::read_only});
  if (!opened.ok()) return std::nullopt;
  eventfile::FileStatus status;
  const bool looked = fs.status(static_cast<int>(opened.value), status).ok();
  fs.close(static_cast<int>(opened.value));
  if (!looked) return std::nullopt;
  return status;
}

// Whether an export to `output` would put its text where the events are: the event file under
// any name (a link, a hard link, another spelling of its folder), its name in its folder even
// while it does not exist, or one of its scratch files.
// `events_fs` is the data folder's file system, `fs` the one of the names typed after the
// command: they differ when the data folder is not the directory the command was typed in.
bool is_event_file(eventfile::FileSystem& events_fs, eventfile::FileSystem& fs,
                   const std::string& output) {
  const std::string event_file(eventfile::kEventFileName);
  const auto events = identity(events_fs, event_file);
  const auto target = identity(fs, output);
  if (events && target && events->same_file(*target)) return true;
  // Where the name leads: a link of the user's to the name of a missing event file too.
  std::string path = output;
  try {
    path = eventfile::follow_own_links(fs, output);
  } catch (const base::RuntimeError&) {
    // A link not followed: the output file refuses it itself.
  }
  const auto slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base != event_file && !eventfile::is_scratch_name(event_file, base)) return false;
  const std::string folder = eventfile::directory_of(path);
  const auto here = identity(events_fs, ".");
  const auto there = identity(fs, folder.empty() ? "." : folder);
  return here && there && here->same_file(*there);
}

void report_left_out(Environment& env, const interchange::ExportReport& report) {
  const std::string event_file(eventfile::kEventFileName);
  for (const std::string& warning : report.warnings) complain(env, event_file + ": " + warning);
  if (report.left_out > 0) {
    complain(env, event_file + ": " + count_text(report.left_out, "event", "events") +
                      " left out of the export");
  }
}

// The events as the exporters take them: read from the file as they are needed, each pass
// from the file as it was opened.
interchange::RecordSource records_in(EventPasses& events) {
  return [&events](const interchange::EachRecord& each) { events.for_each_event(each); };
}

int export_vdir(const Invocation& invocation, Environment& env, eventfile::Files& files,
                EventPasses& events) {
  const interchange::RecordSource records = records_in(events);
  const std::time_t now = env.clock.now();
  // The warnings first, as the other formats give them, whatever becomes of the folder.
  report_left_out(env, interchange::ics_left_out(records, env.clock.today().year));
  const interchange::IcsFrame frame = interchange::ics_frame();
  const VdirEvents calendar{
      frame.head, frame.tail,
      [&](const VdirEvents::EachUid& each) { interchange::each_ics_uid(records, each); },
      [&](const VdirEvents::EachEvent& each) {
        interchange::each_ics_event(records, now, invocation.alarm_seconds, each, true);
      }};
  const VdirOutcome outcome =
      write_vdir(env.typed_file_system(files.file_system()), invocation.output, calendar);
  for (const std::string& note : outcome.notes) complain(env, note);
  if (outcome.failure) complain(env, failure_line(*outcome.failure));
  events.close();
  return outcome.failure ? kFailed : kDone;
}

}  // namespace

int export_events(const Invocation& invocation, Environment& env, eventfile::Files& files) {
  if (invocation.export_format == ExportFormat::ics ||
      invocation.export_format == ExportFormat::vdir) {
    if (const std::string why = interchange::ical_module_error(); !why.empty()) {
      complain(env, why);
      return kFailed;
    }
  }
  eventfile::FileSystem& typed = env.typed_file_system(files.file_system());
  if (!invocation.output.empty() && is_event_file(files.file_system(), typed, invocation.output)) {
    complain(env, base::quoted(invocation.output) +
                      ": the event file or one of its scratch files; the export needs another "
                      "name");
    return kFailed;
  }
  EventPasses events(files);
  if (invocation.export_format == ExportFormat::vdir) {
    return export_vdir(invocation, env, files, events);
  }
  std::optional<OutputFile> file;
  std::optional<Output> out;
  if (invocation.output.empty()) {
    out.emplace(env.output);
  } else {
    // The name is the user's, typed where the shell stands, not in the events' folder.
    file.emplace(typed, invocation.output);
    for (const std::string& made : file->created()) complain(env, "created " + base::quoted(made));
  }
  SinkBuffer buffer([&](std::string_view bytes) {
    if (file) {
      file->write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    } else {
      out->write(bytes);
    }
  });
  std::ostream stream(&buffer);
  const interchange::RecordSource records = records_in(events);
  interchange::ExportReport report;
  switch (invocation.export_format) {
    case ExportFormat::ics:
      report = interchange::export_ics_from(records, env.clock.now(), stream,
                                            invocation.alarm_seconds, env.clock.today().year);
      break;
    case ExportFormat::csv:
      report = interchange::export_csv_from(records, stream);
      break;
    case ExportFormat::json:
      report = interchange::export_json_from(records, stream);
      break;
    case ExportFormat::vdir:
      break;
  }
  stream.flush();
  events.close();
  report_left_out(env, report);
  if (file) {
    if (!file->commit()) {
      complain(env, failure_line(*file->failure(), invocation.output));
      return kFailed;
    }
  } else if (!out->finish(env.error)) {
    return kFailed;
  }
  return kDone;
}

namespace {

struct Input {
  std::string name;  // as the messages give it
  interchange::ImportResult result;
  interchange::InputCounts merged;
  std::string folder = {};  // the folder operand it is a file of, or "" for an operand of its own
};

// A stream that cannot be read at an offset (standard input, a pipe, a terminal).
class StreamSource final : public interchange::ByteSource {
 public:
  explicit StreamSource(int descriptor) : descriptor_(descriptor) {}
  std::size_t read(std::span<char> buffer) override {
    for (;;) {
      const ssize_t got = ::read(descriptor_, buffer.data(), buffer.size());
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR)
        throw interchange::ReadFailure{failure_text({base::FileOperation::read, errno})};
    }
  }

 private:
  int descriptor_;
};

// A plain file, read through the file system seam.
class FileSource final : public interchange::ByteSource {
 public:
  FileSource(eventfile::FileSystem& fs, int descriptor) : fs_(fs), descriptor_(descriptor) {}
  std::size_t read(std::span<char> buffer) override {
    const eventfile::SysResult got = fs_.read_at(
        descriptor_, std::span(reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size()),
        offset_);
    if (!got.ok()) {
      failed_ = true;
      throw interchange::ReadFailure{failure_text({base::FileOperation::read, got.error})};
    }
    offset_ += got.value;
    return static_cast<std::size_t>(got.value);
  }
  bool failed() const { return failed_; }

 private:
  eventfile::FileSystem& fs_;
  int descriptor_;
  bool failed_ = false;
  std::int64_t offset_ = 0;
};

// One input parsed as it is read; an ImportError without a line when it cannot be opened,
// read or closed.
// Files are read through the file system seam; what is no plain file (a pipe that the shell
// made, a device) is read as a stream.
interchange::ImportOutcome read_input(eventfile::FileSystem& fs, const std::string& name,
                                      const std::string& shown, int standard_input,
                                      const interchange::ImportOptions& options,
                                      interchange::SeenKeys& seen) {
  const auto failed = [&](int error) {
    return interchange::ImportError{shown, 0, failure_text({base::FileOperation::open, error})};
  };
  if (name == "-") {
    StreamSource source(standard_input);
    return interchange::parse_import(shown, source, options, seen);
  }
  const eventfile::SysResult opened = fs.open(name, {.access = eventfile::Access::read_only});
  if (!opened.ok()) return failed(opened.error);
  const int descriptor = static_cast<int>(opened.value);
  eventfile::FileStatus status;
  const eventfile::SysResult looked = fs.status(descriptor, status);
  if (!looked.ok()) {
    fs.close(descriptor);
    return failed(looked.error);
  }
  if (!status.regular) {
    // The seam opens without waiting; a stream is opened again to be read as it comes.
    fs.close(descriptor);
    const int stream = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (stream < 0) return failed(errno);
    StreamSource source(stream);
    interchange::ImportOutcome outcome = interchange::parse_import(shown, source, options, seen);
    ::close(stream);
    return outcome;
  }
  FileSource source(fs, descriptor);
  interchange::ImportOutcome outcome = interchange::parse_import(shown, source, options, seen);
  const eventfile::SysResult closed = fs.close(descriptor);
  // As if it had been read whole first: a failure to read it outranks any other.
  if (!closed.ok() && !source.failed()) return failed(closed.error);
  return outcome;
}

bool is_item_name(std::string_view name) {
  if (name.starts_with('.') || name.size() < 5) return false;  // hidden: a syncer's scratch
  std::string extension(name.substr(name.size() - 4));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".vcf" || extension == ".ics";
}

// The operands with each folder among them replaced by its contacts and calendar files,
// sorted by name so that the result does not depend on the order the folder lists them in.
// An error text when a folder cannot be read; the folders without any in `empty`.
// `folders` gets, per name, the folder it was found in ("" for an operand of its own).
std::optional<std::string> expand_folders(const std::vector<std::string>& operands,
                                          std::vector<std::string>& names,
                                          std::vector<std::string>& folders,
                                          std::vector<std::string>& empty) {
  for (const std::string& operand : operands) {
    struct stat status;
    if (operand == "-" || ::stat(operand.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      names.push_back(operand);
      folders.emplace_back();
      continue;
    }
    // Imported, a folder that sync keeps would come back as copies of its own events.
    if (::stat((operand + "/" + std::string(kSyncStateName)).c_str(), &status) == 0) {
      return base::quoted(operand) + ": a folder that sync keeps; use 'kalendro sync " +
             base::quoted(operand) + "'";
    }
    DIR* folder = ::opendir(operand.c_str());
    if (folder == nullptr) return failure_line({base::FileOperation::open, errno, "", operand});
    std::vector<std::string> items;
    const std::string prefix = operand + (operand.ends_with('/') ? "" : "/");
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
      struct stat item;
      const std::string path = prefix + entry->d_name;
      if (is_item_name(entry->d_name) && ::stat(path.c_str(), &item) == 0 &&
          S_ISREG(item.st_mode)) {
        items.push_back(path);
      }
      errno = 0;
    }
    const int error = errno;
    ::closedir(folder);
    if (error != 0) return failure_line({base::FileOperation::read, error, "", operand});
    std::sort(items.begin(), items.end());
    if (items.empty()) empty.push_back(operand);
    names.insert(names.end(), items.begin(), items.end());
    folders.resize(names.size(), operand);
  }
  return std::nullopt;
}

// Whether `input` is one file of a folder that Kalendro exported: its one event says its place.
bool is_own_item(const Input& input) {
  const interchange::ImportResult& r = input.result;
  return r.place > 0 && r.events.size() == 1 && r.notes.empty() && r.skipped == 0 &&
         r.exceptions == 0 && r.repeats == 0;
}

// A folder Kalendro exported, every file one event that says its place, becomes one input
// of its events in the order of their places: so identical events, which are two files
// there, stay two, and the events of a date come back in the order they had. Any other
// folder stays a set of inputs, one per file.
void join_own_folders(std::vector<Input>& inputs, const std::vector<std::string>& folders) {
  std::vector<Input> joined;
  for (std::size_t from = 0; from < inputs.size();) {
    std::size_t to = from + 1;
    while (to < inputs.size() && !folders[from].empty() && folders[to] == folders[from]) ++to;
    const auto first = inputs.begin() + static_cast<std::ptrdiff_t>(from);
    const auto last = inputs.begin() + static_cast<std::ptrdiff_t>(to);
    if (folders[from].empty() || !std::all_of(first, last, is_own_item)) {
      std::move(first, last, std::back_inserter(joined));
    } else {
      std::stable_sort(first, last, [](const Input& a, const Input& b) {
        return a.result.place < b.result.place;
      });
      Input folder{folders[from], {}, {}};
      folder.result.format = interchange::Format::icalendar;
      for (auto item = first; item != last; ++item) {
        folder.result.events.push_back(item->result.events.front());
        folder.result.changed += item->result.changed;
        folder.result.cut += item->result.cut;
      }
      joined.push_back(std::move(folder));
    }
    from = to;
  }
  inputs = std::move(joined);
}

// Every input's events merged in one pass, as if merged in turn, into the file `old`.
void merge_inputs(std::vector<Input>& inputs, interchange::OldFile& old,
                  interchange::MergeSink& sink, const interchange::EachAdded& each_added = {}) {
  std::vector<interchange::NewEvents> events;
  events.reserve(inputs.size());
  for (const Input& input : inputs) events.emplace_back(input.result.events);
  const std::vector<interchange::InputCounts> counts =
      interchange::merge_events(old, events, sink, each_added);
  for (std::size_t k = 0; k < inputs.size(); ++k) inputs[k].merged = counts[k];
}

// "(1 ended, 2 cancelled)" for the skipped that have a reason of their own, or "".
std::string skip_reasons(const interchange::SkipReasons& reasons) {
  std::string text;
  for (const auto& [count, why] : {std::pair{reasons.unreadable, "unreadable"},
                                   {reasons.not_gregorian, "in another calendar"},
                                   {reasons.ended, "ended"},
                                   {reasons.cancelled, "cancelled"},
                                   {reasons.unwritable, "not writable without ICU"}}) {
    if (count == 0) continue;
    text.append(text.empty() ? " (" : ", ").append(std::to_string(count)).append(" ").append(why);
  }
  return text.empty() ? text : text.append(")");
}

// What one input, or the files of one folder together, gave.
struct Summary {
  interchange::InputCounts merged;
  interchange::ImportResult counts;  // its counts only, no events or notes
  int warnings = 0;
  std::vector<std::string> warned;  // the folder's files that gave them

  void add(const Input& input) {
    const interchange::ImportResult& r = input.result;
    merged.added += input.merged.added;
    merged.duplicates += input.merged.duplicates;
    counts.skipped += r.skipped;
    counts.reasons.unreadable += r.reasons.unreadable;
    counts.reasons.not_gregorian += r.reasons.not_gregorian;
    counts.reasons.ended += r.reasons.ended;
    counts.reasons.cancelled += r.reasons.cancelled;
    counts.reasons.unwritable += r.reasons.unwritable;
    counts.exceptions += r.exceptions;
    counts.repeats += r.repeats;
    counts.changed += r.changed;
    counts.cut += r.cut;
    warnings += static_cast<int>(r.notes.size());
    if (!r.notes.empty()) warned.push_back(input.name);
  }
};

std::string summary_line(std::string_view name, const Summary& sum, bool dry_run, bool folder) {
  const interchange::ImportResult& r = sum.counts;
  std::string line = base::quoted(name) + ": " + std::to_string(sum.merged.added) +
                     (dry_run ? " to add, " : " added, ") + std::to_string(sum.merged.duplicates) +
                     " already there, " + std::to_string(r.skipped) + " skipped" +
                     skip_reasons(r.reasons);
  if (r.exceptions > 0) {
    line.append(", ")
        .append(count_text(r.exceptions, "exception", "exceptions"))
        .append(" dropped");
  }
  if (r.repeats > 0) {
    line.append(", ").append(count_text(r.repeats, "repeat", "repeats")).append(" left out");
  }
  if (r.changed > 0 || r.cut > 0) {
    line.append("; descriptions: ")
        .append(std::to_string(r.changed))
        .append(" changed, ")
        .append(std::to_string(r.cut))
        .append(" cut");
  }
  if (sum.warnings > 0) {
    line.append("; ").append(count_text(sum.warnings, "warning", "warnings"));
    if (folder) {
      const std::size_t files = sum.warned.size();
      line.append(files == 1 ? ", from " : " in ");
      for (std::size_t i = 0; i < files; ++i) {
        if (i > 0) line.append(i + 1 == files ? " and " : ", ");
        line.append(base::quoted(sum.warned[i]));
      }
    }
  }
  return line;
}

// Each input's notes and one line of what it gave; the files of a folder operand give one
// line together, which names those that gave warnings: a folder of many contacts is no wall
// of lines.
void report(Environment& env, const std::vector<Input>& inputs, bool dry_run) {
  for (std::size_t from = 0; from < inputs.size();) {
    std::size_t to = from + 1;
    const std::string& folder = inputs[from].folder;
    while (to < inputs.size() && !folder.empty() && inputs[to].folder == folder) ++to;
    Summary sum;
    for (std::size_t k = from; k < to; ++k) {
      for (const interchange::ImportNote& note : inputs[k].result.notes) {
        complain(env, interchange::ImportError{inputs[k].name, note.line, note.what}.text());
      }
      sum.add(inputs[k]);
    }
    complain(env, summary_line(folder.empty() ? inputs[from].name : folder, sum, dry_run,
                               !folder.empty()));
    from = to;
  }
}

// The events an import would add, in month/day order as the merge finds them, the file
// left as it is; false when they could not be written.
bool list_additions(Environment& env, eventfile::Files& files, std::vector<Input>& inputs) {
  std::optional<eventfile::RecordFile> file =
      eventfile::RecordFile::open_if_present(files, eventfile::kEventFileName);
  interchange::ReadOnlyMerge nowhere(file ? &*file : nullptr);
  Output out(env.output);
  merge_inputs(inputs, nowhere, nowhere, [&](std::size_t input, std::size_t index) {
    const EventRecord& event = inputs[input].result.events[index];
    LineWriter line = out.line();
    const std::size_t start = line.size();
    put_list_date(line, event);
    line.put(' ');
    line.pad(start, 18);
    line.put(' ');
    put_description(line, event);
    line.put('\n');
    out.commit(line);
  });
  if (file) eventfile::close_record_file(*file);
  return out.finish(env.error);
}

}  // namespace

int import_events(const Invocation& invocation, Environment& env, eventfile::Files& files) {
  std::vector<Input> inputs;
  const base::Date today = env.clock.today();
  const interchange::ImportOptions options{today.year, today.month, today.day, invocation.strict};
  interchange::SeenKeys uids;  // one event per UID, whichever input holds it
  std::vector<std::string> names;
  std::vector<std::string> folders;
  std::vector<std::string> empty;
  if (const auto error = expand_folders(invocation.files, names, folders, empty)) {
    complain(env, *error);
    return kFailed;
  }
  // An address book with no contacts yet is no failure.
  for (const std::string& folder : empty) {
    complain(env, base::quoted(folder) + ": no .vcf or .ics files");
  }
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string& name = names[k];
    const std::string shown = name == "-" ? "standard input" : name;
    interchange::ImportOutcome outcome = read_input(env.typed_file_system(files.file_system()),
                                                    name, shown, env.input, options, uids);
    if (const auto* error = std::get_if<interchange::ImportError>(&outcome)) {
      complain(env, error->text());
      return kFailed;
    }
    inputs.push_back(
        {shown, std::get<interchange::ImportResult>(std::move(outcome)), {}, folders[k]});
  }
  join_own_folders(inputs, folders);
  if (invocation.dry_run) {
    const bool listed = list_additions(env, files, inputs);
    report(env, inputs, true);
    return listed ? kDone : kFailed;
  }
  std::size_t events = 0;
  for (const Input& input : inputs) events += input.result.events.size();
  // Inputs without events need no lock, and must not leave an empty file behind.
  if (events > 0) {
    eventfile::FileChange change(files, eventfile::kEventFileName);
    interchange::ChangeFiles replacement(change);
    merge_inputs(inputs, replacement, replacement);
    bool added = false;
    for (const Input& input : inputs) added = added || input.merged.added > 0;
    // Nothing new: the file keeps its bytes and its time.
    if (added) change.commit();
  }
  report(env, inputs, false);
  return kDone;
}

}  // namespace commands
