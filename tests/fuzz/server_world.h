#pragma once
// A request handler for the server harnesses: every Actions entry filled (each answers its zero
// value), a small media file for the byte-range routes, drop folders in a private temporary folder.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "server/request_handler.h"
#include "server/server_test_support.h"

namespace vc::fuzz {

struct ServerWorld {
  std::filesystem::path temp;
  std::string media;
  vc::server::testing::CallLog log;
  vc::server::Actions actions;

  ServerWorld() {
    temp = std::filesystem::temp_directory_path() / ("vowcaster-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(temp);
    media = (temp / "graphic.png").string();
    std::ofstream(media, std::ios::binary) << "\x89PNG\r\n\x1a\n0123456789abcdef0123456789abcdef";
    actions = vc::server::testing::recordingActions(log);
    actions.TVGraphicPath = [this] { return media; };
    actions.IntroAudioFilePath = [this](const std::string&) { return media; };
    actions.TVSlidePath = [this](int64_t) { return media; };
  }

  // A fresh handler per input: its drop folder goes with it.
  std::unique_ptr<vc::server::RequestHandler> handler() {
    log.clear();
    vc::server::ServerOptions o;
    o.tempDir = temp;
    o.exitDelay = std::chrono::milliseconds(0);
    o.presencePing = std::chrono::milliseconds(5);
    o.lightingFrame = std::chrono::milliseconds(1);
    return std::make_unique<vc::server::RequestHandler>(actions, std::move(o), vc::server::testing::kPort);
  }
};

}  // namespace vc::fuzz
