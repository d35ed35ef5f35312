#!/bin/bash
# A format change of a big picture goes by rows: its peak memory stays near that of a tiny one, far
# below the picture's own size, and a cut JPEG is still written and reported.
source "$(dirname "$0")/lib.bash"

# 4000 × 3000: the picture alone takes 35 156 KB.
{ printf 'P6\n4000 3000\n255\n'; head -c 36000000 /dev/zero | tr '\0' '\200'; } > "$dir/big.ppm"
write_test_ppm "$dir/small.ppm"
"$cli" convert "$dir/small.ppm" "$dir/small.jpg" || fail "small.jpg"

peak_kb() { /usr/bin/time -f %M "$cli" convert "$@" 2>&1 >/dev/null | tail -1; }
if [ -x /usr/bin/time ] && [ -z "${VIRMEYA_SANITIZED:-}" ]; then
  small=$(peak_kb "$dir/small.ppm" "$dir/small2.jpg")
  for pair in "big.ppm big.jpg" "big.jpg big2.ppm" "big.jpg big2.jpg"; do
    read -r in out <<< "$pair"
    peak=$(peak_kb "$dir/$in" "$dir/$out")
    [ -s "$dir/$out" ] || fail "$in → $out not written"
    [ $((peak - small)) -lt 12000 ] || fail "$in → $out took $peak KB, a tiny picture $small KB"
  done
  [ "$(stat -c %s "$dir/big2.ppm")" = "$(stat -c %s "$dir/big.ppm")" ] || fail "big2.ppm has the wrong size"
else
  "$cli" convert "$dir/big.ppm" "$dir/big.jpg" || fail "big.jpg"
fi

# Cut in the middle: written, exit 0, the loss said in words.
size=$(stat -c %s "$dir/big.jpg")
head -c $((size / 2)) "$dir/big.jpg" > "$dir/cut.jpg"
"$cli" convert "$dir/cut.jpg" "$dir/cut.ppm" 2>"$dir/err" || fail "cut.jpg refused: $(cat "$dir/err")"
grep -q 'предупреждение: .*обрывается' "$dir/err" || fail "the cut is not reported: $(cat "$dir/err")"
[ -s "$dir/cut.ppm" ] || fail "cut.ppm not written"

[ "$failures" = 0 ] && echo "convert_by_rows: all checks passed"
exit "$failures"
