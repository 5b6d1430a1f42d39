#pragma once
// The two 18-channel Dotz TPar systems (ADJ Dotz TPar System and Eliminator Dotz TPar System
// Plus): the same channel layout, one frame builder and one preview decoder; they differ only in
// their catalogue entry.
#include <string_view>

#include "dmx/fixture_profile.h"

namespace vc::dmx::profiles {

// Any thread. Four RGB COB pars, master dimmer, strobe; programme channels 15-18 stay 0.
Universe buildDotzTPar18ChFrame(const SceneState& state);
// Any thread. The preview of either system, carrying the given profile id.
BarPreview decodeDotzTPar18ChPreview(const Universe& universe, int startAddress, std::string_view profileID,
                                     double animPhase, double brightness);

class DotzTPar18ChProfile final : public FixtureProfile {
 public:
  enum class Maker { ADJ, Eliminator };
  explicit DotzTPar18ChProfile(Maker maker);

  // Any thread.
  Universe BuildDMXFrame(const SceneState& state) const override;
  // Any thread.
  BarPreview DecodePreview(const Universe& universe, int startAddress, double derby1Angle, double derby2Angle,
                           double laserAngle, double animPhase, double brightness) const override;
  // Any thread.
  std::span<const int> LaserOffsets() const override { return {}; }
  // Any thread.
  const FixtureMetadata& Meta() const override { return meta_; }
  // Any thread.
  std::span<const int> SnapOffsets() const override { return {}; }

 private:
  FixtureMetadata meta_;
};

}  // namespace vc::dmx::profiles
