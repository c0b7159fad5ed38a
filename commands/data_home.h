// Where the event file lives, decided once for every command and the full screen: the folder
// given with -C, else the one in KALENDRO_DIR, else the current directory. An empty value
// counts as not given. Names typed after the command (import's files, export's --output)
// stay relative to the directory the command was typed in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/runtime_error.h"
#include "commands/arguments.h"
#include "eventfile/file_system.h"

namespace commands {

inline constexpr const char* kDataHomeVariable = "KALENDRO_DIR";

enum class HomeSource { option, variable, current_directory };

struct DataHome {
  std::string folder;  // empty for the current directory
  HomeSource source = HomeSource::current_directory;
};

// `option` is -C's value ("" when not given), `variable` KALENDRO_DIR's (null when unset).
DataHome data_home(std::string_view option, const char* variable);

// The folder as messages name it: as given, or the current directory's full path.
std::string folder_text(const DataHome& home);
// `name` inside the folder, as messages name it.
std::string path_in(const DataHome& home, std::string_view name);

// Why the folder cannot be worked in, or nullopt when it can.
std::optional<base::FileFailure> folder_refusal(const DataHome& home);

// Whether the invocation writes the event file (its command row says): only those make a missing
// data folder; a reader finds nothing there.
bool writes_event_file(const Invocation& invocation);
// Makes a missing data folder and its missing parents, 0700, through `here` (the directory
// the command was typed in), following only the user's and root's links; `created` gets
// the folders made, for the messages. Why it cannot be made, or nullopt.
std::optional<base::FileFailure> make_data_home(eventfile::FileSystem& here, const DataHome& home,
                                                std::vector<std::string>& created);

}  // namespace commands
