// Opens a page in a WebKitGTK view of 1920x1080 in a window, as the Booth TV window does, and
// prints the page's title once the page sets it to its result (a title that starts with "Booth
// ..."); the Booth TV visuals benchmark uses it to measure frames in the engine of the real window.
// Usage: tv_webkit_bench file:///page.html  (needs a display, e.g. under xvfb-run)
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

struct Run {
  GMainLoop* loop = nullptr;
  int status = 1;
};

void onTitle(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* run = static_cast<Run*>(data);
  const char* title = webkit_web_view_get_title(view);
  if (title == nullptr || std::strncmp(title, "Booth", 5) != 0) return;
  std::puts(title);
  std::fflush(stdout);
  run->status = 0;
  g_main_loop_quit(run->loop);
}

gboolean onTimeout(gpointer data) {
  std::fputs("the page gave no result in time\n", stderr);
  g_main_loop_quit(static_cast<Run*>(data)->loop);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: tv_webkit_bench file:///page.html\n", stderr);
    return 2;
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("no display\n", stderr);
    return 2;
  }
  Run run;
  run.loop = g_main_loop_new(nullptr, FALSE);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1920, 1080);
  GtkWidget* view = webkit_web_view_new();
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "notify::title", G_CALLBACK(onTitle), &run);
  g_timeout_add_seconds(900, onTimeout, &run);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  g_main_loop_run(run.loop);
  gtk_widget_destroy(window);
  g_main_loop_unref(run.loop);
  return run.status;
}
