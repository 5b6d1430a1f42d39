/*
 * Turns a stored pad list into a complete, numbered set and derives labels from file names.
 * normalizeSFXSlots first places the incoming pads by number, then goes through the numbers in
 * order, fills gaps from defaultPad, cleans the fields according to the source and uses the name
 * helpers when a label is blank. Both name helpers build on sfxBaseName and stem. Nothing here
 * keeps state between calls, so they need no particular order.
 */
#include "app/sfx_pads.h"

#include <algorithm>
#include <optional>

#include "common/strings.h"

namespace vc::app {

namespace {

struct DefaultPad {
  std::string_view label, houseID;
};
// The position is the pad number less one, so reordering entries moves effects to other pads.
constexpr std::array<DefaultPad, kSFXPadCount> kDefaultPads{{
    {"Dub Siren", "Vowcaster_club_siren.wav"},
    {"Laser Burst", "Vowcaster_laser_burst.wav"},
    {"808 Bass Drop", "Vowcaster_sub_bass_drop.wav"},
    {"Drumroll", "Vowcaster_drumroll_crash.wav"},
    {"Toast & Kiss", "Vowcaster_champagne_kiss_clinks.wav"},
    {"Crowd Cheer", "Vowcaster_crowd_cheer_applause.wav"},
}};

SFXSlotConfig defaultPad(int slot) {
  // Callers pass 1 to kSFXPadCount; slot 3 reads entry 2, "808 Bass Drop".
  const DefaultPad& d = kDefaultPads[static_cast<size_t>(slot - 1)];
  return {.Slot = slot, .Label = std::string(d.label), .Source = std::string(kSFXSourceHouse),
          .HouseID = std::string(d.houseID), .CustomPath = {}, .CustomName = {}};
}

// The name without its last extension ("" when the name is only an extension).
std::string_view stem(std::string_view base) {
  // Only the last dot counts: "kiss.final.wav" gives "kiss.final".
  const size_t dot = base.rfind('.');
  return dot == std::string_view::npos ? base : base.substr(0, dot);
}

// Cut to at most max bytes at a code point, then trimmed.
std::string cutLabel(const std::string& label, size_t max) {
  // A cut can end just after a space, hence the second trim; a label within the limit is returned
  // as it came.
  return label.size() > max ? trimSpace(truncateUtf8(label, max)) : label;
}

bool isKnown(const std::vector<HouseSFXItem>& known, const std::string& id) {
  return std::any_of(known.begin(), known.end(), [&](const HouseSFXItem& h) { return h.ID == id; });
}

}  // namespace

std::vector<SFXSlotConfig> defaultSFXSlots() {
  std::vector<SFXSlotConfig> pads;
  for (int n = 1; n <= kSFXPadCount; ++n) pads.push_back(defaultPad(n));
  return pads;
}

// Trailing slashes go first, so "fx/horn/" gives "horn", and a path made of slashes alone ends as
// "/".
std::string sfxBaseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1));
}

std::string formatHouseSFXDisplayName(std::string_view id) {
  const std::string base = sfxBaseName(id);
  std::string rest(stem(base));
  // The prefix matches in any letter case; 10 is its length.
  if (toLowerAscii(rest).starts_with("vowcaster_")) rest.erase(0, 10);
  std::replace(rest.begin(), rest.end(), '_', ' ');
  std::replace(rest.begin(), rest.end(), '-', ' ');
  std::string out;
  for (size_t i = 0; i < rest.size();) {
    const DecodedRune r = decodeRune(std::string_view(rest).substr(i));
    if (isSpaceRune(r.rune)) {
      i += r.size;
      continue;
    }
    size_t end = i;
    while (end < rest.size()) {
      const DecodedRune w = decodeRune(std::string_view(rest).substr(end));
      if (isSpaceRune(w.rune)) break;
      end += w.size;
    }
    if (!out.empty()) out += ' ';
    // Upper case first, lower case after it, letter by letter; bytes that are no UTF-8 stay.
    for (bool first = true; i < end; first = false) {
      const DecodedRune w = decodeRune(std::string_view(rest).substr(i, end - i));
      // Size 1 marks a broken byte; a real U+FFFD in the name takes three bytes and goes through
      // the other branch.
      if (w.rune == 0xFFFD && w.size == 1) {
        out += rest[i];
      } else {
        appendUtf8(out, first ? toUpperRune(w.rune) : toLowerRune(w.rune));
      }
      i += w.size;
    }
  }
  // "Vowcaster_.wav" leaves no words, so the whole file name is shown instead of a blank.
  return out.empty() ? base : out;
}

