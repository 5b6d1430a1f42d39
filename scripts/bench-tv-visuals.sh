#!/usr/bin/env bash
# Frame draw time of the sixteen Booth TV visuals at 1920x1080 (p50/p95/max against the 8 ms
# target, each p95 the median of seven rounds of 100 frames): in headless Chromium, and in
# WebKitGTK on a private Xvfb when the build folder given as the first argument holds
# tv_webkit_bench.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-bench}
frames=${TV_BENCH_FRAMES:-100}
rounds=${TV_BENCH_ROUNDS:-7}
if [ ! -x /usr/bin/chromium ]; then
  echo "chromium is not installed; the Chromium run is skipped"
elif [ ! -d "$here/tests/e2e/node_modules/playwright-core" ]; then
  echo "tests/e2e/node_modules is missing; the Chromium run is skipped"
else
  node "$here/bench/tv/tv_visuals_bench.mjs"
fi
runner="$build/bench/tv_webkit_bench"
if [ ! -x "$runner" ]; then
  echo "$runner is not built; the WebKitGTK run is skipped"
  exit 0
fi
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed; the WebKitGTK run is skipped"; exit 0; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The visual engine as the program serves it, joined from its parts.
cmake -DVC_TV_VISUALS_OUT="$dir/tv_visuals.js" -P "$here/cmake/TvAssets.cmake"
cat >"$dir/bench.html" <<HTML
<!DOCTYPE html><html><body style="margin:0;background:#000"><canvas id="c" width="1920" height="1080"></canvas>
<script src="file://$dir/tv_visuals.js"></script>
<script src="file://$here/bench/tv/tv_frames.js"></script>
<script>
tvFrameBench($frames, 8, 'Booth TV visuals in WebKitGTK', $rounds).then((r) => { window.result = r; document.title = 'done'; });
</script>
</body></html>
HTML
# A private display as large as the Booth TV, and no GPU: the canvas is painted in software.
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1080x24" "$runner" "file://$dir/bench.html"
