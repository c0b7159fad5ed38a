// Runs one command and says what it cost:
//   run_measured [--timeout S] OUT ERR -- COMMAND ARGS...
// runs COMMAND with standard input from /dev/null, output into the file OUT and errors into
// ERR, and prints one line: wall seconds, user+system seconds, peak resident KiB (the
// child's own ru_maxrss from wait4, so nothing of this program counts) and how it ended:
// "exit N", or "signal N" (SIGALRM when it ran past S seconds, default 900).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

[[noreturn]] void usage() {
  std::fputs("usage: run_measured [--timeout S] OUT ERR -- COMMAND ARGS...\n", stderr);
  std::exit(2);
}

bool redirect(const char* path, int flags, int target) {
  const int fd = ::open(path, flags | O_CLOEXEC, 0644);
  if (fd < 0 || ::dup2(fd, target) < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int at = 1;
  unsigned timeout = 900;
  if (argc > 2 && std::strcmp(argv[1], "--timeout") == 0) {
    timeout = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    at = 3;
  }
  if (argc - at < 4 || std::strcmp(argv[at + 2], "--") != 0) usage();
  const char* out = argv[at];
  const char* err = argv[at + 1];
  char** command = argv + at + 3;

  std::fflush(stdout);
  const double start = now();
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("run_measured: fork");
    return 1;
  }
  if (child == 0) {
    if (!redirect("/dev/null", O_RDONLY, 0) || !redirect(out, O_WRONLY | O_CREAT | O_TRUNC, 1) ||
        !redirect(err, O_WRONLY | O_CREAT | O_TRUNC, 2)) {
      std::perror("run_measured: redirect");
      _exit(126);
    }
    ::alarm(timeout);  // a pending alarm outlives exec, and ends a command that hangs
    ::execvp(command[0], command);
    std::fprintf(stderr, "run_measured: %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("run_measured: wait4");
      return 1;
    }
  }
  const double wall = now() - start;
  std::printf("%.6f %.6f %ld %s %d\n", wall, seconds(usage.ru_utime) + seconds(usage.ru_stime),
              usage.ru_maxrss, WIFSIGNALED(status) ? "signal" : "exit",
              WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
  return 0;
}
