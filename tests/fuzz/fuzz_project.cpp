// The project file reader with its migrations and defaults. What it accepts must write back and
// read again to the same file: a project opened and saved loses nothing the second time.
#include "app/project_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/w/Anna_Ben/Anna_Ben.vcq.json";
  auto project = vc::app::decodeWeddingProject(vc::fuzz::asText(data, size), path);
  if (!project) return 0;
  vc::app::applyProjectFileDefaults(*project, path);
  const std::string written = vc::app::encodeWeddingProject(*project);
  auto again = vc::app::decodeWeddingProject(written, path);
  VC_FUZZ_CHECK(again.has_value());
  vc::app::applyProjectFileDefaults(*again, path);
  VC_FUZZ_CHECK(vc::app::encodeWeddingProject(*again) == written);
  return 0;
}
