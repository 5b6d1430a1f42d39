/*
 * Shows native file choosers on the UI thread while the requesting thread blocks for the answer. A
 * request posts its dialog to the UI loop and waits on a shared Pending; the response handler
 * fills in the paths, wakes the waiter and posts the dialog's release. The set of open dialogs
 * belongs to the UI thread and lets CancelOpenDialogs answer whatever is still open. Pickers must
 * not be called on the UI thread, because the wait would stop the loop that delivers the response.
 */
#include "ui/gtk_dialogs.h"

#include <gtk/gtk.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "common/strings.h"
#include "ui/gtk_ui.h"

namespace vc::ui {
namespace {

// Holds bare pointers that are read later on the UI thread, so the texts must be string literals
// or live as long.
struct Filter {
  const char* label;
  const char* patterns;  // ";"-separated
};

struct DialogSpec {
  std::string title;
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  bool multiple = false;
  std::vector<Filter> filters;
  const char* unavailable = "";  // error when no display; empty: read as a cancel
};

// One open dialog. Shared by the waiting request thread and the UI thread.
struct Pending {
  // Guards done and paths, which both threads touch.
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  std::vector<std::string> paths;
  GtkFileChooserNative* dialog = nullptr;  // UI thread only

  // The first answer wins: a cancel that arrives after the user has chosen changes nothing. An
  // empty list means cancelled.
  void finish(std::vector<std::string> chosen) {
    std::lock_guard lock(mu);
    if (done) return;
    paths = std::move(chosen);
    done = true;
    cv.notify_all();
  }
};

// UI thread only.
std::set<std::shared_ptr<Pending>>& openDialogs() {
  static std::set<std::shared_ptr<Pending>> open;
  return open;
}

// Carries a shared_ptr through the handler's untyped data pointer, keeping the Pending alive while
// the signal is connected.
struct ResponseContext {
  std::shared_ptr<Pending> pending;
};

void closeDialog(const std::shared_ptr<Pending>& p) {
  // May run twice for one dialog, from the posted release and from CancelOpenDialogs; the null
  // check makes the second run harmless.
  if (p->dialog) {
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(p->dialog));
    // Destroying a native dialog does not drop the reference its creator holds, so that is
    // released separately.
    g_object_unref(p->dialog);
    p->dialog = nullptr;
  }
  openDialogs().erase(p);
}

void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* ctx = static_cast<ResponseContext*>(data);
  std::vector<std::string> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    // The caller owns both the list and its strings, so each name is freed after copying and the
    // list afterwards.
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* it = files; it; it = it->next) {
      chosen.emplace_back(static_cast<char*>(it->data));
      g_free(it->data);
    }
    g_slist_free(files);
  }
  auto pending = ctx->pending;
  pending->finish(std::move(chosen));
  // The dialog may not be released from inside its own handler.
  PostToUi([pending] { closeDialog(pending); });
}

void showDialog(const DialogSpec& spec, const std::shared_ptr<Pending>& pending) {
  GtkFileChooserNative* d =
      gtk_file_chooser_native_new(spec.title.c_str(), nullptr, spec.action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(d);
  gtk_file_chooser_set_select_multiple(chooser, spec.multiple);
  // Limits the choice to local files, because the answer is read as file names and not as URIs.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  bool first = true;
  for (const Filter& f : spec.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.label);
    for (const std::string& pattern : splitString(f.patterns, ';'))
      gtk_file_filter_add_pattern(filter, CaseInsensitivePattern(pattern).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    // The first filter in the list is the one selected when the dialog opens.
    if (first) gtk_file_chooser_set_filter(chooser, filter);
    first = false;
  }
  // Registered before it is shown, so CancelOpenDialogs can find any visible dialog.
  pending->dialog = d;
  openDialogs().insert(pending);
  // GLib runs the lambda when the handler is disconnected or the dialog is finalized, which frees
  // the context exactly once.
  g_signal_connect_data(d, "response", G_CALLBACK(onResponse), new ResponseContext{pending},
                        [](gpointer data, GClosure*) { delete static_cast<ResponseContext*>(data); },
                        GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(d));
}

Result<std::vector<std::string>> runDialog(DialogSpec spec) {
  // GTK takes the title as a C string and would cut it at an embedded NUL, so such a title is
  // refused.
  if (spec.title.find('\0') != std::string::npos) return fail("invalid argument");
  if (!GtkAvailable()) {
    if (*spec.unavailable) return fail(spec.unavailable);
    return std::vector<std::string>{};
  }
  auto pending = std::make_shared<Pending>();
  // The post owns its own copy of the spec and a share of pending, so it stays valid even if this
  // function has already returned.
  PostToUi([spec = std::move(spec), pending] { showDialog(spec, pending); });
  // Declared after pending, so it is unlocked before the local reference to the mutex's owner goes
  // away.
  std::unique_lock lock(pending->mu);
  // Re-checked now and then: a loop that ended before our post ran drops the post.
  while (!pending->cv.wait_for(lock, std::chrono::milliseconds(250), [&] { return pending->done; })) {
    // With the UI gone no answer can come, so the request ends as a cancel.
    if (!GtkAvailable()) return std::vector<std::string>{};
  }
  // Copies the paths while the lock is still held.
  return pending->paths;
}

// An empty string means cancelled.
Result<std::string> single(DialogSpec spec) {
  auto r = runDialog(std::move(spec));
  if (!r) return std::unexpected(r.error());
  return r->empty() ? std::string() : r->front();
}

const std::vector<Filter> kAudioFilters = {
    {"Audio Files (*.wav;*.mp3)", "*.wav;*.mp3"},
    {"WAV Files (*.wav)", "*.wav"},
    {"MP3 Files (*.mp3)", "*.mp3"},
    {"All Files (*.*)", "*.*"},
};

}  // namespace

