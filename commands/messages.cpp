#include "commands/messages.h"

#include <string>

#include "base/quote.h"
#include "commands/output.h"
#include "eventfile/record_file.h"

namespace commands {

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
