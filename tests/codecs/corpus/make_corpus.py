#!/usr/bin/env python3
"""Writes the hostile-file corpus next to this script: tiny files whose headers promise far more than
they hold. Every reader must turn each one away (or read what is there) in little memory and time.
Run it again after changing it; the files are committed so the fuzzers can start from them."""
import os
import struct
import sys
import zlib

out = os.path.dirname(os.path.abspath(__file__))


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
IHDR_1X1 = png_chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))


def png_claiming(kind, length=0x7FFFFFFF):
    """41 bytes: a 1 × 1 header, then a chunk claiming 2 GiB that the file does not hold."""
    return PNG_SIGNATURE + IHDR_1X1 + struct.pack(">I", length) + kind


def ico_holding(png):
    entry = struct.pack("<BBBBHHII", 1, 1, 0, 0, 1, 32, len(png), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + png


for kind in (b"tEXt", b"zTXt", b"iTXt"):
    write("png_%s_2gib.png" % kind.decode().lower(), png_claiming(kind))
write("ico_png_text_2gib.ico", ico_holding(png_claiming(b"tEXt")))
write("png_iccp_2gib.png", png_claiming(b"iCCP"))


def tiff(width, height, bits, samples, photometric, strip_offset, strip_bytes, rows_per_strip, tail=b""):
    """A little-endian TIFF with one strip, its directory right after the header."""
    entries = [
        (256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, bits), (259, 3, 1, 1), (262, 3, 1, photometric),
        (273, 4, 1, strip_offset), (277, 3, 1, samples), (278, 4, 1, rows_per_strip), (279, 4, 1, strip_bytes),
    ]
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        ifd += struct.pack("<HHI", tag, kind, count) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
    ifd += struct.pack("<I", 0)
    return b"II*\0" + struct.pack("<I", 8) + ifd + tail


# 300 megapixels of 16-bit grey (the RGBA path) whose only strip lies far beyond the file's end.
write("tiff_no_strip_300mp.tif", tiff(30000, 10000, 16, 1, 1, 1 << 30, 600000000, 10000, b"\0" * 16))
# 65535 × 65535, larger than any picture we open; info must say so like convert does.
write("tiff_65535.tif", tiff(65535, 65535, 8, 3, 2, 122, 3, 1, b"\x80" * 3))


def jpeg_progressive(width, height, components, scan_bytes):
    """A progressive JPEG whose first (DC) scan stops after scan_bytes bytes of zero differences."""
    seg = lambda marker, body: b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body
    dqt = seg(0xDB, b"\0" + b"\x01" * 64)
    sof = seg(0xC2, struct.pack(">BHHB", 8, height, width, components) +
              b"".join(bytes([i + 1, 0x11, 0]) for i in range(components)))
    # One DC code of one bit: category 0 (a difference of zero) for every block.
    dht = seg(0xC4, b"\x00" + b"\x01" + b"\0" * 15 + b"\x00")
    sos = seg(0xDA, bytes([components]) + b"".join(bytes([i + 1, 0x00]) for i in range(components)) + b"\x00\x00\x00")
    return b"\xff\xd8" + dqt + sof + dht + sos + b"\x00" * scan_bytes + b"\xff\xd9"


write("jpeg_progressive_30000x10000.jpg", jpeg_progressive(30000, 10000, 3, 2700))

write("pnm_65535.ppm", b"P6\n65535 65535\n255\n" + b"\x80" * 16)
write("tga_65535.tga", struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 65535, 65535, 24, 0x20) + b"\x80" * 16)
write("pcx_65535.pcx", struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, 65534, 65534, 72, 72) + b"\0" * 48 +
      struct.pack("<BBHH", 0, 3, 65535, 1) + b"\0" * 58 + b"\xc1\x80" * 8)


def gif(screen_w, screen_h, left, top, width, height):
    """A GIF of two colours, one frame of index 0 written without compression: a clear code before
    every second pixel keeps the codes three bits wide."""
    codes = []
    for i in range(width * height):
        if i % 2 == 0:
            codes.append(4)
        codes.append(0)
    codes.append(5)
    bits = 0
    nbits = 0
    data = bytearray()
    for c in codes:
        bits |= c << nbits
        nbits += 3
        while nbits >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        data.append(bits & 0xFF)
    blocks = b""
    for i in range(0, len(data), 255):
        part = bytes(data[i:i + 255])
        blocks += bytes([len(part)]) + part
    return (b"GIF89a" + struct.pack("<HHBBB", screen_w, screen_h, 0x80, 0, 0) + b"\xff\xff\xff\x00\x00\x00" +
            b"," + struct.pack("<HHHHB", left, top, width, height, 0) + b"\x02" + blocks + b"\x00;")


write("gif_65535.gif", gif(65535, 65535, 0, 0, 1, 1))
# A logical screen 0 wide: the frame, 1 wide at x = 14999, decides the width.
write("gif_screen_0_wide.gif", gif(0, 4, 14999, 0, 1, 4))

# Found by fuzz_pnm: the PNM reader called on nothing at all read past the end.
write("fuzz_pnm_empty.pnm", b"")
