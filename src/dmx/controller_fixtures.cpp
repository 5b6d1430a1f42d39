// Fixture list commands of the lighting controller: packing chosen profiles, saved lists and
// start addresses.
#include <algorithm>
#include <set>

#include "common/strings.h"
#include "dmx/controller.h"
#include "dmx/profiles/catalog.h"

namespace vc::dmx {

namespace {

// Pads with zeros to three digits: 7 becomes "007" and 52 becomes "052". Negative or longer
// numbers pass through unpadded.
std::string pad3(int v) {
  std::string s = std::to_string(v);
  if (v >= 0 && s.size() < 3) s.insert(0, 3 - s.size(), '0');
  return s;
}

bool isGigbarMove(std::string_view id) { return id == kGigbarMoveIlsID || id == kGigbarMoveIls50ID; }

// The chosen profiles packed in catalogue order from channel 1.
Result<std::vector<FixtureConfig>> packProfiles(const std::vector<std::string>& ids) {
  // A set, so the same profile asked for twice, or under two spellings that normalise alike, is
  // packed once. The order of ids is lost here on purpose of the catalogue loop below, which sets
  // the order.
  std::set<std::string_view> chosen;
  for (const std::string& id : ids) {
    std::optional<std::string_view> normalized = NormalizeFixtureProfileID(id);
    if (!normalized) return fail("unknown lighting fixture profile: " + doubleQuoted(id));
    chosen.insert(*normalized);
  }
  if (chosen.empty()) return fail("at least one lighting fixture must remain checked");

  std::vector<FixtureConfig> list;
  int address = 1;
  for (const FixtureProfile* profile : FixtureCatalog()) {
    if (!chosen.contains(profile->ID())) continue;
    const FixtureMetadata& meta = profile->Meta();
    // The last channel used is address + Channels - 1. A 51-channel bar at 462 ends on 512 and
    // fits; at 463 it would end on 513 and the whole packing fails, with no partial list returned.
    if (address + meta.Channels - 1 > kUniverseSize)
      return fail("selected fixtures exceed 512 DMX channels (cannot fit " + meta.DisplayName + " starting at d" +
                  pad3(address) + ")");
    FixtureConfig f;
    // Only the first packed fixture can take the fixed default id, and only if it is one of the
    // two GigBAR Move profiles; the others use their catalogue id.
    f.ID = list.empty() && isGigbarMove(meta.ID) ? std::string(kDefaultFixtureID) : meta.ID;
    f.Profile = meta.ID;
    f.Name = meta.DisplayName;
    f.StartAddress = address;
    f.Channels = meta.Channels;
    f.SetupNote = FormatBarSetupNote(meta.DMXModeShort, address, meta.Channels);
    list.push_back(std::move(f));
    // The next fixture starts right after this one: 51 channels at 1 put the next at 52.
    address += meta.Channels;
  }
  return list;
}

// Address, channels and set-up note of a fixture placed at `address` for its profile.
void placeFixture(FixtureConfig& f, const FixtureMetadata& meta, int address) {
  // The note is built from the clamped address, not the requested one, so it has to be set after
  // StartAddress.
  f.Channels = meta.Channels;
  f.StartAddress = clampStartAddress(address, meta.Channels);
  f.SetupNote = FormatBarSetupNote(meta.DMXModeShort, f.StartAddress, meta.Channels);
}

}  // namespace

// The list must not be empty, because front() is read below; packProfiles guarantees that by
// failing on an empty choice. An all-zero frame goes out before the layout changes, so the old
// layout's levels are dropped before the new one is rendered. While a freeze is on, the final
// render resends the held frame instead of composing a new one.
void Controller::installFixturesLocked(std::vector<FixtureConfig> list, time_point now) {
  universe_.clear();
  smoothCh_.fill(0);
  sendLocked(universe_);
  fixtures_ = std::move(list);
  activeProfileID_ = fixtures_.front().Profile;
  renderFrameLocked(now, true);
}

// Packing uses no controller state, so it runs before the lock is taken, and a failure returns
// with the running layout untouched.
Result<std::vector<FixtureConfig>> Controller::SetActiveFixtureProfiles(const std::vector<std::string>& ids) {
  auto list = packProfiles(ids);
  if (!list) return std::unexpected(list.error());
  std::lock_guard lock(mu_);
  installFixturesLocked(*list, clock_.now());
  return fixtures_;
}

Result<std::vector<FixtureConfig>> Controller::RestoreActiveFixtureProfiles(const std::vector<std::string>& ids,
                                                                          const std::vector<FixtureConfig>& saved) {
  auto list = packProfiles(ids);
  if (!list) return std::unexpected(list.error());
  // The size test comes first and stops the loop when it fails, so i stays a valid index in both
  // lists. Saved ids go through the catalogue lookup before they are compared with the packed
  // ones.
  bool sameProfiles = saved.size() == list->size();
  for (size_t i = 0; sameProfiles && i < saved.size(); ++i)
    sameProfiles = LookupFixtureProfile(saved[i].Profile).ID() == (*list)[i].Profile;
  if (sameProfiles) {
    // Only the start address is taken from the saved entry. Name, channel count and note come from
    // the catalogue, and placeFixture clamps the address. If the profiles differ, the packed
    // addresses stand.
    for (size_t i = 0; i < saved.size(); ++i)
      placeFixture((*list)[i], LookupFixtureProfile((*list)[i].Profile).Meta(), saved[i].StartAddress);
  }
  std::lock_guard lock(mu_);
  installFixturesLocked(*list, clock_.now());
  return fixtures_;
}

std::pair<FixtureMetadata, bool> Controller::SetActiveFixtureProfile(std::string_view id) {
  std::optional<std::string_view> normalized = NormalizeFixtureProfileID(id);
  if (!normalized) return {FixtureMetadata{}, false};
  // Both calls take mu_ themselves, so it must not be held here. When packing fails, the returned
  // entry is that of the profile still active.
  auto result = SetActiveFixtureProfiles({std::string(*normalized)});
  return {ActiveFixtureProfile(), result.has_value()};
}

FixtureMetadata Controller::ActiveFixtureProfile() {
  std::lock_guard lock(mu_);
  return enrichFixtureMeta(LookupFixtureProfile(activeProfileID_).Meta());
}

std::vector<FixtureConfig> Controller::Fixtures() {
  std::lock_guard lock(mu_);
  return fixtures_;
}

// From each saved entry only the id and the start address survive; the rest is rebuilt from the
// catalogue. Both branches leave at least one fixture, which front() below depends on. The list is
// prepared before locking, then swapped in and rendered under one lock.
std::vector<FixtureConfig> Controller::SetFixtures(const std::vector<FixtureConfig>& saved) {
  std::vector<FixtureConfig> list;
  if (saved.empty()) {
    list = defaultFixtures_;
  } else {
    list.reserve(saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
      FixtureConfig f = saved[i];
      // A blank id becomes the default id in first place and "fixture" in later places.
      if (trimSpace(f.ID).empty()) f.ID = i == 0 ? std::string(kDefaultFixtureID) : "fixture";
      const FixtureMetadata& meta = LookupFixtureProfile(f.Profile).Meta();
      f.Profile = meta.ID;
      f.Name = meta.DisplayName;
      placeFixture(f, meta, f.StartAddress);
      list.push_back(std::move(f));
    }
  }
  std::lock_guard lock(mu_);
  fixtures_ = std::move(list);
  activeProfileID_ = fixtures_.front().Profile;
  renderFrameLocked(clock_.now(), true);
  return fixtures_;
}

int Controller::SetFixtureStartAddress(std::string_view id, int address) {
  std::lock_guard lock(mu_);
  // Makes the default fixture a stored one, so that front() is valid and the new address has an
  // entry to be kept in.
  if (fixtures_.empty()) fixtures_ = defaultFixtures_;
  // An empty id skips the search and gives end(), the same result as an unknown id, so both fall
  // to the first fixture.
  auto it = id.empty() ? fixtures_.end()
                       : std::find_if(fixtures_.begin(), fixtures_.end(),
                                      [&](const FixtureConfig& f) { return f.ID == id; });
  FixtureConfig& f = it == fixtures_.end() ? fixtures_.front() : *it;
  placeFixture(f, LookupFixtureProfile(f.Profile).Meta(), address);
  renderFrameLocked(clock_.now(), true);
  return f.StartAddress;
}

}  // namespace vc::dmx
