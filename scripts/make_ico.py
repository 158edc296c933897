#!/usr/bin/env python3
"""Makes a Windows icon file from square PNG images, one entry per image.

    make_ico.py OUTPUT.ico IMAGE.png...

Each image goes into the .ico as it is (a PNG entry, which Windows Vista and
later read at any size); its size is read from the PNG header, at most 256
pixels a side. The entries are written smallest first.
"""
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(data, name):
    # The IHDR chunk comes first: width and height, 4 bytes each, big-endian.
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        sys.exit(f"make_ico.py: {name} is not a PNG image")
    width, height = struct.unpack(">II", data[16:24])
    if width != height or not 1 <= width <= 256:
        sys.exit(f"make_ico.py: {name} is {width}x{height}; an icon entry is square, at most 256 pixels")
    return width


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    images = []
    for name in argv[2:]:
        with open(name, "rb") as f:
            data = f.read()
        images.append((png_size(data, name), data))
    images.sort(key=lambda image: image[0])
    header = struct.pack("<HHH", 0, 1, len(images))  # reserved, type 1 (icon), count
    entries = b""
    offset = len(header) + 16 * len(images)
    for size, data in images:
        # Width and height 0 stand for 256; no palette; 1 plane, 32 bits a pixel.
        side = 0 if size == 256 else size
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(argv[1], "wb") as f:
        f.write(header + entries + b"".join(data for _, data in images))


if __name__ == "__main__":
    main(sys.argv)
