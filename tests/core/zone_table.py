#!/usr/bin/env python3
"""Writes the table of logs in zones and the UTC time of each row that Python's zoneinfo gives,
for tests/core/zone_table_test.cpp; with --check, fails unless the file holds that table.

    zone_table.py OUTPUT.inc          writes it
    zone_table.py --check FILE.inc    compares

The rule of the gap and the repeated hour, on zoneinfo's fold: a local time the clock skipped
takes fold=0 (the offset from before the change); one it showed twice takes fold=0 until the
log's times go back, then fold=1 for the rest of that repeated hour.
"""
import datetime as dt
import sys
import zoneinfo

UTC = dt.timezone.utc


def local(text):
    return dt.datetime.strptime(text, "%Y-%m-%d %H:%M:%S")


def stamp(moment):
    return moment.astimezone(UTC).strftime("%Y-%m-%dT%H:%M:%SZ")


def zone_of(name):
    """A zoneinfo zone, or a fixed offset for "+HH:MM"."""
    if name[0] in "+-":
        sign = -1 if name[0] == "-" else 1
        hours, minutes = int(name[1:3]), int(name[4:6])
        return dt.timezone(sign * dt.timedelta(hours=hours, minutes=minutes))
    return zoneinfo.ZoneInfo(name)


def utc_times(zone_name, locals_):
    """Each row's UTC time by the rule above."""
    zone = zone_of(zone_name)
    out, previous, second_pass_of = [], None, None
    for text in locals_:
        wall = local(text)
        first, second = wall.replace(tzinfo=zone, fold=0), wall.replace(tzinfo=zone, fold=1)
        repeated = first.utcoffset() > second.utcoffset()
        chosen = first
        if repeated:
            window = change_between(zone, first.timestamp(), second.timestamp())
            if second_pass_of == window or (previous is not None and previous > wall):
                second_pass_of = window
                chosen = second
        out.append(stamp(chosen))
        previous = wall
    return out


def change_between(zone, before, after):
    """The first second from which the zone's offset is the one it has at `after`."""
    before, after = int(before), int(after)
    offset = dt.datetime.fromtimestamp(after, zone).utcoffset()
    while after - before > 1:
        middle = (before + after) // 2
        if dt.datetime.fromtimestamp(middle, zone).utcoffset() == offset:
            after = middle
        else:
            before = middle
    return after


