// The six sound-effect pads: built-in effects at start-up, trigger and stop, the pad set-up
// commands and the background preload of custom pad files.
#include <algorithm>

#include "app/app_state.h"
#include "app/sfx_pads.h"
#include "common/strings.h"

namespace vc::app {

namespace {

std::string invalidSlot(int64_t pad) { return "invalid SFX slot " + std::to_string(pad); }

// Pads are numbered from 1, voices and list entries from 0, so pad 1 is index 0. The pad - 1 sums
// below rely on this check having passed.
bool validPad(int64_t pad) { return pad >= 1 && pad <= kSFXPadCount; }

}  // namespace

// Call with mu_ held. The result is a normalised copy, so a caller that edits it must store it
// back.
std::vector<SFXSlotConfig> AppState::sfxSlotsLocked() const {
  return normalizeSFXSlots(data_.Settings.SFXSlots, &data_.HouseSFX);
}

void AppState::initHouseSFX() {
  if (!assets_) return;  // nothing compiled in: house pads keep their ids unchecked
  std::vector<HouseSFXItem> items;
  for (std::string_view path : assets_->list(kHouseSFXFolder)) {
    const std::string name = sfxBaseName(path);
    if (!toLowerAscii(name).ends_with(".wav")) continue;
    const EmbeddedFile* file = assets_->find(path);
    if (!file) continue;
    // An effect is listed only once the player has accepted it, so a rejected file never becomes a
    // house pad choice.
    if (!player_.RegisterHouseSFX(name, file->data)) continue;
    items.push_back({name, formatHouseSFXDisplayName(name)});
  }
  std::stable_sort(items.begin(), items.end(), [](const HouseSFXItem& a, const HouseSFXItem& b) {
    return toLowerAscii(a.Name) < toLowerAscii(b.Name);
  });
  std::lock_guard lk(mu_);
  // The list goes in before the pads are normalised, because that step checks them against it.
  data_.HouseSFX = std::move(items);
  data_.Settings.SFXSlots = sfxSlotsLocked();
}

// Failures are dropped here because this only loads ahead of time; a later trigger passes the path
// to the player again and reports its own error.
void AppState::preloadCustomSFXSlots(const std::vector<SFXSlotConfig>& pads) {
  for (const SFXSlotConfig& p : pads)
    if (p.Source == kSFXSourceCustom && !p.CustomPath.empty()) (void)player_.loadCustomSFXPCM(p.CustomPath);
}

void AppState::preloadCustomSFXSlotsLater(std::vector<SFXSlotConfig> pads) {
  const bool any = std::any_of(pads.begin(), pads.end(), [](const SFXSlotConfig& p) {
    return p.Source == kSFXSourceCustom && !p.CustomPath.empty();
  });
  // The task owns the pad list but uses this object through its pointer, so it must not outlive
  // the object.
  if (any) tasks_.post([this, pads = std::move(pads)] { preloadCustomSFXSlots(pads); });
}

Result<int64_t> AppState::TriggerSFX(int64_t pad) {
  if (!validPad(pad)) return fail(invalidSlot(pad));
  if (refused()) return fail(kErrShuttingDown);
  SFXSlotConfig p;
  {
    std::lock_guard lk(mu_);
    // The pad is copied out so that the lock is free again before the player is called.
    p = sfxSlotsLocked()[static_cast<size_t>(pad - 1)];
  }
  const int voice = static_cast<int>(pad - 1);
  // A pad whose source is neither house nor custom plays nothing and answers 0 as a success.
  Result<int> ms = 0;
  if (p.Source == kSFXSourceHouse) {
    ms = player_.triggerHouseSFX(voice, p.HouseID, true);
  } else if (p.Source == kSFXSourceCustom) {
    if (p.CustomPath.empty()) return fail("no custom audio file selected for this SFX button");
    ms = player_.triggerCustomSFX(voice, p.CustomPath, true);
  }
  if (!ms) return std::unexpected(ms.error());
  return *ms;
}

// There is no refusal check, so a sounding pad can still be stopped during shutdown; a bad pad
// number is ignored.
void AppState::StopSFX(int64_t pad) {
  if (validPad(pad)) player_.StopSFXSlot(static_cast<int>(pad - 1));
}

VoidResult AppState::UpdateSFXSlots(const std::vector<SFXSlotConfig>& pads) {
  if (refused()) return fail(kErrShuttingDown);
  std::vector<SFXSlotConfig> stored;
  auto changed = changeSettingsText([&] {
    data_.Settings.SFXSlots = normalizeSFXSlots(pads, &data_.HouseSFX);
    // Taken after normalising, so the preload works from the pads as stored, not as sent.
    stored = data_.Settings.SFXSlots;
    data_.StatusMessage = "Saved SFX button configuration";
  });
  if (!changed) return std::unexpected(changed.error());
  preloadCustomSFXSlotsLater(std::move(stored));
  return {};
}

VoidResult AppState::ResetSFXDefaults() { return UpdateSFXSlots(defaultSFXSlots()); }

Result<SFXSlotConfig> AppState::BrowseSFXFile(int64_t pad) {
  if (!validPad(pad)) return fail(invalidSlot(pad));
  if (refused()) return fail(kErrShuttingDown);
  if (spotify_) spotify_->ParkWindow();
  Result<std::string> picked =
      dialogs_ ? dialogs_->PickSingleAudioFile("Select Audio for SFX Button " + std::to_string(pad) + " — Vowcaster")
               : Result<std::string>(fail("file picker unavailable"));
  if (!picked) return std::unexpected(picked.error());
  const size_t index = static_cast<size_t>(pad - 1);
  // A blank path means nothing was chosen: the pad is returned as it stands and nothing is saved.
  if (trimSpace(*picked).empty()) {
    std::lock_guard lk(mu_);
    return sfxSlotsLocked()[index];
  }
  // A file that cannot be decoded leaves the pad as it was.
  if (auto decoded = player_.loadCustomSFXPCM(*picked); !decoded) return std::unexpected(decoded.error());
  const std::string name = cleanCustomSFXName(*picked);
  // The limit counts bytes, so the cut is made by a UTF-8 helper; trimming then drops a space left
  // at the cut. CustomName keeps the full name.
  std::string label = name.size() > kSFXBrowsedLabelMaxBytes ? trimSpace(truncateUtf8(name, kSFXBrowsedLabelMaxBytes)) : name;
  SFXSlotConfig chosen;
  auto changed = changeSettingsText([&] {
    // The pads are read again inside the edit, so changes made to other pads while the picker was
    // open are kept.
    std::vector<SFXSlotConfig> pads = sfxSlotsLocked();
    SFXSlotConfig& p = pads[index];
    p.Source = kSFXSourceCustom;
    p.HouseID.clear();
    p.CustomPath = *picked;
    p.CustomName = name;
    p.Label = label;
    chosen = p;
    data_.Settings.SFXSlots = std::move(pads);
    data_.StatusMessage = "SFX " + std::to_string(pad) + " set to " + sfxBaseName(*picked);
  });
  if (!changed) return std::unexpected(changed.error());
  return chosen;
}

}  // namespace vc::app
