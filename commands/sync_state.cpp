/*
 * Turns the remembered sync state into text and back. Each file or contact becomes one line of
 * tab-separated fields, with names and event records in hex, between a fixed header and a closing
 * line that carries a digest of everything before it. Reading checks the header and digest first
 * and then each line, and gives up the whole state at the first thing that does not fit, so a
 * caller gets a complete state or none.
 */
#include "commands/sync_state.h"

#include <charconv>
#include <span>

namespace commands {

namespace {

// Compared whole, newline included, so a text with any other number after "state" is refused. A
// change to the line layout needs a new number here.
constexpr std::string_view kHeader = "kalendro sync state 1\n";
constexpr std::string_view kEnd = "end ";
constexpr char kHex[] = "0123456789abcdef";

// Names and descriptions may hold any byte but NUL and '/': hex keeps the lines plain.
std::string hex(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Plain char may be signed; without the cast a byte such as 0xE9 could shift to a negative
    // index. As unsigned it gives 14 and 9, hence "e9".
    const auto b = static_cast<unsigned char>(c);
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

// Reverses `hex`. An odd length or a character that is no hex digit gives nullopt; empty text
// gives an empty string.
std::optional<std::string> unhex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    // The end has to be checked as well: "4g" parses as 4 without an error but stops after one
    // character.
    if (ec != std::errc() || end != text.data() + i + 2) return std::nullopt;
    bytes += static_cast<char>(value);
  }
  return bytes;
}

std::string record_hex(const eventfile::EventRecord& record) {
  const auto bytes = eventfile::encode(record);
  return hex({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

std::optional<eventfile::EventRecord> record_of(std::string_view text) {
  const auto bytes = unhex(text);
  // The fixed-size span below requires exactly this many bytes, so the length is settled before it
  // is made.
  if (!bytes || bytes->size() != eventfile::kRecordSize) return std::nullopt;
  return eventfile::decode(std::span<const std::uint8_t, eventfile::kRecordSize>(
      reinterpret_cast<const std::uint8_t*>(bytes->data()), eventfile::kRecordSize));
}

// Takes the field only if all of it is a number that fits the type: "12x", an empty field and an
// overflowing value all give nullopt.
template <typename Number>
std::optional<Number> number_of(std::string_view text, int base = 10) {
  Number value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Empty fields are kept and there is at least one field even for an empty line, so f[0] can be
// read without a check. The views point into the caller's text.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// Four fields in the order `read_stamp` expects them; the two must change together.
std::string stamp_fields(const FileStamp& stamp, std::uint64_t digest) {
  return std::to_string(stamp.size) + '\t' + std::to_string(stamp.modified_ns) + '\t' +
         std::to_string(stamp.inode) + '\t' + std::to_string(digest);
}

// Reads f[at] to f[at + 3] without a bounds check, so the caller makes sure of the field count
// first. The outputs are set only when all four parse.
bool read_stamp(const std::vector<std::string_view>& f, std::size_t at, FileStamp& stamp,
                std::uint64_t& digest) {
  const auto size = number_of<std::uint64_t>(f[at]);
  const auto modified = number_of<std::int64_t>(f[at + 1]);
  const auto inode = number_of<std::uint64_t>(f[at + 2]);
  const auto sum = number_of<std::uint64_t>(f[at + 3]);
  if (!size || !modified || !inode || !sum) return false;
  stamp = {*size, *modified, *inode};
  digest = *sum;
  return true;
}

}  // namespace

std::uint64_t digest_of(std::string_view bytes) {
  // FNV-1a: stable across builds and hosts, which the state outlives.
  std::uint64_t h = 0xcbf29ce484222325ull;
  // The cast keeps bytes above 127 from being sign-extended into the upper bits. The product wraps
  // modulo 2^64, as is defined for unsigned numbers.
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  return h;
}

std::string encode_state(const SyncState& state) {
  std::string text(kHeader);
  for (const SyncedFile& f : state.files) {
    text.append("F\t").append(hex(f.name)).append("\t").append(stamp_fields(f.stamp, f.digest));
    text.append("\t").append(record_hex(f.event)).append("\n");
  }
  for (const SyncedContact& c : state.contacts) {
    text.append("C\t").append(hex(c.folder)).append("\t").append(hex(c.name)).append("\t");
    text.append(stamp_fields(c.stamp, c.digest));
    // A contact without events ends after its digest, with 7 fields; each event adds one more.
    for (const eventfile::EventRecord& e : c.events) text.append("\t").append(record_hex(e));
    text.append("\n");
  }
  const std::uint64_t digest = digest_of(text);
  text.append(kEnd).append(std::to_string(digest)).append("\n");
  return text;
}

std::optional<SyncState> decode_state(std::string_view text) {
  if (!text.starts_with(kHeader) || !text.ends_with('\n')) return std::nullopt;
  // Starts before the final newline to find the one that precedes the closing line. A text of the
  // header alone has no such newline and is refused.
  const std::size_t last = text.rfind('\n', text.size() - 2);
  if (last == std::string_view::npos) return std::nullopt;
  const std::string_view body = text.substr(0, last + 1);
  const std::string_view end = text.substr(last + 1, text.size() - last - 2);
  // A closing number that does not parse is an empty optional, which is unequal to any digest, so
  // it fails here too.
  if (!end.starts_with(kEnd) ||
      number_of<std::uint64_t>(end.substr(kEnd.size())) != digest_of(body))
    return std::nullopt;
  SyncState state;
  for (std::size_t start = kHeader.size(); start < body.size();) {
    // The body ends in a newline, so one is always found.
    const std::size_t nl = body.find('\n', start);
    const std::vector<std::string_view> f = fields_of(body.substr(start, nl - start));
    start = nl + 1;
    // Tag, name, four stamp fields and the event make 7. The count is checked before any field
    // past the first is read.
    if (f[0] == "F" && f.size() == 7) {
      SyncedFile file;
      const auto name = unhex(f[1]);
      const auto event = record_of(f[6]);
      if (!name || !event || !read_stamp(f, 2, file.stamp, file.digest)) return std::nullopt;
      file.name = *name;
      file.event = *event;
      state.files.push_back(std::move(file));
    } else if (f[0] == "C" && f.size() >= 7) {
      SyncedContact contact;
      const auto folder = unhex(f[1]);
      const auto name = unhex(f[2]);
      if (!folder || !name || !read_stamp(f, 3, contact.stamp, contact.digest)) return std::nullopt;
      contact.folder = *folder;
      contact.name = *name;
      for (std::size_t i = 7; i < f.size(); ++i) {
        const auto event = record_of(f[i]);
        if (!event) return std::nullopt;
        contact.events.push_back(*event);
      }
      state.contacts.push_back(std::move(contact));
    } else {
      return std::nullopt;
    }
  }
  return state;
}

}  // namespace commands
