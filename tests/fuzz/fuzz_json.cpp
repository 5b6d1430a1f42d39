// The strict JSON reader: whole documents and the first value of a request body, then the typed
// field reads the records use.
#include <string>
#include <vector>

#include "common/json_read.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = vc::fuzz::asText(data, size);
  auto doc = vc::json::parseDocument(text);
  auto first = vc::json::parseFirstValue(text);
  // A whole document is also a first value.
  if (doc) VC_FUZZ_CHECK(first.has_value());
  if (first && first->is_object()) {
    for (const auto& [key, value] : first->items()) {
      std::string s;
      int64_t i = 0;
      double d = 0;
      bool b = false;
      std::vector<std::string> list;
      (void)vc::json::readField(*first, key, s);
      (void)vc::json::readField(*first, key, i);
      (void)vc::json::readField(*first, key, d);
      (void)vc::json::readField(*first, key, b);
      (void)vc::json::readField(*first, key, list);
      (void)value;
    }
  }
  return 0;
}
