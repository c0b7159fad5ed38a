#include "interchange/json_string.h"

#include <nlohmann/json.hpp>

namespace interchange {

namespace {

// The serializer's output, appended to a string that is emptied for each text. The library
// offers a serializer only behind its adapter type; dump() would make both afresh each time.
class StringOutput : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  void write_character(char c) override { bytes.push_back(c); }
  void write_characters(const char* s, std::size_t length) override { bytes.append(s, length); }
  std::string bytes;
};

}  // namespace

struct JsonString::State {
  std::shared_ptr<StringOutput> output = std::make_shared<StringOutput>();
  nlohmann::detail::serializer<nlohmann::json> serializer{output, ' '};
  nlohmann::json value = std::string();
};

JsonString::JsonString()
    : state_(std::make_unique<State>()), text_(&state_->value.get_ref<std::string&>()) {}

JsonString::~JsonString() = default;

std::string_view JsonString::quoted() {
  state_->output->bytes.clear();
  state_->serializer.dump(state_->value, false, false, 0);
  return state_->output->bytes;
}

std::string_view JsonString::quoted(std::string_view utf8) {
  text().assign(utf8);
  return quoted();
}

}  // namespace interchange
