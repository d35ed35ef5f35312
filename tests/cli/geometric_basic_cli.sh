#!/bin/bash
# virmeya-cli effect for the geometric and basic effects: every variant runs and keeps the size
# (a quarter turn swaps it), the panels' controls reach blur and noise, and noise with --seed is the
# same picture run after run and with one thread or many; without a seed it is not.
source "$(dirname "$0")/lib.bash"

write_test_ppm "$dir/in.ppm"

for item in 0 1 2; do
  for variant in 0 15; do
    "$cli" effect --category Геометрические --item $item --variant $variant "$dir/in.ppm" "$dir/g.png" 2>"$dir/err" ||
      fail "geometric $item/$variant: $(cat "$dir/err")"
    [ "$(size_of "$dir/g.png")" = "40x30" ] || fail "geometric $item/$variant: size $(size_of "$dir/g.png")"
  done
done
for variant in 0 1 2 3 4 7; do
  "$cli" effect --category Базовые --item 2 --variant $variant "$dir/in.ppm" "$dir/m.png" || fail "mirror $variant"
  [ "$(size_of "$dir/m.png")" = "40x30" ] || fail "mirror $variant: size $(size_of "$dir/m.png")"
done
for variant in 5 6; do
  "$cli" effect --category Базовые --item 2 --variant $variant "$dir/in.ppm" "$dir/m.png" || fail "turn $variant"
  [ "$(size_of "$dir/m.png")" = "30x40" ] || fail "turn $variant: size $(size_of "$dir/m.png")"
done

# Blur: defocus and Gaussian differ; level 2 is the default.
"$cli" effect --category 3 --item 3 "$dir/in.ppm" "$dir/defocus.png" || fail "defocus"
"$cli" effect --category 3 --item 3 --set BlurVal=2 --set DeFoc=1 "$dir/in.ppm" "$dir/defocus2.png" || fail "defocus 2"
cmp -s "$dir/defocus.png" "$dir/defocus2.png" || fail "defocus defaults are not level 2"
"$cli" effect --category 3 --item 3 --set DeFoc=0 "$dir/in.ppm" "$dir/gauss.png" || fail "gaussian"
cmp -s "$dir/defocus.png" "$dir/gauss.png" && fail "Gaussian mode gives the defocus picture"

# Noise: a seed repeats, across thread counts too; another seed or the clock differ.
for kind in NoiseW NoiseB NoiseC; do
  "$cli" effect --category 3 --item 4 --set $kind=1 --seed 12345 "$dir/in.ppm" "$dir/a.png" || fail "noise $kind"
  VIRMEYA_THREADS=1 "$cli" effect --category 3 --item 4 --set $kind=1 --seed 12345 "$dir/in.ppm" "$dir/b.png" ||
    fail "noise $kind, one thread"
  cmp -s "$dir/a.png" "$dir/b.png" || fail "noise $kind: one thread and many differ"
  # 2^32 + 12345 reduces to the same state.
  "$cli" effect --category 3 --item 4 --set $kind=1 --seed 4294979641 "$dir/in.ppm" "$dir/c.png" || fail "noise $kind, big seed"
  cmp -s "$dir/a.png" "$dir/c.png" || fail "noise $kind: the seed is not taken modulo 2^32"
  "$cli" effect --category 3 --item 4 --set $kind=1 --seed 12346 "$dir/in.ppm" "$dir/d.png" || fail "noise $kind, seed 2"
  cmp -s "$dir/a.png" "$dir/d.png" && fail "noise $kind: seeds 12345 and 12346 give the same picture"
done
"$cli" effect --category 3 --item 4 "$dir/in.ppm" "$dir/clock1.png" || fail "noise without a seed"
"$cli" effect --category 3 --item 4 "$dir/in.ppm" "$dir/clock2.png" || fail "noise without a seed"
cmp -s "$dir/clock1.png" "$dir/clock2.png" && fail "noise without a seed repeats"

# The strips: 16 geometric thumbnails, 12, 12 and 8 basic ones.
for strip in "2 0 16" "2 2 16" "3 0 12" "3 1 12" "3 2 8"; do
  set -- $strip
  rm -rf "$dir/strip"
  "$cli" thumbnails --category $1 --item $2 "$dir/in.ppm" "$dir/strip" 2>"$dir/err" || fail "strip $1/$2: $(cat "$dir/err")"
  [ "$(ls "$dir/strip" | wc -l)" -eq $3 ] || fail "strip $1/$2: $(ls "$dir/strip" | wc -l) thumbnails, expected $3"
done

[ $failures -eq 0 ] && echo "geometric_basic_cli: all passed"
exit $failures
