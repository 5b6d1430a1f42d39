#!/usr/bin/env bash
# Frame draw time of the sixteen Booth TV visuals in headless Chromium at 1920x1080 (p50/p95/max).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
[ -x /usr/bin/chromium ] || { echo "chromium is not installed; skipped"; exit 0; }
[ -d "$here/tests/e2e/node_modules/playwright-core" ] || { echo "tests/e2e/node_modules is missing; skipped"; exit 0; }
node "$here/bench/tv/tv_visuals_bench.mjs"
