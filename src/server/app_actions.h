#pragma once
// Binds the control server's Actions record to the application core.
//
// How main.cpp wires it (start-up thread, after LoadSavedSession and the lighting loop's Start):
//
//   auto serverSlot = std::make_shared<std::atomic<vc::server::Server*>>(nullptr);
//   vc::server::Actions actions = vc::server::BindActions(app, serverSlot);
//   auto server = vc::server::StartServer(actions, options);
//   if (!server) { /* "Failed to start UI server: <error>\n" on stderr, exit code 1 */ }
//   serverSlot->store(server->get());  // from now on "POST /api/exit" reaches RequestShutdown
//
// Every entry is filled. An entry left empty (as tests leave them) makes its route answer as an
// absent entry does.
#include <atomic>
#include <memory>

#include "app/app_state.h"
#include "server/actions.h"

namespace vc::server {

class Server;

// Where RequestExit finds the started server; while it holds none, an exit request does nothing.
using ExitSlot = std::shared_ptr<std::atomic<Server*>>;

// Start-up thread, before StartServer. The record refers to app, which must outlive every request
// (it lives until the process exits); it shares the exit slot.
Actions BindActions(app::AppState& app, ExitSlot exit);

}  // namespace vc::server
