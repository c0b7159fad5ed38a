// Where the event file lives, decided once for every command and the full screen: the folder
// given with -C, else the one in KALENDRO_DIR, else the current directory. An empty value
// counts as not given. Names typed after the command (import's files, export's --output)
// stay relative to the directory the command was typed in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// Why the folder cannot be worked in (the system's text), or nullopt when it can.
std::optional<std::string> folder_refusal(const DataHome& home);

}  // namespace commands
