#include "audio/deck.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace vc::audio {

static_assert(std::endian::native == std::endian::little, "decoded frames are copied as little-endian");

pcmDeck::pcmDeck()
    : buf(new int16_t[kDeckBufferSamples]), rawChunk(new uint8_t[kDeckReadChunkBytes]) {}

pcmDeck::~pcmDeck() { close(); }

void pcmDeck::close() {
  stream.reset();
  decoder.reset();
  ownedSource_.reset();
  if (file) {
    file->Close();
    file.reset();
  }
}

void pcmDeck::compact() {
  int64_t n = writeIdx - readIdx;
  if (readIdx > 0 && n > 0) std::memmove(buf.get(), buf.get() + readIdx * 2, static_cast<size_t>(n) * 4);
  trimmedTailEnd = std::max<int64_t>(0, trimmedTailEnd - readIdx);
  readIdx = 0;
  writeIdx = n;
}

void pcmDeck::fillLookahead(int64_t target) {
  if (srcEOF || !stream) return;
  if (readIdx > 0 && writeIdx > target - 1) compact();
  while (writeIdx - readIdx <= target - 1) {
    int64_t room = kDeckBufferFrames - writeIdx;
    if (room <= 0) {
      compact();
      room = kDeckBufferFrames - writeIdx;
      if (room <= 0) return;
    }
    size_t want = static_cast<size_t>(std::min<int64_t>(room * 4, kDeckReadChunkBytes));
    ReadResult r = stream->Read(std::span<uint8_t>(rawChunk.get(), want));
    int64_t frames = static_cast<int64_t>(r.bytes / 4);
    if (frames > 0) {
      std::memcpy(buf.get() + writeIdx * 2, rawChunk.get(), static_cast<size_t>(frames) * 4);
      writeIdx += frames;
    }
    // Decoding errors after opening end the track: it plays out what it has.
    bool ended = r.eof() || (r.failed() && r.bytes == 0) || (!r.failed() && r.bytes == 0);
    if (ended) {
      srcEOF = true;
      scanTrailingSilenceAndFade();
      return;
    }
  }
}

bool isSilentFrame(int16_t left, int16_t right) {
  auto mag = [](int16_t v) { return v == INT16_MIN ? 32767 : (v < 0 ? -v : v); };
  return mag(left) < kSilenceThreshold && mag(right) < kSilenceThreshold;
}

namespace {

// Root of the mean over the frames [from, to) of (L² + R²) / 2, in raw sample units.
double windowLevel(std::span<const int16_t> buf, int64_t from, int64_t to) {
  if (to <= from) return 0;
  double sum = 0;
  for (int64_t i = from; i < to; ++i) {
    double l = buf[static_cast<size_t>(i * 2)];
    double r = buf[static_cast<size_t>(i * 2 + 1)];
    sum += (l * l + r * r) / 2;
  }
  return std::sqrt(sum / static_cast<double>(to - from));
}

}  // namespace

bool detectNaturalStudioFadeOut(std::span<const int16_t> buf, int64_t readIdx, int64_t end) {
  int64_t n = end - readIdx;
  if (n <= kFadeMinFrames) return false;
  int64_t a = n < kFadeRefSpanFrames ? n / 2 : kFadeTailFrames;
  double tail = windowLevel(buf, end - a, end);
  double lastHalf = windowLevel(buf, std::max(end - kFadeLastHalfSecond, readIdx), end);
  int64_t refEnd = end - kFadeRefSpanFrames >= readIdx + kFadeRefMinFrames ? end - kFadeRefSpanFrames : end - a;
  int64_t refStart = std::max(refEnd - kFadeRefSpanFrames, readIdx);
  double ref = windowLevel(buf, refStart, refEnd);
  return lastHalf < kQuietEndingLevel || (ref > 0 && tail < kFadeTailRatio * ref);
}

void pcmDeck::scanTrailingSilenceAndFade() {
  if (tailReady) return;
  tailReady = true;
  const int16_t* s = buf.get();
  for (int64_t i = writeIdx - 1; i >= readIdx; --i) {
    if (!isSilentFrame(s[i * 2], s[i * 2 + 1])) {
      trimmedTailEnd = std::min(writeIdx, i + kTailPadFrames);
      hasNaturalFadeOut = detectNaturalStudioFadeOut(samples(), readIdx, i + 1);
      return;
    }
  }
  trimmedTailEnd = readIdx;  // nothing audible remains
  hasNaturalFadeOut = true;
}

