// Kalendro's own JSON back in: an array of {"month", "day", "year" (null or absent when
// none), "description"} objects, as the export writes them. Anything else is a fault with
// the line of the object it is in; other members are passed over. Read through the
// library's event interface, an object at a time: only the members Kalendro reads are kept,
// and each object is an event before the next begins. As when the whole text is parsed
// first, text that is not JSON outranks any fault of an event, wherever it is.
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/quote.h"
#include "interchange/readers.h"

namespace interchange {

namespace {

using Json = nlohmann::json;

// The input for the parser, straight from InputText's view, with the line of each byte it
// takes found for what it reports, and each token's length bounded. Lines are counted only
// when one is asked for and when a chunk's bytes go, so a byte costs the parser its read.
class JsonInput {
 public:
  explicit JsonInput(InputText& in) : in_(in) {}

  bool ended() { return next_ == end_ && !refill(); }
  char current() const { return *next_; }
  void advance() { ++next_; }

  // The line of byte `offset` (from 0) when it is among the last taken, else where the
  // input stands.
  int line_of(std::size_t offset) {
    const std::size_t taken = taken_bytes();
    return line_at(offset >= taken || taken - offset > kKept ? taken : offset);
  }
  // The line of the byte taken last.
  int last_line() {
    const std::size_t taken = taken_bytes();
    return taken == 0 ? 1 : line_at(taken - 1);
  }
  // A token has been read: what follows up to the next is another's.
  void token_done() {
    if (taken_bytes() - done_ > kMaxTokenBytes) check_token();
    done_ = taken_bytes();
    token_start_ = kNone;
  }
  // Throws when the token being read is past its bound.
  void check_token() {
    const std::size_t taken = taken_bytes();
    if (token_start_ == kNone) {
      // Blanks, commas and colons before a token are none of it.
      std::size_t at = done_;
      while (at < taken && between_tokens(byte(at))) ++at;
      done_ = at;
      if (at == taken) return;
      token_start_ = at;
      token_line_ = line_at(at);
    }
    if (taken - token_start_ > kMaxTokenBytes) {
      throw BadInput(token_line_, "a JSON token longer than " +
                                      std::to_string(kMaxTokenBytes >> 20) +
                                      " MiB (the most one value may hold)");
    }
  }

 private:
  static constexpr std::size_t kKept = 8;  // the parser looks back one byte at most
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  static bool between_tokens(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ':';
  }
  std::size_t taken_bytes() const { return view_at_ + static_cast<std::size_t>(next_ - view_); }
  char byte(std::size_t offset) const { return view_[offset - view_at_]; }

  // The line of byte `offset`, which is still in the view.
  int line_at(std::size_t offset) {
    if (offset < counted_) {
      lines_ = view_lines_;
      counted_ = view_at_;
    }
    lines_.feed(std::string_view(view_ + (counted_ - view_at_), offset - counted_));
    counted_ = offset;
    return lines_.line();
  }

  // The next chunk, past the bytes taken but the last few, which lines may still be asked of.
  bool refill() {
    check_token();  // before its first byte may go
    const std::size_t taken = taken_bytes();
    const std::size_t keep_from = taken - std::min(taken - view_at_, kKept);
    line_at(keep_from);
    view_lines_ = lines_;
    in_.take(keep_from - view_at_);
    view_at_ = keep_from;
    in_.want(taken - keep_from + 1);
    const std::string_view v = in_.view();
    view_ = v.data();
    next_ = view_ + (taken - keep_from);
    end_ = view_ + v.size();
    return next_ != end_;
  }

  InputText& in_;
  // The view of in_ the parser reads, from byte view_at_ of the input; next_ is its next byte.
  const char* view_ = nullptr;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  std::size_t view_at_ = 0;
  LineCount view_lines_;  // through byte view_at_
  LineCount lines_;       // through byte counted_
  std::size_t counted_ = 0;
  std::size_t done_ = 0;             // where the last token ended
  std::size_t token_start_ = kNone;  // the first byte of the token being read, once looked for
  int token_line_ = 1;
};

// The parser's view of a JsonInput; the end is where the input has ended.
struct JsonIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  JsonInput* input = nullptr;  // nullptr: the end

  char operator*() const { return input->current(); }
  JsonIterator& operator++() {
    input->advance();
    return *this;
  }
  bool at_end() const { return input == nullptr || input->ended(); }
  bool operator==(const JsonIterator& other) const { return at_end() == other.at_end(); }
};

// One member's value as far as Kalendro reads it.
struct Value {
  enum Kind { absent, null, integer, other, text };
  explicit Value(Kind k = absent, long long n = 0) : kind(k), number(n) {}
  Kind kind;
  long long number;
  std::string string;
};

class EventReader : public nlohmann::json_sax<Json> {
 public:
  EventReader(JsonInput& input, Entries& read) : input_(input), read_(read) {}

