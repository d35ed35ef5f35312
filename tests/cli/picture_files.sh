#!/bin/bash
# Phone photos and batches from the command line: a HEIC with EXIF and GPS opened, changed and saved
# keeps its metadata (GPS dropped when asked), export under a size, and a batch convert with [i/n]
# progress that goes on past a broken file and exits non-zero.
source "$(dirname "$0")/lib.bash"
for tool in heif-enc exiv2; do
  command -v $tool >/dev/null || { echo "codecs: $tool missing, skipped"; exit 0; }
done

# A camera's 96 × 64 photo stored turned (orientation 6) with camera, date and place, then as a HEIC.
python3 - "$dir/in.ppm" <<'PY'
import sys
w, h = 96, 64
data = bytes(v for y in range(h) for x in range(w) for v in ((x * 255) // w, (y * 255) // h, (x * y) % 256))
open(sys.argv[1], "wb").write(b"P6\n%d %d\n255\n" % (w, h) + data)
PY
"$cli" convert "$dir/in.ppm" "$dir/camera.jpg" --quality 95 || fail "camera.jpg"
exiv2 -M'set Exif.Image.Make Фотоаппарат' -M'set Exif.Image.Orientation 6' \
  -M'set Exif.Photo.DateTimeOriginal 2024:06:01 12:30:00' \
  -M'set Exif.GPSInfo.GPSLatitudeRef N' -M'set Exif.GPSInfo.GPSLatitude 55/1 45/1 0/1' "$dir/camera.jpg" || fail "exiv2 tags"
heif-enc -q 85 "$dir/camera.jpg" -o "$dir/phone.heic" >/dev/null 2>&1 || fail "heif-enc"

tag() { exiv2 -q -Pv -K "$2" "$1" 2>/dev/null; }

# Through the macro commands: open, an operation that needs the whole photo, save with and without GPS,
# and export under 12 KB.
cat > "$dir/phone.txt" <<SCRIPT
open phone.heic
state
save kept.jpg quality=90
save shared.jpg quality=90 drop-gps=1
jpeg-fit small.jpg kb=12
SCRIPT
out=$("$cli" run "$dir/phone.txt" --config-dir "$dir/cfg" 2>"$dir/err") || fail "phone script: $(cat "$dir/err")"
grep -q '"width":64' <<< "$out" || fail "the HEIC did not open upright (64 wide): $out"
grep -q 'при качестве' <<< "$out" || fail "jpeg-fit prints the size and quality: $out"
[ "$(tag "$dir/kept.jpg" Exif.Image.Make)" = "Фотоаппарат" ] || fail "camera lost: $(exiv2 -pa "$dir/kept.jpg" 2>&1)"
[ "$(tag "$dir/kept.jpg" Exif.Image.Orientation)" = "1" ] || fail "orientation not upright"
[ -n "$(tag "$dir/kept.jpg" Exif.GPSInfo.GPSLatitude)" ] || fail "GPS lost without being asked"
[ "$(tag "$dir/shared.jpg" Exif.Image.Make)" = "Фотоаппарат" ] || fail "camera lost with drop-gps"
[ -z "$(tag "$dir/shared.jpg" Exif.GPSInfo.GPSLatitude)" ] || fail "GPS kept with drop-gps=1"
(($(stat -c %s "$dir/small.jpg") <= 12 * 1024)) || fail "small.jpg is over 12 KB"
[ "$(tag "$dir/small.jpg" Exif.Image.Make)" = "Фотоаппарат" ] || fail "camera lost in jpeg-fit"

# Batch: four inputs, the third broken; the others are written, each line shows its place.
head -c 400 "$dir/phone.heic" > "$dir/broken.heic"
mkdir -p "$dir/out"
"$cli" convert "$dir/phone.heic" "$dir/camera.jpg" "$dir/broken.heic" "$dir/in.ppm" --output-dir "$dir/out" \
  --format jpg --max-kb 20 2>"$dir/err"
code=$?
[ "$code" != 0 ] || fail "a batch with a broken file exits 0"
for i in 1 2 3 4; do grep -q "^\[$i/4\] " "$dir/err" || fail "no [$i/4] progress: $(cat "$dir/err")"; done
grep -q 'broken.heic' "$dir/err" || fail "the broken file is not named: $(cat "$dir/err")"
for name in phone camera in; do
  [ -s "$dir/out/$name.jpg" ] || fail "out/$name.jpg missing"
  (($(stat -c %s "$dir/out/$name.jpg") <= 20 * 1024)) || fail "out/$name.jpg over 20 KB"
done
[ ! -e "$dir/out/broken.jpg" ] || fail "a broken input left a file"
[ "$(tag "$dir/out/phone.jpg" Exif.Image.Make)" = "Фотоаппарат" ] || fail "batch convert lost the metadata"

# Even quality 5 too big: said in words, nothing written.
python3 -c 'import os,sys; sys.stdout.buffer.write(b"P6\n256 256\n255\n" + os.urandom(256 * 256 * 3))' > "$dir/noise.ppm"
"$cli" convert "$dir/noise.ppm" "$dir/tiny.jpg" --max-kb 1 2>"$dir/err" && fail "1 KB accepted"
grep -q 'даже при качестве 5' "$dir/err" || fail "too-small limit: $(cat "$dir/err")"
[ ! -e "$dir/tiny.jpg" ] || fail "tiny.jpg written"
"$cli" convert "$dir/in.ppm" "$dir/x.png" --max-kb 10 2>/dev/null; [ $? = 1 ] || fail "--max-kb for PNG accepted"

[ "$failures" = 0 ] && echo "picture_files: all checks passed"
exit "$failures"
