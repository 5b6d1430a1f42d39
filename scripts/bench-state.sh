#!/usr/bin/env bash
# GET /api/state under 20 concurrent keep-alive clients for 10 s against the real program, in a
# private home, in browser mode with a stand-in xdg-open that records the console's address.
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
command -v wrk >/dev/null || { echo "wrk is not installed; skipped"; exit 0; }
root=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/run" "$root/bin" "$root/tmp"
chmod 700 "$root/run"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s/opened"\n' "$root" > "$root/bin/xdg-open"
chmod +x "$root/bin/xdg-open"
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" \
  XDG_RUNTIME_DIR="$root/run" TMPDIR="$root/tmp" PATH="$root/bin:$PATH" "$build/vowcaster" &
pid=$!
for _ in $(seq 100); do [ -s "$root/opened" ] && break; sleep 0.1; done
url=$(grep -m1 '^http://127.0.0.1:' "$root/opened" || true)
[ -n "$url" ] || { echo "vowcaster did not open its console"; exit 1; }
url=${url%/}
wrk -t4 -c20 -d10s --latency "$url/api/state"
curl -s -o /dev/null -X POST "$url/api/exit" || true
wait "$pid" || true
