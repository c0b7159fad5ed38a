#include "commands/messages.h"

#include <unistd.h>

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

bool answered_yes(Environment& env) {
  std::string answer;
  char c = 0;
  while (::read(env.input, &c, 1) == 1 && c != '\n') answer += c;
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
