/*
 * Turns one logical line into a ContentLine and resolves the escapes in its text values.
 * content_line cuts at the colon, splits the head into group, name and parameters, then uses those
 * parameters to decode the value: quoted-printable first, character set second, UTF-8 repair last.
 * Escapes stay in the value, so a caller applies unescape_text or split_structured afterwards, and
 * just one of them, since split_structured already unescapes its parts.
 */
#include "interchange/content_lines.h"

#include <algorithm>
#include <cctype>

#include "base/quote.h"
#include "base/utf8.h"
#include "interchange/readers.h"
#include "interchange/text.h"
#include "interchange/unfold.h"

namespace interchange {

namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "=XX" decoded; an "=" not followed by two hex digits is kept as it is.
std::string decode_quoted_printable(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside the text, so "=4" at the end stays as it is, while "=41" gives 4
    // * 16 + 1 = 65, "A".
    if (s[i] == '=' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// The parts are views into `head`, which must outlive them. An empty head still gives one empty
// part, so the caller may take parts[0].
std::vector<std::string_view> split_params(std::string_view head) {
  std::vector<std::string_view> parts;
  bool quoted = false;
  std::size_t start = 0;
  // Runs one step past the last character so that the end closes the last part, even inside an
  // unclosed quote.
  for (std::size_t i = 0; i <= head.size(); ++i) {
    if (i < head.size() && head[i] == '"') quoted = !quoted;
    if (i == head.size() || (head[i] == ';' && !quoted)) {
      parts.push_back(head.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool valid_name(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  }
  return true;
}

bool is_quoted_printable(const ContentLine& cl) {
  const auto encoding = cl.param("ENCODING");
  return (encoding && upper(*encoding) == "QUOTED-PRINTABLE") || cl.param("QUOTED-PRINTABLE");
}

}  // namespace

bool decodes_quoted_printable(std::string_view head) {
  LogicalLine line;
  // The colon makes the bare head a complete line with an empty value; without one content_line
  // would stop before reading the parameters.
  line.text.assign(head).push_back(':');
  return is_quoted_printable(content_line(line));
}

// Faults are noted on the line rather than thrown: whether one matters depends on whether
// its card needs that property.
ContentLine content_line(const LogicalLine& p, std::string_view default_charset) {
  ContentLine cl;
  cl.line = p.line;
  const std::size_t colon = colon_of(p.text);
  if (colon == std::string_view::npos) {
    cl.fault = "a line without a colon";
    return cl;
  }
  bool replaced = false;
  const std::string head = replace_invalid_utf8(p.text.substr(0, colon), replaced);
  const std::vector<std::string_view> parts = split_params(head);
  std::string_view name = parts[0];
  // Only the first dot separates the group; a second one stays in the name and fails valid_name.
  if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
    cl.group = upper(name.substr(0, dot));
    name.remove_prefix(dot + 1);
  }
  if (!valid_name(name)) {
    cl.group.clear();
    cl.fault = "a line without a property name";
    return cl;
  }
  cl.name = upper(name);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::string_view param = parts[i];
    const std::size_t eq = param.find('=');
    std::string key = eq == std::string_view::npos ? "" : upper(param.substr(0, eq));
    std::string_view value = eq == std::string_view::npos ? param : param.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    cl.params.emplace_back(std::move(key), std::string(value));
  }
  std::string value(p.text.substr(colon + 1));
  // Must come before the character set: the escapes stand for bytes in that set. With ISO-8859-1,
  // "=E9" becomes the byte E9 and only then the two UTF-8 bytes of "é".
  if (is_quoted_printable(cl)) {
    value = decode_quoted_printable(value);
  }
  const std::string charset = upper(cl.param("CHARSET").value_or(std::string(default_charset)));
  if (charset == "ISO-8859-1" || charset == "LATIN1" || charset == "WINDOWS-1252" ||
      charset == "CP1252") {
    value = latin1_to_utf8(value, charset.find("1252") != std::string::npos);
  } else if (charset != "UTF-8" && charset != "US-ASCII") {
    // The value goes on unconverted, and this fault is kept even if invalid UTF-8 is found below.
    cl.fault = "character set " + base::quoted(charset) + " is not supported";
  }
  bool bad_value = false;
  cl.value = replace_invalid_utf8(value, bad_value);
  // A value passed over was checked as it was read, in the set it declared.
  if (p.passed_over && !p.value_utf8 && (charset == "UTF-8" || charset == "US-ASCII")) {
    bad_value = true;
  }
  if ((replaced || bad_value) && cl.fault.empty()) cl.fault = "invalid UTF-8";
  return cl;
}

std::optional<std::string> ContentLine::param(std::string_view wanted) const {
  // Keys are stored in upper case but bare values keep their own, so only the latter are folded
  // here. `wanted` must be upper case to match either.
  const auto same = [](std::string_view a, std::string_view upper_b) {
    return a.size() == upper_b.size() &&
           std::equal(a.begin(), a.end(), upper_b.begin(), [](char x, char y) {
             return std::toupper(static_cast<unsigned char>(x)) == y;
           });
  };
  for (const auto& [key, value] : params) {
    if (key == wanted || (key.empty() && same(value, wanted))) return value;
  }
  return std::nullopt;
}

std::string unescape_text(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Taking both characters at once keeps an escaped backslash from escaping what follows it. A
    // lone backslash at the end is kept.
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      out.push_back(next == 'n' || next == 'N' ? '\n' : next);
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

std::vector<std::string> split_structured(std::string_view value) {
  std::vector<std::string> parts;
  std::string raw;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      // The pair is copied still escaped, so that its semicolon does not split and unescape_text
      // resolves it just once: "a\;b;c" gives "a;b" and "c".
      raw += value.substr(i++, 2);
    } else if (value[i] == ';') {
      parts.push_back(unescape_text(raw));
      raw.clear();
    } else {
      raw += value[i];
    }
  }
  // The last part has no semicolon after it, so an empty value gives one empty part.
  parts.push_back(unescape_text(raw));
  return parts;
}

}  // namespace interchange
