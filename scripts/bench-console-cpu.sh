#!/usr/bin/env bash
# CPU of the console page in headless Chromium against the real program (private home, its own
# PulseAudio null sink), whole browser process tree, 20 s per state: idle <= 0.10 cores, playing and
# playing with the Booth TV preview in Dance mode <= 0.25, hidden <= 0.02.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build-bench}" && pwd)
[ -x /usr/bin/chromium ] || { echo "chromium is not installed; skipped"; exit 0; }
[ -d "$here/tests/e2e/node_modules/playwright-core" ] || { echo "tests/e2e/node_modules is missing; skipped"; exit 0; }
for tool in pulseaudio pactl parec; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed; skipped"; exit 0; }
done
[ -x "$build/vowcaster" ] || { echo "$build/vowcaster is not built"; exit 1; }
VOWCASTER_BIN="$build/vowcaster" node "$here/bench/console/console_cpu_bench.mjs"
