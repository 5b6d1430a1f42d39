#include "ui/main_window.h"

#include <glib-unix.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include "common/dialogs.h"
#include "common/signal.h"
#include "ui/gtk_dialogs.h"
#include "ui/gtk_ui.h"

namespace vc::ui {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 820;

// The console's web view while its window lives; set and read on the UI thread only.
GtkWidget* gConsoleView = nullptr;

struct WindowContext {
  const MainWindowOptions* options;
  std::string origin;  // "http://127.0.0.1:PORT"
  GtkWidget* window = nullptr;
  GMainLoop* browserLoop = nullptr;
};

std::string originOf(const std::string& url) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  auto slash = url.find('/', scheme + 3);
  return slash == std::string::npos ? url : url.substr(0, slash);
}

bool sameOrigin(const std::string& uri, const std::string& origin) {
  return uri.compare(0, origin.size(), origin) == 0 && (uri.size() == origin.size() || uri[origin.size()] == '/');
}

void endConsole(WindowContext* ctx) {
  if (ctx->window) {
    gtk_widget_destroy(ctx->window);  // "destroy" quits the loop
  } else if (ctx->browserLoop) {
    g_main_loop_quit(ctx->browserLoop);
  }
}

gboolean onUnixSignal(gpointer data) {
  endConsole(static_cast<WindowContext*>(data));
  return G_SOURCE_CONTINUE;
}

gboolean onPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  // The console measures the microphone and copies scripts to the clipboard; nothing else is granted.
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) || WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto* ctx = static_cast<WindowContext*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* req = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(req);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && sameOrigin(uri, ctx->origin)) return FALSE;
  if (uri && webkit_navigation_action_is_user_gesture(action) &&
      (g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://"))) {
    OpenURLInBrowser(*ctx->options->launcher, uri);  // outside links go to the default browser
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* ctx = static_cast<WindowContext*>(data);
  if (event == WEBKIT_LOAD_FINISHED && ctx->options->onLoaded) ctx->options->onLoaded();
}

// Ends the console when the server asks for shut-down; exits by itself once `done` fires.
std::thread startWatcher(WindowContext* ctx, const Signal& done) {
  return std::thread([ctx, &done] {
    const auto& shutdownRequested = ctx->options->waitForShutdown;
    while (!done.fired()) {
      if (shutdownRequested && shutdownRequested(std::chrono::milliseconds(100))) {
        PostToUi([ctx] { endConsole(ctx); });
        return;
      }
      if (!shutdownRequested) done.waitFor(std::chrono::milliseconds(100));
    }
  });
}

// The window's size and place: never larger than its monitor's work area (a 768-pixel-high laptop
// screen would otherwise hide the transport bar below its edge).
WindowRect placeOnMonitor(GtkWidget* window) {
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle work{0, 0, kWidth, kHeight};
  if (monitor) gdk_monitor_get_workarea(monitor, &work);
  return FitWindowToWorkArea(kWidth, kHeight, {work.x, work.y, work.width, work.height});
}

void runWindow(WindowContext& ctx) {
  const MainWindowOptions& o = *ctx.options;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  ctx.window = window;
  gtk_window_set_title(GTK_WINDOW(window), o.title.c_str());
  const WindowRect place = placeOnMonitor(window);
  gtk_window_set_default_size(GTK_WINDOW(window), place.width, place.height);
  gtk_window_move(GTK_WINDOW(window), place.x, place.y);

  GtkWidget* view = webkit_web_view_new();
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  g_signal_connect(view, "permission-request", G_CALLBACK(onPermission), &ctx);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), &ctx);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), &ctx);
  gtk_container_add(GTK_CONTAINER(window), view);
  gConsoleView = view;
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     gConsoleView = nullptr;
                     static_cast<WindowContext*>(data)->window = nullptr;
                     gtk_main_quit();
                   }),
                   &ctx);

  Signal done;
  std::thread watcher = startWatcher(&ctx, done);
  guint sigint = g_unix_signal_add(SIGINT, onUnixSignal, &ctx);
  guint sigterm = g_unix_signal_add(SIGTERM, onUnixSignal, &ctx);

  gtk_window_set_title(GTK_WINDOW(window), o.title.c_str());
  gtk_window_resize(GTK_WINDOW(window), place.width, place.height);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), o.url.c_str());
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(view);
  gtk_main();

  done.fire();
  watcher.join();
  g_source_remove(sigint);
  g_source_remove(sigterm);
  MarkUiLoopEnded();
  CancelOpenDialogs();
  // Let the view's processes go before the clean-up runs.
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

