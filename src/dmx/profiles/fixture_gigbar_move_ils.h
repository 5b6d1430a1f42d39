#pragma once
// Chauvet DJ GigBAR Move + ILS in its two channel modes: 51 channels (current firmware, the
// default fixture) and 50 channels (earlier firmware: no laser pattern channel, heads one earlier).
#include "dmx/fixture_profile.h"

namespace vc::dmx::profiles {

class GigbarMoveIlsProfile final : public FixtureProfile {
 public:
  enum class Mode { Ch51, Ch50 };
  explicit GigbarMoveIlsProfile(Mode mode);

  // Any thread.
  Universe BuildDMXFrame(const SceneState& state) const override;
  // Any thread.
  BarPreview DecodePreview(const Universe& universe, int startAddress, double derby1Angle, double derby2Angle,
                           double laserAngle, double animPhase, double brightness) const override;
  // Any thread.
  std::span<const int> LaserOffsets() const override;
  // Any thread.
  const FixtureMetadata& Meta() const override { return meta_; }
  // Any thread.
  std::span<const int> SnapOffsets() const override;

 private:
  Mode mode_;
  int channels_;
  int head1_;  // first channel of moving head 1; head 2 follows nine channels later
  FixtureMetadata meta_;
};

}  // namespace vc::dmx::profiles
