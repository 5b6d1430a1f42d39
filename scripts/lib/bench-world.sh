# Sourced by the load scripts: the real program in a world of its own. After `bench_world SINK`,
# $root holds a private home, runtime and temp folder (removed on exit) with a stand-in xdg-open
# that records the console's address, the environment points there, and a PulseAudio daemon ($pulse)
# plays into a null sink named SINK as the default output. `bench_program BUILD` then starts
# vowcaster in browser mode ($pid) and sets $url to its console address.
root=$(mktemp -d)
pid='' pulse=''
bench_cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "$pulse" ] && kill "$pulse" 2>/dev/null && wait "$pulse" 2>/dev/null
  rm -rf "$root"
}
trap bench_cleanup EXIT

bench_world() {
  mkdir -p "$root/home" "$root/run" "$root/bin" "$root/tmp"
  chmod 700 "$root/run"
  printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s/opened"\n' "$root" > "$root/bin/xdg-open"
  chmod +x "$root/bin/xdg-open"
  export HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" XDG_RUNTIME_DIR="$root/run" TMPDIR="$root/tmp"
  export PULSE_RUNTIME_PATH="$root/run/pulse" LANG=C.UTF-8 PATH="$root/bin:$PATH"
  unset DISPLAY WAYLAND_DISPLAY
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --log-target=stderr --log-level=error \
    --load="module-null-sink sink_name=$1 rate=44100 channels=2" \
    --load=module-native-protocol-unix 2>"$root/pulse.log" &
  pulse=$!
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl info >/dev/null 2>&1 || { echo "pulseaudio did not start: $(cat "$root/pulse.log")"; exit 1; }
  pactl set-default-sink "$1"
}

bench_program() {
  "$1/vowcaster" >"$root/out.log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do [ -s "$root/opened" ] && break; sleep 0.1; done
  url=$(grep -m1 '^http://127.0.0.1:' "$root/opened" || true)
  [ -n "$url" ] || { echo "vowcaster did not open its console: $(cat "$root/out.log")"; exit 1; }
  url=${url%/}
}
