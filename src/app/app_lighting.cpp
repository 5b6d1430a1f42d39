// The console's lighting commands: one controller call each under the application lock (lock order
// application -> lighting), the answer recorded in the settings, the status set from it; files are
// written after the lock is released.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "app/app_state.h"
#include "dmx/color.h"
#include "dmx/controller.h"
#include "dmx/profiles/catalog.h"

namespace vc::app {

namespace {

// Clamping comes before the narrowing cast, which would otherwise wrap: 4294967297 would turn into
// 1 instead of the largest int.
int clampToInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Pads to three digits, so 7 reads d007 and 497 reads d497.
std::string addressLabel(int address) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "d%03d", address);
  return buf;
}

// Any profile not named here gets the six-channel label.
std::string uplightProfileLabel(std::string_view profile) {
  if (profile == "3ch_rgb") return "3-Ch RGB";
  if (profile == "4ch_rgba") return "4-Ch RGBA";
  if (profile == "4ch_rgbw") return "4-Ch RGBW";
  return "6-Ch RGBAW+UV";
}

}  // namespace

// The callers hold mu_ already. Without a controller the scene name is empty.
std::string AppState::activeSceneLocked() {
  auto* c = lights_.controller();
  return c ? c->SettingsSnapshot().ActiveScene : std::string();
}

// A name the controller does not accept leaves the status and the project alone. The status names
// the scene read back from the controller, and the save waits until the lock is released.
void AppState::SetLightingScene(const std::string& name) {
  if (refused()) return;
  bool accepted = false;
  {
    std::lock_guard lk(mu_);
    auto* c = lights_.controller();
    if (!c) return;
    accepted = c->ApplyWeddingSceneWithDefaults(name);
    if (accepted) data_.StatusMessage = "Lights: " + activeSceneLocked();
  }
  if (accepted) autoSaveProjectQuiet();
}

// False means either that the override is now off or that there was nothing to toggle, because
// commands are refused or there is no controller.
bool AppState::ToggleLightingWhiteout() {
  if (refused()) return false;
  std::lock_guard lk(mu_);
  auto* c = lights_.controller();
  if (!c) return false;
  const bool on = c->ToggleWhiteout();
  data_.StatusMessage = on ? "Lights Override: Whiteout (5s)" : "Lights: " + activeSceneLocked();
  return on;
}

bool AppState::ToggleLightingBlackout() {
  if (refused()) return false;
  std::lock_guard lk(mu_);
  auto* c = lights_.controller();
  if (!c) return false;
  const bool on = c->ToggleBlackout();
  // With the override off, the line goes back to the scene that is active.
  data_.StatusMessage = on ? "Lights Override: BLACKOUT" : "Lights: " + activeSceneLocked();
  return on;
}

bool AppState::ToggleLightingFreeze() {
  if (refused()) return false;
  std::lock_guard lk(mu_);
  auto* c = lights_.controller();
  if (!c) return false;
  const bool on = c->ToggleFreeze();
  data_.StatusMessage = on ? "Lights: FROZEN (holding current DMX frame)" : "Lights: " + activeSceneLocked();
  return on;
}

// The value recorded is the one the controller answers with, so settings and lights agree even if
// it limits the request. Without a controller the change yields false, and no project save
// follows.
void AppState::SetLightingBrightness(int64_t value) {
  if (refused()) return;
  const auto changed = changeSettings([&] {
    auto* c = lights_.controller();
    if (!c) return false;
    data_.Settings.DMXBrightness = c->SetMasterBrightness(clampToInt(value));
    return true;
  });
  if (changed && *changed) autoSaveProjectQuiet();
}

void AppState::SetLightingSpeed(int64_t value) {
  if (refused()) return;
  changeSettings([&] {
    auto* c = lights_.controller();
    if (!c) return false;
    data_.Settings.DMXSpeed = c->SetSpeed(clampToInt(value));
    return true;
  });
}

void AppState::SetLightingWashColor(const std::string& hex) {
  if (refused()) return;
  changeSettings([&] {
    auto* c = lights_.controller();
    if (!c) return false;
    const std::string stored = c->SetWashColor(hex);
    data_.Settings.DMXWashColorHex = stored;
    data_.StatusMessage = "Wash color updated: " + stored;
    return true;
  });
}

void AppState::ResetLightingWashColor() {
  // The controller is checked here as well, because the status below would otherwise claim a reset
  // that did not happen.
  if (refused() || !lights_.controller()) return;
  SetLightingWashColor(std::string(vc::dmx::kDefaultColorHex));
  // Set after the color change, whose own status line it replaces.
  setStatus("Wash color reset to Warm Cream (#FFF2D9)");
}

void AppState::SetLightingLasersOff(bool off) {
  if (refused()) return;
  changeSettings([&] {
    auto* c = lights_.controller();
    if (!c) return false;
    const bool stored = c->SetLasersOff(off);
    data_.Settings.DMXLasersOff = stored;
    data_.StatusMessage = stored ? "Lasers OFF safety kill switch enabled" : "Lasers enabled for Dance — Party";
    return true;
  });
}

