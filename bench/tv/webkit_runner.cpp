// Opens a page in a WebKitGTK view of 1920x1080 in a window, as the Booth TV window does, and
// once the page's title reads "done" prints the text the page left in `window.result`; the Booth
// TV visuals benchmark uses it to measure frames in the engine of the real window.
// Usage: tv_webkit_bench file:///page.html  (needs a display, e.g. under xvfb-run)
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

struct Run {
  GMainLoop* loop = nullptr;
  int status = 1;
};

void onResult(GObject* view, GAsyncResult* result, gpointer data) {
  auto* run = static_cast<Run*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value == nullptr) {
    std::fprintf(stderr, "reading the result failed: %s\n", error->message);
    g_error_free(error);
  } else {
    char* text = jsc_value_to_string(value);
    std::puts(text);
    std::fflush(stdout);
    g_free(text);
    g_object_unref(value);
    run->status = 0;
  }
  g_main_loop_quit(run->loop);
}

void onTitle(WebKitWebView* view, GParamSpec*, gpointer data) {
  const char* title = webkit_web_view_get_title(view);
  if (title == nullptr || std::strcmp(title, "done") != 0) return;
  webkit_web_view_evaluate_javascript(view, "window.result", -1, nullptr, nullptr, nullptr, onResult, data);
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