  bool null() override { return value(Value{Value::null}); }
  bool boolean(bool) override { return value(Value{Value::other}); }
  bool number_integer(number_integer_t n) override { return value(Value{Value::integer, n}); }
  bool number_unsigned(number_unsigned_t n) override {
    return value(Value{Value::integer, static_cast<long long>(n)});
  }
  bool number_float(number_float_t, const string_t&) override { return value(Value{Value::other}); }
  bool string(string_t& s) override {
    Value v{Value::text};
    if (depth_ == 2 && (member_ == Member::description)) v.string = std::move(s);
    return value(std::move(v));
  }
  bool binary(binary_t&) override { return value(Value{Value::other}); }
  bool start_object(std::size_t) override {
    input_.token_done();
    if (depth_ == 2) value(Value{Value::other});
    if (depth_ == 1) begin_element(true);
    ++depth_;
    return true;
  }
  bool key(string_t& name) override {
    input_.token_done();
    if (depth_ == 2) {
      member_ = name == "month"         ? Member::month
                : name == "day"         ? Member::day
                : name == "year"        ? Member::year
                : name == "description" ? Member::description
                                        : Member::other;
    }
    return true;
  }
  bool end_object() override {
    input_.token_done();
    if (--depth_ == 1) end_event();
    return true;
  }
  bool start_array(std::size_t) override {
    input_.token_done();
    if (depth_ == 0) is_array_ = true;
    if (depth_ == 2) value(Value{Value::other});
    if (depth_ == 1) begin_element(false);
    ++depth_;
    return true;
  }
  bool end_array() override {
    input_.token_done();
    --depth_;
    return true;
  }
  bool parse_error(std::size_t byte, const std::string&,
                   const nlohmann::detail::exception& e) override {
    input_.check_token();
    if (dynamic_cast<const nlohmann::detail::out_of_range*>(&e) != nullptr) {
      // A number past what a double holds (1e99999).
      too_large_ = true;
      return false;
    }
    std::string what = e.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..."
    if (const std::size_t colon = what.find(": "); colon != std::string::npos) {
      what.erase(0, colon + 2);
    }
    // What it last read is the input's own.
    error_ = BadInput(input_.line_of(byte > 0 ? byte - 1 : 0), "not JSON: " + base::quoted(what));
    return false;
  }

  // What refuses the input once the parser is done, if anything.
  std::optional<BadInput> fault() const {
    if (too_large_) return BadInput(1, "not JSON: a number too large to read");
    if (error_) return error_;
    if (!is_array_) return BadInput(1, "not an array of events");
    return event_fault_;
  }

 private:
  enum class Member { month, day, year, description, other };

  bool value(Value v) {
    input_.token_done();
    if (depth_ == 1) {
      begin_element(false);
      return true;
    }
    if (depth_ == 2) {
      switch (member_) {
        case Member::month:
          month_ = std::move(v);
          break;
        case Member::day:
          day_ = std::move(v);
          break;
        case Member::year:
          year_ = std::move(v);
          break;
        case Member::description:
          description_ = std::move(v);
          break;
        case Member::other:
          break;
      }
    }
    return true;
  }
  // Element `index_` of the top array begins. Its line, as the old reader gave it, is that of
  // the index_-th object of the array, however many other values stand before it.
  void begin_element(bool object) {
    if (object) {
      const int line = input_.last_line();
      if (pending_ && objects_ == pending_index_) {
        event_fault_->line = line;
        pending_ = false;
      }
      ++objects_;
      line_ = line;
      month_ = day_ = year_ = description_ = Value{};
    } else if (!event_fault_) {
      event_fault_ = BadInput(1, "an event that is not an object");
      pending_ = true;
      pending_index_ = index_;
    }
    ++index_;
  }

  int number(const Value& v, const char* name) const {
    if (v.kind != Value::integer) {
      throw BadInput(line_, std::string("no whole number \"") + name + "\"");
    }
    if (v.number < -32768 || v.number > 32767) {
      throw BadInput(
          line_, std::string("\"") + name + "\" " + std::to_string(v.number) + " is out of range");
    }
    return static_cast<int>(v.number);
  }

  void end_event() {
    if (event_fault_) return;  // the first fault is the one told; the rest is only parsed
    try {
      Entry entry;
      entry.line = line_;
      entry.month = number(month_, "month");
      entry.day = number(day_, "day");
      if (year_.kind != Value::absent && year_.kind != Value::null) {
        entry.year = number(year_, "year");
      }
      if (description_.kind != Value::text) throw BadInput(line_, "no text \"description\"");
      entry.description = description_.string;
      require_date(line_, entry.month, entry.day, entry.year);
      read_.add(entry);
    } catch (const BadInput& bad) {
      event_fault_ = bad;
    }
  }

  JsonInput& input_;
  Entries& read_;
  int depth_ = 0;
  bool is_array_ = false;
  std::size_t index_ = 0, objects_ = 0;  // elements and objects of the top array so far
  bool pending_ = false;                 // event_fault_ waits for the line of an object
  std::size_t pending_index_ = 0;
  int line_ = 1;
  Member member_ = Member::other;
  Value month_, day_, year_, description_;
  std::optional<BadInput> error_, event_fault_;
  bool too_large_ = false;
};

}  // namespace

void read_json(InputText& in, Entries& read) {
  JsonInput input(in);
  EventReader reader(input, read);
  Json::sax_parse(JsonIterator{&input}, JsonIterator{}, &reader);
  input.check_token();
  if (const std::optional<BadInput> fault = reader.fault()) throw *fault;
}

}  // namespace interchange
