#pragma once
// The one GTK UI thread. The start-up thread initialises GTK and later runs the main loop; every
// window and dialog lives on it, and other threads reach them only by posting a function.
#include <functional>

namespace vc::ui {

// Start-up thread, once, before any other GTK use. True when a display could be opened.
bool InitGtk();
// Any thread. True when InitGtk succeeded and the UI loop has not ended.
bool GtkAvailable();
// Any thread. Runs fn on the UI thread's main loop (queued until the loop runs).
void PostToUi(std::function<void()> fn);
// UI thread, when its loop has ended: later posts are dropped and open dialogs are cancelled.
void MarkUiLoopEnded();
// Any thread. True on the thread that initialised GTK (the UI thread).
bool OnUiThread();
// Any thread. Runs fn on the UI thread and waits for it: at once when called there, else posted.
// False when it could not run (no display, or the UI loop has ended).
bool RunOnUiAndWait(const std::function<void()>& fn);

}  // namespace vc::ui
