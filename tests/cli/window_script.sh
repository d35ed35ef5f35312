#!/usr/bin/env bash
# virmeya --script: the real window runs a macro script — opening, the Effects page with its strip,
# Apply through a job, zoom, fit, scroll, undo, a screenshot — and reports each command's time to its
# painted frame; a failing line stops it with its number and exit code 4; the close question is
# answered by the `close` command only.
source "$(dirname "$0")/lib.bash"
use_window
write_gradient_ppm "$dir/photo.ppm" 320 240 128
mkdir -p "$dir/config"
run() { "$window" --config-dir "$dir/config" --script "$@"; }

cat > "$dir/session.txt" <<'SCRIPT'
open photo.ppm
page effects
effect category=Цветовые item="Цветовой тон" variant=3
zoom 200
scroll 40 30
fit
state
undo
screenshot shot.png
close answer=no
SCRIPT
out=$(run "$dir/session.txt" --timings 2>"$dir/err"); code=$?
[ "$code" = 0 ] || fail "session exit $code: $(cat "$dir/err")"
[ -s "$dir/shot.png" ] || fail "no screenshot"
head -c 8 "$dir/shot.png" | grep -q PNG || fail "screenshot is not a PNG"
[ "$(grep -c $'^время\t' <<< "$out")" = 10 ] || fail "one timing per command expected: $out"
grep -q '"width":320' <<< "$out" || fail "state after open: $out"
grep -q '"asked":true,"closes":true' <<< "$out" || fail "close answered: $out"
grep -q 'photo.ppm' "$dir/config/Recent.lst" || fail "recent list written on close"

# A bad line stops the script with its number.
printf 'open photo.ppm\nzoom lots\nstate\n' > "$dir/bad.txt"
run "$dir/bad.txt" >"$dir/out" 2>"$dir/err"; code=$?
[ "$code" = 4 ] || fail "bad script exit $code"
grep -q 'bad.txt, строка 2' "$dir/err" || fail "line number: $(cat "$dir/err")"
grep -q '"width"' "$dir/out" && fail "ran past the failing line"

# The close question is never left to a hand that is not there.
cat > "$dir/ask.txt" <<'SCRIPT'
open photo.ppm
page effects
effect category=Цветовые item="Насыщенность" variant=2
quit
SCRIPT
run "$dir/ask.txt" >"$dir/out" 2>"$dir/err"; code=$?
[ "$code" = 4 ] || fail "unanswered close question exit $code"
grep -q 'строка 4: окно спрашивает «Сохранить изображение?»' "$dir/err" || fail "close question: $(cat "$dir/err")"

# Opening over unsaved changes takes the answer along; a dialog is shown and grabbed.
cat > "$dir/answer.txt" <<'SCRIPT'
open photo.ppm
effect category=Цветовые item=Соляризация variant=1
open photo.ppm answer=cancel
state
open photo.ppm answer=no
state
dialog TVisualJPEG
screenshot dialog.png
dialog close
quit
SCRIPT
out=$(run "$dir/answer.txt" 2>"$dir/err"); code=$?
[ "$code" = 0 ] || fail "answered open exit $code: $(cat "$dir/err")"
[ "$(grep -c '"modified":true' <<< "$out")" = 1 ] || fail "cancel keeps the change, no drops it: $out"
[ -s "$dir/dialog.png" ] || fail "no dialog screenshot"

run "$dir/missing.txt" 2>/dev/null; code=$?
[ "$code" = 2 ] || fail "missing script exit $code"

exit $((failures > 0))
