// The export and import commands, on top of the interchange library.
// export: the events in file order to standard output or, with --output, into a file
// replaced whole (output_file.h); every event left out is named on standard error, then how
// many were, and the export still succeeds (vdir_export.h for --format vdir). import: a
// folder stands for its .vcf and .ics files in name order; every input read (at most one
// byte past the size limit) and parsed before the event file is touched, today's date
// deciding which rules have ended; copies of an event (the same UID) in a later input are
// left out; then the new events of all inputs merged, input after input, into the bytes of
// the locked file and written as one replacement, so that "import a b" leaves what
// "import a; import b" leaves (but for a changed copy of an event in b, which only the
// second way adds). Any failure leaves the file as it was. Per input, its warnings
// (FILE:LINE: what) and a line on standard error say what was done.
#pragma once

#include "commands/arguments.h"
#include "commands/command_line.h"
#include "eventfile/record_file.h"

namespace commands {

int export_events(const Invocation& invocation, Environment& env, eventfile::Files& files);
int import_events(const Invocation& invocation, Environment& env, eventfile::Files& files);

}  // namespace commands
