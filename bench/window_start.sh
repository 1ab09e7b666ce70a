#!/usr/bin/env bash
# How soon the window shows itself: RUNS starts of zentil in DIR under a fresh virtual X server,
# each timed by window_start (the window mapped, and the browser's first frame, whose colours
# follow the start report's grey on black), with the fastest and the median of each.
#
# usage: bench/window_start.sh BUILD_DIR [DIR] [RUNS] [ZENTIL_OPTION...]
set -euo pipefail
build=$(realpath "$1")
dir=${2:-.}
runs=${3:-9}
shift $(($# < 3 ? $# : 3))
for tool in Xvfb; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 1; }
done
display=:$((500 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
sleep 1
cd "$dir"
for _ in $(seq "$runs"); do
  DISPLAY=$display "$build/window_start" "$build/zentil" "$@" 2>/dev/null | grep '^mapped'
done | awk '{ m[NR] = $2; c[NR] = $5 }
  END { n = asort(m); asort(c);
        printf "window mapped: fastest %d ms, median %d ms; browser shown: fastest %d ms, median %d ms (%d runs)\n",
               m[1], m[int((n + 1) / 2)], c[1], c[int((n + 1) / 2)], n }'
