#pragma once
// The fixture families the catalogue lists. Each family's profile class stays inside its own
// file; the catalogue reaches its profiles only through these accessors, which build each one on
// first use (thread-safe) and keep it until the process ends.
#include "dmx/fixture_profile.h"

namespace vc::dmx::profiles {

// Any thread. Chauvet DJ GigBAR Move + ILS, 51 channels (current firmware, the default fixture).
const FixtureProfile& gigbarMoveIls51Profile();
// Any thread. The same bar in its 50-channel mode (earlier firmware: no laser pattern channel,
// heads one earlier).
const FixtureProfile& gigbarMoveIls50Profile();
// Any thread. Chauvet DJ GigBAR 2 (23 channels): two RGB+UV pars, two derbies, a laser and four strobes.
const FixtureProfile& gigbar2Profile();
// Any thread. Chauvet DJ GigBAR Bridge ILS (46 channels): two six-emitter wash pars and two moving heads.
const FixtureProfile& gigbarBridgeIlsProfile();
// Any thread. Chauvet DJ 4BAR ILS (15 channels): four RGB pars behind a master dimmer and a strobe rate.
const FixtureProfile& fourBarIlsProfile();
// Any thread. Chauvet DJ EZLink Strip Q6BT ILS (16 channels): three RGBA zones behind a master dimmer.
const FixtureProfile& ezlinkStripProfile();
// Any thread. ADJ Dotz TPar System (18 channels).
const FixtureProfile& adjDotzTParProfile();
// Any thread. Eliminator Dotz TPar System Plus: the ADJ system's layout under its own catalogue entry.
const FixtureProfile& eliminatorDotzTParPlusProfile();
// Any thread. ADJ Starbar Wash Complete (16 channels): four RGBW quad pars; its strobe is a white chase.
const FixtureProfile& starbarWashProfile();
// Any thread. Cameo Multi FX Bar EZ (36 channels): four six-emitter pars, two derbies and a white strobe bar.
const FixtureProfile& cameoMultiFXBarProfile();

}  // namespace vc::dmx::profiles
