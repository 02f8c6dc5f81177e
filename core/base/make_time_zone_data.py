#!/usr/bin/env python3
"""Writes the time zones the core carries, as C++ tables, from the compiled zone files of the
IANA time zone database (Debian's tzdata): every zone and link that tzdata.zi names.

    make_time_zone_data.py ZONEINFO_FOLDER OUTPUT.cpp [ZONES.txt]

From each file: the 64-bit section's offsets from 1970 on (the offset in force at 1970 stands
for every time before), and the rule of its footer, which the core applies after the last
change kept. The changes at the end that the rule itself makes are left out, once it is
checked that the rule makes exactly those. Zones with the same offsets and rule share one
table. What is written depends on the data alone, so every build of the same data holds the
same tables.

ZONES.txt, if named, gets what a user may give as a zone from the same data, for the shell
completion: the fixed offsets as "+08:45", then the names, one a line.
"""
import pathlib
import re
import struct
import sys

TIME_MIN = -(1 << 62)
# Offsets a fixed zone may be given: those from -12:00 to +14:00 that some zone keeps or kept.
FIXED_RANGE = (-12 * 3600, 14 * 3600)


class DataError(Exception):
    pass


def read_names(zoneinfo):
    """The zones and links of tzdata.zi, and the data's version."""
    version = None
    names = []
    for line in (zoneinfo / "tzdata.zi").read_text(encoding="utf-8").splitlines():
        if line.startswith("# version "):
            version = line.split()[2]
        fields = line.split()
        if fields and fields[0] == "Z":
            names.append(fields[1])
        elif fields and fields[0] == "L":
            names.append(fields[2])
    if version is None:
        raise DataError("tzdata.zi has no version line")
    return version, sorted(set(names))


def read_tzif(path):
    """The 64-bit section's changes (UTC second, type index), types (offset, isdst, name), and
    the footer's rule text."""
    data = path.read_bytes()

    def header(at):
        magic, version, *counts = struct.unpack(">4sc15x6l", data[at:at + 44])
        if magic != b"TZif" or version < b"2":
            raise DataError(f"{path}: not a TZif file of version 2 or later")
        return counts  # isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt

    isut, isstd, leap, times, types, chars = header(0)
    at = 44 + times * 5 + types * 6 + chars + leap * 8 + isstd + isut
    isut, isstd, leap, times, types, chars = header(at)
    at += 44
    moments = struct.unpack(f">{times}q", data[at:at + 8 * times])
    at += 8 * times
    indices = data[at:at + times]
    at += times
    kinds = []
    for i in range(types):
        offset, dst, name_at = struct.unpack(">lBB", data[at + 6 * i:at + 6 * i + 6])
        kinds.append((offset, dst, name_at))
    at += 6 * types
    names = data[at:at + chars]
    at += chars + leap * 12 + isstd + isut
    kinds = [(o, d, names[n:names.index(b"\0", n)].decode()) for o, d, n in kinds]
    footer = data[at:].strip(b"\n").decode()
    return list(zip(moments, indices)), kinds, footer


# --- The footer's rule: "STD offset [DST [offset] ,Mm.w.d[/time],Mm.w.d[/time]]" ---------------

NAME = r"(?:<[^>]*>|[A-Za-z]{3,})"
OFFSET = r"[+-]?\d{1,3}(?::\d{2}){0,2}"
DAY = r"M(\d{1,2})\.(\d)\.(\d)(?:/(" + OFFSET + r"))?"
RULE = re.compile(rf"^{NAME}({OFFSET})(?:{NAME}({OFFSET})?,{DAY},{DAY})?$")


def seconds(text):
    sign = -1 if text.startswith("-") else 1
    parts = [int(p) for p in text.lstrip("+-").split(":")] + [0, 0]
    return sign * (parts[0] * 3600 + parts[1] * 60 + parts[2])


