"""Holds qxgpx-convert --report's track distances to GeographicLib's, within 0.01 %.

Converts a log made by qxgpx-genlog (1 % malformed lines) and a log of tracks near the poles,
across the antimeridian and along the equator, at -j 1 and -j 4; the two reports must be the
same bytes, and each track's distance the sum of GeographicLib's geodesics between the points
the GPX holds.
"""

import csv
import io
import math
import pathlib
import random
import re
import subprocess
import sys
import tempfile

from geographiclib.geodesic import Geodesic


def tricky_log():
    rows = ["Date Time,Longitude,E/W,Latitude,N/S,Altitude,Speed"]
    rng = random.Random(21)
    day = 1
    for start_lat, start_lon, step_lat, step_lon in [
        (89.95, 0.0, 0.0004, 3.0),         # circling the north pole
        (-89.99, 170.0, -0.00003, -25.0),  # over the south pole
        (-16.5, 179.96, 0.0003, 0.0009),   # across the antimeridian eastwards
        (65.2, -179.97, 0.0002, -0.001),   # ... and westwards
        (0.0005, 36.8, -0.0001, 0.0004),   # over the equator
        (25.03, 121.56, -0.3, -0.9),       # jumps across the sea
    ]:
        lat, lon = start_lat, start_lon
        for second in range(0, 600, 5):
            rows.append("2008-02-%02d 10:%02d:%02d,%.6f,,%.6f,,10.0,%.1f" % (
                day, second // 60, second % 60, lon, lat, rng.uniform(3, 70)))
            lat = max(-90.0, min(90.0, lat + step_lat * rng.uniform(0.5, 1.5)))
            lon = lon + step_lon * rng.uniform(0.5, 1.5)
            lon = (lon + 180.0) % 360.0 - 180.0
        day += 1
    return "\r\n".join(rows) + "\r\n"


def gpx_tracks(gpx):
    tracks = []
    for segment in re.findall(r"<trk>(.*?)</trk>", gpx, re.S):
        points = [(float(lat), float(lon)) for lat, lon in
                  re.findall(r'<trkpt lat="([^"]+)" lon="([^"]+)"', segment)]
        tracks.append(points)
    return tracks


def report_tracks(report):
    text = report.decode("utf-8-sig")
    lines = text.split("\r\n")
    start = lines.index("軌跡名稱,第一點,最後一點,點數,距離（公里）,時間,最高速度（公里每小時）")
    return [row for row in csv.reader(io.StringIO("\n".join(lines[start + 1:]))) if row]


def check(convert, log, folder, name):
    source = folder / (name + ".csv")
    source.write_bytes(log)
    reports = []
    for jobs in ("1", "4"):
        report = folder / ("%s.%s.report.csv" % (name, jobs))
        subprocess.run([convert, "-q", "-f", "-j", jobs, "--report", str(report), str(source)],
                       check=True)
        reports.append(report.read_bytes())
    if reports[0] != reports[1]:
        sys.exit("%s: the report differs between -j 1 and -j 4" % name)
    gpx = (folder / (name + ".gpx")).read_text(encoding="utf-8")
    tracks = gpx_tracks(gpx)
    rows = report_tracks(reports[0])
    if len(tracks) != len(rows):
        sys.exit("%s: %d tracks in the GPX, %d in the report" % (name, len(tracks), len(rows)))
    worst = 0.0
    largest = 0.0
    for points, row in zip(tracks, rows):
        metres = sum(Geodesic.WGS84.Inverse(a[0], a[1], b[0], b[1])["s12"]
                     for a, b in zip(points, points[1:]))
        ours = float(row[4]) * 1000
        if int(row[3]) != len(points):
            sys.exit("%s: track %s has %s points in the report, %d in the GPX" % (
                name, row[0], row[3], len(points)))
        # The report gives whole metres.
        if abs(ours - metres) > max(metres * 1e-4, 0.5):
            sys.exit("%s: track %s is %.3f m, GeographicLib %.3f m" % (name, row[0], ours, metres))
        if metres > 10000:
            worst = max(worst, abs(ours - metres) / metres)
        largest = max(largest, abs(ours - metres))
    print("%s: %d tracks, worst relative difference %.2e, at most %.3f m" % (
        name, len(rows), worst, largest))


def main():
    convert, genlog = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as name:
        folder = pathlib.Path(name)
        generated = subprocess.run([genlog, "-n", "200000", "-s", "21", "--malformed", "0.01"],
                                   check=True, capture_output=True).stdout
        check(convert, generated, folder, "generated")
        check(convert, tricky_log().encode(), folder, "tricky")


main()