std::string cleanCustomSFXName(std::string_view path) {
  const std::string trimmed = trimSpace(path);
  if (trimmed.empty()) return {};
  const std::string base = sfxBaseName(trimmed);
  std::string name = trimSpace(stem(base));
  // "/music/.mp3" has an empty stem and therefore keeps the name ".mp3".
  return name.empty() ? base : name;
}

std::vector<SFXSlotConfig> normalizeSFXSlots(const std::vector<SFXSlotConfig>& pads,
                                             const std::vector<HouseSFXItem>* known) {
  if (pads.empty()) return defaultSFXSlots();
  std::array<std::optional<SFXSlotConfig>, kSFXPadCount> placed;
  for (size_t i = 0; i < pads.size(); ++i) {
    // A number out of range gives way to the list position: a third entry with Slot 0 becomes pad
    // 3, while a seventh one gets 7 and is dropped below.
    const int64_t n = pads[i].Slot >= 1 && pads[i].Slot <= kSFXPadCount ? pads[i].Slot : static_cast<int64_t>(i) + 1;
    if (n > kSFXPadCount) continue;
    // When two entries claim one pad, the later one wins.
    placed[static_cast<size_t>(n - 1)] = pads[i];
  }
  const bool checkIDs = known && !known->empty();
  std::vector<SFXSlotConfig> out;
  out.reserve(kSFXPadCount);
  for (int n = 1; n <= kSFXPadCount; ++n) {
    SFXSlotConfig p = placed[static_cast<size_t>(n - 1)].value_or(defaultPad(n));
    p.Slot = n;
    p.Label = cutLabel(trimSpace(p.Label), kSFXLabelMaxBytes);
    const std::string source = toLowerAscii(trimSpace(p.Source));
    if (source == kSFXSourceEmpty) {
      p.Source = kSFXSourceEmpty;
      p.HouseID.clear();
      p.CustomPath.clear();
      p.CustomName.clear();
    } else if (source == kSFXSourceHouse) {
      p.Source = kSFXSourceHouse;
      // Must come before the label step, so that a blank label is named after the replacement
      // effect; a label already set stays.
      if (checkIDs && !isKnown(*known, p.HouseID)) p.HouseID = defaultPad(n).HouseID;
      p.CustomPath.clear();
      p.CustomName.clear();
      if (p.Label.empty() && !p.HouseID.empty())
        p.Label = cutLabel(formatHouseSFXDisplayName(p.HouseID), kSFXLabelMaxBytes);
    } else if (source == kSFXSourceCustom) {
      p.Source = kSFXSourceCustom;
      p.CustomPath = trimSpace(p.CustomPath);
      // The stored name is ignored and rebuilt from the path. With a blank path it is empty, and
      // pad 4 without a label becomes "SFX 4".
      p.CustomName = cleanCustomSFXName(p.CustomPath);
      p.HouseID.clear();
      if (p.Label.empty())
        p.Label = p.CustomName.empty() ? "SFX " + std::to_string(n) : cutLabel(p.CustomName, kSFXLabelMaxBytes);
    } else {
      // An unrecognised source, a blank one included, discards the whole entry, label and all.
      p = defaultPad(n);
    }
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace vc::app