class Rule:
    """Offsets east of UTC, as the tables keep them (the footer writes them west)."""

    def __init__(self, text, last_offset):
        self.daylight = None
        if text == "":
            self.standard = last_offset
            return
        found = RULE.match(text)
        if not found:
            raise DataError(f"a footer this generator does not read: {text!r}")
        g = found.groups()
        self.standard = -seconds(g[0])
        if g[2] is None:
            return
        self.daylight = -seconds(g[1]) if g[1] else self.standard + 3600
        self.start = (int(g[2]), int(g[3]), int(g[4]), seconds(g[5]) if g[5] else 7200)
        self.end = (int(g[6]), int(g[7]), int(g[8]), seconds(g[9]) if g[9] else 7200)

    def changes(self, year):
        """The rule's two changes in `year`: (UTC second, offset after)."""
        return [(local_second(year, self.start) - self.standard, self.daylight),
                (local_second(year, self.end) - self.daylight, self.standard)]

    def offset_at(self, moment):
        year = 1970 + moment // 31556952
        changes = sorted(c for y in (year - 1, year, year + 1) for c in self.changes(y))
        return [o for t, o in changes if t <= moment][-1]

    def fields(self):
        if self.daylight is None:
            return f"{{{self.standard}, {self.standard}, false, {{}}, {{}}}}"
        day = "{{{}, {}, {}, {}}}"
        return (f"{{{self.standard}, {self.daylight}, true, {day.format(*self.start)}, "
                f"{day.format(*self.end)}}}")


def days_from_civil(y, m, d):
    y -= m <= 2
    era = y // 400
    yoe = y - era * 400
    doy = (153 * (m + (-3 if m > 2 else 9)) + 2) // 5 + d - 1
    doe = yoe * 365 + yoe // 4 - yoe // 100 + doy
    return era * 146097 + doe - 719468


def local_second(year, day):
    """Seconds since 1970 of the local wall time of rule day Mm.w.d/time in `year`."""
    month, week, weekday, time = day
    first = days_from_civil(year, month, 1)
    first_weekday = (first + 4) % 7  # 1970-01-01 was a Thursday
    date = first + (weekday - first_weekday) % 7 + 7 * (week - 1)
    next_month = days_from_civil(year + (month == 12), month % 12 + 1, 1)
    while date >= next_month:
        date -= 7
    return date * 86400 + time


# --- One zone -------------------------------------------------------------------------------

def zone_from(path):
    changes, kinds, footer = read_tzif(path)
    before = kinds[0][0]
    kept = []
    for moment, index in changes:
        offset = kinds[index][0]
        if moment < 0:
            before = offset
        elif offset != (kept[-1][1] if kept else before):
            kept.append((moment, offset))
    rule = Rule(footer, kept[-1][1] if kept else before)
    if rule.daylight is None:
        if (kept[-1][1] if kept else before) != rule.standard:
            raise DataError(f"{path}: the footer's offset is not the last one")
    else:
        kept = without_ruled_tail(path, kept, before, rule)
    used = {o for o, _, name in kinds if name != "LMT"}
    return before, tuple(kept), rule, used


def without_ruled_tail(path, kept, before, rule):
    """The changes without those at the end that `rule` makes: the fewest kept such that from
    the last of them on the rule gives exactly the changes left out."""
    if not kept:
        return kept
    last = kept[-1][0]
    made = sorted(c for y in range(1969, 2040) for c in rule.changes(y))

    def rule_continues(end):
        moment, offset = kept[end - 1]
        return (rule.offset_at(moment) == offset and
                [c for c in made if moment < c[0] <= last] == kept[end:])

    if not rule_continues(len(kept)):
        raise DataError(f"{path}: the footer's rule does not continue the last change")
    end = len(kept)
    while end > 1 and rule_continues(end - 1):
        end -= 1
    return kept[:end]


# --- The tables -----------------------------------------------------------------------------

