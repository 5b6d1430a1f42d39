#pragma once
// Cameo Multi FX Bar EZ (36 channels): four six-emitter pars, two derbies and a white strobe bar.
#include "dmx/fixture_profile.h"

namespace vc::dmx::profiles {

class CameoMultiFXBarProfile final : public FixtureProfile {
 public:
  CameoMultiFXBarProfile();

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
