/*
 * Puts failures into words and sends text to the user's descriptors. A returned FileFailure is
 * worded by refusal_words with its step in brackets, and failure_line puts the quoted name in
 * front. A thrown RuntimeError gets its number's message first and then what reason_of makes of
 * the errno. complain and write_text hand back a status that a command can return directly.
 */
#include "commands/messages.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/quote.h"
#include "commands/output.h"
#include "eventfile/links.h"
#include "eventfile/record_file.h"

namespace commands {

namespace {

// Refusal codes share one int with errno values, so they must stay outside the errno range;
// whatever has no case here is taken for an errno and worded by strerror.
std::string refusal_words(int error) {
  switch (error) {
    case eventfile::kForeignLink:
      return "a symlink of another user, not followed";
    case eventfile::kForeignFolder:
      return "a folder of another user, not written in";
    case eventfile::kFolderOthersWrite:
      return "a folder that others may write in, not written in";
    case eventfile::kNotPlainFile:
      return "not a plain file";
    case kNotFolder:
      return "not a folder";
    case kOthersSyncFolder:
      return "another user's folder; not synced";
    default:
      return std::strerror(error);
  }
}

// What a run-time error's refusal means for the user where that is known; "" when the
// system gave no reason.
std::string reason_of(const base::FileFailure& failure) {
  const int error = failure.error;
  // Zero means no errno was given, and strerror would word it as success; the empty text makes
  // failure_text end after the number's message.
  if (error == 0) return "";
  // The system's own words for a held lock ("Resource temporarily unavailable") say nothing.
  if (error == EWOULDBLOCK || error == EAGAIN) return "the file is locked by another program";
  std::string text = std::strerror(error);
  if (error != EACCES && error != EPERM) return text;
  // The same errno has another cause by operation: writing needs permission on the file, while
  // creating, renaming and removing need it on the directory. Without a default, a compiler that
  // checks enum switches can point at an operation added later.
  switch (failure.operation) {
    case base::FileOperation::write:
      return text + " (the file is read-only)";
    case base::FileOperation::create:
    case base::FileOperation::rename:
    case base::FileOperation::remove:
      return text + " (the directory is read-only)";
    case base::FileOperation::open:
    case base::FileOperation::read:
    case base::FileOperation::sync:
    case base::FileOperation::close:
    case base::FileOperation::status:
    case base::FileOperation::lock:
      return text;
  }
  return text;
}

}  // namespace

std::string failure_text(const base::FileFailure& failure) {
  std::string text = refusal_words(failure.error);
  if (!failure.step.empty()) text.append(" (").append(failure.step).append(")");
  return text;
}

// A name that is given wins even over the failure's own; either one is quoted, so control bytes
// come out as escapes.
std::string failure_line(const base::FileFailure& failure, std::string_view name) {
  return base::quoted(name.empty() ? std::string_view(failure.name) : name)
      .append(": ")
      .append(failure_text(failure));
}

std::string failure_text(const base::RuntimeError& error) {
  const std::optional<base::FileFailure>& failure = error.file_failure();
  std::string what = failure && !failure->name.empty() ? base::quoted(failure->name)
                                                       : std::string(eventfile::kEventFileName);
  what.append(": ").append(base::error_text(error.number()));
  if (failure) {
    if (const std::string why = reason_of(*failure); !why.empty()) what.append(": ").append(why);
  }
  return what;
}

void say(int descriptor, std::string_view text) {
  Output out(descriptor);
  out.write(text);
}

int complain(Environment& env, std::string_view what, int status) {
  say(env.error, std::string("kalendro: ").append(what).append("\n"));
  return status;
}

int write_text(Environment& env, std::string_view text) {
  Output out(env.output);
  out.write(text);
  return out.finish(env.error) ? kDone : kFailed;
}

bool answered_yes(Environment& env) {
  std::string answer;
  // One byte at a time, so that input after the line end stays unread for whoever reads next. End
  // of input or a read error ends the answer too, and an empty answer counts as no.
  char c = 0;
  while (::read(env.input, &c, 1) == 1 && c != '\n') answer += c;
  // A line ended by CR LF leaves "y\r", which would match none of the words.
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

int missing_event_file(Environment& env) {
  return complain(env,
                  std::string("no ")
                      .append(eventfile::kEventFileName)
                      .append(" in ")
                      .append(base::quoted(folder_text(env.home)))
                      .append(" (name the folder of the events with -C DIR or ")
                      .append(kDataHomeVariable)
                      .append(")"),
                  kFailed);
}

}  // namespace commands
