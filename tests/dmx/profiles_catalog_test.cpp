// The fixed catalogue: its order and entries, look-up by id, legacy alias and letter case, the
// fallback for unknown ids, short names and the operator's set-up note.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json_writer.h"
#include "dmx/profiles/catalog.h"

namespace vc::dmx {
namespace {

// One expected catalogue row. The views point at string literals, which live for the whole run, so
// rows can be copied freely.
struct Entry {
  std::string_view id, brand, model, badge;
  int channels;
  std::string_view barStyle, shortName, silkscreen;
  std::string_view caps;  // M derby D wash W strobe S laser L uv U
  // Only the sizes of these lists are held here; GigbarMoveOffsets checks the actual offsets for
  // the GigBAR models.
  size_t mapLines, layoutRows, laserOffsets, snapOffsets;
};

// Row order is part of the check, because rows are matched to the catalogue by index. A new
// fixture needs its row at the same position, and its caps letters in the order capsOf writes
// them.
const std::vector<Entry> kCatalogue = {
    {"chauvet_gigbar_move_ils", "Chauvet DJ", "GigBAR Move + ILS (51-Ch)", "Default / Primary", 51, "gigbar_move",
     "GigBAR", "CHAUVET DJ · GIGBAR MOVE + ILS", "MDWSLU", 8, 11, 2, 13},
    {"chauvet_gigbar_move_ils_50ch", "Chauvet DJ", "GigBAR Move + ILS (50-Ch)", "Earlier Firmware", 50, "gigbar_move",
     "GigBAR 50", "CHAUVET DJ · GIGBAR MOVE + ILS", "MDWSLU", 8, 11, 1, 7},
    {"chauvet_gigbar_2", "Chauvet DJ", "GigBAR 2", "", 23, "gigbar_2", "GigBAR 2", "CHAUVET DJ · GIGBAR 2", "DWSLU", 6,
     9, 2, 1},
    {"chauvet_gigbar_bridge_ils", "Chauvet DJ", "GigBAR Bridge ILS", "", 46, "gigbar_bridge", "Bridge",
     "CHAUVET DJ · GIGBAR BRIDGE ILS", "MWSU", 5, 4, 0, 2},
    {"chauvet_4bar_ils", "Chauvet DJ", "4BAR ILS", "", 15, "4bar_ils", "4BAR", "CHAUVET DJ · 4BAR ILS", "WS", 7, 4, 0,
     0},
    {"chauvet_ezlink_strip_q6bt_ils", "Chauvet DJ", "EZLink Strip Q6BT ILS", "", 16, "ezlink_strip", "EZLink",
     "CHAUVET DJ · EZLINK STRIP Q6BT ILS", "WS", 6, 3, 0, 0},
    {"adj_dotz_tpar", "ADJ", "Dotz TPar System", "", 18, "dotz_tpar", "Dotz TPar", "ADJ · DOTZ TPAR SYSTEM", "WS", 7, 4,
     0, 0},
    {"adj_starbar_wash", "ADJ", "Starbar Wash Complete", "", 16, "starbar_wash", "Starbar",
     "ADJ · STARBAR WASH COMPLETE", "WS", 4, 4, 0, 0},
    {"eliminator_dotz_tpar_plus", "Eliminator", "Dotz TPar System Plus", "", 18, "eliminator_dotz", "Dotz Plus",
     "ELIMINATOR · DOTZ TPAR PLUS", "WS", 7, 4, 0, 0},
    {"cameo_multi_fx_bar_ez", "Cameo", "Multi FX Bar EZ", "", 36, "cameo_multifx", "Cameo FX",
     "CAMEO · MULTI FX BAR EZ", "DWSU", 8, 7, 0, 0},
};

// Letters are appended in the fixed order M, D, W, S, L, U and the result is compared as plain
// text, so a row written "WD" would fail where "DW" passes.
std::string capsOf(const FixtureCapabilities& c) {
  std::string s;
  if (c.HasMovingHeads) s += 'M';
  if (c.HasDerby) s += 'D';
  if (c.HasWashPAR) s += 'W';
  if (c.HasStrobe) s += 'S';
  if (c.HasLaser) s += 'L';
  if (c.HasUV) s += 'U';
  return s;
}

// Walks the catalogue and the metadata list side by side against the table, so both must keep the
// same order. The mode labels are built from the channel count: 23 must give "23-Ch DMX Mode" and
// "23CH".
TEST(ProfileCatalog, EntriesInCatalogueOrder) {
  auto catalogue = FixtureCatalog();
  // Both size checks are ASSERTs because the loop indexes the two lists by the table's size;
  // carrying on with a shorter list would read past its end.
  ASSERT_EQ(catalogue.size(), kCatalogue.size());
  std::vector<FixtureMetadata> available = AvailableFixtureMetadata();
  ASSERT_EQ(available.size(), kCatalogue.size());
  for (size_t i = 0; i < kCatalogue.size(); ++i) {
    const Entry& e = kCatalogue[i];
    const FixtureProfile& p = *catalogue[i];
    const FixtureMetadata& m = p.Meta();
    SCOPED_TRACE(std::string(e.id));
    EXPECT_EQ(m.ID, e.id);
    EXPECT_EQ(m.Brand, e.brand);
    EXPECT_EQ(m.Model, e.model);
    EXPECT_EQ(m.Badge, e.badge);
    EXPECT_EQ(m.Channels, e.channels);
    EXPECT_EQ(m.BarStyle, e.barStyle);
    EXPECT_EQ(m.ShortName, e.shortName);
    EXPECT_EQ(m.Silkscreen, e.silkscreen);
    EXPECT_EQ(capsOf(m.Capabilities), e.caps);
    EXPECT_EQ(m.DMXModeLabel, std::to_string(e.channels) + "-Ch DMX Mode");
    EXPECT_EQ(m.DMXModeShort, std::to_string(e.channels) + "CH");
    std::string display = std::string(e.brand) + " — " + std::string(e.model);
    // This model name carries no channel count, yet its display name does. The two GigBAR Move
    // models already have theirs inside the model text, so they need no suffix here.
    if (e.id == kEZLinkStripID) display += " (16-Ch)";
    EXPECT_EQ(m.DisplayName, display);
    EXPECT_EQ(m.ChannelMap.size(), e.mapLines);
    EXPECT_EQ(m.Layout.size(), e.layoutRows);
    EXPECT_EQ(p.LaserOffsets().size(), e.laserOffsets);
    EXPECT_EQ(p.SnapOffsets().size(), e.snapOffsets);
    EXPECT_EQ(available[i], m);
    // Compares addresses, not contents: look-up must hand back the catalogue's own object, so a
    // copy with equal fields would fail.
    EXPECT_EQ(&LookupFixtureProfile(e.id), &p);
  }
  EXPECT_EQ(LookupFixtureProfile(kGigbarMoveIlsID).Meta().DisplayName, "Chauvet DJ — GigBAR Move + ILS (51-Ch)");
  EXPECT_EQ(LookupFixtureProfile(kEZLinkStripID).Meta().DisplayName,
            "Chauvet DJ — EZLink Strip Q6BT ILS (16-Ch)");
}

// The 50-channel mode has one laser offset fewer, so what follows sits one lower: 38, 39 and 41
// become 37, 38 and 40. Offsets count from zero, which makes 50 the last one in the 51-channel
// mode. Snap lists need not cover the lasers in full: GigBAR 2 has lasers at 18 and 19 but snaps
// only 18.
TEST(ProfileCatalog, GigbarMoveOffsets) {
  // std::span has no equality operator, so the offsets are copied into vectors, which gtest can
  // both compare and print.
  auto list = [](std::span<const int> s) { return std::vector<int>(s.begin(), s.end()); };
  const FixtureProfile& m51 = LookupFixtureProfile(kGigbarMoveIlsID);
  const FixtureProfile& m50 = LookupFixtureProfile(kGigbarMoveIls50ID);
  EXPECT_EQ(list(m51.LaserOffsets()), (std::vector<int>{31, 32}));
  EXPECT_EQ(list(m50.LaserOffsets()), (std::vector<int>{31}));
  EXPECT_EQ(list(m51.SnapOffsets()), (std::vector<int>{26, 27, 28, 29, 30, 31, 32, 38, 39, 41, 47, 48, 50}));
  EXPECT_EQ(list(m50.SnapOffsets()), (std::vector<int>{31, 37, 38, 40, 46, 47, 49}));
  EXPECT_EQ(list(LookupFixtureProfile(kGigbar2ID).LaserOffsets()), (std::vector<int>{18, 19}));
  EXPECT_EQ(list(LookupFixtureProfile(kGigbar2ID).SnapOffsets()), (std::vector<int>{18}));
  EXPECT_EQ(list(LookupFixtureProfile(kGigbarBridgeIlsID).SnapOffsets()), (std::vector<int>{23, 35}));
}

// Blank text means the default fixture, and case and surrounding white space, tabs and newlines
// included, are ignored. The legacy endings _29, _51 and _51ch lead to the 51-channel entry, while
// _50 leads to the 50-channel one.
TEST(ProfileCatalog, NormalizeIDs) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"", "chauvet_gigbar_move_ils"},
      {"   ", "chauvet_gigbar_move_ils"},
      {"chauvet_gigbar_move_ils", "chauvet_gigbar_move_ils"},
      {"chauvet_gigbar_move_ils_29", "chauvet_gigbar_move_ils"},
      {"chauvet_gigbar_move_ils_51", "chauvet_gigbar_move_ils"},
      {"CHAUVET_GIGBAR_MOVE_ILS_51CH", "chauvet_gigbar_move_ils"},
      {"  CHAUVET_GIGBAR_MOVE_ILS_50  ", "chauvet_gigbar_move_ils_50ch"},
      {"chauvet_gigbar_move_ils_50ch", "chauvet_gigbar_move_ils_50ch"},
      {"Adj_Starbar_Wash", "adj_starbar_wash"},
      {"\tcameo_multi_fx_bar_ez\n", "cameo_multi_fx_bar_ez"},
      {"Eliminator_Dotz_TPar_Plus", "eliminator_dotz_tpar_plus"},
  };
  for (const auto& [text, id] : rows) {
    std::optional<std::string_view> got = NormalizeFixtureProfileID(text);
    // Stops the test before the next line dereferences an empty optional, which would be undefined
    // behaviour.
    ASSERT_TRUE(got.has_value()) << '"' << text << '"';
    EXPECT_EQ(*got, id) << '"' << text << '"';
    EXPECT_EQ(LookupFixtureProfile(text).ID(), id);
  }
  // Near misses: a prefix of a real id, an alias with the wrong number, and a real id with
  // trailing text. Normalizing reports no match, while look-up still returns the default profile,
  // so a caller that must detect a bad id has to normalize it first.
  for (std::string text : {"gigbar", "adj_starbar", "chauvet_gigbar_move_ils_52", "adj_dotz_tpar x"}) {
    EXPECT_FALSE(NormalizeFixtureProfileID(text).has_value()) << text;
    EXPECT_EQ(LookupFixtureProfile(text).ID(), kGigbarMoveIlsID) << text;
  }
}

