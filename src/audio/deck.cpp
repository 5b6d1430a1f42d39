/*
 * Opens a track, decodes it ahead into the ring and finds where its audible sound begins and ends.
 * An open seeks if asked, builds the resampling stream over the decoder and fills the ring, then
 * may skip leading silence and fill again. Filling runs until the target is buffered or the source
 * ends; the end triggers one backward scan that sets the trimmed tail and the fade-out flag.
 * readIdx and writeIdx only grow, and the mask turns them into ring slots.
 */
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
  // The stream works through a plain pointer to the decoder or ownedSource_, so it goes first.
  // Without a stream, a later fillLookahead returns at once.
  stream.reset();
  decoder.reset();
  ownedSource_.reset();
  if (file) {
    file->Close();
    file.reset();
  }
}

void pcmDeck::append(const uint8_t* bytes, int64_t frames) {
  const int64_t w = writeIdx.load(std::memory_order_relaxed);
  const int64_t slot = w & (kDeckBufferFrames - 1);
  // The caller must have room for the frames. A block crossing the ring's end is split: 4096
  // frames at slot 1048000 put 576 there and 3520 at slot 0.
  const int64_t first = std::min(frames, kDeckBufferFrames - slot);
  std::memcpy(buf.get() + slot * 2, bytes, static_cast<size_t>(first) * 4);
  if (first < frames) std::memcpy(buf.get(), bytes + first * 4, static_cast<size_t>(frames - first) * 4);
  // Published after the copy, so a consumer that sees the new index also sees the samples.
  writeIdx.store(w + frames, std::memory_order_release);
}

