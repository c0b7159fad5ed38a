// What `sync` remembers between runs, kept in the calendar folder under a hidden name that
// calendar syncers pass over: per file it wrote or took, the event the file stands for and
// a digest of the bytes, and per contact file the events it gave. reminder.dat never needs
// it. The text ends in a digest of itself: a state cut short, edited or of another version
// decodes as nothing, and the caller makes a careful first sync of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eventfile/event_record.h"

namespace commands {

inline constexpr std::string_view kSyncStateName = ".kalendro-sync";

// What a file looked like when last read: equal stamps spare reading it again.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

struct SyncedFile {
  std::string name;
  FileStamp stamp;
  std::uint64_t digest = 0;
  eventfile::EventRecord event;
  friend bool operator==(const SyncedFile&, const SyncedFile&) = default;
};

struct SyncedContact {
  std::string folder;  // as given to --contacts
  std::string name;
  FileStamp stamp;
  std::uint64_t digest = 0;
  std::vector<eventfile::EventRecord> events;
  friend bool operator==(const SyncedContact&, const SyncedContact&) = default;
};

struct SyncState {
  std::vector<SyncedFile> files;
  std::vector<SyncedContact> contacts;
  friend bool operator==(const SyncState&, const SyncState&) = default;
};

std::uint64_t digest_of(std::string_view bytes);

std::string encode_state(const SyncState& state);
std::optional<SyncState> decode_state(std::string_view text);

}  // namespace commands
