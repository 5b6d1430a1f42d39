/*
 * Turns a path into an open file and a decoder reading from it, chosen by extension alone, and
 * returns the first error met.
 */
#include "audio/decoder.h"

#include "audio/probe.h"
#include "common/path_clean.h"
#include "common/strings.h"

namespace vc::audio {

Result<OpenedTrack> openTrackDecoder(const std::string& path) {
  std::string ext = audioExtension(path);
  if (ext != ".mp3" && ext != ".wav") {
    return fail("unsupported audio format " + doubleQuoted(ext) + " (expected .mp3 or .wav)");
  }
  auto file = FileSource::Open(path);
  if (!file) return std::unexpected(file.error());
  OpenedTrack t;
  t.file = std::move(*file);
  if (ext == ".mp3") {
    // The decoder is given the heap object, not the pointer in t, so its source keeps its address
    // when t is moved to the caller.
    auto d = newMP3Decoder(*t.file);
    if (!d) {
      t.file->Close();
      return wrapError("decode mp3 " + pathBase(path), d.error());
    }
    t.decoder = std::make_unique<trackDecoder>(std::move(*d));
  } else {
    auto d = newWAVDecoder(*t.file);
    if (!d) {
      t.file->Close();
      return wrapError("decode wav " + pathBase(path), d.error());
    }
    t.decoder = std::make_unique<trackDecoder>(std::move(*d));
  }
  return t;
}

}  // namespace vc::audio
