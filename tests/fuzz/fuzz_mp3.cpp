// MP3 decoding through libmpg123 over our own reader: the first frame, the length from the
// stream's header, reads and seeks.
#include "audio/mp3_decoder.h"
#include "audio_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vc::fuzz::FileBytes file({data, size});
  auto decoder = vc::audio::newMP3Decoder(file);
  if (decoder) vc::fuzz::drivePcm(**decoder, data, size);
  return 0;
}
