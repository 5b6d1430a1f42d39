#pragma once
// Builds the console state and the Booth TV page's state from the application core: the player's
// status first, then one copy of the application state under its lock (lighting and the player's
// boost read inside, in lock order), then the file look-ups and the other engines with no
// application lock held. Every list in a result is a copy.
#include "app/app_state.h"
#include "server/records.h"

namespace vc::server {

// Any thread; never fails.
StateSnapshot BuildStateSnapshot(app::AppState& app);
// Any thread; never fails; no application lock beyond the meter telemetry's.
TVLiveState BuildTVLiveState(app::AppState& app);

// Any thread, blocking (file look-ups). The introduction rows with their audio facts refreshed:
// ready, modification time and address when the audio file exists, then the modified flag.
void refreshIntroAudioFacts(std::vector<IntroItem>& rows);

}  // namespace vc::server
