#!/usr/bin/env python3
"""Packs PNG images into one Windows icon file (.ico): the icon header, a directory entry per
image, then each PNG file's bytes as they are (Windows Vista and later, and Wine, read PNG images
inside an icon).

    png_icon.py OUTPUT.ico IMAGE.png...
"""
import struct
import sys


def png_size(data, name):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"{name}: not a PNG image")
    return struct.unpack(">II", data[16:24])


def main(output, images):
    entries = []
    for name in images:
        with open(name, "rb") as f:
            data = f.read()
        width, height = png_size(data, name)
        if width > 256 or height > 256:
            sys.exit(f"{name}: {width}x{height} is larger than an icon may be")
        entries.append((width, height, data))
    offset = 6 + 16 * len(entries)
    out = bytearray(struct.pack("<HHH", 0, 1, len(entries)))  # reserved, type 1 (icon), count
    for width, height, data in entries:
        # 256 is written as 0; no palette; 1 plane; 32 bits a pixel.
        out += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, _, data in entries:
        out += data
    with open(output, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
