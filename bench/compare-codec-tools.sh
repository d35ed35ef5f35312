#!/bin/bash
# Times `virmeya-cli convert` against libjpeg-turbo's djpeg and cjpeg and libheif's decoder on the same
# 24-megapixel photo, whole process, runs interleaved; prints the median wall and CPU (user + sys)
# times, their ratios ours / theirs, and the load average (on a busy machine trust the CPU ratio).
# Usage:
#   bench/compare-codec-tools.sh [path/to/virmeya-cli] [photo.jpg]   (RUNS=5 by default)
# The files live on /dev/shm when it exists, so the disk does not decide the race. The 24 MP photo
# is /work/photos/coffee-24mp.jpg when present, else a 6000 × 4000 picture made by ImageMagick.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-${VIRMEYA_CLI:-$here/../build/virmeya-cli}}
photo=${2:-/work/photos/coffee-24mp.jpg}
runs=${RUNS:-5}
heifdec=$(command -v heif-dec || command -v heif-convert || true)
[ -x "$cli" ] || { echo "virmeya-cli not found at $cli" >&2; exit 1; }
if [ -d /dev/shm ] && [ -w /dev/shm ]; then work=$(mktemp -d /dev/shm/virmeya-codec-tools.XXXXXX); else work=$(mktemp -d); fi
trap 'rm -rf "$work"' EXIT

if [ -s "$photo" ]; then
  cp "$photo" "$work/photo.jpg"
else
  convert -seed 7 -size 1200x800 plasma:fractal -blur 0x1 -resize '6000x4000!' -attenuate 0.3 +noise Uniform \
    -quality 90 "$work/photo.jpg"
fi
djpeg -outfile "$work/photo.ppm" "$work/photo.jpg"
if [ -n "$heifdec" ]; then heif-enc -q 75 "$work/photo.jpg" -o "$work/photo.heic" >/dev/null; fi

# median of the numbers on stdin
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# appends "WALL CPU" seconds of one run of the command to the file $1; the CPU time from perf's
# task clock where perf works (to the microsecond), else from time's user + sys (to 10 ms)
if perf stat -x, -e task-clock true >/dev/null 2>&1; then
  clock() {
    local log=$1 s e; shift
    s=$(date +%s.%N); perf stat -x, -o "$work/t" -e task-clock "$@" >/dev/null 2>&1; e=$(date +%s.%N)
    echo "$(echo "$e - $s" | bc -l) $(awk -F, '/task-clock/ {print $1 / 1000}' "$work/t")" >> "$log"
  }
else
  clock() { local log=$1; shift; /usr/bin/time -o "$work/t" -f '%e %U %S' "$@" >/dev/null 2>&1; awk '{print $1, $2 + $3}' "$work/t" >> "$log"; }
fi

# name | ours | theirs
cases=(
  "decode JPEG → PPM|$cli convert $work/photo.jpg $work/ours.ppm|djpeg -outfile $work/theirs.ppm $work/photo.jpg"
  "encode PPM → JPEG q75|$cli convert $work/photo.ppm $work/ours.jpg --quality 75|cjpeg -quality 75 -outfile $work/theirs.jpg $work/photo.ppm"
)
if [ -n "$heifdec" ]; then
  # Both write a JPEG at quality 90 (heif-convert writes no PPM): the decode makes the difference.
  cases+=("decode HEIC → JPEG q90|$cli convert $work/photo.heic $work/ours-heic.jpg --quality 90|$heifdec -q 90 $work/photo.heic $work/theirs-heic.jpg")
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $runs runs each"
printf '%-24s %9s %9s %6s   %9s %9s %6s\n' case "ours" "theirs" "wall" "ours" "theirs" "CPU"
for c in "${cases[@]}"; do
  IFS='|' read -r name ours theirs <<< "$c"
  : > "$work/a"; : > "$work/b"
  for ((i = 0; i < runs; i++)); do
    # shellcheck disable=SC2086
    clock "$work/a" $ours
    # shellcheck disable=SC2086
    clock "$work/b" $theirs
  done
  aw=$(cut -d' ' -f1 "$work/a" | median); bw=$(cut -d' ' -f1 "$work/b" | median)
  ac=$(cut -d' ' -f2 "$work/a" | median); bc=$(cut -d' ' -f2 "$work/b" | median)
  printf '%-24s %7.0fms %7.0fms %5.2f×   %7.0fms %7.0fms %5.2f×\n' "$name" \
    "$(echo "$aw * 1000" | bc -l)" "$(echo "$bw * 1000" | bc -l)" "$(echo "$aw / $bw" | bc -l)" \
    "$(echo "$ac * 1000" | bc -l)" "$(echo "$bc * 1000" | bc -l)" "$(echo "$ac / $bc" | bc -l)"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
