/*
 * Runs another program to its end, with its input and output on two pipes. run_child forks, the
 * child puts the pipes on its standard descriptors before execvp, and exchange moves the data in
 * the parent and closes the parent's ends. Only then is the child waited for. SIGPIPE is ignored
 * meanwhile, for the whole process, and its former handling is put back before the return.
 */
#include "commands/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace commands {

namespace {

void close_both(int ends[2]) {
  if (ends[0] >= 0) ::close(ends[0]);
  if (ends[1] >= 0) ::close(ends[1]);
}

// Feeds `input` and reads the output together, so that neither side waits on a full pipe.
void exchange(int to_child, int from_child, const std::string& input, std::string& output) {
  std::size_t sent = 0;
  // A child that reads to the end of its input would wait forever if this end stayed open.
  if (input.empty()) {
    ::close(to_child);
    to_child = -1;
  }
  char buffer[4096];
  while (from_child >= 0) {
    pollfd fds[2] = {{from_child, POLLIN, 0}, {to_child, POLLOUT, 0}};
    if (::poll(fds, to_child >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (to_child >= 0 && fds[1].revents != 0) {
      const ssize_t put = ::write(to_child, input.data() + sent, input.size() - sent);
      if (put > 0) sent += static_cast<std::size_t>(put);
      // A failed write, such as EPIPE from a child that no longer reads, gives up the input only;
      // the output is still collected.
      if (put < 0 || sent == input.size()) {
        ::close(to_child);
        to_child = -1;
      }
    }
    // A hang-up may be reported without POLLIN, so any event leads to a read, which then gives 0
    // and ends the loop.
    if (fds[0].revents != 0) {
      const ssize_t got = ::read(from_child, buffer, sizeof buffer);
      if (got > 0) {
        output.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(from_child);
        from_child = -1;
      }
    }
  }
  if (to_child >= 0) ::close(to_child);
}

}  // namespace

ChildResult run_child(const std::vector<std::string>& argv, const std::string& input, bool quiet) {
  ChildResult result;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  // O_CLOEXEC keeps the original ends out of the started program. With a copy of in[1] it would
  // never see the end of its own input.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    close_both(in);
    close_both(out);
    return result;
  }
  // A child that stops reading its input must not end this program with SIGPIPE.
  struct sigaction ignore = {}, before = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    if (quiet) ::dup2(out[1], STDERR_FILENO);
    ::sigaction(SIGPIPE, &before, nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  if (child < 0) {
    ::close(in[1]);
    ::close(out[0]);
  } else {
    exchange(in[1], out[0], input, result.output);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Signal 9, for example, gives 137, as in a shell.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  ::sigaction(SIGPIPE, &before, nullptr);
  return result;
}

}  // namespace commands