// A short name of spaces counts as blank and is restored from the fixture's id. An id outside the
// catalogue falls back to the model name, and a short name already present is left alone.
TEST(ProfileCatalog, EnrichFillsBlankShortNames) {
  for (const FixtureProfile* p : FixtureCatalog()) {
    // Works on a copy, so blanking the name leaves the shared catalogue entry as it was.
    FixtureMetadata m = p->Meta();
    m.ShortName = "  ";
    EXPECT_EQ(enrichFixtureMeta(m).ShortName, p->Meta().ShortName) << p->ID();
  }
  FixtureMetadata other;
  other.ID = "someone_elses_bar";
  other.Model = "Other Bar";
  EXPECT_EQ(enrichFixtureMeta(other).ShortName, "Other Bar");
  other.ShortName = "Kept";
  EXPECT_EQ(enrichFixtureMeta(other).ShortName, "Kept");
}

// A blank mode is replaced by the channel count plus "CH". The address is moved so the fixture
// still fits in 512 channels, 500 with 51 channels becoming 512 - 51 + 1 = 462, and is padded to
// three digits.
TEST(ProfileCatalog, SetupNote) {
  struct Row {
    std::string mode;
    int address, channels;
    std::string note;
  };
  for (const Row& r : std::vector<Row>{
           {"", 0, 23, "Set bar to DMX -> 23CH -> Address d001"},
           {"51CH", 500, 51, "Set bar to DMX -> 51CH -> Address d462"},
           {"51CH", 1, 51, "Set bar to DMX -> 51CH -> Address d001"},
           {"16CH", 497, 16, "Set bar to DMX -> 16CH -> Address d497"},
           {" ", 300, 600, "Set bar to DMX -> 600CH -> Address d001"},
           {"50CH", -4, 50, "Set bar to DMX -> 50CH -> Address d001"},
       }) {
    EXPECT_EQ(FormatBarSetupNote(r.mode, r.address, r.channels), r.note);
  }
}

