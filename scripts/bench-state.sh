#!/usr/bin/env bash
# GET /api/state under 20 concurrent keep-alive clients against the real program with a 9x5000
# wedding project open and a track playing: a private home, its own PulseAudio daemon with a null
# sink (the program plays into it, so the audio really plays), browser mode with a stand-in xdg-open
# that records the console's address. Prints the p99 latency; target under 5 ms. Beside it, in the
# same run, the floor: a file of the reply's size served by the same server (a Booth TV slide),
# which costs the socket and the wake-ups but no state at all.
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
for tool in wrk curl lame pulseaudio pactl perl; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed; skipped"; exit 0; }
done
perSection=${VC_BENCH_PER_SECTION:-5000}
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
# The floor's file: listed as a slide when the project opens, filled with a reply's bytes later.
slides="$project/09_TV_Display/Slideshow"
mkdir -p "$slides"
: > "$slides/floor.png"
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

replyBytes=$(curl -sf -o "$slides/floor.png" -w '%{size_download}' "$url/api/state")
floorBytes=$(curl -sf -o /dev/null -w '%{size_download}' "$url/api/tv/slide?i=0")
[ "$floorBytes" = "$replyBytes" ] || { echo "the floor's slide is $floorBytes bytes, not $replyBytes"; exit 1; }

# The state and the floor take turns, three rounds of 5 s each, so that both meet the same
# machine load; the figure is the median round.
p99ms() { awk '$1 == "99%" { v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v)
  print (u == "us" ? v / 1000 : u == "s" ? v * 1000 : v) }' "$1"; }
rps() { awk '$1 == "Requests/sec:" { print int($2) }' "$1"; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
states=() floors=()
for round in 1 2 3; do
  wrk -t4 -c20 -d5s --latency "$url/api/state" > "$root/state-$round.txt"
  wrk -t4 -c20 -d5s --latency "$url/api/tv/slide?i=0" > "$root/floor-$round.txt"
  states+=("$(p99ms "$root/state-$round.txt")") floors+=("$(p99ms "$root/floor-$round.txt")")
  echo "round $round: state p99 ${states[-1]} ms, $(rps "$root/state-$round.txt") req/s;" \
    "floor p99 ${floors[-1]} ms, $(rps "$root/floor-$round.txt") req/s; load $(cut -d' ' -f1 /proc/loadavg)"
done
case "$(curl -sf "$url/api/state")" in
  *'"isPlaying":true'*) ;;
  *) echo "playback stopped during the run"; exit 1 ;;
esac
echo "p99 GET /api/state, 20 clients, 9x$perSection playing: $(median "${states[@]}") ms (target under 5 ms)"
echo "p99 floor, the same $replyBytes bytes as a file of the same server, same clients: $(median "${floors[@]}") ms"
curl -s -o /dev/null -X POST "$url/api/exit" || true
wait "$pid" || true
pid=''
