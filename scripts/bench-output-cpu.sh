#!/usr/bin/env bash
# CPU of playing one 320 kbps MP3 for 60 s: the real program (browser mode, nothing else to do)
# against `mpg123 -o pulse` playing the same file into the same private PulseAudio daemon (a null
# sink) at the same time. CPU is the scheduler's own count of time on a core (schedstat, in ns,
# summed over all threads), exact where clock ticks are a sample. The minute is measured in six
# windows of 10 s, because the cost of a wake-up on a shared machine changes from one stretch of
# time to the next; prints both CPU times for the minute, each window's ratio and their median,
# which is held to the target of 1.3x.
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

# Time on a core of all of a process's threads, in ns.
oncpu() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%d", s }'; }
sleep 2
windows=6
p0=$(oncpu "$program") m0=$(oncpu "$player")
pLast=$p0 mLast=$m0 ratios=''
for _ in $(seq "$windows"); do
  sleep $((seconds / windows))
  p=$(oncpu "$program") m=$(oncpu "$player")
  ratios="$ratios $(awk -v p=$((p - pLast)) -v m=$((m - mLast)) 'BEGIN { if (m > 0) printf "%.2f", p / m; else print "inf" }')"
  pLast=$p mLast=$m
done
case "$(curl -sf "$url/api/state")" in
  *'"isPlaying":true'*) ;;
  *) echo "the program stopped playing during the run"; exit 1 ;;
esac
kill -0 "$player" 2>/dev/null || { echo "mpg123 ended during the run: $(cat "$root/mpg123.log")"; exit 1; }
awk -v p=$((pLast - p0)) -v m=$((mLast - m0)) -v s="$seconds" -v load="$(cut -d' ' -f1 /proc/loadavg)" -v ratios="$ratios" 'BEGIN {
  printf "CPU over %d s of one 320 kbps MP3: vowcaster %.2f s, mpg123 -o pulse %.2f s (load %s)\n", s, p / 1e9, m / 1e9, load
  n = split(ratios, r, " ")
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (r[j] + 0 < r[i] + 0) { t = r[i]; r[i] = r[j]; r[j] = t }
  median = n % 2 ? r[(n + 1) / 2] : (r[n / 2] + r[n / 2 + 1]) / 2
  printf "CPU ratio vowcaster / mpg123 per 10 s window:%s\n", ratios
  verdict = median <= 1.3 ? "met" : "MISSED"
  printf "CPU ratio, median of the windows: %.2fx (target at most 1.3x)   %s; over the minute %.2fx\n", median, verdict, (m > 0 ? p / m : 0)
}'
curl -s -o /dev/null -X POST "$url/api/exit" || true
wait "$program" || true