// The highest start is 512 - channels + 1, so 470 with 50 channels drops to 463 while 497 with 16
// fits exactly. A count of zero still keeps the address within 512, and a count above 512 can't
// fit, so it yields 1.
TEST(ProfileCatalog, StartAddressClamp) {
  EXPECT_EQ(clampStartAddress(470, 51), 462);
  EXPECT_EQ(clampStartAddress(470, 50), 463);
  EXPECT_EQ(clampStartAddress(0, 16), 1);
  EXPECT_EQ(clampStartAddress(497, 16), 497);
  EXPECT_EQ(clampStartAddress(5, 0), 5);
  EXPECT_EQ(clampStartAddress(600, 0), 512);
  EXPECT_EQ(clampStartAddress(200, 513), 1);
}

// Compares raw text, so key order and spacing count as well as values; reordering the writer's
// fields breaks this test even though the JSON would mean the same.
TEST(ProfileCatalog, MetadataJson) {
  JsonWriter w;
  writeJson(w, LookupFixtureProfile(kGigbarMoveIlsID).Meta());
  const std::string& json = w.str();
  // rfind with position 0 can match only at the very start, which makes this a prefix check.
  EXPECT_EQ(json.rfind("{\"id\":\"chauvet_gigbar_move_ils\",\"brand\":\"Chauvet DJ\",\"model\":\"GigBAR Move + ILS "
                       "(51-Ch)\",\"shortName\":\"GigBAR\",\"displayName\":\"Chauvet DJ — GigBAR Move + ILS (51-Ch)\","
                       "\"badge\":\"Default / Primary\",\"dmxModeLabel\":\"51-Ch DMX Mode\",\"dmxModeShort\":\"51CH\","
                       "\"channels\":51,\"barStyle\":\"gigbar_move\",\"silkscreen\":\"CHAUVET DJ · GIGBAR MOVE + ILS\","
                       "\"channelMap\":[\"Ch 1–7: Par 1 (RGBAW+UV + Strobe)\",",
                       0),
            0u)
      << json;
  EXPECT_NE(json.find("\"capabilities\":{\"hasMovingHeads\":true,\"hasDerby\":true,\"hasWashPar\":true,"
                      "\"hasStrobe\":true,\"hasLaser\":true,\"hasUv\":true},\"layout\":[{\"id\":\"head-1\","
                      "\"type\":\"moving_head\",\"label\":\"HEAD 1\",\"slot\":0,\"posX\":0.08,\"style\":\"yoke_spot\","
                      "\"mount\":\"top\"}"),
            std::string::npos)
      << json;
  // A new writer is needed because the first one already holds a document with a badge, which the
  // search below would find.
  JsonWriter w2;
  writeJson(w2, LookupFixtureProfile(k4BarIlsID).Meta());
  EXPECT_EQ(w2.str().find("badge"), std::string::npos);  // omitted when empty
}

}  // namespace
}  // namespace vc::dmx
