/*
 * Checks how typed playlist addresses become one canonical form, how sub-playlist lists are
 * cleaned and numbered, and how the section and dock records map to JSON. The tests share two
 * constants, an ID and its canonical address, from which many inputs and expected results are
 * built. The list tests go through the same address rules as the parser table and expect its error
 * text behind a position prefix. Errors are compared as whole strings, so rewording a parser
 * message breaks rows in both places.
 */
#include "spotify/playlist.h"

#include <gtest/gtest.h>

#include "common/json_writer.h"

namespace vc::spotify {
namespace {

const std::string kID22 = "37i9dQZF1DXcBWIGoYBM5M";
// Built from kID22, so it must stay below it: globals in one source file are initialized from top
// to bottom.
const std::string kCanon = "spotify:playlist:" + kID22;

// When want and wantErr are both empty, the input succeeds with an empty address, which is how
// blank input is treated.
struct URICase {
  std::string in;
  std::string want;     // canonical address when no error
  std::string wantErr;  // error text, empty when it succeeds
};

TEST(ParsePlaylistURI, Table) {
  // The lengths lie around the limits for an ID typed alone: 16 and 32 characters pass, 15 and 40
  // do not. The same 40 characters are accepted after spotify:playlist:, so the prefixed form has
  // a looser upper limit.
  const std::string id40(40, 'a');
  const std::string id15 = "abcdefghij12345";
  const std::string id16 = "abcdefghij123456";
  const std::string id32(32, 'Z');
  // Scheme, host and the word playlist match in any case, while the ID keeps its case. Error texts
  // quote the input before trimming and with control characters escaped, as the last row shows
  // with its two leading spaces and \n.
  const std::vector<URICase> cases = {
      {"", "", ""},
      {"   \t", "", ""},
      {kCanon, kCanon, ""},
      {"  " + kCanon + " ", kCanon, ""},
      {"SPOTIFY:PLAYLIST:" + kID22, kCanon, ""},
      {"spotify:user:dj_mike:playlist:" + kID22, kCanon, ""},
      {"spotify:playlist:" + kID22 + "?si=abc", kCanon, ""},
      {"spotify:playlist:" + id40, "spotify:playlist:" + id40, ""},
      {"spotify:track:" + kID22, "", "expected a Spotify playlist URI (spotify:playlist:<ID>), got \"spotify:track:" + kID22 + "\""},
      {"spotify:playlist", "", "expected a Spotify playlist URI (spotify:playlist:<ID>), got \"spotify:playlist\""},
      {"spotify:playlist:", "", "invalid Spotify playlist ID in \"spotify:playlist:\""},
      {"spotify:playlist:short", "", "invalid Spotify playlist ID in \"spotify:playlist:short\""},
      {"https://open.spotify.com/playlist/" + kID22 + "?si=1a2b3c", kCanon, ""},
      {"open.spotify.com/playlist/" + kID22 + "?si=1a2b3c", kCanon, ""},
      {"Open.Spotify.com/playlist/" + kID22, kCanon, ""},
      {"play.spotify.com/user/x/playlist/" + kID22 + "/", kCanon, ""},
      {"https://open.spotify.com/intl-de/PLAYLIST/" + kID22 + "#top", kCanon, ""},
      {"https://open.spotify.com:443/playlist/" + kID22, kCanon, ""},
      {"https://open.spotify.com/playlist/bad-id!", "", "invalid Spotify playlist ID in URL \"https://open.spotify.com/playlist/bad-id!\""},
      {"https://open.spotify.com/playlist/", "", "URL does not point to a Spotify playlist: \"https://open.spotify.com/playlist/\""},
      {"https://open.spotify.com/album/" + kID22, "", "URL does not point to a Spotify playlist: \"https://open.spotify.com/album/" + kID22 + "\""},
      {"https://example.com/playlist/" + kID22, "", "URL does not point to a Spotify playlist: \"https://example.com/playlist/" + kID22 + "\""},
      {id16, "spotify:playlist:" + id16, ""},
      {id32, "spotify:playlist:" + id32, ""},
      {id16 + "?si=x", "spotify:playlist:" + id16, ""},
      {id15, "", "unrecognized Spotify playlist URL or URI: \"" + id15 + "\""},
      {id40, "", "unrecognized Spotify playlist URL or URI: \"" + id40 + "\""},
      {"www.spotify.com/playlist/" + kID22, "", "unrecognized Spotify playlist URL or URI: \"www.spotify.com/playlist/" + kID22 + "\""},
      // A port that is not a number makes the address unreadable; it is then judged as a bare id.
      {"https://open.spotify.com:x/playlist/" + kID22, "",
       "unrecognized Spotify playlist URL or URI: \"https://open.spotify.com:x/playlist/" + kID22 + "\""},
      {"  café\n", "", "unrecognized Spotify playlist URL or URI: \"  café\\n\""},
  };
  for (const auto& c : cases) {
    const auto got = ParsePlaylistURI(c.in);
    // An empty wantErr selects the success branch, so a row expecting a failure must give its
    // text.
    if (c.wantErr.empty()) {
      ASSERT_TRUE(got) << c.in << ": " << got.error().message();
      EXPECT_EQ(*got, c.want) << c.in;
    } else {
      // The message reads *got only if the assertion fails, which is exactly when a value is
      // present.
      ASSERT_FALSE(got) << c.in << " gave " << *got;
      EXPECT_EQ(got.error().message(), c.wantErr) << c.in;
    }
  }
}

TEST(PlaylistHelpers, SourceModeAndIDCleaning) {
  EXPECT_EQ(NormalizeSourceMode(" SpOtIfY "), "spotify");
  // The mode has to match as a whole after trimming and lowercasing; one extra character already
  // falls back to local, as does an empty string.
  EXPECT_EQ(NormalizeSourceMode("spotify!"), "local");
  EXPECT_EQ(NormalizeSourceMode(""), "local");
  EXPECT_EQ(cleanSpotifyID("  abc?x=1"), "abc");
  EXPECT_EQ(cleanSpotifyID("abc#f"), "abc");
  // The cut falls at whichever separator comes first: at & here, so neither x nor y survives, and
  // at the slash in the next line.
  EXPECT_EQ(cleanSpotifyID("abc&x/y"), "abc");
  EXPECT_EQ(cleanSpotifyID("abc/def?x"), "abc");
}

TEST(SanitizeSubPlaylists, FourEntriesKeepTheFirstThreeWithAddresses) {
  const std::vector<SubPlaylist> in = {
      {"Ignored label", "   "},
      {"", "spotify:playlist:" + kID22},
      {"  Dinner jazz ", "https://open.spotify.com/playlist/AAAAAAAAAAAAAAAA?si=1"},
      {"", "BBBBBBBBBBBBBBBB"},
  };
  const auto got = SanitizeSubPlaylists(in);
  ASSERT_TRUE(got) << got.error().message();
  // The entry with a blank address is dropped together with its label and takes no number. Default
  // labels count the kept entries, so the second input becomes Block 1 and the fourth becomes
  // Block 3.
  const std::vector<SubPlaylist> want = {
      {"Block 1", kCanon},
      {"Dinner jazz", "spotify:playlist:AAAAAAAAAAAAAAAA"},
      {"Block 3", "spotify:playlist:BBBBBBBBBBBBBBBB"},
  };
  EXPECT_EQ(*got, want);
}

TEST(SanitizeSubPlaylists, StopsAfterThreeAndNamesTheBadEntry) {
  // One bad address among the first three fails the whole call instead of being skipped. With no
  // blank entries before it, #3 is its place both in the input and among the kept entries.
  const std::vector<SubPlaylist> bad = {
      {"a", kCanon}, {"b", kCanon}, {"c", "spotify:track:" + kID22}, {"d", kCanon}};
  const auto got = SanitizeSubPlaylists(bad);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(),
            "sub-playlist #3: expected a Spotify playlist URI (spotify:playlist:<ID>), got \"spotify:track:" + kID22 + "\"");

