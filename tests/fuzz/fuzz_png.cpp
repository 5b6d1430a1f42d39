// The graphic upload's PNG check: only a body that starts with the PNG signature and ends with the
// IEND chunk reaches the stored graphic; anything else is refused with 400.
#include <string>

#include "fuzz_support.h"
#include "server_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vc::fuzz::ServerWorld& world = *new vc::fuzz::ServerWorld;
  const std::string bytes(vc::fuzz::asText(data, size));
  bool stored = false;
  world.actions.SaveGeneratedFloralPNG = [&](const std::string& png) -> vc::VoidResult {
    VC_FUZZ_CHECK(png == bytes);
    stored = true;
    return {};
  };
  auto handler = world.handler();
  vc::server::HttpRequest req = vc::server::testing::request("POST", "/api/tv/save-generated-graphic");
  vc::server::StringBodyReader body(bytes);
  req.body = &body;
  const auto reply = handler->handle(req);
  const bool whole = vc::server::isCompletePNG(bytes);
  VC_FUZZ_CHECK(stored == whole);
  VC_FUZZ_CHECK(reply.status == (whole ? 200 : 400));
  world.actions.SaveGeneratedFloralPNG = nullptr;
  return 0;
}
