#!/bin/bash
# Hostile files (tests/codecs/corpus: headers promising far more than the file holds) through
# virmeya-cli info and convert: each is read or refused within a memory and a time cap, with a message
# in words (no library text), and info agrees with convert. Named pipes and devices are refused at once.
source "$(dirname "$0")/lib.bash"
corpus="$(cd "$(dirname "$0")/../codecs/corpus" && pwd)"

# The tool itself takes about 17 MB; every file of the corpus must stay within this.
peak_cap_kb=65536
# A fence so that a regression fails here instead of taking the machine's memory (not under the
# sanitizers, whose shadow memory needs the address space). Above 2 GiB: libpng takes a failed
# allocation of a text chunk quietly, so a lower fence would hide that fault.
address_cap_kb=$((3 * 1024 * 1024))

# measure ARGS...: runs the tool; sets rc, peak (KB) and err (stderr without the file's name).
measure() {
  (
    [ "${VIRMEYA_SANITIZED:-OFF}" = ON ] || ulimit -v $address_cap_kb
    exec /usr/bin/time -f %M -o "$dir/peak" timeout 20 "$cli" "$@"
  ) >"$dir/out" 2>"$dir/err"
  rc=$?
  peak=$(tail -n 1 "$dir/peak")
  err=$(sed 's/«[^»]*»/«»/g' "$dir/err")
}

# check WHAT: the last run ended by itself within the caps, and any message is in words.
check() {
  local what=$1
  [ "$rc" = 0 ] || [ "$rc" = 2 ] || fail "$what: exit code $rc: $err"
  [ "$peak" -le "$peak_cap_kb" ] 2>/dev/null || fail "$what: peak memory $peak KB"
  case $err in *"недостаточно памяти"*) fail "$what: ran out of memory: $err" ;; esac
  local latin
  latin=$(echo "$err" | sed -E 's/\b(JPEG|PNG|TIFF|GIF|BMP|PCX|ICO|CUR|TGA|PNM|WBMP|WEBP|HEIF|AVIF|EXIF|JSON)\b//g; s/virmeya-cli//g' |
    grep -oE '[A-Za-z]{2,}' | head -n 3 | tr '\n' ' ')
  [ -z "$latin" ] || fail "$what: library text in the message ($latin): $err"
}

count=0
for file in "$corpus"/*; do
  case $file in *.py) continue ;; esac
  name=$(basename "$file")
  count=$((count + 1))
  measure info "$file"
  check "info $name"
  info_rc=$rc info_err=$err info_out=$(cat "$dir/out")
  rm -f "$dir/out.png"
  measure convert "$file" "$dir/out.png"
  check "convert $name"
  if [ "$info_rc" = 2 ]; then
    [ "$rc" = 2 ] || fail "$name: info refuses it ($info_err) but convert reads it"
    [ "$info_err" = "$err" ] || fail "$name: info says «$info_err», convert «$err»"
  elif [ "$rc" = 2 ]; then
    case $err in *"слишком велико"* | *"размер"*) fail "$name: convert refuses its size ($err), info gives $info_out" ;; esac
  else
    size=$(echo "$info_out" | grep -oE '"width":[0-9]+,"height":[0-9]+')
    "$cli" info "$dir/out.png" 2>/dev/null | grep -q "$size" ||
      fail "$name: info gives $size, convert wrote $("$cli" info "$dir/out.png" 2>&1)"
  fi
done
[ "$count" -ge 10 ] || fail "only $count files in $corpus"

# Not regular files: refused before anything is read, never waited on.
mkfifo "$dir/pipe.png"
for target in "$dir/pipe.png" /dev/zero; do
  measure info "$target"
  [ "$rc" = 2 ] || fail "info $target: exit code $rc"
  case $err in *"не обычный файл"*) ;; *) fail "info $target: $err" ;; esac
  measure convert "$target" "$dir/out.png"
  [ "$rc" = 2 ] || fail "convert $target: exit code $rc"
  case $err in *"не обычный файл"*) ;; *) fail "convert $target: $err" ;; esac
done

[ "$failures" = 0 ] && echo "hostile_files: $count files, all passed"
[ "$failures" = 0 ] || exit 1
