// The WAV chunk walker and decoder over a file's bytes.
#include "audio/wav_decoder.h"
#include "audio_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vc::fuzz::FileBytes file({data, size});
  auto decoder = vc::audio::newWAVDecoder(file);
  if (decoder) vc::fuzz::drivePcm(**decoder, data, size);
  return 0;
}
