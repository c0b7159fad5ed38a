#include "interchange/content_lines.h"

#include <algorithm>
#include <cctype>
#include <deque>

#include "base/quote.h"
#include "base/utf8.h"
#include "interchange/readers.h"
#include "interchange/text.h"

namespace interchange {

namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

struct Physical {
  int line;
  std::string_view text;
};

std::vector<Physical> physical_lines(std::string_view text) {
  std::vector<Physical> lines;
  int number = 1;
  for (std::size_t at = 0; at < text.size(); ++number) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back({number, line});
    at = end + 1;
  }
  return lines;
}

// The name and parameters part (before the first colon outside quotes) of a logical line.
std::size_t colon_of(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return i;
  }
  return std::string_view::npos;
}

bool is_quoted_printable(std::string_view line) {
  const std::size_t colon = colon_of(line);
  return colon != std::string_view::npos &&
         upper(line.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
}

// Physical lines joined into logical ones: a line starting with a blank or tab continues
// the one before (RFC 6350 folding); a quoted-printable value ending in "=" goes on in the
// next line whatever it starts with (vCard 2.1 soft line breaks).
std::vector<Physical> logical_lines(const std::vector<Physical>& lines,
                                    std::deque<std::string>& storage) {
  std::vector<Physical> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Physical& p = lines[i];
    const bool folded = i + 1 < lines.size() && !lines[i + 1].text.empty() &&
                        (lines[i + 1].text[0] == ' ' || lines[i + 1].text[0] == '\t');
    const bool soft_break = p.text.ends_with('=') && is_quoted_printable(p.text);
    if (p.text.empty()) continue;
    if (!folded && !soft_break) {
      out.push_back(p);  // most lines: no copy
      continue;
    }
    std::string line(p.text);
    while (i + 1 < lines.size()) {
      const std::string_view next = lines[i + 1].text;
      if (!next.empty() && (next[0] == ' ' || next[0] == '\t')) {
        line.append(next.substr(1));
      } else if (line.ends_with('=') && is_quoted_printable(line)) {
        line.pop_back();
        line.append(next);
      } else {
        break;
      }
      ++i;
    }
    storage.push_back(std::move(line));
    out.push_back({p.line, storage.back()});
  }
  return out;
}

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
    if (s[i] == '=' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

std::vector<std::string_view> split_params(std::string_view head) {
  std::vector<std::string_view> parts;
  bool quoted = false;
  std::size_t start = 0;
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

ContentLine parse(const Physical& p) {
  ContentLine cl;
  cl.line = p.line;
  const std::size_t colon = colon_of(p.text);
  if (colon == std::string_view::npos) throw BadInput(p.line, "a line without a colon");
  const std::vector<std::string_view> parts = split_params(p.text.substr(0, colon));
  std::string_view name = parts[0];
  if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
    cl.group = upper(name.substr(0, dot));
    name.remove_prefix(dot + 1);
  }
  if (!valid_name(name)) throw BadInput(p.line, "a line without a property name");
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
  const auto encoding = cl.param("ENCODING");
  if ((encoding && upper(*encoding) == "QUOTED-PRINTABLE") || cl.param("QUOTED-PRINTABLE")) {
    value = decode_quoted_printable(value);
  }
  const std::string charset = upper(cl.param("CHARSET").value_or("UTF-8"));
  if (charset == "ISO-8859-1" || charset == "LATIN1" || charset == "WINDOWS-1252" ||
      charset == "CP1252") {
    value = latin1_to_utf8(value, charset.find("1252") != std::string::npos);
  } else if (charset == "UTF-8" || charset == "US-ASCII") {
    if (base::utf8_error(value)) throw BadInput(p.line, "invalid UTF-8");
  } else {
    throw BadInput(p.line, "character set " + base::quoted(charset) + " is not supported");
  }
  if (base::utf8_error(p.text.substr(0, colon))) throw BadInput(p.line, "invalid UTF-8");
  cl.value = std::move(value);
  return cl;
}

}  // namespace

std::optional<std::string> ContentLine::param(std::string_view wanted) const {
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

std::vector<ContentLine> read_content_lines(std::string_view text) {
  std::deque<std::string> storage;  // joined lines; a deque never moves them
  const std::vector<Physical> logical = logical_lines(physical_lines(text), storage);
  std::vector<ContentLine> lines;
  lines.reserve(logical.size());
  for (const Physical& p : logical) lines.push_back(parse(p));
  return lines;
}

std::string unescape_text(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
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
      raw += value.substr(i++, 2);
    } else if (value[i] == ';') {
      parts.push_back(unescape_text(raw));
      raw.clear();
    } else {
      raw += value[i];
    }
  }
  parts.push_back(unescape_text(raw));
  return parts;
}

}  // namespace interchange
