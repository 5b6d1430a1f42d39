// The playlist address parser and the section-source texts. A canonical address reads back as
// itself.
#include "fuzz_support.h"
#include "spotify/playlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = vc::fuzz::asText(data, size);
  (void)vc::spotify::NormalizeSourceMode(text);
  (void)vc::spotify::cleanSpotifyID(text);
  auto uri = vc::spotify::ParsePlaylistURI(text);
  if (uri && !uri->empty()) {
    auto again = vc::spotify::ParsePlaylistURI(*uri);
    VC_FUZZ_CHECK(again.has_value() && *again == *uri);
  }
  return 0;
}
