"""Holds qxgpx-convert's KML and GeoJSON to what GDAL reads of them against the GPX.

For each log (one generated here with tracks of many points, of none, of one and of two, fields
in every decimal form the log may hold, elevations left out, both hemispheres; the example log;
and any given after the program), writes the GPX, the KML and the GeoJSON at -j 1 and -j 4, which
must give the same bytes, and reads each back with `ogrinfo -al`: every format must hold the
GPX's tracks with their names, and each track the GPX's points with the same coordinates,
elevations and times. GDAL's KML reader gives a gx:Track's first and last time alone, so the
KML's times are read from its when elements and its first and last held to GDAL's.
"""

import pathlib
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

KML = "{http://www.opengis.net/kml/2.2}"
FORMATS = {"gpx": ".gpx", "kml": ".kml", "geojson": ".geojson"}
GEOMETRY = re.compile(r"^  (POINT|LINESTRING|MULTILINESTRING)( Z)? \((.*)\)$")
FIELD = re.compile(r"^  (\w+) \((\w+)\) = (.*)$")


def generated_log():
    rows = ["Date Time,Longitude,E/W,Latitude,N/S,Altitude,Speed"]
    forms = ["121.%06d", "+0121.%d", " -070.%04d ", "-0.%d", "12.", "0%d.5"]
    for i in range(700):
        lon = forms[i % len(forms)] % (i,) if "%" in forms[i % len(forms)] else forms[i % 6]
        lat = ["25.%06d" % i, "-33.%d" % i, ".%d" % (i + 1), "+0%d" % (i % 90)][i % 4]
        ele = ["10.0", "", "-3.25", "+007.50", ".5", "123"][i % 6]
        rows.append("2008-02-01 10:%02d:%02d,%s,E,%s,N,%s,30" % (i // 60, i % 60, lon, lat, ele))
    # A pause, a track whose points the speed filter drops, one of one point, one of two.
    rows.append("2008-02-01 13:00:00,121.5,E,25.0,N,10,150")
    rows.append("2008-02-01 13:00:05,121.5,E,25.0,N,10,150")
    rows.append("2008-02-01 15:00:00,121.6,E,25.1,N,11,30")
    rows.append("2008-02-01 17:00:00,-179.999999,W,-89.5,S,,30")
    rows.append("2008-02-01 17:00:10,179.999999,E,89.5,N,8848.86,30")
    return "\r\n".join(rows) + "\r\n"


def fail(message):
    print(message)
    sys.exit(1)


def ogr_features(path, layer=None):
    """Each feature of the file's layer (or of all layers) as its fields and its points."""
    command = ["ogrinfo", "-ro", "-q", str(path)] + ([layer] if layer else ["-al"])
    text = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    features = []
    for line in text.splitlines():
        if line.startswith("OGRFeature("):
            features.append({"fields": {}, "points": []})
            continue
        if not features:
            continue
        geometry = GEOMETRY.match(line)
        if geometry:
            inner = geometry.group(3).replace("(", "").replace(")", "")
            features[-1]["points"] = [tuple(p.split()) for p in inner.split(",")]
            continue
        field = FIELD.match(line)
        if field:
            features[-1]["fields"][field.group(1)] = (field.group(2), field.group(3))
    return features


def gdal_time(iso):
    """A GPX time as GDAL shows it: 2008-02-01T02:00:00Z -> 2008/02/01 02:00:00+00."""
    match = re.fullmatch(r"(\d{4})-(\d\d)-(\d\d)T(\d\d:\d\d:\d\d)Z", iso)
    if not match:
        fail("the time %r is not the GPX's form" % iso)
    return "%s/%s/%s %s+00" % match.groups()


def gpx_tracks(path):
    """Each track of the GPX as its name and its points: longitude, latitude, elevation, time."""
    names = [f["fields"]["name"][1] for f in ogr_features(path, "tracks")]
    tracks = [(name, []) for name in names]
    for point in ogr_features(path, "track_points"):
        fields = point["fields"]
        x, y = point["points"][0][:2]
        ele = fields["ele"][1] if "ele" in fields else None
        tracks[int(fields["track_fid"][1])][1].append((x, y, ele, fields["time"][1]))
    return tracks


def same_points(label, expected, coordinates, times):
    if len(coordinates) != len(expected) or len(times) != len(expected):
        fail("%s: %d coordinates and %d times, not the GPX's %d points" % (
            label, len(coordinates), len(times), len(expected)))
    for number, (point, coordinate, time) in enumerate(zip(expected, coordinates, times)):
        x, y, ele, when = point
        # Read by the same reader, equal decimals give equal doubles and the same text.
        if (float(coordinate[0]), float(coordinate[1])) != (float(x), float(y)):
            fail("%s, point %d: %s, not the GPX's %s %s" % (label, number, coordinate, x, y))
        # A position without elevation in a line with them is read with 0.
        written = coordinate[2] if len(coordinate) > 2 else None
        if ele is None and written not in (None, "0"):
            fail("%s, point %d: elevation %s where the GPX has none" % (label, number, written))
        if ele is not None and (written is None or float(written) != float(ele)):
            fail("%s, point %d: elevation %s, not the GPX's %s" % (label, number, written, ele))
        if gdal_time(time) != when:
            fail("%s, point %d: time %s, not the GPX's %s" % (label, number, time, when))


def check_geojson(path, tracks):
    features = ogr_features(path)
    if [f["fields"]["name"][1] for f in features] != [name for name, _ in tracks]:
        fail("%s: the features are not the GPX's tracks" % path.name)
    for feature, (name, points) in zip(features, tracks):
        kind, value = feature["fields"].get("coordTimes", ("StringList", "(0:)"))
        match = re.fullmatch(r"\((\d+):(.*)\)", value)
        if kind != "StringList" or not match:
            fail("%s, %s: coordTimes read as %s %s" % (path.name, name, kind, value))
        times = match.group(2).split(",") if int(match.group(1)) else []
        same_points("%s, %s" % (path.name, name), points, feature["points"], times)


def check_kml(path, tracks):
    features = ogr_features(path)
    if [f["fields"]["Name"][1] for f in features] != [name for name, _ in tracks]:
        fail("%s: the placemarks are not the GPX's tracks" % path.name)
    placemarks = ElementTree.parse(path).getroot().iter(KML + "Placemark")
    for feature, placemark, (name, points) in zip(features, placemarks, tracks):
        times = [when.text for when in placemark.iter(KML + "when")]
        label = "%s, %s" % (path.name, name)
        same_points(label, points, feature["points"], times)
        for field, time in [("begin", times[:1]), ("end", times[-1:])]:
            read = feature["fields"].get(field, ("DateTime", None))[1]
            if [read] != [gdal_time(t) for t in time] and time:
                fail("%s: GDAL's %s is %s, not %s" % (label, field, read, time))


def main():
    program, logs = sys.argv[1], [pathlib.Path(p) for p in sys.argv[2:]]
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        (folder / "generated.csv").write_text(generated_log(), encoding="ascii")
        total = 0
        for log in [folder / "generated.csv"] + logs:
            written = {}
            for word, extension in FORMATS.items():
                files = []
                for jobs in ["1", "4"]:
                    target = folder / ("%s-j%s%s" % (log.stem, jobs, extension))
                    subprocess.run([program, "-q", "-f", "--format", word, "-j", jobs, str(log),
                                    "-o", str(target)], check=True)
                    files.append(target)
                if files[0].read_bytes() != files[1].read_bytes():
                    fail("%s: -j 1 and -j 4 wrote different %s" % (log.name, word))
                written[word] = files[0]
            tracks = gpx_tracks(written["gpx"])
            if not tracks or not any(points for _, points in tracks):
                fail("%s: GDAL read no point of the GPX" % log.name)
            check_geojson(written["geojson"], tracks)
            check_kml(written["kml"], tracks)
            total += sum(len(points) for _, points in tracks)
            print("%s: %d tracks, %d points alike in the three formats" % (
                log.name, len(tracks), sum(len(p) for _, p in tracks)))
    print("%d points read back by GDAL" % total)


main()
