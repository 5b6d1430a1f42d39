/*
 * Works out a track's extension, title, rate and duration. The playable test and the title share
 * one backward search, so they agree on where the extension begins.
 */
#include "audio/probe.h"

#include "audio/decoder.h"
#include "common/path_clean.h"
#include "common/strings.h"

namespace vc::audio {

namespace {

std::string_view rawExtension(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    if (c == '/' || c == '\\') break;
    if (c == '.') return path.substr(i - 1);
  }
  return {};
}

}  // namespace

std::string audioExtension(std::string_view path) { return toLowerAscii(rawExtension(path)); }

bool IsSupportedAudio(std::string_view path) {
  std::string ext = audioExtension(path);
  return ext == ".mp3" || ext == ".wav";
}

std::string titleFromPath(std::string_view path) {
  std::string base = pathBase(path);
  std::string_view ext = rawExtension(path);
  // Compares the extension in its original case: "Song.MP3" gives "Song", where a lower-cased
  // ".mp3" would not match.
  if (!ext.empty() && std::string_view(base).ends_with(ext)) base.resize(base.size() - ext.size());
  return base;
}

Result<Track> ProbeAudio(const std::string& path) {
  auto opened = openTrackDecoder(path);
  if (!opened) return std::unexpected(opened.error());
  int rate = opened->decoder->SampleRate();
  int64_t length = opened->decoder->Length();
  opened->decoder.reset();
  opened->file->Close();

  Track t;
  t.Path = path;
  t.Title = titleFromPath(path);
  // The fallback rate also keeps the division below from being by zero.
  t.SampleRate = rate > 0 ? rate : 44100;
  // Length is in bytes, 4 per stereo frame: 1764000 at 44100 Hz gives 10 s.
  t.DurationSec = length > 0 ? static_cast<double>(length) / (static_cast<double>(t.SampleRate) * 4) : 0;
  return t;
}

}  // namespace vc::audio
