#!/usr/bin/env bash
# zentil-export beside the Debian `ansilove` converter, in one run on the same machine: the 750 KB
# scroller of the shared corpus, then every file of the corpus (ansilove takes one file a call;
# zentil-export one job, then one job for each core). Wall time and peak memory from
# /usr/bin/time -v, and the bytes of the pictures.
#
# usage: bench/export_vs_ansilove.sh BUILD_DIR [CORPUS]
set -euo pipefail

build=$(realpath "$1")
corpus=$(realpath "${2:-/work/shared/corpus}")
export_program="$build/zentil-export"
command -v ansilove >/dev/null || { echo "ansilove is not installed"; exit 1; }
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

row() { printf "%-34s %9s s %9s KB %12s bytes\n" "$@"; }

piece="$corpus/BLOCKTRO/WE-ACIDT.ANS"
echo "The scroller ($(stat -c %s "$piece") bytes):"
read -r t m < <(measure ansilove -o "$work/ansilove.png" "$piece")
row "ansilove" "$t" "$m" "$(stat -c %s "$work/ansilove.png")"
read -r t m < <(measure "$export_program" -q -o "$work/zentil" "$piece")
row "zentil-export" "$t" "$m" "$(stat -c %s "$work/zentil/WE-ACIDT.ANS.png")"

find "$corpus" -type f ! -name MANIFEST.tsv | sort >"$work/files"
count=$(wc -l <"$work/files")
echo
echo "The corpus ($count files):"
cat >"$work/ansilove-all.sh" <<SCRIPT
#!/usr/bin/env bash
i=0
while read -r f; do
  i=\$((i + 1))
  ansilove -q -o "$work/al/\$i.png" "\$f" >/dev/null 2>&1 || true
done <"$work/files"
SCRIPT
chmod +x "$work/ansilove-all.sh"
mkdir -p "$work/al"
read -r t m < <(measure "$work/ansilove-all.sh")
row "ansilove, a call a file" "$t" "$m" "$(du -sb "$work/al" | cut -f1)"
mapfile -t files <"$work/files"
read -r t m < <(measure "$export_program" -q -j 1 -o "$work/one" "${files[@]}")
row "zentil-export -j 1" "$t" "$m" "$(du -sb "$work/one" | cut -f1)"
read -r t m < <(measure "$export_program" -q -o "$work/all" "${files[@]}")
row "zentil-export -j $(nproc)" "$t" "$m" "$(du -sb "$work/all" | cut -f1)"