void runBrowserMode(WindowContext& ctx) {
  const MainWindowOptions& o = *ctx.options;
  // xdg-open returns once it has handed the address over; its exit status says whether a browser
  // took it. Nobody would otherwise know where the console is. It may also stay as long as the
  // browser it started, so it is waited for on a thread of its own until the console ends.
  Signal closing;
  std::thread opener([&o, &closing] {
    auto code = o.launcher->runUntil({"xdg-open", o.url}, closing);
    if (!code || (*code && **code != 0)) std::fprintf(stderr, "Vowcaster console: %s\n", o.url.c_str());
  });
  GMainContext* mainContext = g_main_context_default();
  ctx.browserLoop = g_main_loop_new(mainContext, FALSE);
  Signal done;
  std::thread watcher([&] {
    while (!done.fired()) {
      if (o.waitForShutdown && o.waitForShutdown(std::chrono::milliseconds(100))) {
        // Queued rather than quit directly: a quit before the loop runs would be lost.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            +[](gpointer loop) {
              g_main_loop_quit(static_cast<GMainLoop*>(loop));
              return G_SOURCE_REMOVE;
            },
            g_main_loop_ref(ctx.browserLoop), reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
        return;
      }
      if (!o.waitForShutdown) done.waitFor(std::chrono::milliseconds(100));
    }
  });
  guint sigint = g_unix_signal_add(SIGINT, onUnixSignal, &ctx);
  guint sigterm = g_unix_signal_add(SIGTERM, onUnixSignal, &ctx);
  g_main_loop_run(ctx.browserLoop);
  done.fire();
  watcher.join();
  g_source_remove(sigint);
  g_source_remove(sigterm);
  g_main_loop_unref(ctx.browserLoop);
  ctx.browserLoop = nullptr;
  // A browser still running under xdg-open keeps it; the process may end without it.
  closing.fire();
  opener.join();
}

}  // namespace

WindowRect FitWindowToWorkArea(int width, int height, WindowRect work) {
  WindowRect r;
  r.width = std::max(1, std::min(width, work.width));
  r.height = std::max(1, std::min(height, work.height));
  r.x = work.x + std::max(0, (work.width - r.width) / 2);
  r.y = work.y + std::max(0, (work.height - r.height) / 2);
  return r;
}

ScreenArea PageAreaOnScreen(const PageArea& area, const ViewPlacement& view) {
  const double device = view.zoom * view.scale;
  return {std::lround((view.originX + area.X * view.zoom) * view.scale),
          std::lround((view.originY + area.Y * view.zoom) * view.scale), std::lround(area.Width * device),
          std::lround(area.Height * device)};
}

std::optional<ScreenArea> GtkMainWindowHost::ScreenAreaOf(const PageArea& area) {
  std::optional<ScreenArea> out;
  RunOnUiAndWait([&] {
    GtkWidget* view = gConsoleView;
    if (!view || !gtk_widget_get_mapped(view)) return;
    if (!GDK_IS_X11_DISPLAY(gtk_widget_get_display(view))) return;
    // The origin is asked of the X server (the window manager may have moved the window anywhere);
    // a view drawing into its parent's window adds its place in it.
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(view), &x, &y);
    if (!gtk_widget_get_has_window(view)) {
      GtkAllocation a;
      gtk_widget_get_allocation(view, &a);
      x += a.x;
      y += a.y;
    }
    out = PageAreaOnScreen(area, {x, y, gtk_widget_get_scale_factor(view),
                                  webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(view))});
  });
  return out;
}

void RunMainWindow(const MainWindowOptions& options) {
  WindowContext ctx{&options, originOf(options.url)};
  if (GtkAvailable()) {
    runWindow(ctx);
  } else {
    runBrowserMode(ctx);
  }
  if (options.onClose) options.onClose();
}

}  // namespace vc::ui
