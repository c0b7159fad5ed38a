/*
 * Asks for a typed line and hands it to the caller's variables. prompt_input derives the expected
 * field kinds from its targets, then repeats prompt, editing and reading until read_entry accepts
 * the line. prompt_line shares the prompt and the editor but does no field reading.
 */
#include "console/prompt_input.h"

#include <vector>

#include "base/runtime_error.h"
#include "console/field_reader.h"
#include "console/line_editor.h"

namespace console {

namespace {

struct KindOf {
  FieldKind operator()(float*) const { return FieldKind::number; }
  FieldKind operator()(std::string*) const { return FieldKind::text; }
};

// std::get throws if the value holds the other type, so values must come in the order of the
// targets. Text is moved out, leaving the reading spent.
struct Store {
  FieldValue& value;
  void operator()(float* target) const { *target = std::get<float>(value); }
  void operator()(std::string* target) const { *target = std::move(std::get<std::string>(value)); }
};

}  // namespace

void prompt_input(Console& con, std::string_view prompt, bool show_question_mark,
                  std::initializer_list<InputTarget> targets) {
  std::vector<FieldKind> kinds;
  for (const InputTarget& target : targets) kinds.push_back(std::visit(KindOf{}, target));

  for (;;) {
    con.put_text(prompt);
    if (show_question_mark) {
      con.put_char('?');
      con.put_char(' ');
    }
    const std::string line = edit_line(con);
    con.new_line();

    EntryReading reading = read_entry(line, kinds);
    if (reading.outcome == EntryOutcome::accepted) {
      std::size_t k = 0;
      for (const InputTarget& target : targets) std::visit(Store{reading.values[k++]}, target);
      return;
    }
    // The typed line has already been ended, so this second line end leaves an empty row above the
    // messages.
    con.new_line();
    if (reading.outcome == EntryOutcome::overflow ||
        reading.outcome == EntryOutcome::type_mismatch) {
      const int number = reading.outcome == EntryOutcome::overflow ? base::error::kOverflow
                                                                   : base::error::kTypeMismatch;
      con.put_text(base::error_text(number));
      con.new_line();
    }
    con.put_text(base::kRedoFromStart);
    con.new_line();
  }
}

void prompt_line(Console& con, std::string_view prompt, std::string& target) {
  con.put_text(prompt);
  // Held locally so that an exception during editing leaves the target as it was.
  std::string line = edit_line(con);
  con.new_line();
  target = std::move(line);
}

}  // namespace console
