#pragma once
// The real lighting controller behind the core's LightingEngine face.
#include "app/engines.h"
#include "dmx/controller.h"

namespace vc::app {

class LightingAdapter final : public LightingEngine {
 public:
  explicit LightingAdapter(vc::dmx::Controller& c) : c_(c) {}
  void SetAudioFeed(AudioFeed feed) override { c_.SetAudioFeed(std::move(feed)); }
  void Start() override { c_.Start(); }
  void Close() override { c_.Close(); }
  vc::dmx::Controller* controller() override { return &c_; }

 private:
  vc::dmx::Controller& c_;
};

}  // namespace vc::app
