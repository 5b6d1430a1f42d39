// The settings reader with its clamps. What it reads must write back and read again to the same
// file.
#include "app/settings_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bool failed = false;
  const vc::app::AppSettings settings = vc::app::decodeAppSettings(vc::fuzz::asText(data, size), &failed);
  const std::string written = vc::app::encodeAppSettings(settings);
  bool againFailed = false;
  const vc::app::AppSettings again = vc::app::decodeAppSettings(written, &againFailed);
  VC_FUZZ_CHECK(!againFailed);
  VC_FUZZ_CHECK(vc::app::encodeAppSettings(again) == written);
  return 0;
}
