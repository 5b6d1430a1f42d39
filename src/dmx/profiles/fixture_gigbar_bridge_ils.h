#pragma once
// Chauvet DJ GigBAR Bridge ILS (46 channels): two six-emitter wash pars and two moving heads.
#include "dmx/fixture_profile.h"

namespace vc::dmx::profiles {

class GigbarBridgeIlsProfile final : public FixtureProfile {
 public:
  GigbarBridgeIlsProfile();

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
  FixtureMetadata meta_;
};

}  // namespace vc::dmx::profiles
