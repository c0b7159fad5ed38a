// Where the running program is: the file /proc/self/exe names, so that what is written for
// systemd, cron and the notification server names this very program by its absolute path,
// whatever PATH holds. Empty when the system will not say.
#pragma once

#include <string>

namespace commands {

std::string program_file();
// The folder of program_file(), "." when it is unknown.
std::string program_folder();

}  // namespace commands
