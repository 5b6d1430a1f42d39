#pragma once
// The engine records that travel inside the server's replies and requests: the engines' and the
// core's own records, named here under the server's names. Lists are `List<T>`: an unset list
// (nullopt) is written as null, a set one as an array.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/introductions.h"
#include "app/sfx_slot_config.h"
#include "app/tts_client.h"
#include "audio/player.h"
#include "audio/track.h"
#include "boothtv/state.h"
#include "dmx/controller_config.h"
#include "dmx/live_preview.h"
#include "spotify/controller.h"
#include "spotify/playlist.h"
#include "spotify/vault.h"

namespace vc::server {

template <class T>
using List = std::optional<std::vector<T>>;

// One playable queue entry, as the core keeps it (the server writes its JSON).
using Track = vc::audio::Track;

// The audio player's status, as the player reports it (the server writes its JSON).
using PlayerStatus = vc::audio::Status;

// The Spotify bridge's status (all zero while the core holds no controller).
using SpotifyStatus = vc::spotify::Status;

using SubPlaylist = vc::spotify::SubPlaylist;
using DockRect = vc::spotify::DockRect;
using VaultCredentials = vc::spotify::VaultCredentials;

// ---- lighting and Booth TV: written by the engines' own writers ----

using RGBAWUV = vc::dmx::RGBAWUV;
using FixtureCapabilities = vc::dmx::FixtureCapabilities;
using FixtureHead = vc::dmx::FixtureHead;
using FixtureMetadata = vc::dmx::FixtureMetadata;
using FixtureConfig = vc::dmx::FixtureConfig;
using UplightSettings = vc::dmx::UplightSettings;
using UplightLiveOutput = vc::dmx::UplightLiveOutput;
using CustomModeSettings = vc::dmx::CustomModeSettings;
using ParPreview = vc::dmx::ParPreview;
using DerbyPreview = vc::dmx::DerbyPreview;
using MovingHeadPreview = vc::dmx::MovingHeadPreview;
using StrobePreview = vc::dmx::StrobePreview;
using LaserPreview = vc::dmx::LaserPreview;
using BarPreview = vc::dmx::BarPreview;
using GigBARPreview = vc::dmx::GigBARPreview;
using LivePreview = vc::dmx::LivePreview;

using VisualPreset = vc::boothtv::VisualPreset;
// The Booth TV screen's state as handed out (values already normalised by the screen).
using BoothTVState = vc::boothtv::State;

// ---- announcements and pads ----

using SFXSlotConfig = vc::app::SFXSlotConfig;
using IntroItem = vc::app::IntroItem;

using HouseSFXItem = vc::app::HouseSFXItem;

using ElevenLabsVoice = vc::app::ElevenLabsVoice;

}  // namespace vc::server
