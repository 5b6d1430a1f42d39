#!/usr/bin/env bash
# GET /api/state under 20 concurrent keep-alive clients for 10 s against the real program with a
# 9x1000 wedding project open and a track playing: a private home, its own PulseAudio daemon with a
# null sink (ALSA's default reaches it, so the audio really plays), browser mode with a stand-in
# xdg-open that records the console's address. Prints the p99 latency; target under 5 ms.
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
for tool in wrk curl lame pulseaudio pactl perl; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed; skipped"; exit 0; }
done
perSection=1000
# shellcheck source=lib/bench-world.sh
. "$(dirname "$0")/lib/bench-world.sh"
bench_world vc_bench_sink

# A real MP3: two minutes of a quiet 440 Hz tone, longer than the whole run.
perl -e 'for $s (0 .. 119) { print pack("s<*", map { int(6000 * sin(6.283185307 * 440 * $_ / 44100)) } 0 .. 44099) }' |
  lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m m -b 128 - "$root/tone.mp3" 2>"$root/lame.log"

bench_program "$build"
post() { curl -sf -X POST -H 'Content-Type: application/json' -d "$2" "$url$1"; }

# The project: created by the program, every section folder filled with the MP3 (hard links),
# then opened from its file as the console opens a project (a rescan probes every file).
post /api/project/create '{"name":"Bench Wedding"}' >/dev/null
project="$HOME/Music/Vowcaster/Bench_Wedding"
perl -e '($src, $root, $n) = @ARGV;
  for $d (glob("$root/0[0-8]_*")) { for $i (1 .. $n) { link($src, sprintf("%s/Track %04d.mp3", $d, $i)) or die "$d: $!" } }' \
  "$root/tone.mp3" "$project" "$perSection"
opened=$(curl -sf -o /dev/null -w '%{time_total}' -X POST -H 'Content-Type: application/json' \
  -d "{\"path\":\"$project/Bench_Wedding.vcq.json\"}" "$url/api/project/open")
echo "project open (9x$perSection, through the route): ${opened} s"

# Playing the active section's first track.
post /api/play '{"index":0}' >/dev/null
state=$(curl -sf "$url/api/state")
case "$state" in
  *'"isPlaying":true'*) ;;
  *) echo "nothing is playing"; exit 1 ;;
esac
queued=$(grep -o '"trackCount":[0-9]*' <<<"$state" | awk -F: '{ n += $2 } END { print n }')
echo "queued: $queued tracks, reply ${#state} bytes, playing: $(pactl list short sink-inputs | wc -l) stream(s) on the null sink"

wrk -t4 -c20 -d10s --latency "$url/api/state" | tee "$root/wrk.txt"
case "$(curl -sf "$url/api/state")" in
  *'"isPlaying":true'*) ;;
  *) echo "playback stopped during the run"; exit 1 ;;
esac
echo "p99 GET /api/state, 20 clients, 9x$perSection playing: $(awk '$1 == "99%" { print $2 }' "$root/wrk.txt") (target under 5 ms)"
curl -s -o /dev/null -X POST "$url/api/exit" || true
wait "$pid" || true
pid=''
