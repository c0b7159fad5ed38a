// Texts written as JSON strings, one after another, by nlohmann-json's own serializer, so that
// nothing is escaped by hand; the serializer, its output and the string value are made once
// and reused, which keeps a string's cost to its escaping. The input must be valid UTF-8
// (every text of the event file is, once converted); invalid UTF-8 throws the library's
// type_error.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace interchange {

class JsonString {
 public:
  JsonString();
  ~JsonString();
  JsonString(const JsonString&) = delete;
  JsonString& operator=(const JsonString&) = delete;

  // The value the serializer writes: fill it, then call quoted(). Filling it in place keeps
  // its room from one text to the next.
  std::string& text() { return *text_; }
  // text() quoted and escaped as the library's dump() writes it; valid until the next call.
  std::string_view quoted();
  // The same for `utf8`.
  std::string_view quoted(std::string_view utf8);

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::string* text_;  // the value's own string
};

}  // namespace interchange
