#pragma once
// A gain ramp over a number of frames. The operator's fades, the "1s Gap" taper and the crossfade
// each run one; reset() gives the idle value, so no position or length is left behind.
#include <algorithm>

namespace vc::audio {

class Ramp {
 public:
  // Starts again from its first frame, over frames frames.
  void start(double frames) {
    active_ = true;
    pos_ = 0;
    total_ = frames;
  }
  void reset() { *this = Ramp(); }

  bool active() const { return active_; }
  double position() const { return pos_; }
  double total() const { return total_; }
  // Frames left; 0 once over.
  double remaining() const { return total_ > pos_ ? total_ - pos_ : 0; }
  // Share done before the next frame; 1 for a ramp of no length.
  double progress() const { return total_ > 0 ? pos_ / total_ : 1; }
  // True once every frame has been taken.
  bool over() const { return pos_ >= total_; }

  // The envelope's gain for the next frame (held at the end past it), then one frame on.
  template <class Envelope>
  double nextGain(Envelope envelope) {
    const double g = envelope(std::min(progress(), 1.0));
    pos_ += 1;
    return g;
  }
  // One frame on, for a ramp whose gains are computed elsewhere.
  void step() { pos_ += 1; }

 private:
  bool active_ = false;
  double pos_ = 0, total_ = 0;
};

}  // namespace vc::audio
