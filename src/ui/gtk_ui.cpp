#include "ui/gtk_ui.h"

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace vc::ui {
namespace {

std::atomic<bool> gInitialised{false};
std::atomic<bool> gEnded{false};
std::thread::id gUiThread;

gboolean runPosted(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  if (!gEnded.load()) (*fn)();
  delete fn;
  return G_SOURCE_REMOVE;
}

}  // namespace

bool InitGtk() {
  if (gInitialised.load()) return true;
  if (!gtk_init_check(nullptr, nullptr)) return false;
  gUiThread = std::this_thread::get_id();
  gInitialised = true;
  return true;
}

bool GtkAvailable() { return gInitialised.load() && !gEnded.load(); }

void PostToUi(std::function<void()> fn) {
  if (!GtkAvailable()) return;
  // An idle source, never g_main_context_invoke: that may run fn right here when the calling thread
  // happens to be able to acquire the default context.
  g_idle_add_full(G_PRIORITY_DEFAULT, runPosted, new std::function<void()>(std::move(fn)), nullptr);
}

void MarkUiLoopEnded() { gEnded = true; }

bool OnUiThread() { return gInitialised.load() && std::this_thread::get_id() == gUiThread; }

bool RunOnUiAndWait(const std::function<void()>& fn) {
  if (!GtkAvailable()) return false;
  if (OnUiThread()) {
    fn();
    return true;
  }
  // The posted function holds the only promise: a post that is dropped (the loop ended) breaks it.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ran = done->get_future();
  PostToUi([done, &fn] {
    fn();
    done->set_value();
  });
  done.reset();
  // The loop may also end with the post still queued and never dispatched: the loop's end is marked
  // on the UI thread itself, so once it shows, fn has either run already or never will.
  for (;;) {
    if (ran.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready || !GtkAvailable()) break;
  }
  if (ran.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  try {
    ran.get();
    return true;
  } catch (const std::future_error&) {
    return false;
  }
}

}  // namespace vc::ui
