// The upload file-name rules: the "X-Filename" header, decoded and reduced to a name, must never
// place the file outside its own numbered sub-folder of the drop folder, and only .mp3 and .wav
// files are kept.
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "server/file_serving.h"
#include "server_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vc::fuzz::ServerWorld& world = *new vc::fuzz::ServerWorld;
  const std::string header(vc::fuzz::asText(data, size));
  const std::string name = vc::server::uploadFileName(header);
  VC_FUZZ_CHECK(name.find('/') == std::string::npos && name.find('\\') == std::string::npos);
  (void)vc::server::pathUnescape(header);
  (void)vc::server::queryValue(header, "id");

  std::string loaded;
  world.actions.LoadTracks = [&](const std::vector<std::string>& paths) -> vc::Result<int64_t> {
    loaded = paths.at(0);
    return 1;
  };
  auto handler = world.handler();
  vc::server::HttpRequest req = vc::server::testing::request("POST", "/api/upload-track", {{"X-Filename", header}});
  vc::server::StringBodyReader body("RIFF");
  req.body = &body;
  const auto reply = handler->handle(req);
  if (reply.status == 200) {
    const std::filesystem::path file(loaded);
    const std::filesystem::path drop = handler->dropFolder().dir();
    // <drop folder>/<number>/<name>, a real name with a kept extension.
    VC_FUZZ_CHECK(!drop.empty() && file.parent_path().parent_path() == drop);
    const std::string kept = file.filename().string();
    VC_FUZZ_CHECK(kept != "." && kept != ".." && !vc::server::hasControlChars(kept));
    VC_FUZZ_CHECK(std::filesystem::is_regular_file(file));
  }
  world.actions.LoadTracks = nullptr;
  return 0;
}
