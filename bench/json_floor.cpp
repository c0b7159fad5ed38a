// The limit of a JSON import: nlohmann-json, the library Kalendro's JSON reader is built on,
// parsing the same file and nothing more.
//   json_floor sax FILE   every token handed to a handler that keeps nothing (the reader's
//                         own way of reading, without its checks or its events)
//   json_floor dom FILE   the whole file parsed into a json value
// Prints the number of values seen; exit 1 when the file is not JSON.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using Json = nlohmann::json;

struct Count : nlohmann::json_sax<Json> {
  std::size_t values = 0;
  bool null() override { return ++values; }
  bool boolean(bool) override { return ++values; }
  bool number_integer(number_integer_t) override { return ++values; }
  bool number_unsigned(number_unsigned_t) override { return ++values; }
  bool number_float(number_float_t, const string_t&) override { return ++values; }
  bool string(string_t&) override { return ++values; }
  bool binary(binary_t&) override { return ++values; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: json_floor sax|dom FILE\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (std::string(argv[1]) == "dom") {
    const Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) return 1;
    std::printf("%zu values\n", value.size());
    return 0;
  }
  Count count;
  if (!Json::sax_parse(text, &count)) return 1;
  std::printf("%zu values\n", count.values);
  return 0;
}
