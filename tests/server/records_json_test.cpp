// JSON forms of the records: key order, null for unset lists, keys left out when empty, the
// HTML-safe escapes, and the direct snapshot encoder agreeing byte for byte with the record writer.
#include <gtest/gtest.h>

#include <cmath>

#include "dmx/profiles/catalog.h"
#include "server/records_json.h"
#include "server/snapshot_encoding.h"

namespace vc::server {
namespace {

// Records are filled in by hand, turned into text and compared as exact strings or fragments, so a
// moved key or a changed omission rule fails a test. The text from toJson is the reference that
// encodeStateSnapshot and encodeStateParts must equal. The decoding test runs the other way: text
// is parsed to a value, and readRequest or readJson either fills a record or returns false. The
// catalogue and queue tests go through their lists in a set order, because they check whether text
// kept from an earlier step is reused or replaced.
TEST(RecordsJson, UnsetListsAreNullAndEmptyTextsAreLeftOutWhereTheRecordSaysSo) {
  StateSnapshot s;
  s.playingIndex = -1;
  std::string json = toJson(s);
  const std::string head =
      R"({"windowTitle":"","activeSection":"","playingSection":"","playingPath":"","playingIndex":-1,)"
      R"("isLiveMode":false,"autoRemovePlayed":false,"playedCount":0,"sections":null,"queue":null,)";
  // The prefix is compared from the first byte, so it pins the order of the leading keys and shows
  // that an empty windowTitle is still written.
  EXPECT_EQ(json.substr(0, head.size()), head);
  EXPECT_EQ(json.find("queueNotice"), std::string::npos);
  EXPECT_EQ(json.find("playingIntroId"), std::string::npos);
  EXPECT_EQ(json.find("uplightOverlapWarning"), std::string::npos);
  // The closing brace is part of the fragment, so statusMessage must be the last member.
  EXPECT_NE(json.find(R"("recentProjects":null,"statusMessage":""})"), std::string::npos);

  s.queueNotice = "Already queued";
  s.queueNoticeSeq = 3;
  // A pointer to an empty list is written as [], while the unset pointer above gave null.
  s.queue = std::make_shared<const std::vector<Track>>();
  json = toJson(s);
  EXPECT_NE(json.find(R"("playedCount":0,"queueNotice":"Already queued","queueNoticeSeq":3,"sections":null,"queue":[],)"),
            std::string::npos);
}

TEST(RecordsJson, NestedRecordsFollowTheirOwnOmissionRules) {
  SectionItem section;
  section.name = "Dinner";
  EXPECT_EQ(toJson(section),
            R"({"name":"Dinner","transitionMode":"","autoPause":false,"folderPath":"","trackCount":0,)"
            R"("removedCount":0,"sourceMode":"","spotifyURI":"","spotifyLabel":"","spotifyRecommended":false})");
  section.spotifySubPlaylists = std::vector<SubPlaylist>{{"Slow", "spotify:playlist:1"}};
  EXPECT_NE(toJson(section).find(R"("spotifySubPlaylists":[{"label":"Slow","uri":"spotify:playlist:1"}])"),
            std::string::npos);

  IntroItem item;
  item.ID = "couple";
  item.Script = "Please welcome";
  EXPECT_EQ(toJson(item), R"({"id":"couple","kind":"","role":"","include":false,"script":"Please welcome",)"
                          R"("audioReady":false,"modified":false})");
  item.Include1 = true;
  // The value is too large for 32 bits and must still come out in plain digits, without an
  // exponent.
  item.AudioUpdatedAt = 1700000000000;
  EXPECT_NE(toJson(item).find(R"("include":false,"include1":true,"script")"), std::string::npos);
  EXPECT_NE(toJson(item).find(R"("audioUpdatedAt":1700000000000,"audioReady")"), std::string::npos);

  ElevenLabsVoice voice{"v1", "Ada", ""};
  EXPECT_EQ(toJson(voice), R"({"voiceId":"v1","name":"Ada"})");
  StrobePreview strobe{200, {1, 2, 3, 255}};
  EXPECT_EQ(toJson(strobe), R"({"value":200,"cells":[1,2,3,255]})");
  LivePreview preview;
  EXPECT_EQ(toJson(preview).find("soundQuietMode"), std::string::npos);
  preview.SoundQuietMode = true;
  EXPECT_NE(toJson(preview).find(R"("soundQuietMode":true,"bar":)"), std::string::npos);
}

TEST(RecordsJson, TheDirectSnapshotEncoderMatchesTheRecordWriter) {
  StateSnapshot s;
  s.statusMessage = "Playing — <Dinner> & more";
  s.sfxActive = std::vector<bool>{true, false, false, false, false, true};
  // The rows put awkward values through both writers: characters with a meaning in HTML, the
  // separators U+2028 and U+2029, broken UTF-8 in the middle and at the end of a text, a control
  // character, NaN, 1e21 and negative zero. A valid U+FFFD is included because it must pass as
  // ordinary text, even where broken bytes are replaced.
  s.queue = std::make_shared<const std::vector<Track>>(std::vector<Track>{
      {"/m/plain.mp3", "plain", 1.5, 44100},
      {"/m/A & B <x>.mp3", "Café — \u2028line", 0.1, 48000},
      {std::string("/m/bad\xff\xfe utf8.mp3"), std::string("half \xe2\x82 seq\x01"), std::nan(""), 22050},
      {"/m/quote\"back\\slash\ttab.wav", "", 1e21, 0},
      {"/m/e.wav", "\xe2\x80\xa9\xf0\x9f\x8e\xb5", -0.0, -1},
      {"/m/\xef\xbf\xbd kept.wav", "trail \xe2\x80", 2, 44100},
  });
  EXPECT_EQ(encodeStateSnapshot(s), toJson(s));
  s.queue = std::make_shared<const std::vector<Track>>();
  EXPECT_EQ(encodeStateSnapshot(s), toJson(s));
}

// The catalogue's JSON is kept by its list: each list, the same again or another one after it,
// is written as its own items are, compact and indented.
TEST(RecordsJson, TheCatalogueIsWrittenAsItsItemsEachTime) {
  const auto catalogue = vc::dmx::SharedFixtureMetadata();
  // The edit works on a copy, because the catalogue's list is shared and the last step needs it
  // unchanged.
  auto edited = std::make_shared<std::vector<FixtureMetadata>>(*catalogue);
  edited->front().Model = "Other <model> & more";
  edited->pop_back();
  const std::shared_ptr<const std::vector<FixtureMetadata>> other = edited;
  auto itemsJson = [](const std::vector<FixtureMetadata>& list, bool indent) {
    JsonWriter w(indent);
    w.beginObject().key("availableFixtures").beginArray();
    for (const auto& item : list) writeJson(w, item);
    w.endArray().endObject();
    const std::string json = std::move(w).str();
    // In {"availableFixtures":[...]} the first quote opens the key and the last bracket closes the
    // array, so the cut drops just the outer braces and their spacing. The key is one level deep
    // in the status record too, which makes the indented forms comparable.
    const size_t from = json.find('"'), to = json.rfind(']') + 1;  // the member alone
    return json.substr(from, to - from);
  };
  const struct {
    const char* name;
    std::shared_ptr<const std::vector<FixtureMetadata>> list;
  } steps[] = {{"first", catalogue}, {"kept", catalogue}, {"another list", other}, {"the first again", catalogue}};
  for (const auto& step : steps) {
    LightingStatus status;
    status.availableFixtures = step.list;
    // Both layouts are asked for at each step, so text kept for the compact form cannot pass for
    // the indented one.
    for (const bool indent : {false, true}) {
      JsonWriter w(indent);
      writeJson(w, status);
      EXPECT_NE(w.str().find(itemsJson(*step.list, indent)), std::string::npos) << step.name << (indent ? ", indented" : "");
    }
  }
  EXPECT_NE(toJson(LightingStatus{}).find(R"("availableFixtures":null,)"), std::string::npos);
}

TEST(RecordsJson, RequestRecordsDecodeStrictly) {
  auto parse = [](std::string_view text) { return *json::parseFirstValue(text); };
  // The text stops right after the brightness key, so each case adds its own value and closing
  // brace.
  const std::string uplights = R"({"enabled":true,"colorHex":"#FFF2D9","mode":"static","fadeSpeed":4,)"
                               R"("obeyBlackout":true,"startAddress":100,"profile":"3ch_rgb","extra":1,"brightness":)";
  UplightSettings u;
  ASSERT_TRUE(readRequest(parse(uplights + "40}"), u));
  EXPECT_TRUE(u.Enabled);
  EXPECT_EQ(u.Brightness, 40);
  EXPECT_FALSE(readRequest(parse(uplights + "40.5}"), u));
  EXPECT_FALSE(readRequest(parse(R"("text")"), u));
  // A body is the whole record: one that leaves members out, null included, would hand the core
  // zeros in their place and is refused.
  EXPECT_FALSE(readRequest(parse(R"({"enabled":true,"brightness":40})"), u));
  CustomModeSettings custom;
  EXPECT_FALSE(readRequest(parse("null"), custom));
  EXPECT_FALSE(readRequest(parse(R"({"parTheme":"fade","laserPattern":7,"strobePalette":"off"})"), custom));
  ASSERT_TRUE(readRequest(parse(R"({"parTheme":"fade","laserPattern":7,"strobePalette":"off","movingHeadGobo":"open"})"),
                          custom));
  EXPECT_EQ(custom.ParTheme, "fade");
  EXPECT_EQ(custom.LaserPattern, 7);
  const std::string source = R"({"section":"Dinner","sourceMode":"spotify","playlistURI":"","label":"",)";
  SectionSourceUpdate src;
  // A null element still takes a place in the list, so two entries are expected and not one.
  ASSERT_TRUE(readJson(parse(source + R"("subPlaylists":[{"label":"a","uri":"b"},null]})"), src));
  ASSERT_EQ(src.subPlaylists.size(), 2u);
  EXPECT_EQ(src.subPlaylists[0].URI, "b");
  EXPECT_FALSE(readJson(parse(source + R"("subPlaylists":{"label":"a"}})"), src));
  EXPECT_FALSE(readJson(parse(source + R"("subPlaylists":[1]})"), src));
  EXPECT_FALSE(readJson(parse(R"({"section":"Dinner","subPlaylists":[{"label":"a","uri":"b"}]})"), src));
}

// The kept queue text: shared while the queue's version and list stay, encoded afresh otherwise,
// and never kept for an unversioned queue. Every reply is byte for byte the record writer's.
TEST(RecordsJson, TheQueueTextIsKeptPerQueueVersion) {
  auto list = [](std::vector<std::string> titles) {
    std::vector<Track> tracks;
    for (auto& t : titles) tracks.push_back({"/m/" + t + ".mp3", t, 200, 44100});
    return std::make_shared<const std::vector<Track>>(std::move(tracks));
  };
  const auto abc = list({"A", "B", "C"});
  struct Step {
    const char* name;
    std::shared_ptr<const std::vector<Track>> queue;
    uint64_t version;
    bool sharesPrevious;  // the reply's queue text is the one the step before got
  };
  const auto acb = list({"A", "C", "B"});  // same length, other order
  const auto unversioned = list({"X"});
  // The last step reuses version 5 with a different list. A cache that looked at the version alone
  // could answer with the text of A, B, C, and the comparison with toJson would then fail. The
  // vector keeps the lists alive through the loop, so no list can take over the address of an
  // earlier one.
  const std::vector<Step> steps = {
      {"first poll", abc, 5, false},
      {"unchanged poll", abc, 5, true},
      {"a reorder: new version", acb, 6, false},
      {"unchanged again", acb, 6, true},
      {"back to an older section's list", abc, 5, false},
      {"unversioned", unversioned, 0, false},
      {"unversioned again: never kept", unversioned, 0, false},
      {"version 5 on another list", list({"Z", "Y", "X"}), 5, false},
  };
  QueueJsonCache cache;
  // Holding the last text keeps its memory from being freed and used again, so equal pointers
  // below can only mean that the text is shared.
  std::shared_ptr<const std::string> previous;
  for (const Step& step : steps) {
    StateSnapshot s;
    s.queue = step.queue;
    s.queueVersion = step.version;
    s.statusMessage = step.name;
    EncodedState e = encodeStateParts(s, &cache);
    ASSERT_TRUE(e.queue) << step.name;
    EXPECT_EQ(e.queue == previous, step.sharesPrevious) << step.name;
    // The text comes without the queue's value, and queueAt is the byte position where that value
    // goes back in.
    std::string whole = e.text;
    whole.insert(e.queueAt, *e.queue);
    EXPECT_EQ(whole, toJson(s)) << step.name;
    EXPECT_NE(whole.find(R"("queueVersion":)" + std::to_string(step.version) + ","), std::string::npos) << step.name;
    previous = e.queue;
  }
  // An empty or unset queue is written inline.
  StateSnapshot s;
  EXPECT_FALSE(encodeStateParts(s, &cache).queue);
  s.queue = std::make_shared<const std::vector<Track>>();
  // The version is not zero, so it is the empty list alone that keeps the queue inline here.
  s.queueVersion = 9;
  EncodedState e = encodeStateParts(s, &cache);
  EXPECT_FALSE(e.queue);
  EXPECT_EQ(e.text, toJson(s));
}

}  // namespace
}  // namespace vc::server
