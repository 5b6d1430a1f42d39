// The six sound-effect pads: normalisation, names, the built-in effects the build synthesises, and
// the core's pad commands through the real player on the manual output (and a recording fake
// where only the calls matter).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>

#include "app/real_player_world.h"
#include "app/sfx_pads.h"

namespace vc::app {
namespace {

using testing::FakeLauncher;
using testing::FakeLights;
using testing::FakePlayer;

// The last field, the custom name, is left empty. A name that shows up in a result was therefore
// worked out by the normalisation and not passed through.
SFXSlotConfig pad(int64_t slot, std::string label, std::string source, std::string houseID = {},
                  std::string customPath = {}) {
  return {slot, std::move(label), std::move(source), std::move(houseID), std::move(customPath), {}};
}

// Six fields joined by bars: number, label, source, house id, custom path, custom name. A house
// pad ends in two bars because its last two fields are empty, as in "1|Dub
// Siren|house|Vowcaster_club_siren.wav||".
std::string describe(const SFXSlotConfig& p) {
  return std::to_string(p.Slot) + "|" + p.Label + "|" + p.Source + "|" + p.HouseID + "|" + p.CustomPath + "|" +
         p.CustomName;
}

std::vector<std::string> describeAll(const std::vector<SFXSlotConfig>& pads) {
  std::vector<std::string> out;
  for (const auto& p : pads) out.push_back(describe(p));
  return out;
}

// Most default labels differ from the name of the effect: pad 1 says Dub Siren, while its file is
// displayed as Club Siren. That lets the tests tell a restored default label from a caption made
// out of the file name.
const std::vector<std::string> kDefaults{
    "1|Dub Siren|house|Vowcaster_club_siren.wav||",
    "2|Laser Burst|house|Vowcaster_laser_burst.wav||",
    "3|808 Bass Drop|house|Vowcaster_sub_bass_drop.wav||",
    "4|Drumroll|house|Vowcaster_drumroll_crash.wav||",
    "5|Toast & Kiss|house|Vowcaster_champagne_kiss_clinks.wav||",
    "6|Crowd Cheer|house|Vowcaster_crowd_cheer_applause.wav||",
};

// The seven built-in effects: id, display name, frames.
struct HouseEffect {
  std::string id, name;
  // Counted in stereo frames at 44,100 a second, so 275,625 frames are 6.25 seconds.
  size_t frames;
};
// The order is by display name and matters to the start-up test. Sorting by file name would put
// "club_siren 2.wav" ahead of "club_siren.wav", since a blank sorts before a dot.
const std::vector<HouseEffect> kHouse{
    {"Vowcaster_champagne_kiss_clinks.wav", "Champagne Kiss Clinks", 275625},
    {"Vowcaster_club_siren.wav", "Club Siren", 191835},
    {"Vowcaster_club_siren 2.wav", "Club Siren 2", 189630},
    {"Vowcaster_crowd_cheer_applause.wav", "Crowd Cheer Applause", 255780},
    {"Vowcaster_drumroll_crash.wav", "Drumroll Crash", 263277},
    {"Vowcaster_laser_burst.wav", "Laser Burst", 145530},
    {"Vowcaster_sub_bass_drop.wav", "Sub Bass Drop", 143325},
};

std::vector<HouseSFXItem> houseItems() {
  std::vector<HouseSFXItem> items;
  for (const auto& h : kHouse) items.push_back({h.id, h.name});
  return items;
}

// Each row gives a stored list and the six pads that must come out of it, in order of their
// numbers. Numbers without a usable pad are filled from the defaults.
TEST(SfxPadNormalisation, AnyStoredListBecomesSixValidPads) {
  const auto known = houseItems();
  // Thirty bytes, six over the limit for a label, and all ASCII, so the cut falls at exactly 24.
  const std::string thirty(30, 'x');
  // "é" is two bytes: 23 ASCII bytes then "é" straddles the 24-byte cut, which keeps whole code points.
  const std::string straddling = std::string(23, 'a') + "\xC3\xA9" + "zz";
  struct Case {
    std::string name;
    std::vector<SFXSlotConfig> stored;
    // The rows list all six pads, because the comparison below covers the whole result and
    // untouched numbers have to come out as defaults too.
    std::vector<std::string> want;  // only the pads listed are checked, by number
  };
  const std::vector<Case> cases{
      {"empty list gives the defaults", {}, kDefaults},
      {"a short list fills the rest with defaults",
       {pad(2, "Horn", "HOUSE", "Vowcaster_laser_burst.wav")},
       {kDefaults[0], "2|Horn|house|Vowcaster_laser_burst.wav||", kDefaults[2], kDefaults[3], kDefaults[4],
        kDefaults[5]}},
      {"eight pads numbered 0..7: 0 placed first then replaced by 1, 7 dropped",
       {pad(0, "zero", "empty"), pad(1, "one", "empty"), pad(2, "two", "empty"), pad(3, "three", "empty"),
        pad(4, "four", "empty"), pad(5, "five", "empty"), pad(6, "six", "empty"), pad(7, "seven", "empty")},
       {"1|one|empty|||", "2|two|empty|||", "3|three|empty|||", "4|four|empty|||", "5|five|empty|||",
        "6|six|empty|||"}},
      {"a later pad on the same number replaces the earlier one",
       {pad(3, "first", "empty"), pad(3, "second", "empty")},
       {kDefaults[0], kDefaults[1], "3|second|empty|||", kDefaults[3], kDefaults[4], kDefaults[5]}},
      {"capitals and spaces count as house; an unknown id plays the default, captioned by its name",
       {pad(1, "   ", "  HOUSE ", "gone.wav")},
       {"1|Club Siren|house|Vowcaster_club_siren.wav||", kDefaults[1], kDefaults[2], kDefaults[3], kDefaults[4],
        kDefaults[5]}},
      {"an unknown source becomes the default pad, label included",
       {pad(4, "Mine", "synth", "x", "/a.wav")},
       {kDefaults[0], kDefaults[1], kDefaults[2], kDefaults[3], kDefaults[4], kDefaults[5]}},
      {"custom without a path stays custom, captioned by its number",
       {pad(5, "", "custom", "Vowcaster_laser_burst.wav", "  ")},
       {kDefaults[0], kDefaults[1], kDefaults[2], kDefaults[3], "5|SFX 5|custom||| ", kDefaults[5]}},
      {"custom with a path: trimmed path, name from the file, id cleared",
       {pad(6, "", "Custom", "x", "  /music/fx/Air Horn.mp3 ")},
       {kDefaults[0], kDefaults[1], kDefaults[2], kDefaults[3], kDefaults[4],
        "6|Air Horn|custom||/music/fx/Air Horn.mp3|Air Horn"}},
      {"over-long labels are cut to 24 bytes, never inside a character",
       {pad(1, thirty, "house", "Vowcaster_club_siren.wav"), pad(2, straddling, "empty")},
       {"1|" + std::string(24, 'x') + "|house|Vowcaster_club_siren.wav||", "2|" + std::string(23, 'a') + "|empty|||",
        kDefaults[2], kDefaults[3], kDefaults[4], kDefaults[5]}},
      {"a caption taken from a long file name keeps to 24 bytes too",
       {pad(4, "", "custom", "", "/fx/" + thirty + ".wav")},
       {kDefaults[0], kDefaults[1], kDefaults[2], "4|" + std::string(24, 'x') + "|custom||/fx/" + thirty + ".wav|" + thirty,
        kDefaults[4], kDefaults[5]}},
      {"an empty pad keeps its label, even an empty one, and drops its file fields",
       {pad(3, "", "empty", "Vowcaster_sub_bass_drop.wav", "/a.wav")},
       {kDefaults[0], kDefaults[1], "3||empty|||", kDefaults[3], kDefaults[4], kDefaults[5]}},
  };
  for (const Case& c : cases) {
    // A copy, as the rows are const and one expected text is adjusted before the comparison.
    std::vector<std::string> want = c.want;
    // The custom-without-path case: the trimmed path is empty, so the record ends in "||".
    for (auto& w : want)
      if (w == "5|SFX 5|custom||| ") w = "5|SFX 5|custom|||";
    // The address of the known effects is passed so that house ids can be checked against them.
    // Without that list an id is not replaced, as the next test shows.
    EXPECT_EQ(describeAll(normalizeSFXSlots(c.stored, &known)), want) << c.name;
  }
}

TEST(SfxPadNormalisation, WithoutKnownEffectsHousePadsKeepTheirIds) {
  const std::vector<HouseSFXItem> none;
  // A null pointer and an empty list must mean the same: the effects are not known. The cast gives
  // both elements of the braces one type, which the loop needs.
  for (const std::vector<HouseSFXItem>* known : {static_cast<const std::vector<HouseSFXItem>*>(nullptr), &none}) {
    const auto pads = normalizeSFXSlots({pad(1, "", "house", "Vowcaster_old_horn.wav")}, known);
    // With a known list, an id missing from it is swapped for the default effect. Here the id
    // stays, and the empty label is filled from it: the prefix and the extension go, and old_horn
    // becomes Old Horn.
    EXPECT_EQ(describe(pads[0]), "1|Old Horn|house|Vowcaster_old_horn.wav||");
  }
}

TEST(SfxPadNames, DisplayAndCustomNames) {
  for (const auto& h : kHouse) EXPECT_EQ(formatHouseSFXDisplayName(h.id), h.name) << h.id;
  // The folder, the extension and a leading "vowcaster_" in either case are dropped. Underscores
  // and hyphens become blanks, and each word gets one capital with the rest in lower case, for
  // accented and Cyrillic letters as well.
  const std::vector<std::pair<std::string, std::string>> display{
      {"sfx/AIR-horn_BLAST.WAV", "Air Horn Blast"},
      {"VOWCASTER_x.wav", "X"},
      {"Vowcaster_.wav", "Vowcaster_.wav"},  // no word left: the base name as it is
      {"__.mp3", "__.mp3"},
      {"plain", "Plain"},
      {"élan_vital.wav", "Élan Vital"},
      {"ÉLAN-VITAL.mp3", "Élan Vital"},
      {"vowcaster_ЗВОН_бокалов.wav", "Звон Бокалов"},
      {"ÖL\xFFTEST.wav", "Öl\xFFtest"},  // a byte that is no UTF-8 stays as it is
  };
  for (const auto& [id, want] : display) EXPECT_EQ(formatHouseSFXDisplayName(id), want) << id;
  // Custom names are treated more gently than house names: only the folder and the last extension
  // go. The case and the inner dots stay, so "Big Horn.final.wav" gives "Big Horn.final".
  const std::vector<std::pair<std::string, std::string>> custom{
      {"", ""},
      {"   ", ""},
      {" /music/Big Horn.final.wav ", "Big Horn.final"},
      {"/music/ .wav", " .wav"},  // only blanks before the extension: the base name
      {"relative.mp3", "relative"},
  };
  for (const auto& [path, want] : custom) EXPECT_EQ(cleanCustomSFXName(path), want) << path;
}

// The built-in effects exactly as the build synthesised them into the program's asset tree.
struct BuiltInFiles {
  // Owns the contents that the file list refers to, so it must live as long as files is in use.
  std::vector<std::vector<uint8_t>> bytes;
  std::vector<std::string> paths;
  EmbeddedFiles files;
  BuiltInFiles() {
    std::vector<EmbeddedFile> list;
    bytes.reserve(kHouse.size() + 1);
    paths.reserve(kHouse.size() + 1);
    for (const auto& h : kHouse) {
      std::ifstream f(std::string(VC_SFX_DIR) + "/" + h.id, std::ios::binary);
      // A file that cannot be opened gives an empty entry and no error here. The length check in
      // the format test is what reports it, by name.
      bytes.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
      paths.push_back("assets/sfx/" + h.id);
    }
    // Not a WAV: skipped.
    bytes.push_back({'h', 'i'});
    // An eighth entry that is not in kHouse, there to show that start-up registers WAV files only.
    // Loops over the effects must go by the size of kHouse and not of bytes.
    paths.push_back("assets/sfx/readme.txt");
    // The list takes a pointer and a size for each entry, so it is built in a second pass, once
    // both vectors are complete.
    for (size_t i = 0; i < bytes.size(); ++i) list.push_back({paths[i], {bytes[i].data(), bytes[i].size()}});
    files = EmbeddedFiles(std::move(list));
  }
};

TEST(SfxBuiltIn, SevenEffectsOfExactLengthIn16BitStereo) {
  BuiltInFiles built;
  for (size_t i = 0; i < kHouse.size(); ++i) {
    const auto& b = built.bytes[i];
    // The fixed offsets below reach up to byte 43, the end of a plain WAV header. A shorter file
    // has to stop the test before it is read out of bounds.
    ASSERT_GE(b.size(), 44u) << kHouse[i].id;
    // WAV numbers have their low byte first: the bytes 0x44 0xAC give 0xAC44, which is 44,100. The
    // shift binds tighter than the bar, so no further brackets are needed.
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(b[at] | b[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(u16(20), 1u) << "PCM";
    EXPECT_EQ(u16(22), 2u) << "stereo";
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(u16(34), 16u);
    // Byte 40 holds the length of the sample data when the header is the plain 44-byte one. A
    // frame is two channels of two bytes: 275,625 frames take 1,102,500 bytes.
    EXPECT_EQ(u32(40), kHouse[i].frames * 4) << kHouse[i].id;
    // Heard at once and all the way through: the first 100 ms and every quarter second up to the
    // last second are well above silence; peaks are loud but never clipped flat.
    const size_t frames = kHouse[i].frames;
    // Mean level of count frames over both channels, in decibels below full scale. Ten times the
    // logarithm of the mean square is the same as twenty times that of its root. The tiny added
    // term keeps complete silence at -120 instead of minus infinity.
    auto rmsDB = [&](size_t from, size_t count) {
      double sum = 0;
      for (size_t f = from; f < from + count; ++f)
        for (size_t ch = 0; ch < 2; ++ch) {
          // Frame f starts at byte 44 + f * 4, and the right channel lies two bytes further on.
          // The cast to int16_t brings back the sign that the unsigned read lost.
          const double v = static_cast<int16_t>(u16(44 + f * 4 + ch * 2)) / 32768.0;
          sum += v * v;
        }
      return 10 * std::log10(sum / static_cast<double>(2 * count) + 1e-12);
    };
    EXPECT_GT(rmsDB(0, 4410), -30) << kHouse[i].id << ": starts quietly";
    // Steps of 11,025 frames are a quarter of a second, and the last 44,100 are left out so that
    // an effect may fade. For the laser burst, 145,530 - 44,100 leaves 101,430 frames, which makes
    // nine windows. Each effect is longer than a second, so the subtraction cannot wrap.
    for (size_t f = 0; f + 11025 <= frames - 44100; f += 11025)
      EXPECT_GT(rmsDB(f, 11025), -40) << kHouse[i].id << ": near silence at frame " << f;
    int peak = 0;
    // The sample is widened to int before abs, because 32768, the size of the lowest sample, does
    // not fit into 16 bits.
    for (size_t at = 44; at + 1 < b.size(); at += 2) peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(u16(at)))));
    EXPECT_GT(peak, 26000) << kHouse[i].id;
    // 32767 is the highest 16-bit value, so no sample may reach full scale in either direction.
    EXPECT_LT(peak, 32767) << kHouse[i].id;
  }
}

// The core over the real player world, the built-in effects compiled in as the program has them,
// and a settings file whose writes are recorded.
struct PadWorld : testing::RealPlayerWorld {
  // withBuiltIns false: the program as if its built-in folder could not be listed.
  explicit PadWorld(bool withBuiltIns = true) : builtIns(withBuiltIns) {
    // The path only has to be non-empty for settings to be saved. Nothing is written to disk, as
    // padDeps puts a recorder in place of the writer.
    state.withLock([](AppData& d) { d.SettingsPath = "/settings/settings.json"; });
  }
  // Called here and not left to the base class, whose destructor runs only after state, writes and
  // builtIn are gone.
  ~PadWorld() { stop(); }
  bool builtIns;
  BuiltInFiles builtIn;
  std::mutex writesMu;
  std::vector<AppSettings> writes;
  // Must stay below builtIns, builtIn and the recording members. Members are built in order of
  // declaration, and padDeps reads the flag and takes the address of the files while state is
  // being built.
  AppState state{padDeps()};
  std::vector<uint8_t> buf = std::vector<uint8_t>(testing::kBufferFrames * 4);

