#!/usr/bin/env bash
# zentil-export over whole archives, each figure the best of several runs (wall time, from the
# shell's clock), the two runs compared taking turns: the corpus exported plain and with
# --thumbnails --gallery --manifest, on all cores and on one; a second run with --update over the
# unchanged corpus; and 10,000 files (the corpus's files over and over, as links in folders of
# their own, given by --files-from) on all cores, in files a second.
#
# usage: bench/export_archive.sh BUILD_DIR [CORPUS] [RUNS]
set -euo pipefail

build=$(realpath "$1")
corpus=$(realpath "${2:-/work/shared/corpus}")
runs=${3:-5}
program="$build/zentil-export"
[ -x "$program" ] || { echo "no $program"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }

# seconds OUTPUT_TO_CLEAR COMMAND...: the wall time of one run into a fresh output folder (none
# cleared when OUTPUT_TO_CLEAR is -).
seconds() {
  local clear=$1 start end
  shift
  [ "$clear" = - ] || rm -rf "$clear"
  start=$(now)
  "$@" >/dev/null 2>&1 || true
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
per_second() { awk -v n="$1" -v t="$2" 'BEGIN { printf "%.0f", n / t }'; }

# pair NAME CLEAR_A CLEAR_B -- A... -- B...: A and B run by turns $runs times each, so that a
# machine whose load changes meanwhile weighs on both alike; sets NAME_a and NAME_b to the least
# time of each.
pair() {
  local name=$1 clearA=$2 clearB=$3 a=() b=() bestA="" bestB="" i
  shift 3
  [ "$1" = -- ] && shift
  while [ "$1" != -- ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  for i in $(seq "$runs"); do
    bestA=$(least "$bestA" "$(seconds "$clearA" "${a[@]}")")
    bestB=$(least "$bestB" "$(seconds "$clearB" "${b[@]}")")
  done
  printf -v "${name}_a" "%.3f" "$bestA"
  printf -v "${name}_b" "%.3f" "$bestB"
}

archive=(--thumbnails 160 --gallery --manifest "$work/manifest.jsonl")
count=$(find "$corpus" -type f ! -name MANIFEST.tsv | wc -l)
echo "The corpus: $count files, $runs runs each, $(nproc) cores"
pair all "$work/plain" "$work/archive" \
  -- "$program" -q -r -o "$work/plain" "$corpus" \
  -- "$program" -q -r "${archive[@]}" -o "$work/archive" "$corpus"
pair one "$work/plain" "$work/archive" \
  -- "$program" -q -j 1 -r -o "$work/plain" "$corpus" \
  -- "$program" -q -j 1 -r "${archive[@]}" -o "$work/archive" "$corpus"
"$program" -q -r "${archive[@]}" -o "$work/archive" "$corpus" 2>/dev/null || true
pair update "$work/archive" - \
  -- "$program" -q -r "${archive[@]}" -o "$work/archive" "$corpus" \
  -- "$program" -q -r "${archive[@]}" --update -o "$work/archive" "$corpus"
printf "%-52s %8s s\n" "plain, all cores" "$all_a"
printf "%-52s %8s s  %s x plain\n" "--thumbnails 160 --gallery --manifest, all cores" "$all_b" \
  "$(ratio "$all_b" "$all_a")"
printf "%-52s %8s s  %s x the first run (%s s)\n" "the same again with --update, nothing changed" \
  "$update_b" "$(ratio "$update_b" "$update_a")" "$update_a"
printf "%-52s %8s s\n" "plain, -j 1" "$one_a"
printf "%-52s %8s s  %s x plain\n" "--thumbnails 160 --gallery --manifest, -j 1" "$one_b" \
  "$(ratio "$one_b" "$one_a")"

# 10,000 files: the corpus linked into as many folders as it takes.
copies=$(((10000 + count - 1) / count))
mkdir -p "$work/archive10k"
for i in $(seq "$copies"); do
  cp -as "$corpus" "$work/archive10k/copy$i"
done
(cd "$work/archive10k" && find . -type l ! -name MANIFEST.tsv | sort | head -n 10000) >"$work/list"
echo
echo "10,000 files ($(wc -l <"$work/list") listed), all cores:"
cd "$work/archive10k"
pair big "$work/out10k" "$work/out10k" \
  -- "$program" -q --files-from "$work/list" -o "$work/out10k" \
  -- "$program" -q --files-from "$work/list" "${archive[@]}" -o "$work/out10k"
printf "%-52s %8s s  %6s files/s\n" "plain" "$big_a" "$(per_second 10000 "$big_a")"
printf "%-52s %8s s  %6s files/s\n" "--thumbnails 160 --gallery --manifest" "$big_b" \
  "$(per_second 10000 "$big_b")"
