#!/bin/bash
# The window's latency on a 24-megapixel JPEG, as a user waits for it: every command of a session
# runs through `virmeya --script --timings` in a virtual display, each timed to its painted frame, and
# is set against its goal. Opening and saving are set against libjpeg-turbo's own djpeg and cjpeg on
# the same picture. Usage:
#   bench/window-latency.sh [path/to/virmeya]     (RUNS=3 by default: the median of the runs is shown;
#                                                   WORK=dir keeps the files; CONTENT=dir, the content
#                                                   root, else the one beside the program; SETTLE=s,
#                                                   the pause before each run, 3 by default)
# Needs xvfb-run (xvfb), convert-im6.q16 (imagemagick) and djpeg/cjpeg (libjpeg-turbo-progs).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
window=${1:-$here/../build/virmeya}
content=${CONTENT:-$(dirname "$window")/content}
runs=${RUNS:-3}
for tool in xvfb-run convert-im6.q16 djpeg cjpeg python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install xvfb imagemagick libjpeg-turbo-progs)" >&2; exit 1; }
done
[ -x "$window" ] || { echo "virmeya not found at $window (build it, or pass its path)" >&2; exit 1; }
if [ -z "${WORK:-}" ]; then
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
fi
mkdir -p "$WORK" && cd "$WORK"

# A 6000 × 4000 landscape at quality 90: sky, sun and a grainy meadow, so that the JPEG is as busy
# as a real photo.
if [ ! -s photo.jpg ]; then
  convert-im6.q16 \( -size 6000x2600 gradient:'#3b7dd8'-'#f7d9a8' \) \
    \( -seed 3 -size 1500x350 plasma:'#4f8a3a'-'#1f3d1a' -resize '6000x1400!' -attenuate 0.4 +noise Uniform \) \
    -append -fill '#fff3c0' -draw 'circle 4300,1500 4300,1850' -quality 90 photo.jpg
  djpeg photo.jpg > photo.ppm
fi

# One session: each line is a row of the budget (name, goal in ms or "×peer", command).
cat > session.txt <<'SCRIPT'
open photo.jpg
page effects
effect category=Цветовые item="Цветовой тон" variant=3
undo
redo
set AreaBox=4
effect category=Цветовые item="Цветовой тон" variant=5
undo
set AreaBox=0 OpasCheck=on OpasBar=128
effect category=Цветовые item=Насыщенность variant=2
revert
effect category=Цветовые item=Колоризация variant=4
zoom 100
scroll 400 300
scroll -200 100
fit
dialog TVisualJPEG
dialog close
save saved.jpg quality=80
close answer=no
SCRIPT

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
peer() {  # the median wall time of a command, in ms (time's own figure has only 10 ms steps)
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$@" >/dev/null
    echo $(( ($(date +%s%N) - start) / 1000 ))
  done | median | awk '{ print $1 / 1000 }'
}

# A pause before each run, as a user takes before opening a photo: on a virtual machine that hands
# freed memory back to its host after a second or two, a fresh block then costs several times more
# to map than one freed a moment ago (SETTLE=0 measures with the memory still warm).
for ((i = 0; i < runs; i++)); do
  sleep "${SETTLE:-3}"
  rm -rf config && mkdir config
  xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/time -f "peak %M" -o "rss$i.txt" \
    "$window" --config-dir config --content "$content" \
    --script session.txt --timings 2>"err$i.txt" | grep $'^время\t' > "run$i.tsv" ||
    { echo "the session failed: $(cat "err$i.txt")" >&2; exit 1; }
done
djpeg_ms=$(peer djpeg -outfile /dev/null photo.jpg)
cjpeg_ms=$(peer cjpeg -quality 80 -outfile /dev/null photo.ppm)

python3 - "$runs" "$djpeg_ms" "$cjpeg_ms" <<'PY'
import statistics, sys
runs, djpeg, cjpeg = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
rows = {}
for i in range(runs):
    for line in open(f"run{i}.tsv", encoding="utf-8"):
        _, number, ms, command, memory = line.rstrip("\n").split("\t")
        row = rows.setdefault(int(number), [command, [], []])
        row[1].append(float(ms.split()[0]))
        row[2].append(int(memory.split()[1]))  # "память N МБ, пик M МБ": resident after the command
# The budget: a goal in ms, or a multiple of a peer's time.
def goal(command):
    if command.startswith("open "): return 1.5 * djpeg, "1.5 × djpeg"
    if command.startswith("save "): return 1.3 * cjpeg, "1.3 × cjpeg -quality 80"
    if command.startswith("effect "): return 100.0, "100 ms"
    if command in ("undo", "redo", "revert"): return 50.0, "50 ms"
    if command.startswith("page effects"): return 150.0, "150 ms (whole strip)"
    if command.startswith(("zoom", "scroll", "fit")): return 16.0, "16 ms"
    if command == "dialog TVisualJPEG": return 300.0, "300 ms"
    return None, ""
print(f"djpeg {djpeg:.0f} ms, cjpeg -quality 80 {cjpeg:.0f} ms (medians of {runs})")
peaks = [int(open(f"rss{i}.txt").read().split()[-1]) / 1024 for i in range(runs)]
print(f"peak resident memory of the window: {max(peaks):.0f} MB (goal 600 MB)")
print(f"{'command':58} {'median ms':>10} {'goal':>24} {'ratio':>6} {'MB after':>9}")
for number in sorted(rows):
    command, times, resident = rows[number]
    ms = statistics.median(times)
    g, text = goal(command)
    ratio = f"{ms / g:.2f}" if g else ""
    print(f"{command:58} {ms:10.1f} {text:>24} {ratio:>6} {max(resident):9}")
PY