  AppDeps padDeps() {
    AppDeps d = deps();
    // Keeps a copy of each record under the lock and reports success, so tests can count the
    // writes and look at what would have been saved.
    d.writeSettings = [this](const std::string&, const AppSettings& s, uint64_t) -> VoidResult {
      std::lock_guard lk(writesMu);
      writes.push_back(s);
      return {};
    };
    d.assets = builtIns ? &builtIn.files : nullptr;
    return d;
  }
  // Peak of the next 60 ms the mixer gives.
  int pull() {
    // Each call moves the output on by one buffer, so two pulls in a row hear consecutive
    // stretches of sound.
    player.ReadMixedPCM(buf);
    int peak = 0;
    for (size_t i = 0; i + 1 < buf.size(); i += 2) {
      int16_t v;
      // The buffer holds bytes, so each sample is copied out rather than read through a cast
      // pointer.
      std::memcpy(&v, &buf[i], 2);
      peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    return peak;
  }
  std::vector<SFXSlotConfig> stored() {
    // Returns a copy made under the state's lock, so the pads can be examined after it is
    // released.
    return state.withLock([](AppData& d) { return d.Settings.SFXSlots; });
  }
  size_t writeCount() {
    std::lock_guard lk(writesMu);
    return writes.size();
  }
};

TEST(SfxBuiltIn, StartUpRegistersSortedEffectsAndNormalisesPads) {
  PadWorld w;
  const auto house = w.state.withLock([](AppData& d) { return d.HouseSFX; });
  EXPECT_EQ(house, houseItems());  // sorted by display name, the text file left out
  // No pads were stored, so these come from normalising an empty list at start-up.
  EXPECT_EQ(describeAll(w.stored()), kDefaults);
  // Every built-in effect plays from the player, its length reported in ms.
  for (size_t i = 0; i < kHouse.size(); ++i) {
    // The player numbers its pads from 0, while the commands of the core number them from 1.
    auto ms = w.player.triggerHouseSFX(0, kHouse[i].id, false);
    ASSERT_TRUE(ms) << ms.error().message();
    EXPECT_EQ(*ms, static_cast<int>(kHouse[i].frames * 1000 / 44100)) << kHouse[i].id;
  }
}

TEST(SfxCommands, TriggerPlaysStopRampsOutAndBadPadsAreRefused) {
  PadWorld w;
  // Silence before the trigger, so the peak measured afterwards can only come from the effect.
  EXPECT_EQ(w.pull(), 0);
  auto ms = w.state.TriggerSFX(3);  // "808 Bass Drop"
  ASSERT_TRUE(ms) << ms.error().message();
  // 143,325 frames at 44,100 a second are 3,250 ms.
  EXPECT_EQ(*ms, 143325 * 1000 / 44100);
  EXPECT_GT(w.pull(), 1000);
  // Pad 3 sits at index 2, since the player's array starts at 0.
  EXPECT_EQ(w.player.ActiveSFXSlots(), (std::array<bool, 6>{false, false, true, false, false, false}));
  w.state.StopSFX(3);
  // The pad counts as stopped at once, although its sound is still ramping down in the next
  // buffer.
  EXPECT_EQ(w.player.ActiveSFXSlots()[2], false);
  w.pull();  // the 25 ms ramp ends inside this buffer
  EXPECT_EQ(w.pull(), 0);

  // Just below and just above the range of 1 to 6, and a negative number. Triggering reports an
  // error, while stopping has no result to check and must merely do no harm.
  for (int64_t bad : {0, 7, -1}) {
    auto r = w.state.TriggerSFX(bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "invalid SFX slot " + std::to_string(bad));
    w.state.StopSFX(bad);  // ignored
  }
}

TEST(SfxCommands, EmptyCustomAndUnloadedPads) {
  PadWorld w;
  const std::string horn = w.dir.file("horn.wav");
  testing::writeToneWav(horn, 1.2);
  // Three pads that differ in what a press means: nothing assigned, a custom pad still without a
  // file, and a custom pad with a tone of 1.2 seconds.
  ASSERT_TRUE(w.state.UpdateSFXSlots({pad(1, "", "empty"), pad(2, "", "custom"), pad(3, "", "custom", "", horn)}));
  auto empty = w.state.TriggerSFX(1);
  ASSERT_TRUE(empty);
  // Pressing an empty pad is no error: it succeeds with a length of 0 and plays nothing. A custom
  // pad without a file does fail, as there the user still has to choose one.
  EXPECT_EQ(*empty, 0);
  EXPECT_EQ(w.pull(), 0);
  auto noFile = w.state.TriggerSFX(2);
  ASSERT_FALSE(noFile);
  EXPECT_EQ(noFile.error().message(), "no custom audio file selected for this SFX button");
  auto custom = w.state.TriggerSFX(3);
  ASSERT_TRUE(custom) << custom.error().message();
  EXPECT_EQ(*custom, 1200);
  EXPECT_GT(w.pull(), 1000);
  std::filesystem::remove(horn);
  // Deleting the file is not enough, since the player may still hold the decoded sound. Dropping
  // that copy makes the next trigger go back to the disk.
  w.player.InvalidateSFXCache(horn);
  auto missing = w.state.TriggerSFX(3);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message().starts_with("sfx file not found: ")) << missing.error().message();
}

TEST(SfxCommands, WithoutTheBuiltInFolderHousePadsFailAsNotLoaded) {
  PadWorld w(false);
  EXPECT_TRUE(w.state.withLock([](AppData& d) { return d.HouseSFX.empty(); }));
  auto r = w.state.TriggerSFX(1);
  ASSERT_FALSE(r);
  // The pad itself is still there with its default id. What fails is playing it, and the message
  // names the effect that is missing.
  EXPECT_EQ(r.error().message(), "house sound \"Vowcaster_club_siren.wav\" not loaded");
}

TEST(SfxCommands, UpdateAndResetStoreSaveAndSayIt) {
  PadWorld w;
  ASSERT_TRUE(w.state.UpdateSFXSlots({pad(2, "Horn", "house", "Vowcaster_club_siren 2.wav")}));
  // Pad 2 is at index 1. Its id contains a blank and must come through unchanged.
  EXPECT_EQ(describe(w.stored()[1]), "2|Horn|house|Vowcaster_club_siren 2.wav||");
  EXPECT_EQ(w.state.withLock([](AppData& d) { return d.StatusMessage; }), "Saved SFX button configuration");
  // One command gives one write, and that write holds the normalised six pads rather than the
  // single pad passed in.
  ASSERT_EQ(w.writeCount(), 1u);
  EXPECT_EQ(describeAll(w.writes.back().SFXSlots), describeAll(w.stored()));
  ASSERT_TRUE(w.state.ResetSFXDefaults());
  EXPECT_EQ(describeAll(w.stored()), kDefaults);
  ASSERT_EQ(w.writeCount(), 2u);
  EXPECT_EQ(describeAll(w.writes.back().SFXSlots), kDefaults);
}

TEST(SfxCommands, BrowseCutsTheLabelCancelKeepsAndBadFilesLeaveThePad) {
  PadWorld w;
  testing::FakeDialogs dialogs;
  // A second state on the same player, built by hand because this test needs its own dialogs. Its
  // writer is left empty, so the checks look at the record and the status, not at saved files.
  AppState state{AppDeps{.player = w.adapter,
                         .lights = w.lights,
                         .clock = w.clock,
                         .launcher = w.launcher,
                         .dialogs = &dialogs,
                         .tasks = w.appTasks,
                         .paths = {},
                         .probe = {},
                         .writeProject = {},
                         .writeSettings = {},
                         .assets = &w.builtIn.files}};
  // Cancel: the pad as it is, nothing stored.
  auto cancelled = state.BrowseSFXFile(2);
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(describe(*cancelled), kDefaults[1]);
  EXPECT_EQ(dialogs.singleTitle, "Select Audio for SFX Button 2 — Vowcaster");

  // A 26-byte name: the caption is its first 18 bytes, trimmed.
  const std::string longName = w.dir.file("Our First Dance   Tonight!.wav");
  testing::writeToneWav(longName, 0.5);
  dialogs.single = longName;
  auto chosen = state.BrowseSFXFile(2);
  ASSERT_TRUE(chosen) << chosen.error().message();
  // "Our First Dance" is 15 bytes and the three blanks after it make 18, so trimming the cut
  // leaves the 15. Only the caption is shortened: the path and the custom name keep the full text.
  const std::string want = "2|Our First Dance|custom||" + longName + "|Our First Dance   Tonight!";
  EXPECT_EQ(describe(*chosen), want);
  // The pad that was returned and the pad in the settings must agree, as a caller may show the
  // first without reading the second.
  EXPECT_EQ(describe(state.withLock([](AppData& d) { return d.Settings.SFXSlots[1]; })), want);
  EXPECT_EQ(state.withLock([](AppData& d) { return d.StatusMessage; }),
            "SFX 2 set to Our First Dance   Tonight!.wav");

  // A file that does not decode: its error, and the pad stays as it was.
  const std::string broken = w.dir.file("broken.wav");
  // The stream is a temporary and closes at the end of this statement, so the text is on disk
  // before the file is chosen.
  std::ofstream(broken) << "not a wave file at all";
  dialogs.single = broken;
  auto bad = state.BrowseSFXFile(2);
  ASSERT_FALSE(bad);
  EXPECT_EQ(describe(state.withLock([](AppData& d) { return d.Settings.SFXSlots[1]; })), want);

  // A pipe named like a WAV is refused at once instead of waiting for a writer; so is a folder.
  const std::string pipe = w.dir.file("pipe.wav");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_directory(w.dir.file("folder.wav"));
  // Both names end in .wav, so the extension alone cannot rule them out. The refusal has to come
  // from looking at what was opened.
  for (const std::string& notAFile : {pipe, w.dir.file("folder.wav")}) {
    dialogs.single = notAFile;
    auto refused = state.BrowseSFXFile(2);
    ASSERT_FALSE(refused) << notAFile;
    EXPECT_TRUE(refused.error().message().starts_with("read sfx file: open " + notAFile)) << refused.error().message();
  }
  // After three refused choices the pad still has the song chosen first.
  EXPECT_EQ(describe(state.withLock([](AppData& d) { return d.Settings.SFXSlots[1]; })), want);

  // An error from the dialog itself is passed on as it is. It is not taken for a cancel, which
  // would return the pad as a success.
  dialogs.single = fail("dialog crashed");
  auto failed = state.BrowseSFXFile(3);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "dialog crashed");
  // The dialog would still fail with its own message if it were opened. Getting the slot error
  // instead shows that the number is checked first.
  auto invalid = state.BrowseSFXFile(9);
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().message(), "invalid SFX slot 9");
  // state was declared after w and is destroyed before it. Closing the player here keeps it from
  // staying open after the state built on it has gone.
  w.player.Close();
}

