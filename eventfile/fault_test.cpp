// Real refusals by the operating system, each run in a child process so that the ending,
// a hang or a signal, is seen from outside; and, where a refusal cannot be had for real (a
// read-only file system), the same refusal given at the file system seam.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "base/runtime_error.h"
#include "eventfile/deletion.h"
#include "eventfile/insertion.h"
#include "testing/fault_file_system.h"
#include "testing/workspace.h"

namespace eventfile {

using namespace test_support;
namespace {

constexpr uid_t kNobody = 65534;

// The run-time error of `action` as text: "error N", or "done".
std::string outcome(const std::function<void()>& action) {
  try {
    action();
  } catch (const base::RuntimeError& e) {
    return "error " + std::to_string(e.number());
  }
  return "done";
}

// Drops root to an unprivileged user, so that file modes apply; "" when that worked or was
// not needed, else why not.
std::string become_unprivileged() {
  if (::geteuid() != 0) return "";
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
    return "skip: cannot drop to uid 65534";
  }
  return "";
}

// Runs `body` in a child with a time limit and gives back what it wrote, or how it died.
std::string in_child(const std::function<std::string()>& body) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    ::alarm(10);  // a blocking open would otherwise hang the test
    const std::string text = body();
    const ssize_t ignored = ::write(pipe_ends[1], text.data(), text.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return text;
}

// Who may do what with a file.
struct Attributes {
  mode_t mode;  // the permission and set-id bits
  uid_t owner;
  gid_t group;
  bool operator==(const Attributes&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Attributes& a) {
  return os << "mode " << std::oct << a.mode << std::dec << ", owner " << a.owner << ":" << a.group;
}

std::optional<Attributes> attributes_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Attributes{st.st_mode & 07777, st.st_uid, st.st_gid};
}

struct Case {
  std::string name;
  std::function<void(const Workspace&)> setup;  // run as the test's own user
  std::function<std::string(Workspace&)> child;
  std::string expected;
  std::optional<Bytes> event_file_after = std::nullopt;  // nothing: not looked at
  std::optional<Attributes> attributes_after = std::nullopt;
};

const Bytes kImage =
    join({reserved_record_bytes(), event_bytes(1, 1, 0, "A"), event_bytes(2, 2, 0, "B"),
          event_bytes(0, 3, 0, "removed"), event_bytes(0, 0, 0, "")});
// kImage compacted: the records up to the first month-0 record.
const Bytes kCompacted = join({reserved_record_bytes(), event_bytes(1, 1, 0, "A"),
                               event_bytes(2, 2, 0, "B"), event_bytes(0, 3, 0, "removed")});

// Leaves a socket file under `path`, as a program listening there would.
void make_socket_file(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

std::vector<Case> cases() {
  const auto write_image = [](const Workspace& ws) { write_file(ws.event_path(), kImage); };
  const auto insert_late = [](Workspace& ws) {
    return outcome([&] { insert_sorted(ws.files, 12, 31, 0, "late"); });
  };
  const auto limit_size = [](rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
  const auto open_only = [](Workspace& ws) {
    return outcome([&] { RecordFile f = open_record_file(ws.files, kEventFileName); });
  };
  const Bytes one_event = join({reserved_record_bytes(), event_bytes(1, 1, 0, "A")});
  const Bytes three_events =
      join({one_event, event_bytes(2, 2, 0, "B"), event_bytes(3, 3, 0, "C")});
  // A strict umask, so that a file made with the umask's mode shows it.
  const auto compact = [](Workspace& ws) {
    ::umask(022);
    return outcome([&] { compact_file(ws.files); });
  };
  const auto file_with = [=](mode_t mode, uid_t owner, gid_t group) {
    return [=](const Workspace& ws) {
      write_image(ws);
      // Only root gives a file away; without root the cases that need it skip.
      if (::chown(ws.event_path().c_str(), owner, group) != 0 && ::geteuid() == 0) {
        ADD_FAILURE() << "chown: " << std::strerror(errno);
      }
      ::chmod(ws.event_path().c_str(), mode);
      ::chmod(ws.dir.path().c_str(), 0777);  // anyone may make and rename files here
    };
  };
  const uid_t me = ::geteuid();
  const gid_t my_group = ::getegid();
  std::vector<Case> all = {
      {"read-only file lists, and its compaction is refused", file_with(0444, me, my_group),
       [=](Workspace& ws) {
         if (std::string why = become_unprivileged(); !why.empty()) return why;
         std::string listed = outcome([&] {
           RecordFile file = open_record_file(ws.files, kEventFileName);
           EventRecord record;
           for (int n = 2; n <= last_whole_record(file); ++n) read_record(file, n, record);
           close_record_file(file);
         });
         return "listing " + listed + ", compaction " + compact(ws);
       },
       "listing done, compaction error 75", kImage, Attributes{0444, me, my_group}},
      {"as root the owner and group are kept", file_with(0640, kNobody, kNobody),
       [=](Workspace& ws) {
         if (::geteuid() != 0) return std::string("skip: only root gives files away");
         return compact(ws);
       },
       "done", kCompacted, Attributes{0640, kNobody, kNobody}},
      // The new file is the writer's own: the old owner cannot be given, and that is no error.
      {"another user's writable file is compacted", file_with(0666, me, my_group),
       [=](Workspace& ws) {
         if (::geteuid() != 0) return std::string("skip: needs root to act as another user");
         if (std::string why = become_unprivileged(); !why.empty()) return why;
         return compact(ws);
       },
       "done", kCompacted, Attributes{0666, kNobody, kNobody}},
  };
  for (const mode_t mode : {0600, 0664, 0400}) {
    std::ostringstream name;
    name << "mode " << std::oct << mode << " is kept by a compaction";
    all.push_back({name.str(), file_with(mode, me, my_group), compact, "done", kCompacted,
                   Attributes{mode, me, my_group}});
  }
  const std::vector<Case> earlier = {
      // Each change writes a whole new file, so a limit cuts only the copy: the event file
      // stays as it was, and the copy goes.
      {"file size limit cuts the copy of an insertion short",
       [](const Workspace& ws) {
         write_file(ws.event_path(), join({reserved_record_bytes(), event_bytes(1, 1, 0, "A")}));
       },
       [=](Workspace& ws) {
         limit_size(112 + 20);
         const std::string result = insert_late(ws);
         return result + (ws.open_files.empty() ? ", closed" : ", left open");
       },
       "error 61, closed", one_event},
      {"file size limit refuses the copy's first write",
       [](const Workspace& ws) {
         write_file(ws.event_path(), join({reserved_record_bytes(), event_bytes(1, 1, 0, "A")}));
       },
       [=](Workspace& ws) {
         limit_size(0);
         return insert_late(ws);
       },
       "error 61", one_event},
      // Fault 6: below the file's size, a removal in place wrote the halves of two
      // neighbours into one record.
      {"file size limit below the file's size, then a removal",
       [=](const Workspace& ws) { write_file(ws.event_path(), three_events); },
       [=](Workspace& ws) {
         limit_size(three_events.size() - 30);
         return outcome([&] {
           remove_record(ws.files, 2, EventRecord{1, 1, 0, description_field("A")});
         });
       },
       "error 61", three_events},
      {"file size limit below the file's size, then an insertion at the front",
       [=](const Workspace& ws) { write_file(ws.event_path(), three_events); },
       [=](Workspace& ws) {
         limit_size(three_events.size() - 30);
         return outcome([&] { insert_sorted(ws.files, 1, 0, 0, "front"); });
       },
       "error 61", three_events},
      {"read-only file lists, then fails at the first write",
       [=](const Workspace& ws) {
         write_image(ws);
         ::chmod(ws.event_path().c_str(), 0444);
         ::chmod(ws.dir.path().c_str(), 0755);
       },
       [](Workspace& ws) {
         if (std::string why = become_unprivileged(); !why.empty()) return why;
         std::string listed;
         const std::string result = outcome([&] {
           RecordFile file = open_record_file(ws.files, kEventFileName);
           EventRecord record;
           read_record(file, 2, record);
           listed = "count " + std::to_string(last_whole_record(file)) + ", month " +
                    std::to_string(record.month) + ", ";
           file.write(2, encode(record));
         });
         return listed + result;
       },
       "count 5, month 1, error 75", kImage},
      // The copy is made beside the file, so a directory that may not be written refuses
      // every change, as it refuses the compaction.
      {"unwritable directory fails an insertion",
       [=](const Workspace& ws) {
         write_image(ws);
         ::chmod(ws.event_path().c_str(), 0666);
         ::chmod(ws.dir.path().c_str(), 0555);
       },
       [](Workspace& ws) {
         if (std::string why = become_unprivileged(); !why.empty()) return why;
         return outcome([&] { insert_sorted(ws.files, 1, 1, 0, "x"); });
       },
       "error 75", kImage},
      {"unwritable directory fails compaction",
       [=](const Workspace& ws) {
         write_image(ws);
         ::chmod(ws.event_path().c_str(), 0666);
         ::chmod(ws.dir.path().c_str(), 0555);
       },
       [](Workspace& ws) {
         if (std::string why = become_unprivileged(); !why.empty()) return why;
         return outcome([&] { compact_file(ws.files); });
       },
       "error 75", kImage},
      {"deleted current directory",
       [](const Workspace& ws) { ::mkdir(ws.dir.file("gone").c_str(), 0755); },
       [](Workspace& ws) {
         if (::chdir(ws.dir.file("gone").c_str()) != 0 || ::rmdir(ws.dir.file("gone").c_str()))
           return std::string("setup failed");
         PosixFileSystem here;  // the current directory, as the program uses it
         base::OpenFiles open_files;
         Files files(here, open_files);
         return outcome([&] { insert_sorted(files, 1, 1, 0, "x"); });
       },
       "error 76"},
      {"reminder.dat a directory",
       [](const Workspace& ws) { ::mkdir(ws.event_path().c_str(), 0755); }, open_only, "error 75"},
      {"reminder.dat a FIFO", [](const Workspace& ws) { ::mkfifo(ws.event_path().c_str(), 0644); },
       open_only, "error 75"},
      {"reminder.dat a device",
       [](const Workspace& ws) { EXPECT_EQ(::symlink("/dev/null", ws.event_path().c_str()), 0); },
       open_only, "error 75"},
      {"reminder.dat a socket", [](const Workspace& ws) { make_socket_file(ws.event_path()); },
       open_only, "error 75"},
      {"reminder.dat a FIFO at compaction",
       [](const Workspace& ws) { ::mkfifo(ws.event_path().c_str(), 0644); },
       [](Workspace& ws) { return outcome([&] { compact_file(ws.files); }); }, "error 75"},
  };
  all.insert(all.begin(), earlier.begin(), earlier.end());
  return all;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RealFaultTest : public ::testing::TestWithParam<Case> {};

TEST_P(RealFaultTest, EndsWithItsError) {
  const Case& c = GetParam();
  Workspace ws;
  c.setup(ws);
  const std::string result = in_child([&] { return c.child(ws); });
  if (result.rfind("skip:", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, c.expected);
  if (c.event_file_after) {
    EXPECT_EQ(read_file_bytes(ws.event_path()), c.event_file_after);
  }
  if (c.attributes_after) {
    EXPECT_EQ(attributes_of(ws.event_path()), c.attributes_after);
  }
  EXPECT_EQ(ws.scratch_files(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Faults, RealFaultTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char ch : info.param.name) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

// Fault 7: a file whose events are followed by a sparse hole, on a full file system. Moved
// in place, the records needed new blocks inside the hole, and the move stopped with one
// event lost; the copy now fails whole, before the file is touched.
TEST(FullFileSystemTest, AnInsertionOnAFullFileSystemLeavesAFileWithAHoleAsItWas) {
  Workspace ws;
  const std::string result = in_child([&]() -> std::string {
    // A file system of its own, seen by this process only and gone when it ends.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return "skip: no mount namespace";
    }
    const std::string small = ws.dir.file("small");
    ::mkdir(small.c_str(), 0755);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) {
      return "skip: cannot mount a tmpfs";
    }
    const std::string event_path = small + "/reminder.dat";
    Bytes image = join({reserved_record_bytes(), event_bytes(1, 1, 0, "A"),
                        event_bytes(3, 3, 0, "C"), event_bytes(5, 5, 0, "E")});
    write_file(event_path, image);
    // A hole of 2,000 records after the events, then every free block taken.
    if (::truncate(event_path.c_str(), 2004 * 56) != 0) return "truncate failed";
    image.resize(2004 * 56, 0);
    const int filler = ::open((small + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'x');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);
    PosixFileSystem fs(small);
    base::OpenFiles open_files;
    Files files(fs, open_files);
    const std::string added = outcome([&] { insert_sorted(files, 2, 2, 0, "B"); });
    return added + (read_file_bytes(event_path) == image ? ", unchanged" : ", changed") +
           (read_file_bytes(small + "/temp.dat") ? ", temp.dat left" : "");
  });
  if (result.rfind("skip:", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, "error 61, unchanged");
}

// A read-only file system refuses every open for writing, and then the writes through the
// descriptor opened for reading: the error is the open's refusal, not that of the descriptor.
TEST(RefusedWriteAccessTest, TheOpensRefusalIsTheErrorOfWritesAndOfCompaction) {
  struct Refusal {
    const char* name;
    int errno_value;
    int expected;
  };
  const Refusal refusals[] = {
      {"read-only file system", EROFS, base::error::kPermissionDenied},
      {"operation not permitted", EPERM, base::error::kPermissionDenied},
      {"access denied", EACCES, base::error::kPathFileAccessError},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    const std::string expected = "error " + std::to_string(r.expected);
    Workspace ws;
    write_file(ws.event_path(), kImage);
    FaultFileSystem fs(ws.fs);
    fs.refuse_write_access(std::string(kEventFileName), r.errno_value);
    Files files(fs, ws.open_files);

    std::string listed;
    EXPECT_EQ(outcome([&] {
                RecordFile file = open_record_file(files, kEventFileName);
                EventRecord record;
                read_record(file, 3, record);
                listed = std::to_string(last_whole_record(file)) + " records, month " +
                         std::to_string(record.month);
                file.write(3, encode(record));
              }),
              expected);
    EXPECT_EQ(listed, "5 records, month 2");
    EXPECT_EQ(fs.open_descriptors(), 0);
    EXPECT_TRUE(ws.open_files.empty());

    EXPECT_EQ(outcome([&] { compact_file(files); }), expected);
    EXPECT_EQ(fs.calls_of(FaultFileSystem::Call::rename), 0);
    EXPECT_EQ(fs.open_descriptors(), 0);
    EXPECT_TRUE(ws.open_files.empty());
    EXPECT_EQ(read_file_bytes(ws.event_path()), kImage);
    EXPECT_EQ(ws.scratch_files(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace eventfile
