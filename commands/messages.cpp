#include "commands/messages.h"

#include <string>

#include "commands/output.h"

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

}  // namespace commands
