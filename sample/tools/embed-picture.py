#!/usr/bin/env python3
"""Put a PNG picture into an RTF page as a {\\pict\\pngblip ...} group.

Usage: embed-picture.py PICTURE.png PAGE.rtf [SCALE]

The first {\\pict ...} group of PAGE.rtf (a bare "{\\pict\\pngblip}" works as a
place holder) is replaced by a group that carries the bytes of PICTURE.png as
hexadecimal text, 128 digits a line, the way the Windows rich edit control
writes pictures. \\picw and \\pich give the picture's size in hundredths of a
millimetre at 96 dots per inch, \\picwgoal and \\pichgoal the size on the page
in twips (SCALE times the pixel size, 15 twips a pixel; SCALE defaults to 1).
Running it again replaces the picture group once more, so the page can be
refreshed after the picture has been redrawn.
"""

import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise SystemExit("not a PNG file")
    return struct.unpack(">II", data[16:24])


def pict_group(data, scale):
    width, height = png_size(data)
    himetric = lambda px: round(px * 2540 / 96)
    twips = lambda px: round(px * 15 * scale)
    hexdigits = data.hex()
    lines = [hexdigits[i:i + 128] for i in range(0, len(hexdigits), 128)]
    head = "{\\pict\\pngblip\\picw%d\\pich%d\\picwgoal%d\\pichgoal%d\r\n" % (
        himetric(width), himetric(height), twips(width), twips(height))
    return head + "\r\n".join(lines) + "}"


def find_group(text, start):
    """End index (exclusive) of the group that opens at text[start]."""
    depth = 0
    i = start
    while i < len(text):
        c = text[i]
        if c == "\\":
            i += 2
            continue
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    raise SystemExit("unbalanced braces after {\\pict")


def main(argv):
    if len(argv) not in (3, 4):
        raise SystemExit(__doc__)
    picture, page = argv[1], argv[2]
    scale = float(argv[3]) if len(argv) == 4 else 1.0
    with open(picture, "rb") as f:
        data = f.read()
    # RTF is 7-bit text; latin-1 keeps any stray byte as it is.
    with open(page, "r", encoding="latin-1", newline="") as f:
        text = f.read()
    start = text.find("{\\pict")
    if start < 0:
        raise SystemExit("no {\\pict group in " + page)
    end = find_group(text, start)
    text = text[:start] + pict_group(data, scale) + text[end:]
    with open(page, "w", encoding="latin-1", newline="") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv)
