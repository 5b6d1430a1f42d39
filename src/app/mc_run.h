#pragma once
// The MC introduction run's state: the current slide among the included rows and the play in
// progress (the row whose clip the run plays, and whether the run switched talk-over on for it).
// A value under the application lock; the commands in app_mc_run.cpp decide what happens and
// change it only through these verbs. Not thread-safe on its own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace vc::app {

struct McRun {
  // Read by the snapshot.
  int64_t IntroSlideIndex = 0;  // 0-based among the included rows
  std::string IntroPlayingID;   // empty: no clip of the run plays
  bool IntroOwnsTalkOver = false;

  // A play's number: a clip-ended callback of any other play (stopped, replaced, an earlier play
  // of the same row) finds it no longer current and does nothing.
  struct Play {
    uint64_t seq = 0;
    bool duck = false;  // switch talk-over on now
  };

  // count is the number of included rows. The slide brought within them (0 when there are none).
  int64_t slideWithin(size_t count) const {
    return count == 0 ? 0 : std::clamp<int64_t>(IntroSlideIndex, 0, static_cast<int64_t>(count) - 1);
  }
  // Keeps the slide within the rows; returns it.
  int64_t clampSlide(size_t count) { return IntroSlideIndex = slideWithin(count); }
  // One slide on when there is a next row, one back when above the first.
  void slideOn(size_t count) {
    if (IntroSlideIndex + 1 < static_cast<int64_t>(count)) ++IntroSlideIndex;
    clampSlide(count);
  }
  void slideBack(size_t count) {
    if (IntroSlideIndex > 0) --IntroSlideIndex;
    clampSlide(count);
  }
  void firstSlide() { IntroSlideIndex = 0; }

  // rowId becomes the playing row. A clip of the run still playing hands its talk-over on;
  // talk-over switched on by hand stays the operator's.
  Play start(std::string rowId) {
    IntroPlayingID = std::move(rowId);
    playingSeq_ = ++playsStarted_;
    IntroOwnsTalkOver = IntroOwnsTalkOver || !manualTalkOver_;
    return {playingSeq_, IntroOwnsTalkOver};
  }
  bool playing() const { return !IntroPlayingID.empty(); }
  // True while seq names the play in progress.
  bool current(uint64_t seq) const { return seq != 0 && seq == playingSeq_; }
  // Ends the play; returns whether the run owned talk-over (to switch off).
  bool release() {
    const bool owned = IntroOwnsTalkOver;
    IntroPlayingID.clear();
    playingSeq_ = 0;
    IntroOwnsTalkOver = false;
    return owned;
  }
  // Talk-over set by hand is the operator's: the run gives up its claim and, while it is on, takes
  // none for the clips it starts.
  void talkOverSetByHand(bool on) {
    manualTalkOver_ = on;
    IntroOwnsTalkOver = false;
  }

 private:
  uint64_t playingSeq_ = 0;
  uint64_t playsStarted_ = 0;
  bool manualTalkOver_ = false;
};

}  // namespace vc::app