def fixed_offsets(zones):
    """The offsets a fixed zone may be given, ascending."""
    return sorted({o for z in zones for o in z[3] | {z[2].standard} |
                   ({z[2].daylight} if z[2].daylight is not None else set())
                   if o % 60 == 0 and FIXED_RANGE[0] <= o <= FIXED_RANGE[1]})


def offset_label(offset):
    """The offset as a zone is written: 20700 as "+05:45", -34200 as "-09:30"."""
    minutes = abs(offset) // 60
    return f"{'-' if offset < 0 else '+'}{minutes // 60:02}:{minutes % 60:02}"


def write_zone_words(out, names, zones):
    words = [offset_label(o) for o in fixed_offsets(zones)] + [name for name, _ in names]
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text("".join(word + "\n" for word in words), encoding="utf-8")


def write(out, version, names, zones):
    offsets = sorted({o for z in zones for o in [z[0]] + [c[1] for c in z[1]]})
    if len(offsets) > 256:
        raise DataError("more distinct offsets than an index of one byte holds")
    fixed = fixed_offsets(zones)
    lines = [
        "// Made by core/base/make_time_zone_data.py from the IANA time zone database;",
        "// not to be edited.",
        '#include "core/base/time_zone_data_p.h"',
        "",
        "namespace qxgpx::time_zone_data {",
        "",
        f'const std::string_view kVersion = "{version}";',
        "",
        "const std::int32_t kOffsets[] = {",
    ]
    lines += wrapped([str(o) for o in offsets])
    lines += ["};", "", "const std::uint32_t kChangeTimes[] = {"]
    every_change = [c for z in zones for c in z[1]]
    for moment, _ in every_change:
        if not 0 <= moment < 1 << 32:
            raise DataError("a change outside 1970-2106 in the tables")
    lines += wrapped([str(c[0]) for c in every_change])
    lines += ["};", "", "const std::uint8_t kChangeOffsets[] = {"]
    lines += wrapped([str(offsets.index(c[1])) for c in every_change])
    lines += ["};", "", "const Zone kZones[] = {"]
    first = 0
    for before, changes, rule, _ in zones:
        lines.append(f"    {{{before}, {first}, {len(changes)}, {rule.fields()}}},")
        first += len(changes)
    lines += ["};", "", "const Name kNames[] = {"]
    lines += [f'    {{"{name}", {index}}},' for name, index in names]
    lines += ["};", "", f"const std::size_t kZoneCount = {len(zones)};",
              f"const std::size_t kNameCount = {len(names)};", "",
              "const std::int32_t kFixedOffsets[] = {"]
    lines += wrapped([str(o) for o in fixed])
    lines += ["};", f"const std::size_t kFixedOffsetCount = {len(fixed)};", "",
              "}  // namespace qxgpx::time_zone_data", ""]
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text("\n".join(lines), encoding="utf-8")


def wrapped(items, width=96):
    lines, line = [], "   "
    for item in items:
        if len(line) + len(item) + 2 > width:
            lines.append(line)
            line = "   "
        line += " " + item + ","
    if line.strip():
        lines.append(line)
    return lines


def main(zoneinfo, out, zone_words=None):
    zoneinfo = pathlib.Path(zoneinfo)
    version, names = read_names(zoneinfo)
    zones, index_of, named = [], {}, []
    for name in names:
        before, changes, rule, used = zone_from(zoneinfo / name)
        key = (before, changes, rule.fields())
        if key not in index_of:
            index_of[key] = len(zones)
            zones.append((before, changes, rule, used))
        else:
            zones[index_of[key]][3].update(used)
        named.append((name, index_of[key]))
    write(pathlib.Path(out), version, named, zones)
    if zone_words is not None:
        write_zone_words(pathlib.Path(zone_words), named, zones)


if __name__ == "__main__":
    try:
        main(*sys.argv[1:])
    except (DataError, OSError, TypeError) as error:
        sys.exit(f"make_time_zone_data.py: {error}")