  // A bad fifth entry is never looked at once three are kept.
  const std::vector<SubPlaylist> five = {{"", kCanon}, {"", kCanon}, {"", kCanon}, {"", "nonsense"}};
  // Four entries go in and the last would not parse, yet the call succeeds with 3 because the
  // limit is reached first.
  const auto kept = SanitizeSubPlaylists(five);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), 3u);
}

TEST(PlaylistJson, RecordsRoundTripWithTheirKeys) {
  SectionConfig c{"spotify", kCanon, "Dinner", {{"Block 1", kCanon}}};
  JsonWriter w;
  writeSectionConfigJson(w, c);
  // Comparing the text fixes the key order and spelling, which a comparison of parsed values would
  // let change.
  EXPECT_EQ(w.str(), R"({"sourceMode":"spotify","playlistURI":")" + kCanon +
                         R"(","playlistLabel":"Dinner","subPlaylists":[{"label":"Block 1","uri":")" + kCanon + R"("}]})");
  auto back = readSectionConfig(json::Json::parse(w.str()));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, c);

  JsonWriter empty;
  writeSectionConfigJson(empty, SectionConfig{"local", "", "", {}});
  // An empty list leaves out the subPlaylists key, while empty strings are still written.
  EXPECT_EQ(empty.str(), R"({"sourceMode":"local","playlistURI":"","playlistLabel":""})");

  auto rect = readDockRect(json::Json::parse(R"({"x":10,"y":-4,"width":800,"height":600})"));
  ASSERT_TRUE(rect);
  EXPECT_EQ(*rect, (DockRect{10, -4, 800, 600}));
  EXPECT_FALSE(readDockRect(json::Json::parse(R"({"x":10.5})")));
}

}  // namespace
}  // namespace vc::spotify