void pcmDeck::fillLookahead(int64_t target) {
  if (srcEOF.load(std::memory_order_relaxed) || !stream) return;
  for (;;) {
    const int64_t buffered = bufferedFrames();
    if (buffered > target - 1) return;
    const int64_t room = kDeckBufferFrames - buffered;
    if (room <= 0) return;
    // Capped by the free room, so a read can't overwrite frames that are still unplayed.
    size_t want = static_cast<size_t>(std::min<int64_t>(room * 4, kDeckReadChunkBytes));
    ReadResult r = stream->Read(std::span<uint8_t>(rawChunk.get(), want));
    int64_t frames = static_cast<int64_t>(r.bytes / 4);
    if (frames > 0) append(rawChunk.get(), frames);
    // Decoding errors after opening end the track: it plays out what it has.
    bool ended = r.eof() || (r.failed() && r.bytes == 0) || (!r.failed() && r.bytes == 0);
    // A read that fails but still delivers bytes doesn't end the track; the next read decides.
    if (ended) {
      scanTrailingSilenceAndFade();
      srcEOF.store(true, std::memory_order_release);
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
double windowLevel(std::span<const int16_t> buf, int64_t mask, int64_t from, int64_t to) {
  if (to <= from) return 0;
  double sum = 0;
  for (int64_t i = from; i < to; ++i) {
    const size_t at = static_cast<size_t>((i & mask) * 2);
    double l = buf[at];
    double r = buf[at + 1];
    sum += (l * l + r * r) / 2;
  }
  return std::sqrt(sum / static_cast<double>(to - from));
}

}  // namespace

bool detectNaturalStudioFadeOut(std::span<const int16_t> buf, int64_t readIdx, int64_t end, int64_t mask) {
  int64_t n = end - readIdx;
  if (n <= kFadeMinFrames) return false;
  int64_t a = n < kFadeRefSpanFrames ? n / 2 : kFadeTailFrames;
  double tail = windowLevel(buf, mask, end - a, end);
  double lastHalf = windowLevel(buf, mask, std::max(end - kFadeLastHalfSecond, readIdx), end);
  // For 10 s of audio the tail is 8.5 to 10 s and the reference 4 to 7 s. For 3.5 s, a reference
  // ending 3 s before the end would have under 1 s, so it ends where the tail starts and covers 0
  // to 2 s.
  int64_t refEnd = end - kFadeRefSpanFrames >= readIdx + kFadeRefMinFrames ? end - kFadeRefSpanFrames : end - a;
  int64_t refStart = std::max(refEnd - kFadeRefSpanFrames, readIdx);
  double ref = windowLevel(buf, mask, refStart, refEnd);
  return lastHalf < kQuietEndingLevel || (ref > 0 && tail < kFadeTailRatio * ref);
}

void pcmDeck::scanTrailingSilenceAndFade() {
  if (tailReady) return;
  tailReady = true;
  // Frames before the consumer's position may be played already but are not overwritten: only
  // this thread writes.
  const int64_t r = readIdx.load(std::memory_order_acquire);
  const int64_t w = writeIdx.load(std::memory_order_relaxed);
  for (int64_t i = w - 1; i >= r; --i) {
    const int16_t* f = frameAt(i);
    if (!isSilentFrame(f[0], f[1])) {
      // The cap at w keeps the pad within written frames. The fade test ends at i + 1, so trailing
      // silence can't pass for a fade.
      trimmedTailEnd = std::min(w, i + kTailPadFrames);
      hasNaturalFadeOut = detectNaturalStudioFadeOut({buf.get(), static_cast<size_t>(kDeckBufferSamples)}, r, i + 1,
                                                     kDeckBufferFrames - 1);
      return;
    }
  }
  trimmedTailEnd = r;  // nothing audible remains
  hasNaturalFadeOut = true;
}

// Moves readIdx and also fills, acting as consumer and producer at once, so no other thread may
// use the deck yet. The budget limits the whole skip to 15 s across refills.
void pcmDeck::skipLeadingDeadAir() {
  int64_t budget = kLookaheadFrames;
  for (;;) {
    int64_t r = readIdx.load(std::memory_order_relaxed);
    if (writeIdx.load(std::memory_order_relaxed) == r) {
      if (srcEOF) return;
      fillLookahead();
      if (writeIdx.load(std::memory_order_relaxed) == r) return;
    }
    const int64_t w = writeIdx.load(std::memory_order_relaxed);
    int64_t first = -1;
    for (int64_t i = r; i < w; ++i) {
      const int16_t* f = frameAt(i);
      if (!isSilentFrame(f[0], f[1])) {
        first = i;
        break;
      }
    }
    if (first >= 0) {
      // With r at 0 and the first audible frame at 10000, 220 frames of lead-in stay and 9780 are
      // skipped. An audible frame at 100 skips nothing.
      int64_t skip = std::min(std::max(first - kLeadPadFrames, r) - r, budget);
      readIdx.store(r + skip, std::memory_order_relaxed);
      playedFrames += skip;
      return;
    }
    int64_t buffered = w - r;
    // A fill may overshoot its target by part of a read, so the buffer can hold more silence than
    // the budget allows.
    if (budget < buffered) {
      readIdx.store(r + budget, std::memory_order_relaxed);
      playedFrames += budget;
      return;
    }
    // All silent: drop what is buffered and decode on.
    playedFrames += buffered;
    budget -= buffered;
    readIdx.store(w, std::memory_order_relaxed);
    if (srcEOF) {
      // The scan found nothing audible and left the tail at the old read position; it moves along
      // with readIdx.
      trimmedTailEnd = w;
      return;
    }
    fillLookahead();
  }
}

DeckFrame pcmDeck::nextFrame(bool stopAtTrimmedTail) {
  if (!srcEOF.load(std::memory_order_relaxed) && bufferedFrames() < kRefillThresholdFrames) fillLookahead();
  return takeFrame(stopAtTrimmedTail);
}

namespace {

// Steps 4 and 5 of an open, shared by file decks and decks over a bare source.
void startDeck(pcmDeck& d, PcmSource* src, int rate, bool skipDeadAir) {
  d.stream = std::make_unique<pcmStream>(src, rate);
  d.fillLookahead();
  if (skipDeadAir) {
    d.skipLeadingDeadAir();
    // Replaces the frames the skip used up, so the deck starts with a full look-ahead.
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
    // Replaces startSec: a 60 s track starts at 20 s, a 30 s track at 6 s, and one of unknown
    // length at 0.
    start = duration == 0 ? 0 : duration >= kIntroLoopLongTrackSec ? kIntroLoopLongStartSec : kIntroLoopStartShare * duration;
  }
  if (!std::isfinite(start)) start = 0;

  int64_t passed = 0;
  if (start > 0) {
    int64_t target = static_cast<int64_t>(static_cast<double>(rate) * start) * 4;
    if (length > 0 && length < target) target = length;
    // Seeks land on a whole 4-byte frame even when the length that capped the target isn't a
    // multiple of four; otherwise channels could swap.
    target &= ~int64_t{3};
    auto reached = dec.Seek(target, kSeekStart);
    if (!reached) {
      opened->decoder.reset();
      opened->file->Close();
      return std::unexpected(reached.error());
    }
    // Source bytes become engine-rate frames, counted from where the seek really landed: 1920000
    // bytes at 48 kHz are 10 s, or 441000 frames.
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
  // A deck opened further into the track keeps its exact position, even if silence follows.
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
