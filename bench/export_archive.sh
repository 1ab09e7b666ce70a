#!/usr/bin/env bash
# zentil-export over whole archives, each figure the best of several runs (wall time, from the
# shell's clock): the corpus exported plain and with --thumbnails --gallery --manifest, on all
# cores and on one; a second run with --update over the unchanged corpus; and 10,000 files (the
# corpus's files over and over, as links in folders of their own) on all cores, in files a second.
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

# best_of OUTPUT_TO_CLEAR COMMAND...: the least wall time of $runs runs, each into a fresh
# output folder (none cleared when OUTPUT_TO_CLEAR is -).
best_of() {
  local clear=$1 best="" start end t
  shift
  for _ in $(seq "$runs"); do
    [ "$clear" = - ] || rm -rf "$clear"
    start=$(now)
    "$@" >/dev/null 2>&1 || true
    end=$(now)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  printf "%.3f" "$best"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
per_second() { awk -v n="$1" -v t="$2" 'BEGIN { printf "%.0f", n / t }'; }

count=$(find "$corpus" -type f ! -name MANIFEST.tsv | wc -l)
echo "The corpus: $count files, $runs runs each, $(nproc) cores"
plain=$(best_of "$work/plain" "$program" -q -r -o "$work/plain" "$corpus")
archive=$(best_of "$work/archive" "$program" -q -r --thumbnails 160 --gallery \
  --manifest "$work/manifest.jsonl" -o "$work/archive" "$corpus")
"$program" -q -r --thumbnails 160 --gallery --manifest "$work/manifest.jsonl" \
  -o "$work/archive" "$corpus" 2>/dev/null || true
update=$(best_of - "$program" -q -r --thumbnails 160 --gallery --update \
  --manifest "$work/manifest.jsonl" -o "$work/archive" "$corpus")
plain1=$(best_of "$work/plain" "$program" -q -j 1 -r -o "$work/plain" "$corpus")
archive1=$(best_of "$work/archive" "$program" -q -j 1 -r --thumbnails 160 --gallery \
  --manifest "$work/manifest.jsonl" -o "$work/archive" "$corpus")
printf "%-52s %8s s\n" "plain, all cores" "$plain"
printf "%-52s %8s s  %s x plain\n" "--thumbnails 160 --gallery --manifest, all cores" "$archive" \
  "$(ratio "$archive" "$plain")"
printf "%-52s %8s s  %s x the first run\n" "the same again with --update, nothing changed" \
  "$update" "$(ratio "$update" "$archive")"
printf "%-52s %8s s\n" "plain, -j 1" "$plain1"
printf "%-52s %8s s  %s x plain\n" "--thumbnails 160 --gallery --manifest, -j 1" "$archive1" \
  "$(ratio "$archive1" "$plain1")"

# 10,000 files: the corpus linked into as many folders as it takes.
copies=$(((10000 + count - 1) / count))
for i in $(seq "$copies"); do
  cp -as "$corpus" "$work/archive10k/copy$i" 2>/dev/null || {
    mkdir -p "$work/archive10k"
    cp -as "$corpus" "$work/archive10k/copy$i"
  }
done
(cd "$work/archive10k" && find . -type l ! -name MANIFEST.tsv | sort | head -n 10000) >"$work/list"
echo
echo "10,000 files ($(wc -l <"$work/list") listed), all cores:"
cd "$work/archive10k"
big=$(best_of "$work/out10k" "$program" -q --files-from "$work/list" -o "$work/out10k")
bigArchive=$(best_of "$work/out10k" "$program" -q --files-from "$work/list" --thumbnails 160 \
  --gallery --manifest "$work/manifest10k.jsonl" -o "$work/out10k")
printf "%-52s %8s s  %6s files/s\n" "plain" "$big" "$(per_second 10000 "$big")"
printf "%-52s %8s s  %6s files/s\n" "--thumbnails 160 --gallery --manifest" "$bigArchive" \
  "$(per_second 10000 "$bigArchive")"