VoidResult AppState::SetLightingFixtureProfiles(const std::vector<std::string>& ids) {
  if (refused()) return fail(kErrShuttingDown);
  SettingsCopy copy;
  {
    std::lock_guard lk(mu_);
    auto* c = lights_.controller();
    if (!c) return fail("lighting controller unavailable");
    auto list = c->SetActiveFixtureProfiles(ids);
    // A refused list returns before any setting is touched.
    if (!list) return std::unexpected(list.error());
    std::vector<std::string> profiles;
    std::string labels;
    // Two fixtures, A at 1 and B at 17, give "A @ d001 | B @ d017", shown after "2 Fixtures
    // Active: "; a single one is shown after "Light Bar set to ".
    for (const auto& f : *list) {
      profiles.push_back(f.Profile);
      if (!labels.empty()) labels += " | ";
      labels += f.Name + " @ " + addressLabel(f.StartAddress);
    }
    data_.Settings.DMXActiveFixtureIDs = profiles;
    // The single id repeats the first of the list and is empty when the list is.
    data_.Settings.DMXActiveFixtureID = profiles.empty() ? std::string() : profiles.front();
    data_.Settings.DMXFixtures = *list;
    data_.StatusMessage = list->size() == 1 ? "Light Bar set to " + labels
                                            : std::to_string(list->size()) + " Fixtures Active: " + labels;
    // Copied under the lock and written after it, so slow file work does not hold up others
    // waiting for mu_.
    copy = copySettingsLocked();
  }
  writeSettingsCopy(copy);
  return {};
}

VoidResult AppState::SetLightingFixtureProfile(const std::string& id) { return SetLightingFixtureProfiles({id}); }

VoidResult AppState::SetLightingFixtureAddress(const std::string& fixtureID, int64_t address) {
  if (refused()) return fail(kErrShuttingDown);
  auto* c = lights_.controller();
  if (!c) return fail("lighting controller unavailable");
  // The range is that of the fixture being addressed (the controller picks the first fixture for an
  // empty or unknown id), not always the first fixture's.
  const vc::dmx::FixtureMetadata active = c->ActiveFixtureProfile();
  const std::vector<vc::dmx::FixtureConfig> fixtures = c->Fixtures();
  vc::dmx::FixtureMetadata addressed = active;
  // With no fixtures, the active profile's channel count sets the range.
  if (!fixtures.empty()) {
    const auto* target = &fixtures.front();
    for (const auto& f : fixtures) {
      if (!fixtureID.empty() && f.ID == fixtureID) {
        target = &f;
        break;
      }
    }
    addressed = vc::dmx::enrichFixtureMeta(vc::dmx::LookupFixtureProfile(target->Profile).Meta());
  }
  // A fixture takes consecutive channels of the 512 in a DMX universe, so a 16-channel one may
  // start at 497 at the latest and fills 497 to 512. The floor of 1 keeps the range from being
  // empty for an overly large channel count.
  const int highest = std::max(1, 513 - addressed.Channels);
  // Compared as 64-bit, before the cast to int further down, so a huge address cannot wrap into
  // range.
  if (address < 1 || address > highest)
    return fail("starting address must be between 1 and " + std::to_string(highest) + " for " + addressed.DMXModeLabel);

  changeSettings([&] {
    const int stored = c->SetFixtureStartAddress(fixtureID, static_cast<int>(address));
    data_.Settings.DMXActiveFixtureID = active.ID;
    data_.Settings.DMXFixtures = c->Fixtures();
    data_.StatusMessage = addressed.Model + " starting address set to " + addressLabel(stored);
  });
  return {};
}

void AppState::SetLightingUplights(const vc::dmx::UplightSettings& settings) {
  if (refused()) return;
  changeSettings([&] {
    auto* c = lights_.controller();
    if (!c) return false;
    const auto stored = c->SetUplights(settings);
    data_.Settings.DMXUplights = stored;
    // The fade speed is kept in two settings, so both are set from the same answer.
    data_.Settings.UplightFadeSpeed = stored.FadeSpeed;
    data_.StatusMessage = stored.Enabled ? "Uplights ON: " + uplightProfileLabel(stored.Profile) + " @ " +
                                               addressLabel(stored.StartAddress) + " (" +
                                               std::to_string(stored.Brightness) + "%)"
                                         : std::string("Uplights turned OFF");
    return true;
  });
}

void AppState::SetLightingCustomMode(const vc::dmx::CustomModeSettings& settings) {
  if (refused()) return;
  changeSettings([&] {
    auto* c = lights_.controller();
    if (!c) return false;
    const auto stored = c->SetCustomMode(settings);
    data_.Settings.DMXCustomMode = stored;
    data_.StatusMessage = "Custom Mode saved (PAR: " + stored.ParTheme + " · Laser: P" +
                          std::to_string(stored.LaserPattern) + " · Strobe: " + stored.StrobePalette +
                          " · Gobo: " + stored.MovingHeadGobo + ")";
    return true;
  });
}

// Goes through the setter, so the refusal check, the recording and the status line are shared.
void AppState::ResetLightingCustomMode() {
  SetLightingCustomMode(vc::dmx::CustomModeSettings{"rainbow", 1, "subtle_accent", "auto"});
}

// No settings field is written here. An accepted color is followed by a project save, and an
// unaccepted name leaves the status as it was.
void AppState::SetUplightColor(const std::string& name) {
  if (refused()) return;
  bool accepted = false;
  {
    std::lock_guard lk(mu_);
    auto* c = lights_.controller();
    if (!c) return;
    accepted = c->SetUplightColor(name);
    if (accepted) data_.StatusMessage = "Uplight color: " + name + " (Stage 4 DMX preview)";
  }
  if (accepted) autoSaveProjectQuiet();
}

void AppState::SetUplightColorLock(bool locked) {
  if (refused()) return;
  {
    std::lock_guard lk(mu_);
    auto* c = lights_.controller();
    if (!c) return;
    c->LockUplights(locked);
    data_.StatusMessage = locked ? "Uplight Color Lock enabled" : "Uplight Color Lock unlocked";
  }
  autoSaveProjectQuiet();
}

// Reads the controller without taking mu_; with no controller the preview is a default one.
vc::dmx::LivePreview AppState::LightingLivePreview() {
  auto* c = lights_.controller();
  return c ? c->LivePreviewSnapshot() : vc::dmx::LivePreview{};
}

}  // namespace vc::app
