#include "ui/tv_window.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "ui/gtk_ui.h"

namespace vc::ui {
namespace {

using vc::boothtv::MonitorInfo;

void appendMonitor(std::vector<MonitorInfo>& list, bool primary, int x, int y, int w, int h) {
  const int64_t index = static_cast<int64_t>(list.size()) + 1;
  list.push_back({index, primary, x, y, w, h, vc::boothtv::MonitorDisplayName(index, primary, w, h)});
}

// RandR 1.5 monitors in the server's order; false when the display or the extension is missing.
bool randrMonitors(std::vector<MonitorInfo>& out) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  int event = 0, error = 0, major = 0, minor = 0;
  bool ok = XRRQueryExtension(d, &event, &error) && XRRQueryVersion(d, &major, &minor) &&
            (major > 1 || (major == 1 && minor >= 5));
  if (ok) {
    int n = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(d, DefaultRootWindow(d), True, &n);
    for (int i = 0; monitors && i < n; ++i)
      appendMonitor(out, monitors[i].primary, monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height);
    if (monitors) XRRFreeMonitors(monitors);
    ok = monitors != nullptr;
  }
  XCloseDisplay(d);
  return ok;
}

std::vector<MonitorInfo> gdkMonitors() {
  std::vector<MonitorInfo> out;
  RunOnUiAndWait([&out] {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return;
    const int n = gdk_display_get_n_monitors(display);
    for (int i = 0; i < n; ++i) {
      GdkMonitor* m = gdk_display_get_monitor(display, i);
      GdkRectangle r{};
      gdk_monitor_get_geometry(m, &r);
      appendMonitor(out, gdk_monitor_is_primary(m), r.x, r.y, r.width, r.height);
    }
  });
  return out;
}

// One Booth TV window. Only the UI thread touches `window`; the record lives as long as the
// window's signal handler or a close request still refers to it.
struct TVWindow {
  GtkWidget* window = nullptr;
  vc::boothtv::Screen* screen = nullptr;
  uint64_t token = 0;
};

void onDestroy(GtkWidget*, gpointer data) {
  auto& self = *static_cast<std::shared_ptr<TVWindow>*>(data);
  self->window = nullptr;
  self->screen->windowEnded(self->token);
}

void releaseRecord(gpointer data, GClosure*) { delete static_cast<std::shared_ptr<TVWindow>*>(data); }

gboolean onPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);  // the TV page needs no device or prompt
  return TRUE;
}

// UI thread. Creates, places and shows the window, registers it with the screen and starts loading.
void openOnUiThread(vc::boothtv::Screen& screen, const std::string& url, const std::string& kind,
                    const MonitorInfo& m) {
  auto self = std::make_shared<TVWindow>();
  self->screen = &screen;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  self->window = window;
  gtk_window_set_title(GTK_WINDOW(window), kTVWindowTitle);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  gtk_window_set_focus_on_map(GTK_WINDOW(window), FALSE);  // the operator keeps typing in the console
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
  gtk_window_set_default_size(GTK_WINDOW(window), m.Width, m.Height);
  gtk_window_move(GTK_WINDOW(window), m.Left, m.Top);

  GtkWidget* view = webkit_web_view_new();
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  g_signal_connect(view, "permission-request", G_CALLBACK(onPermission), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect_data(window, "destroy", G_CALLBACK(onDestroy), new std::shared_ptr<TVWindow>(self), releaseRecord,
                        GConnectFlags(0));

  gtk_widget_show_all(window);
  gtk_window_move(GTK_WINDOW(window), m.Left, m.Top);
  gtk_window_resize(GTK_WINDOW(window), m.Width, m.Height);

  // Closing from any thread: posted here; a window already gone is left alone.
  self->token = screen.windowOpened(kind, [self] {
    PostToUi([self] {
      if (self->window) gtk_widget_destroy(self->window);
    });
  });
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
}

}  // namespace

std::vector<MonitorInfo> DisplayMonitors::DetectMonitors() {
  std::vector<MonitorInfo> list;
  if (randrMonitors(list)) return list;
  return gdkMonitors();
}

VoidResult GtkTVWindows::Launch(vc::boothtv::Screen& screen, const std::string& url, const std::string& kind,
                                const MonitorInfo& monitor) {
  if (!RunOnUiAndWait([&] { openOnUiThread(screen, url, kind, monitor); })) return fail(vc::boothtv::kErrNoTVWindow);
  return {};
}

}  // namespace vc::ui
