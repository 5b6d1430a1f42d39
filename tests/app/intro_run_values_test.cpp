// The MC run's and voice generation's state on their own: each verb's transition as a table of
// steps, checked against what the snapshot reads and what the commands decide from.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/intro_voice_job.h"
#include "app/mc_run.h"

namespace vc::app {
namespace {

// One step of a run's story: act changes the run, and the fields after it are what must hold
// afterwards. The steps of a table share a single McRun, so each starts from the state the
// previous one left; moving or inserting a step changes what the later ones should expect.
struct RunStep {
  const char* what;
  std::function<void(McRun&)> act;
  int64_t slide;
  std::string playingId;
  bool owns;
};

// Walks one run through the slide verbs. The number passed to slideOn, slideBack and clampSlide is
// the count of included rows, so the index has to stay between 0 and count - 1, and at 0 when the
// count is 0.
TEST(McRunValue, TheSlideStaysWithinTheIncludedRows) {
  const RunStep steps[] = {
      {"starts on the first row", [](McRun&) {}, 0, "", false},
      {"on by one of three", [](McRun& r) { r.slideOn(3); }, 1, "", false},
      {"on to the last", [](McRun& r) { r.slideOn(3); }, 2, "", false},
      {"not past the last", [](McRun& r) { r.slideOn(3); }, 2, "", false},
      {"rows unticked: clamped to the new last", [](McRun& r) { r.clampSlide(2); }, 1, "", false},
      {"back by one", [](McRun& r) { r.slideBack(2); }, 0, "", false},
      {"not before the first", [](McRun& r) { r.slideBack(2); }, 0, "", false},
      {"on, then every row unticked", [](McRun& r) {
         // Moves from 0 to 1 first, so that the clamp to no rows has something to bring back.
         r.slideOn(2);
         r.clampSlide(0);
       }, 0, "", false},
      {"on with no rows stays", [](McRun& r) { r.slideOn(0); }, 0, "", false},
      {"an index left past the end is brought back on the way", [](McRun& r) {
         // With four rows the last index is 3. A step back from 7 lands on 3: neither 6, which is
         // still past the end, nor 2, which would skip the last row.
         r.IntroSlideIndex = 7;
         r.slideBack(4);
       }, 3, "", false},
      {"first slide", [](McRun& r) { r.firstSlide(); }, 0, "", false},
  };
  McRun run;
  for (const RunStep& s : steps) {
    SCOPED_TRACE(s.what);
    s.act(run);
    EXPECT_EQ(run.IntroSlideIndex, s.slide);
  }
  // The snapshot's view brings any index within the rows without changing it.
  run.IntroSlideIndex = 5;
  // Index 5 reads as 2 with three rows, as 0 with none, and stays 5 with nine.
  EXPECT_EQ(run.slideWithin(3), 2);
  EXPECT_EQ(run.slideWithin(0), 0);
  EXPECT_EQ(run.slideWithin(9), 5);
  EXPECT_EQ(run.IntroSlideIndex, 5);
}

// Follows talk-over through plays, releases and the operator's switch. start() returns a play with
// its number and whether it ducks the music; release() returns whether talk-over has to be
// switched off. The run may only give back what it took itself.
TEST(McRunValue, APlayOwnsTalkOverUntilReleasedOrTakenByHand) {
  McRun run;
  std::vector<McRun::Play> plays;
  std::vector<bool> released;
  // The id is captured by value because the returned lambda runs after this helper has returned,
  // when its parameter is gone; the lists outlive the table and are captured by reference.
  auto start = [&](const char* id) { return [&, id](McRun& r) { plays.push_back(r.start(id)); }; };
  auto release = [&](McRun& r) { released.push_back(r.release()); };
  const RunStep steps[] = {
      {"a play takes talk-over", start("a"), 0, "a", true},
      {"a second play takes the first one's talk-over over", start("b"), 0, "b", true},
      {"release hands it back", release, 0, "", false},
      {"the operator switches talk-over on", [](McRun& r) { r.talkOverSetByHand(true); }, 0, "", false},
      {"a play under it leaves it to the operator", start("a"), 0, "a", false},
      {"released: nothing to switch off", release, 0, "", false},
      {"the operator switches it off again", [](McRun& r) { r.talkOverSetByHand(false); }, 0, "", false},
      {"the next play takes it", start("c"), 0, "c", true},
      {"talk-over set by hand mid-play takes it from the run", [](McRun& r) { r.talkOverSetByHand(false); }, 0,
       "c", false},
  };
  for (const RunStep& s : steps) {
    SCOPED_TRACE(s.what);
    s.act(run);
    // The slide column is 0 in each step: starting and releasing plays does not move the slide.
    EXPECT_EQ(run.IntroSlideIndex, s.slide);
    EXPECT_EQ(run.IntroPlayingID, s.playingId);
    EXPECT_EQ(run.playing(), !s.playingId.empty());
    EXPECT_EQ(run.IntroOwnsTalkOver, s.owns);
  }
  ASSERT_EQ(plays.size(), 4u);
  EXPECT_TRUE(plays[0].duck);
  EXPECT_TRUE(plays[1].duck);
  // The third play began while the operator held talk-over, so it must not duck on its own
  // account.
  EXPECT_FALSE(plays[2].duck);
  EXPECT_TRUE(plays[3].duck);
  // The first release ends play "b", which owned talk-over. The second ends a play under the
  // operator's talk-over, and true there would switch off what the operator had switched on.
  EXPECT_EQ(released, (std::vector<bool>{true, false}));

  // Only the newest play is current: an earlier play of the same row, a released play and the
  // number 0 are not.
  EXPECT_TRUE(run.current(plays[3].seq));
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(run.current(plays[i].seq)) << "play " << i;
  EXPECT_FALSE(run.current(0));
  // Started over the running play of the same row, without a release: the id stays "c", so only
  // the new number tells the two apart.
  const McRun::Play again = run.start("c");
  EXPECT_FALSE(run.current(plays[3].seq));
  EXPECT_TRUE(run.current(again.seq));
  run.release();
  EXPECT_FALSE(run.current(again.seq));
  // Checked again with nothing playing, the state in which 0 could most easily pass for a match.
  EXPECT_FALSE(run.current(0));
}

// One step of a voice job's story, on a job shared by the whole table: the fields after act are
// what is shown (generating, id, progress) and what is claimed (batch, busy).
struct VoiceStep {
  const char* what;
  std::function<void(IntroVoiceJob&)> act;
  bool generating;
  std::string id, progress;
  bool batch, busy;
};

// What is shown and what is claimed are separate. A single row ending in the middle of a batch
// clears the shown progress, yet batchRunning() and busy() stay true until reset(). A single row
// alone makes the job busy without claiming a batch.
TEST(IntroVoiceJobValue, ProgressShownAndTheBatchClaim) {
  const VoiceStep steps[] = {
      {"idle", [](IntroVoiceJob&) {}, false, "", "", false, false},
      {"one row", [](IntroVoiceJob& j) { j.startRow("parents_bride", "Parents of the Bride"); }, true,
       "parents_bride", "Generating Parents of the Bride...", false, true},
      {"that row done", [](IntroVoiceJob& j) { j.endRow(); }, false, "", "", false, false},
      {"a batch claims the job before its first clip", [](IntroVoiceJob& j) { j.startBatch(); }, false, "", "",
       true, true},
      {"its first clip", [](IntroVoiceJob& j) { j.nextClip("best_man", "Best Man", 1, 3); }, true, "best_man",
       "Generating 1 of 3: Best Man...", true, true},
      {"a single row meanwhile shows itself", [](IntroVoiceJob& j) { j.startRow("dj", "DJ"); }, true, "dj",
       "Generating DJ...", true, true},
      {"and clears what is shown, the batch still running", [](IntroVoiceJob& j) { j.endRow(); }, false, "", "",
       true, true},
      {"the batch's next clip shows again", [](IntroVoiceJob& j) { j.nextClip("couple", "Newlyweds", 2, 3); },
       true, "couple", "Generating 2 of 3: Newlyweds...", true, true},
      {"the batch ends", [](IntroVoiceJob& j) { j.reset(); }, false, "", "", false, false},
  };
  IntroVoiceJob job;
  for (const VoiceStep& s : steps) {
    SCOPED_TRACE(s.what);
    s.act(job);
    EXPECT_EQ(job.IntroGenerating, s.generating);
    EXPECT_EQ(job.IntroGeneratingID, s.id);
    EXPECT_EQ(job.IntroGenProgress, s.progress);
    EXPECT_EQ(job.batchRunning(), s.batch);
    EXPECT_EQ(job.busy(), s.busy);
  }
}

}  // namespace
}  // namespace vc::app