def steady(zone_name, start_utc, count, step):
    """The wall times a clock in the zone shows every `step` seconds from `start_utc`."""
    zone = zone_of(zone_name)
    start = dt.datetime.strptime(start_utc, "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=UTC)
    return [(start + dt.timedelta(seconds=i * step)).astimezone(zone).strftime("%Y-%m-%d %H:%M:%S")
            for i in range(count)], start, step


# name, zone, rows (or a steady clock, whose UTC times must come back as they were)
LOGS = [
    ("BerlinSpringSteady", "Europe/Berlin", steady("Europe/Berlin", "2024-03-31T00:57:00Z", 6, 60)),
    ("BerlinSpringGap", "Europe/Berlin",
     ["2024-03-31 01:59:00", "2024-03-31 02:00:00", "2024-03-31 02:30:00", "2024-03-31 02:59:59",
      "2024-03-31 03:00:00"]),
    ("BerlinAutumnSteady", "Europe/Berlin", steady("Europe/Berlin", "2024-10-27T00:58:00Z", 64, 60)),
    ("BerlinAutumnRepeatAlone", "Europe/Berlin", ["2024-10-27 02:30:00"]),
    ("BerlinAutumnRepeatForward", "Europe/Berlin",
     ["2024-10-27 01:59:00", "2024-10-27 02:00:00", "2024-10-27 02:59:59", "2024-10-27 03:00:00"]),
    ("BerlinAutumnBackFromAfter", "Europe/Berlin",
     ["2024-10-27 02:10:00", "2024-10-27 03:05:00", "2024-10-27 02:20:00", "2024-10-27 02:40:00",
      "2024-10-27 03:00:00"]),
    ("BerlinSummerAndWinter", "Europe/Berlin",
     ["2024-07-01 12:00:00", "2025-01-15 12:00:00", "1975-07-01 12:00:00", "1980-07-01 12:00:00"]),
    ("BerlinByTheRuleIn2090", "Europe/Berlin",
     ["2090-03-26 01:59:00", "2090-03-26 03:00:00", "2090-10-29 02:30:00", "2090-10-29 02:10:00",
      "2090-10-29 03:00:00"]),
    ("NewYorkSpringSteady", "America/New_York",
     steady("America/New_York", "2024-03-10T06:58:00Z", 4, 60)),
    ("NewYorkSpringGap", "America/New_York", ["2024-03-10 01:59:00", "2024-03-10 02:15:00"]),
    ("NewYorkAutumnSteady", "America/New_York",
     steady("America/New_York", "2024-11-03T05:30:00Z", 40, 180)),
    ("NewYorkIn2007AndIn2045", "America/New_York",
     ["2006-04-02 03:00:00", "2007-03-11 03:00:00", "2007-10-29 12:00:00", "2045-11-05 01:30:00",
      "2045-11-05 01:10:00"]),
    ("SydneyAutumnSteady", "Australia/Sydney",
     steady("Australia/Sydney", "2024-04-06T15:50:00Z", 50, 120)),
    ("SydneySpringSteady", "Australia/Sydney",
     steady("Australia/Sydney", "2024-10-05T15:58:00Z", 4, 60)),
    ("SydneySpringGap", "Australia/Sydney", ["2024-10-06 01:59:00", "2024-10-06 02:30:00"]),
    ("PyongyangBackHalfAnHourIn2015", "Asia/Pyongyang",
     steady("Asia/Pyongyang", "2015-08-14T14:50:00Z", 30, 120)),
    ("PyongyangForwardHalfAnHourIn2018", "Asia/Pyongyang",
     ["2018-05-04 23:29:00", "2018-05-04 23:45:00", "2018-05-05 00:00:00", "2018-05-05 00:01:00"]),
    ("MoscowForwardIn2011", "Europe/Moscow",
     ["2011-03-27 01:59:00", "2011-03-27 02:30:00", "2011-03-27 03:00:00", "2011-10-30 02:30:00",
      "2012-06-01 12:00:00"]),
    ("MoscowBackIn2014", "Europe/Moscow", steady("Europe/Moscow", "2014-10-25T21:40:00Z", 30, 180)),
    ("KathmanduFrom0530To0545", "Asia/Kathmandu", ["1985-06-01 12:00:00", "1986-06-01 12:00:00"]),
    ("DublinWinterIsTheRulesDaylight", "Europe/Dublin",
     ["2030-01-15 12:00:00", "2030-07-15 12:00:00", "2030-10-27 01:30:00"]),
    ("NuukChangesAtMinusOneHour", "America/Nuuk",
     ["2030-03-30 21:59:00", "2030-03-30 23:00:00", "2030-10-26 23:30:00"]),
    ("CasablancaPastTheRule", "Africa/Casablanca", ["2030-01-20 12:00:00", "2086-11-01 12:00:00"]),
    ("UtcByName", "UTC", ["2024-03-31 02:30:00", "1999-12-31 23:59:59"]),
    ("LinkName", "Asia/Calcutta", ["2024-03-31 02:30:00"]),
    ("OffsetOfNepal", "+05:45", ["2024-03-31 02:30:00"]),
    ("OffsetOfEucla", "+08:45", ["2024-01-01 00:10:00"]),
    ("OffsetOfChatham", "+12:45", ["2024-07-01 12:00:00"]),
    ("OffsetOfChathamInSummer", "+13:45", ["2024-01-01 12:00:00"]),
    ("OffsetOfKiribati", "+14:00", ["2024-01-01 08:00:00"]),
    ("OffsetOfNewfoundland", "-03:30", ["2024-01-01 22:00:00"]),
]


def table():
    lines = ["// Made by tests/core/zone_table.py from Python's zoneinfo; not to be edited."]
    for name, zone, rows in LOGS:
        if isinstance(rows, tuple):
            rows, start, step = rows
            expected = utc_times(zone, rows)
            clock = [stamp(start + dt.timedelta(seconds=i * step)) for i in range(len(rows))]
            if expected != clock:
                raise SystemExit(f"zone_table.py: {name}: the rule does not give the steady clock")
        else:
            expected = utc_times(zone, rows)
        lines.append(f'{{"{name}", "{zone}", {{')
        lines += [f'    {{"{l}", "{u}"}},' for l, u in zip(rows, expected)]
        lines.append("}},")
    return "\n".join(lines) + "\n"


def main(arguments):
    if arguments[0] == "--check":
        held = open(arguments[1], encoding="utf-8").read()
        if held != table():
            sys.exit(f"zone_table.py: {arguments[1]} is not what zoneinfo gives now; "
                     "write it again with tests/core/zone_table.py")
        return
    with open(arguments[0], "w", encoding="utf-8") as out:
        out.write(table())


if __name__ == "__main__":
    main(sys.argv[1:])
