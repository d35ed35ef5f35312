#!/usr/bin/env bash
# Conf.ini through the real window: what closing in each window state writes, what the next start
# reads back, and the window's view commands with their `state` fields.
source "$(dirname "$0")/lib.bash"
use_window
write_gradient_ppm "$dir/photo.ppm" 320 240 128
conf="$dir/config/Conf.ini"
mkdir -p "$dir/config"
# Each run's commands and what it said, kept in the log for a failure to explain itself.
run() {
  printf '%s\n' "$@" > "$dir/s.txt"
  "$window" --config-dir "$dir/config" --script "$dir/s.txt" 2>"$dir/err"
  local code=$?
  [ "$code" = 0 ] || echo "run [$*] exit $code: $(cat "$dir/err")" >&2
  return $code
}
key() { tr -d '\r' < "$conf" | grep "^$1=" ; }

# Normal: the window's bounds and every setting, in order, with CRLF line ends.
run "window normal 40 30 900 700" "panel left" "view-panel top" "background 102030" "quit" >/dev/null \
  || fail "normal run: $(cat "$dir/err")"
[ "$(tr -d '\r' < "$conf" | cut -d= -f1 | tr '\n' ' ')" = "[Base] Window Left Top Width Height Color Skin ViewPana Panel SaveProp Skinable MyTab " ] \
  || fail "keys and their order: $(cat "$conf")"
grep -q $'\r$' "$conf" || fail "CRLF line ends"
[ "$(key Left)$(key Top)$(key Width)$(key Height)" = "Left=40Top=30Width=900Height=700" ] || fail "bounds: $(cat "$conf")"
[ "$(key Color)" = 'Color=$00302010' ] || fail "colour: $(key Color)"
[ "$(key Panel)$(key ViewPana)" = "Panel=LeftViewPana=0" ] || fail "panels: $(cat "$conf")"

# The next start reads them back.
out=$(run "state" "quit") || fail "second run: $(cat "$dir/err")"
grep -q '"window":{"height":700,"state":"normal","width":900,"x":40,"y":30}' <<< "$out" || fail "bounds read back: $out"
grep -q '"panel":"left"' <<< "$out" || fail "panel read back"
grep -q '"view_panel":"top"' <<< "$out" || fail "view panel read back"
grep -q '"background":"808080"' <<< "$out" || fail "the editor background starts grey at every start: $out"

# Closing maximised writes "Max" and keeps the earlier bounds; the next start is maximised.
run "window max" "quit" >/dev/null || fail "max run"
[ "$(key Window)$(key Left)$(key Width)" = "Window=MaxLeft=40Width=900" ] || fail "maximised: $(cat "$conf")"
out=$(run "state" "quit")
grep -q '"state":"max"' <<< "$out" || fail "starts maximised: $out"

# Closing minimised writes no "Window": what the file held stays.
printf '[Base]\r\nWidth=901\r\n' > "$conf"
run "window min" "quit" >/dev/null || fail "min run"
grep -q '^Window=' "$conf" && fail "minimised wrote Window: $(cat "$conf")"
[ "$(key Width)" = "Width=901" ] || fail "minimised kept the bounds"

# The exact tests of the reading: "left" is not "Left"; "Skinable=No"; "MyTab=3" is "Базовые".
printf '[Base]\r\nPanel=left\r\nSkinable=No\r\nMyTab=3\r\n' > "$conf"
out=$(run "state" "page effects" "quit")
grep -q '"panel":"right"' <<< "$out" || fail "lower-case left counts as right: $out"
grep -q '"skins_active":false' <<< "$out" || fail "Skinable=No starts inactive"
grep -q '"skin_switch":"off"' <<< "$out" || fail "Skinable=No checks Отключить"
grep -q '"EfaMain":121' <<< "$out" && grep -q '"MontaMain":121' <<< "$out" || fail "design widths: $out"
grep -q '"effect_tab":3' <<< "$out" || fail "MyTab=3: $out"
[ "$(key Skinable)" = "Skinable=No" ] || fail "inactive written back"

# The zoom slider, the view commands, full screen and the web commands.
out=$(run "open $dir/photo.ppm" "zoom 1000" "state" "zoom-slider 250" "state" "fullscreen" "state" \
          "fullscreen-close" "state" "about" "dialog close" "quit")
[ $? = 0 ] || fail "view commands: $(cat "$dir/err")"
grep -q '"zoom":1000,.*"zoom_slider":800' <<< "$(sed -n 1p <<< "$out")" || fail "zoom beyond 800: $(sed -n 1p <<< "$out")"
grep -q '"zoom":250,.*"zoom_slider":250' <<< "$(sed -n 2p <<< "$out")" || fail "slider sets the zoom"
grep -q '"full_screen":{"height":240,"shown":true,"width":320}' <<< "$(sed -n 3p <<< "$out")" || fail "full screen: $out"
grep -q '"full_screen":{"height":0,"shown":false,"width":0}' <<< "$(sed -n 4p <<< "$out")" || fail "full screen closed"
out=$(run "skins off" "skins on" "state" "quit") || fail "skins: $(cat "$dir/err")"
grep -q '"skins_active":true' <<< "$out" || fail "skins on"
grep -q '"EfaMain":145' <<< "$out" || fail "skins on widen the mode buttons: $out"

# A menu is opened for its picture and closed again.
run "menu ViewMenu" "screenshot $dir/menu.png" "menu close" "quit" >/dev/null || fail "menu: $(cat "$dir/err")"
head -c 8 "$dir/menu.png" | grep -q PNG || fail "menu screenshot"
run "menu NoSuchMenu" >/dev/null && fail "an unknown menu is an error"

exit $((failures > 0))
