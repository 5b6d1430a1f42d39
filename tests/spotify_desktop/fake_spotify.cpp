// A stand-in for the Spotify desktop application, started by the tests under the name "spotify":
// it owns the MPRIS name on the session bus, shows an X window titled "Artist - Song" (the song
// number follows Next and Previous; "Spotify Premium" while paused) and plays a quiet tone into
// PulseAudio so it has a sink input. Like the real application, a second start hands over to the
// running one and ends. Every start's arguments and every media command are appended to the file
// named by FAKE_SPOTIFY_LOG.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <pulse/simple.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Everything except the tone runs on the main thread. main claims the bus name first and goes on
// only as its owner, then registers the player object, opens the window, starts the audio thread
// and enters the GLib loop. There onMethod changes gTrack and gPlaying, and showTitle derives the
// window title from them. SIGTERM or SIGINT ends the loop, after which gQuit stops the audio
// thread before the display and bus are released.
constexpr const char* kBusName = "org.mpris.MediaPlayer2.spotify";
constexpr const char* kIntrospection =
    "<node><interface name='org.mpris.MediaPlayer2.Player'>"
    "<method name='Next'/><method name='Previous'/><method name='PlayPause'/>"
    "<method name='Play'/><method name='Pause'/><method name='Stop'/>"
    "</interface></node>";

// Atomic because the main thread sets it while playTone reads it; the plain globals below stay on
// the main thread.
std::atomic<bool> gQuit{false};
int gTrack = 1;
bool gPlaying = true;
Display* gDpy = nullptr;
Window gWin = 0;

// Opens in append mode and closes again for each line, so a second start can add to the same log
// and a reader sees each line at once. Does nothing when the variable is unset or empty.
void logLine(const std::string& line) {
  const char* path = std::getenv("FAKE_SPOTIFY_LOG");
  if (!path || !*path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

// Track 1 carries no number: one Next gives "Artist - Song 2", and Previous returns to "Artist -
// Song".
std::string title() {
  if (!gPlaying) return "Spotify Premium";
  return gTrack == 1 ? "Artist - Song" : "Artist - Song " + std::to_string(gTrack);
}

void showTitle() {
  if (!gDpy) return;
  const std::string t = title();
  const Atom utf8 = XInternAtom(gDpy, "UTF8_STRING", False);
  XChangeProperty(gDpy, gWin, XInternAtom(gDpy, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(t.data()), static_cast<int>(t.size()));
  XStoreName(gDpy, gWin, t.c_str());
  // Sends the buffered requests now; otherwise the new title would wait for the next drainX pass.
  XFlush(gDpy);
}

// Without a display gDpy stays null, which showTitle and drainX check, so the media commands still
// work.
void openWindow() {
  gDpy = XOpenDisplay(nullptr);
  if (!gDpy) {
    logLine("no X display");
    return;
  }
  gWin = XCreateSimpleWindow(gDpy, DefaultRootWindow(gDpy), 40, 40, 640, 480, 0, 0, 0x1db954);
  // Xlib takes format 32 property data as an array of long, even where long has 64 bits.
  const long pid = static_cast<long>(getpid());
  XChangeProperty(gDpy, gWin, XInternAtom(gDpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  showTitle();
  XMapWindow(gDpy, gWin);
  XFlush(gDpy);
}

void playTone() {
  pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 2};
  int err = 0;
  pa_simple* s = pa_simple_new(nullptr, "spotify", PA_STREAM_PLAYBACK, nullptr, "Spotify", &spec, nullptr, nullptr, &err);
  if (!s) {
    logLine("no audio");
    return;
  }
  // 882 stereo frames are 20 ms at 44100 Hz, which is also about how much sound passes between two
  // looks at gQuit.
  std::vector<int16_t> buf(882 * 2);
  double phase = 0;
  while (!gQuit.load()) {
    for (size_t i = 0; i < buf.size(); i += 2) {
      const auto v = static_cast<int16_t>(std::sin(phase) * 0.2 * 32767);
      buf[i] = buf[i + 1] = v;
      // The phase carries on across buffers: 20 ms holds 8.8 cycles of 440 Hz, so restarting at
      // zero would make a jump each time.
      phase += 2 * M_PI * 440 / 44100;
    }
    // Blocks while the server's buffer is full, which paces the loop. The tone ignores gPlaying,
    // so the sink input remains during a pause.
    if (pa_simple_write(s, buf.data(), buf.size() * sizeof(int16_t), &err) < 0) break;
  }
  pa_simple_free(s);
}

void onMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
              GDBusMethodInvocation* call, gpointer) {
  const std::string m = method;
  logLine(m);
  if (m == "Next") ++gTrack;
  // The track number never falls below 1.
  if (m == "Previous" && gTrack > 1) --gTrack;
  if (m == "PlayPause") gPlaying = !gPlaying;
  if (m == "Play") gPlaying = true;
  if (m == "Pause" || m == "Stop") gPlaying = false;
  showTitle();
  g_dbus_method_invocation_return_value(call, nullptr);
}

gboolean onQuit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

// The GLib loop does not watch the X connection, so a timer empties the event queue; the events
// themselves are discarded.
gboolean drainX(gpointer) {
  while (gDpy && XPending(gDpy)) {
    XEvent ev;
    XNextEvent(gDpy, &ev);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  std::string args = "start";
  for (int i = 1; i < argc; ++i) args += std::string(" ") + argv[i];
  // Logged before the bus is contacted, so a start that only hands over still leaves its arguments
  // behind.
  logLine(args);

  GError* err = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (!bus) {
    logLine(std::string("no session bus: ") + (err ? err->message : ""));
    return 1;
  }
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", kBusName, 4u /* do not queue */),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &err);
  guint32 answer = 0;
  if (reply) {
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
  }
  // 1 means this process now owns the name. With queueing refused, a second start gets another
  // answer and ends before it opens a window or plays sound.
  if (answer != 1) {
    logLine("handed over to the running instance");
    return 0;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable{onMethod, nullptr, nullptr, {}};
  g_dbus_connection_register_object(bus, "/org/mpris/MediaPlayer2", node->interfaces[0], &vtable, nullptr, nullptr,
                                    nullptr);

  openWindow();
  std::thread audio(playTone);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_unix_signal_add(SIGTERM, onQuit, loop);
  g_unix_signal_add(SIGINT, onQuit, loop);
  g_timeout_add(50, drainX, nullptr);
  g_main_loop_run(loop);

  // Must come before the join, since playTone leaves its loop only on this flag or a failed write.
  gQuit.store(true);
  audio.join();
  if (gDpy) XCloseDisplay(gDpy);
  g_dbus_node_info_unref(node);
  g_object_unref(bus);
  return 0;
}
