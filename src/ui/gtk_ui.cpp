#include "ui/gtk_ui.h"

#include <gtk/gtk.h>

#include <atomic>

namespace vc::ui {
namespace {

std::atomic<bool> gInitialised{false};
std::atomic<bool> gEnded{false};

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

}  // namespace vc::ui