TEST(SfxCommands, CustomPadsArePreloadedAfterEveryUpdate) {
  FakePlayer player;
  FakeLights lights;
  FakeLauncher launcher;
  ManualClock clock;
  TaskGroup tasks;
  AppState state{AppDeps{player, lights, nullptr, clock, launcher, nullptr, tasks, Paths{}, {}, {}, {}}};
  // One load is made to fail, to show that the update still succeeds and that the failure stays
  // with that one pad.
  player.failLoadsOf("/fx/broken.wav");
  ASSERT_TRUE(state.UpdateSFXSlots({pad(1, "", "custom", "", "/fx/a.wav"), pad(2, "", "custom", "", "/fx/broken.wav"),
                                    pad(3, "", "custom"), pad(4, "", "house", "Vowcaster_laser_burst.wav")}));
  // The loads run as background tasks. Without waiting for them the list of calls could be read
  // before they were made.
  tasks.join();
  std::vector<std::string> loads;
  for (const auto& c : player.calls())
    if (c.starts_with("loadCustomSFXPCM")) loads.push_back(c);
  // Only custom pads with a path are loaded, in order of pad number: pad 3 has no file and pad 4
  // is a house effect. The broken file is in the list because the attempt was made.
  EXPECT_EQ(loads, (std::vector<std::string>{"loadCustomSFXPCM /fx/a.wav", "loadCustomSFXPCM /fx/broken.wav"}));
}

}  // namespace
}  // namespace vc::app
