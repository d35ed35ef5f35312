#!/bin/bash
# Times `virmeya-cli convert` against libjpeg-turbo's djpeg and cjpeg and libheif's decoder on the same
# 24-megapixel photo, whole process, runs interleaved; prints the median times and the ratio ours /
# theirs. Usage:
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

# median SECONDS of a command run $runs times
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
clock() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc -l; }

# name | ours | theirs
cases=(
  "decode JPEG → PPM|$cli convert $work/photo.jpg $work/ours.ppm|djpeg -outfile $work/theirs.ppm $work/photo.jpg"
  "encode PPM → JPEG q75|$cli convert $work/photo.ppm $work/ours.jpg --quality 75|cjpeg -quality 75 -outfile $work/theirs.jpg $work/photo.ppm"
)
if [ -n "$heifdec" ]; then
  # Both write a JPEG at quality 90 (heif-convert writes no PPM): the decode makes the difference.
  cases+=("decode HEIC → JPEG q90|$cli convert $work/photo.heic $work/ours-heic.jpg --quality 90|$heifdec -q 90 $work/photo.heic $work/theirs-heic.jpg")
fi
printf '%-24s %10s %10s %7s\n' case ours theirs ratio
for c in "${cases[@]}"; do
  IFS='|' read -r name ours theirs <<< "$c"
  : > "$work/a"; : > "$work/b"
  for ((i = 0; i < runs; i++)); do
    # shellcheck disable=SC2086
    clock $ours >> "$work/a"
    # shellcheck disable=SC2086
    clock $theirs >> "$work/b"
  done
  a=$(median < "$work/a"); b=$(median < "$work/b")
  printf '%-24s %8.0fms %8.0fms %6.2f×\n' "$name" "$(echo "$a * 1000" | bc -l)" "$(echo "$b * 1000" | bc -l)" \
    "$(echo "$a / $b" | bc -l)"
done
