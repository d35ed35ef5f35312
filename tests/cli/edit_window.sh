#!/usr/bin/env bash
# The Edit page and the menu "Изображение" in the real window, driven by a script: a tab's preview
# written to a file, a crop kept to its proportion, the menu's shadow, the resize dialog filled as a
# user would (and refused below 1 pixel), a variant of the auto-enhance dialog, the state that follows.
# The same lines through virmeya-cli run give the same photo.
source "$(dirname "$0")/lib.bash"
use_window
write_gradient_ppm "$dir/photo.ppm" 300 200 90
mkdir -p "$dir/config"

cat > "$dir/edit.txt" <<'SCRIPT'
open photo.ppm
page edit
set EHue=90
preview hue.png
edit crop
set Props="Равные стороны"
select 20 10 150 40
edit-apply
image shadow
resize width=100
enhance 5
view window.png
state
SCRIPT
out=$("$window" --config-dir "$dir/config" --script "$dir/edit.txt" 2>"$dir/err"); code=$?
[ "$code" = 0 ] || fail "window script exit $code: $(cat "$dir/err")"
head -c 8 "$dir/hue.png" | grep -q PNG || fail "no preview written"
state=$(grep '^{' <<< "$out")
python3 - "$state" <<'PY' || fail "state after the edits: $state"
import json, sys
s = json.loads(sys.argv[1])
# A 150 × 150 square, its shadow (r 2, o 2: +14), then width 100 with the height following.
assert (s["width"], s["height"]) == (100, 100), (s["width"], s["height"])
assert s["undo_menu"]["caption"] == "Отменить автоматическое улучшение", s["undo_menu"]
assert s["mouse_mode"] == "off" and s["selection"] is None and s["edit_tab"] == "crop", s
assert s["selection_ratio"] == 1 and s["committed_equals_layer0"], s
PY

# The same session without the window leaves the same photo.
# (The window played resize and enhance through its dialogs, the command line through the model.)
sed -i -e 's/^state$/view same.png/' -e '/^view window.png$/d' "$dir/edit.txt"
"$cli" run "$dir/edit.txt" --config-dir "$dir/cli-config" >/dev/null 2>"$dir/err" || fail "virmeya-cli run: $(cat "$dir/err")"
python3 - "$dir/same.png" <<'PY' || fail "cli session's picture is not 100 × 100"
import struct, sys
head = open(sys.argv[1], "rb").read(24)
assert head[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", head[16:24]) == (100, 100)
PY
cmp -s "$dir/window.png" "$dir/same.png" || fail "the window's dialogs and the command line leave different photos"

# "Отмена" in the dialog: nothing resampled.
printf 'open photo.ppm\nresize width=50 cancel\nstate\n' > "$dir/cancel.txt"
out=$("$window" --config-dir "$dir/config" --script "$dir/cancel.txt" 2>"$dir/err") || fail "cancelled resize: $(cat "$dir/err")"
grep -q '"width":300' <<< "$out" || fail "a cancelled resize changed the photo: $out"

# A size below 1 is refused with its reason, on its line, and nothing after it runs.
printf 'open photo.ppm\nresize width=0 keep=0\nstate\n' > "$dir/zero.txt"
"$window" --config-dir "$dir/config" --script "$dir/zero.txt" >"$dir/out" 2>"$dir/err"; code=$?
[ "$code" = 4 ] || fail "refused resize exit $code"
grep -q 'строка 2: Ширина и высота должны быть не меньше 1 пикселя' "$dir/err" || fail "refusal: $(cat "$dir/err")"

exit $((failures > 0))
