#!/usr/bin/env bash
# How soon the window shows itself: RUNS starts of zentil in DIR under a fresh virtual X server,
# each timed by window_start (the window mapped, and the browser's first frame, whose colours
# follow the start report's grey on black), with the fastest and the median of each.
#
# usage: bench/window_start.sh BUILD_DIR [DIR] [RUNS] [ZENTIL [OPTION...]]
#   ZENTIL defaults to BUILD_DIR/zentil (another build's program can be timed by the same tool).
set -euo pipefail
build=$(realpath "$1")
dir=${2:-.}
runs=${3:-9}
program=$(realpath "${4:-$build/zentil}")
shift $(($# < 4 ? $# : 4))
command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 1; }
display=:$((500 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
sleep 1
cd "$dir"
results=$(for _ in $(seq "$runs"); do
  DISPLAY=$display "$build/window_start" "$program" "$@" 2>/dev/null | grep '^mapped'
done)
# The fastest and the median of column $1 of the results.
summary() {
  awk -v c="$1" '{ print $c }' <<<"$results" | sort -n |
    awk '{ v[NR] = $1 } END { printf "fastest %d ms, median %d ms", v[1], v[int((NR + 1) / 2)] }'
}
echo "window mapped: $(summary 2); browser shown: $(summary 5) ($runs runs)"
