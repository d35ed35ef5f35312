# Shared start of the command-line shell tests: the tool under test, a scratch folder removed at
# exit, and a failure counter that the test reports at its end.
set -u
cli=${VIRMEYA_CLI:?VIRMEYA_CLI must name the virmeya-cli program}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A 40 × 30 colour picture as binary PPM at the path given.
write_test_ppm() {
  python3 - "$1" <<'PY'
import sys
w, h = 40, 30
data = bytearray()
for y in range(h):
    for x in range(w):
        data += bytes(((x * 6) % 256, (y * 8) % 256, (x * y) % 256))
open(sys.argv[1], "wb").write(b"P6\n%d %d\n255\n" % (w, h) + data)
PY
}

# A picture's size as virmeya-cli info reports it: WxH.
size_of() { "$cli" info "$1" | sed -n 's/.*"width":\([0-9]*\),"height":\([0-9]*\).*/\1x\2/p'; }

# For the tests of the real window: the program, offscreen unless a display is asked for.
use_window() {
  window=${VIRMEYA_WINDOW:?VIRMEYA_WINDOW must name the virmeya program}
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
}

# A W × H binary PPM at PATH: red across, green down, blue fixed at BLUE.
write_gradient_ppm() {  # PATH W H BLUE
  python3 - "$@" <<'PY'
import sys
path, w, h, blue = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
data = bytes(v for y in range(h) for x in range(w) for v in ((x * 255) // w, (y * 255) // h, blue))
open(path, "wb").write(b"P6\n%d %d\n255\n" % (w, h) + data)
PY
}