void pcmDeck::skipLeadingDeadAir() {
  int64_t budget = kLookaheadFrames;
  const int16_t* s = buf.get();
  for (;;) {
    if (writeIdx == readIdx) {
      if (srcEOF) return;
      fillLookahead();
      if (writeIdx == readIdx) return;
    }
    int64_t first = -1;
    for (int64_t i = readIdx; i < writeIdx; ++i) {
      if (!isSilentFrame(s[i * 2], s[i * 2 + 1])) {
        first = i;
        break;
      }
    }
    if (first >= 0) {
      int64_t skip = std::min(std::max(first - kLeadPadFrames, readIdx) - readIdx, budget);
      readIdx += skip;
      playedFrames += skip;
      return;
    }
    int64_t buffered = writeIdx - readIdx;
    if (budget < buffered) {
      readIdx += budget;
      playedFrames += budget;
      return;
    }
    playedFrames += buffered;
    budget -= buffered;
    readIdx = writeIdx = 0;
    if (srcEOF) {
      trimmedTailEnd = 0;
      return;
    }
    fillLookahead();
  }
}

DeckFrame pcmDeck::nextFrame(bool stopAtTrimmedTail) {
  if (!srcEOF && writeIdx - readIdx < kRefillThresholdFrames) fillLookahead();
  int64_t end = stopAtTrimmedTail && srcEOF ? trimmedTailEnd : writeIdx;
  if (readIdx >= end) return {};
  DeckFrame f{buf[readIdx * 2], buf[readIdx * 2 + 1], true};
  ++readIdx;
  ++playedFrames;
  return f;
}

namespace {

// Steps 4 and 5 of an open, shared by file decks and decks over a bare source.
void startDeck(pcmDeck& d, PcmSource* src, int rate, bool skipDeadAir) {
  d.stream = std::make_unique<pcmStream>(src, rate);
  d.fillLookahead();
  if (skipDeadAir) {
    d.skipLeadingDeadAir();
    d.fillLookahead();
  }
}

}  // namespace

Result<std::unique_ptr<pcmDeck>> openPCMDeckCustom(const std::string& path, const std::string& title,
                                                   bool introLoopStart, bool skipDeadAir, double startSec) {
  auto opened = openTrackDecoder(path);
  if (!opened) return std::unexpected(opened.error());
  trackDecoder& dec = *opened->decoder;
  int rate = dec.SampleRate();
  if (rate <= 0) rate = kEngineRate;
  int64_t length = dec.Length();
  double duration = length > 0 ? static_cast<double>(length) / (static_cast<double>(rate) * 4) : 0;

  double start = startSec;
  if (introLoopStart) {
    start = duration == 0 ? 0 : duration >= kIntroLoopLongTrackSec ? kIntroLoopLongStartSec : kIntroLoopStartShare * duration;
  }
  if (!std::isfinite(start)) start = 0;

  int64_t passed = 0;
  if (start > 0) {
    int64_t target = static_cast<int64_t>(static_cast<double>(rate) * start) * 4;
    if (length > 0 && length < target) target = length;
    target &= ~int64_t{3};
    auto reached = dec.Seek(target, kSeekStart);
    if (!reached) {
      opened->decoder.reset();
      opened->file->Close();
      return std::unexpected(reached.error());
    }
    passed = static_cast<int64_t>(static_cast<double>(*reached) / (static_cast<double>(rate) * 4) * kEngineRate);
  }

  std::unique_ptr<pcmDeck> d(new pcmDeck());
  d->path = path;
  d->title = title;
  d->file = std::move(opened->file);
  d->decoder = std::move(opened->decoder);
  d->sampleRate = rate;
  d->durationSec = duration;
  d->playedFrames = passed;
  startDeck(*d, d->decoder.get(), rate, skipDeadAir && start == 0);
  return d;
}

Result<std::unique_ptr<pcmDeck>> newPCMDeckFromSource(std::unique_ptr<PcmSource> src, bool skipDeadAir) {
  if (!src) return fail("no audio source");
  int rate = src->SampleRate();
  if (rate <= 0) rate = kEngineRate;
  int64_t length = src->Length();
  std::unique_ptr<pcmDeck> d(new pcmDeck());
  d->sampleRate = rate;
  d->durationSec = length > 0 ? static_cast<double>(length) / (static_cast<double>(rate) * 4) : 0;
  d->ownedSource_ = std::move(src);
  startDeck(*d, d->ownedSource_.get(), rate, skipDeadAir);
  return d;
}

}  // namespace vc::audio
