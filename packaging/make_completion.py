#!/usr/bin/env python3
"""Writes the bash completion of qxgpx-convert from its template, with the zones the program
takes: the window's labels and the offsets and names of the compiled-in zone data, as
core/base/make_time_zone_data.py lists them.

    make_completion.py TEMPLATE ZONES.txt OUTPUT
"""
import pathlib
import sys


def minutes(label):
    sign = -1 if label.startswith("-") else 1
    return sign * (int(label[1:3]) * 60 + int(label[4:6]))


def window_labels():
    """The window's 52 labels (core/base/zone_label.h): each whole hour from -12 to +13, and
    its half hour beyond, -12:00 -12:30 … -01:30 +00:00 +00:30 … +13:30."""
    return [f"{'-' if hours < 0 else '+'}{abs(hours):02}:{half:02}"
            for hours in range(-12, 14) for half in (0, 30)]


def wrapped(words, column, width=96):
    """The words in lines of `width` at most, the first of them begun at `column`."""
    lines, line = [], " " * column
    for word in words:
        if line and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = word
        else:
            line = f"{line} {word}" if line.strip() else line + word
    return "\n".join(lines + [line])[column:]


def main(template, zones, output):
    listed = pathlib.Path(zones).read_text(encoding="utf-8").split()
    offsets = {w for w in listed if w[0] in "+-"} | set(window_labels())
    names = [w for w in listed if w[0] not in "+-"]
    # "auto", the zone told from each track's place, is the program's own word beside the data's.
    words = sorted(offsets, key=minutes) + ["auto"] + names
    text = pathlib.Path(template).read_text(encoding="utf-8")
    if "@ZONES@" not in text:
        sys.exit(f"make_completion.py: {template} has no @ZONES@")
    at = text.index("@ZONES@")
    column = at - (text.rfind("\n", 0, at) + 1)
    text = text.replace("@ZONES@", wrapped(words, column))
    pathlib.Path(output).write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main(*sys.argv[1:])
