"""Holds qxgpx-convert --speed-extension to what GPX readers take from it.

Converts a log of varied speeds (whole, one to four decimals, exponents, fields that are no
number) without the filter at -j 1 and -j 4, which must give the same bytes; the file must
validate against the GPX 1.1 schema with xmllint, and gpxpy must read every point of the log,
each whose speed field is a number with the extension's speed equal to km/h / 3.6 to the three
written decimals, and the others with no extension.
"""

import pathlib
import random
import re
import subprocess
import sys
import tempfile
from fractions import Fraction

import gpxpy

SPEED = "{http://www.garmin.com/xmlschemas/TrackPointExtension/v2}speed"
NOT_NUMBERS = ["", "abc", "1;5", "nan", "12km", "--1"]


def log_and_speeds():
    rng = random.Random(33)
    rows = ["Date Time,Longitude,E/W,Latitude,N/S,Altitude,Speed"]
    speeds = []
    for i in range(400):
        kind = i % 8
        if kind == 0:
            speed = NOT_NUMBERS[(i // 8) % len(NOT_NUMBERS)]
        elif kind == 1:
            speed = "%d" % rng.randint(0, 200)
        elif kind == 2:
            speed = "%.4f" % rng.uniform(0, 0.05)  # near the thousandth of m/s
        elif kind == 3:
            speed = "%.2e" % rng.uniform(0, 150)
        else:
            speed = "%.*f" % (kind - 3, rng.uniform(0, 150))
        speeds.append(speed)
        rows.append("2008-02-01 10:%02d:%02d,121.%06d,E,25.%06d,N,10.0,%s" % (
            i // 60, i % 60, i, i, speed))
    return "\r\n".join(rows) + "\r\n", speeds


def fail(message):
    print(message)
    sys.exit(1)


def main():
    program, schema = sys.argv[1], sys.argv[2]
    log, speeds = log_and_speeds()
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        (folder / "log.csv").write_text(log, encoding="ascii")
        written = []
        for jobs in ["1", "4"]:
            target = folder / ("log-j%s.gpx" % jobs)
            subprocess.run([program, "-q", "--no-filter", "--speed-extension", "-j", jobs,
                            str(folder / "log.csv"), "-o", str(target)], check=True)
            written.append(target.read_bytes())
        if written[0] != written[1]:
            fail("-j 1 and -j 4 wrote different files")
        gpx_file = folder / "log-j1.gpx"
        check = subprocess.run(["xmllint", "--noout", "--schema", schema, str(gpx_file)],
                               capture_output=True, text=True)
        if check.returncode != 0:
            fail("the file does not validate:\n" + check.stderr)

        gpx = gpxpy.parse(gpx_file.read_text(encoding="utf-8"))
        points = [p for t in gpx.tracks for s in t.segments for p in s.points]
        if len(points) != len(speeds):
            fail("gpxpy read %d points of %d" % (len(points), len(speeds)))
        numbers = 0
        for point, kmh in zip(points, speeds):
            found = [e for x in point.extensions for e in x.iter(SPEED)]
            if kmh in NOT_NUMBERS:
                if point.extensions:
                    fail("the point of speed %r has an extension" % kmh)
                continue
            numbers += 1
            if len(found) != 1:
                fail("the point of speed %r has %d speeds" % (kmh, len(found)))
            text = found[0].text
            if not re.fullmatch(r"[0-9]+\.[0-9]{3}", text):
                fail("the speed %r is written %r, not with three decimals" % (kmh, text))
            exact = Fraction(kmh) / Fraction(36, 10)
            if abs(Fraction(text) - exact) > Fraction(1, 2000):
                fail("%r km/h is written %s m/s, not %s" % (kmh, text, float(exact)))
        if numbers == 0:
            fail("no point had a speed")
    print("%d points, %d speeds read back by gpxpy" % (len(points), numbers))


main()
