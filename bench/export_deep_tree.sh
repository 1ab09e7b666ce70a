#!/usr/bin/env bash
# zentil-export on trees of folders shaped against it, each beside 1,000 pieces in one folder: a
# chain of nested folders with a piece in each (DOS reaches the first hundred or so levels; the
# others fail as too deep for DOS), ten pieces in each of a chain of 100 folders (all reached),
# and 1,000 pieces in a folder below one of 5,000 names. Wall
# time and peak memory from /usr/bin/time -v, with one job and with one for each core. The trees'
# folders are dated an hour back, as a collection's are, so that their listings can be kept.
#
# usage: bench/export_deep_tree.sh BUILD_DIR [LEVELS]
set -euo pipefail

build=$(realpath "$1")
levels=${2:-1000}
export_program="$build/zentil-export"
[ -x "$export_program" ] || { echo "no $export_program"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a command under /usr/bin/time -v; prints "seconds peak_kb".
measure() {
  /usr/bin/time -v -o "$work/time" "$@" >/dev/null 2>&1 || true
  local wall peak
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time")
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
  awk -v w="$wall" -v p="$peak" 'BEGIN { n = split(w, t, ":"); s = 0;
    for (i = 1; i <= n; ++i) s = s * 60 + t[i]; printf "%.3f %d\n", s, p }'
}

piece() { printf '\033[3%dm\333 piece %d\032' $(($1 % 7 + 1)) "$1" >"$2"; }

mkdir -p "$work/flat"
for ((i = 1; i <= levels; ++i)); do piece "$i" "$work/flat/P$i.ANS"; done

path="$work/chain"
for ((i = 1; i <= levels; ++i)); do path="$path/d"; done
mkdir -p "$path"
path="$work/chain"
for ((i = 1; i <= levels; ++i)); do
  path="$path/d"
  piece "$i" "$path/P$i.ANS"
done

# Ten pieces in each of a chain of a tenth as many folders, all of which DOS reaches.
path="$work/reached"
for ((i = 1; i <= levels / 10; ++i)); do
  path="$path/d"
  mkdir -p "$path"
  for ((j = 1; j <= 10; ++j)); do piece "$((i * 10 + j))" "$path/P$j.ANS"; done
done

mkdir -p "$work/wide/below"
(cd "$work/wide" && for ((i = 1; i <= 5000; ++i)); do : >"a long file name $i.ans"; done)
for ((i = 1; i <= levels; ++i)); do piece "$i" "$work/wide/below/P$i.ANS"; done

find "$work/flat" "$work/chain" "$work/reached" "$work/wide" -type d -exec touch -d '1 hour ago' {} +

printf "%-44s %9s %9s\n" "" "seconds" "peak KB"
for jobs in 1 "$(nproc)"; do
  read -r flat flatKb < <(measure "$export_program" -q -j "$jobs" -o "$work/out-flat" "$work/flat")
  read -r chain chainKb < <(measure "$export_program" -q -r -j "$jobs" -o "$work/out-chain" \
    "$work/chain")
  read -r reached reachedKb < <(measure "$export_program" -q -r -j "$jobs" -o "$work/out-reached" \
    "$work/reached")
  read -r wide wideKb < <(measure "$export_program" -q -j "$jobs" -o "$work/out-wide" \
    "$work/wide/below")
  rm -rf "$work"/out-*
  printf "%-44s %9s %9s\n" "$levels pieces in one folder, -j $jobs" "$flat" "$flatKb"
  printf "%-44s %9s %9s\n" "a chain of $levels folders, -j $jobs" "$chain" "$chainKb"
  printf "%-44s %9s %9s\n" "$levels pieces in $((levels / 10)) nested folders, -j $jobs" "$reached" \
    "$reachedKb"
  printf "%-44s %9s %9s\n" "$levels pieces below 5,000 names, -j $jobs" "$wide" "$wideKb"
  awk -v c="$chain" -v f="$flat" -v k="$chainKb" 'BEGIN {
    printf "  the chain takes %.2f x the time of the folder, %.1f MB at its peak\n", c / f, k / 1024 }'
done