std::string CaseInsensitivePattern(std::string_view pattern) {
  // As a GTK glob "*.*" would demand a dot and hide names such as "README".
  if (pattern == "*.*") return "*";
  std::string out;
  for (char c : pattern) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      // ASCII cases differ only in bit 0x20: "M" is 0x4D and "m" is 0x6D. Other bytes, including
      // those of UTF-8 letters, are copied unchanged.
      char lower = static_cast<char>(c | 0x20), upper = static_cast<char>(c & ~0x20);
      out += '[';
      out += lower;
      out += upper;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

void CancelOpenDialogs() {
  auto open = openDialogs();  // copy: closeDialog edits the set
  for (const auto& p : open) {
    // Wakes the waiting request first, then releases the dialog here, since a release posted to
    // the ended loop may not run.
    p->finish({});
    closeDialog(p);
  }
}

Result<std::vector<std::string>> GtkDialogs::PickAudioFiles() {
  // The one picker that allows several files; a cancel gives an empty list.
  return runDialog({"Add Audio Tracks — Vowcaster",
                    GTK_FILE_CHOOSER_ACTION_OPEN,
                    true,
                    {{"Audio Files (*.mp3;*.wav)", "*.mp3;*.wav"},
                     {"MP3 Files (*.mp3)", "*.mp3"},
                     {"WAV Files (*.wav)", "*.wav"},
                     {"All Files (*.*)", "*.*"}},
                    "GTK file dialog unavailable: no display"});
}

Result<std::string> GtkDialogs::PickSingleAudioFile(std::string_view title) {
  std::string t = title.empty() ? "Select Sound Effect Audio (.wav / .mp3) — Vowcaster" : std::string(title);
  return single({t, GTK_FILE_CHOOSER_ACTION_OPEN, false, kAudioFilters, "GTK audio dialog unavailable: no display"});
}

Result<std::string> GtkDialogs::PickProjectFile() {
  return single({"Open Wedding Project — Vowcaster",
                 GTK_FILE_CHOOSER_ACTION_OPEN,
                 false,
                 {{"Vowcaster Project (*.vcq.json)", "*.vcq.json"},
                  {"JSON Files (*.json)", "*.json"},
                  {"All Files (*.*)", "*.*"}},
                 "GTK project dialog unavailable: no display"});
}

Result<std::string> GtkDialogs::PickImageFile() {
  return single({"Select Wedding Graphic — Vowcaster",
                 GTK_FILE_CHOOSER_ACTION_OPEN,
                 false,
                 {{"Image Files (*.png;*.jpg;*.jpeg;*.webp;*.gif)", "*.png;*.jpg;*.jpeg;*.webp;*.gif"},
                  {"All Files (*.*)", "*.*"}},
                 "GTK image dialog unavailable: no display"});
}

Result<std::string> GtkDialogs::PickFolder(std::string_view title) {
  std::string t = title.empty() ? "Select Music Folder — Vowcaster" : std::string(title);
  // The empty last text makes a missing display read as a cancel instead of an error.
  auto r = single({t, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, false, {}, ""});
  if (!r && t.find('\0') == std::string::npos) return std::string();  // the folder browser only ever cancels
  return r;
}

}  // namespace vc::ui
