#!/usr/bin/env bash
# CPU of playing one 320 kbps MP3 for 60 s: the real program (browser mode, nothing else to do)
# against `mpg123 -o pulse` playing the same file into the same private PulseAudio daemon (a null
# sink) at the same time. Prints both CPU times and their ratio; target at most 1.3x.
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
for tool in curl lame mpg123 pulseaudio pactl perl; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed; skipped"; exit 0; }
done
seconds=60
# shellcheck source=lib/bench-world.sh
. "$(dirname "$0")/lib/bench-world.sh"
bench_world vc_cpu_sink

# Music-like content, so the encoder spends its 320 kbps: chords and noise, in stereo.
perl -e 'srand(7); for $i (0 .. 44100 * ($ARGV[0] + 10) - 1) { $t = $i / 44100;
  $m = 3000 * (sin(6.2832 * 220 * $t) + sin(6.2832 * 277 * $t) + sin(6.2832 * 330 * $t));
  print pack("s<s<", $m + 2500 * (rand() - 0.5), $m * 0.8 + 2500 * (rand() - 0.5)) }' "$seconds" |
  lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m s -b 320 - "$root/music.mp3" 2>"$root/lame.log"

bench_program "$build"
program=$pid
queue=$(curl -sf -X POST -H 'X-Filename: Music.mp3' -H 'Content-Type: application/octet-stream' \
  --data-binary @"$root/music.mp3" "$url/api/upload-track")
index=$(($(grep -o '"title":' <<<"$queue" | wc -l) - 1))
curl -sf -X POST -H 'Content-Type: application/json' -d "{\"index\":$index}" "$url/api/play" >/dev/null
mpg123 -q -o pulse "$root/music.mp3" 2>"$root/mpg123.log" &
player=$!
trap 'kill "$player" 2>/dev/null; bench_cleanup' EXIT

# Process CPU time (user + system, all threads) in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
sleep 2
p0=$(ticks "$program") m0=$(ticks "$player")
sleep "$seconds"
p1=$(ticks "$program") m1=$(ticks "$player")
case "$(curl -sf "$url/api/state")" in
  *'"isPlaying":true'*) ;;
  *) echo "the program stopped playing during the run"; exit 1 ;;
esac
kill -0 "$player" 2>/dev/null || { echo "mpg123 ended during the run: $(cat "$root/mpg123.log")"; exit 1; }
hz=$(getconf CLK_TCK)
awk -v p=$((p1 - p0)) -v m=$((m1 - m0)) -v hz="$hz" -v s="$seconds" -v load="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
  printf "CPU over %d s of one 320 kbps MP3: vowcaster %.2f s, mpg123 -o pulse %.2f s (load %s)\n", s, p / hz, m / hz, load
  if (m > 0) printf "CPU ratio vowcaster / mpg123: %.2fx (target at most 1.3x)\n", p / m
}'
curl -s -o /dev/null -X POST "$url/api/exit" || true
wait "$program" || true
