#!/usr/bin/env python3
"""Derives zone_names.txt, zone_runs.bin and SOURCE.txt beside this script from the npm package
tzlookup 1.4.0 (its 0.1-degree grid of tz_world zones) and the zone names of a tzdata.

    derive_zone_grid.py tzlookup-1.4.0.tgz [ZONEINFO]

The tarball is what `npm pack tzlookup@1.4.0` saves; it is checked against the checksum below.
ZONEINFO (default /usr/share/zoneinfo) gives zone.tab and tzdata.zi: a name of the grid that
tzdata no longer lists for a country (Europe/Kiev, Asia/Rangoon) becomes the name its link
leads to (Europe/Kyiv, Asia/Yangon), so that every name is one that tzdata holds today.

The grid's cells at sea hold the nautical zone of their longitude (Etc/GMT+12 ... Etc/GMT-12);
they are stored as "at sea", code 0, for the program works the nautical zone out from the
longitude itself, and so that a row's ocean is one run.

zone_runs.bin, every number little-endian:
  1802 words of 32 bits: where each row's runs begin, counted in runs, and then the end;
  then the runs, 3 bytes each: bits 0-11 the first column of the run, bits 12-23 its zone,
  0 at sea, k the k-th line of zone_names.txt.
Row r is latitude -90 + r/10 (r 0 to 1800, south to north), column c longitude -180 + c/10
(c 0 to 3600, west to east); each cell holds the zone that covers most of the 0.1-degree square
around its point, as the package computed it.
"""
import hashlib
import io
import json
import pathlib
import struct
import sys
import tarfile

PACKAGE = "tzlookup"
VERSION = "1.4.0"
TARBALL_SHA256 = "d0a760b361572d7e6283e3e22fec9e43797f3c63e8727c346dbd252b743fd19f"
ROWS = 1801
COLUMNS = 3601


def member(tarball, name):
    with tarfile.open(tarball, "r:gz") as archive:
        return archive.extractfile(f"package/{name}").read()


def current_names(zoneinfo):
    """The names zone.tab lists and, for every other name, where tzdata.zi's link leads."""
    listed = set()
    for line in (zoneinfo / "zone.tab").read_text(encoding="utf-8").splitlines():
        if line and not line.startswith("#"):
            listed.add(line.split("\t")[2])
    links = {}
    version = None
    for line in (zoneinfo / "tzdata.zi").read_text(encoding="utf-8").splitlines():
        fields = line.split()
        if line.startswith("# version"):
            version = fields[2]
        elif fields and fields[0] == "L":
            links[fields[2]] = fields[1]
    return listed, links, version


def main(tarball, zoneinfo):
    tarball = pathlib.Path(tarball)
    digest = hashlib.sha256(tarball.read_bytes()).hexdigest()
    if digest != TARBALL_SHA256:
        sys.exit(f"{tarball}: sha256 {digest}, not {PACKAGE} {VERSION}'s {TARBALL_SHA256}")
    grid_bytes = member(tarball, "data/array")
    names = json.loads(member(tarball, "data/names.json"))
    cells = struct.unpack(f"<{ROWS * COLUMNS}H", grid_bytes)

    listed, links, tzdata_version = current_names(pathlib.Path(zoneinfo))
    renamed = {}

    def today(name):
        if name.startswith("Etc/"):
            return None  # at sea
        if name not in listed and name in links:
            renamed[name] = links[name]
            return links[name]
        return name

    current = [today(name) for name in names]
    used = set(cells)
    kept = sorted({name for index, name in enumerate(current)
                   if name is not None and index in used})
    code = {name: k + 1 for k, name in enumerate(kept)}
    code_of_index = [code.get(name, 0) for name in current]

    # The package's rows run north to south and its columns east to west: cell (lat, lon) is
    # at 3601 * (900 - round(10 lat)) + (1800 - round(10 lon)).
    row_starts = []
    runs = bytearray()
    count = 0
    for row in range(ROWS):
        source_row = (ROWS - 1 - row) * COLUMNS
        previous = None
        row_starts.append(count)
        for column in range(COLUMNS):
            zone = code_of_index[cells[source_row + COLUMNS - 1 - column]]
            if zone != previous:
                runs += struct.pack("<I", column | zone << 12)[:3]
                count += 1
                previous = zone
    row_starts.append(count)

    here = pathlib.Path(__file__).resolve().parent
    (here / "zone_names.txt").write_text("".join(f"{name}\n" for name in kept), encoding="utf-8")
    table = struct.pack(f"<{len(row_starts)}I", *row_starts) + bytes(runs)
    (here / "zone_runs.bin").write_bytes(table)
    source = io.StringIO()
    source.write(f"package: {PACKAGE} {VERSION} (npm), {tarball.name}\n")
    source.write(f"package sha256: {digest}\n")
    source.write(f"package/data/array sha256: {hashlib.sha256(grid_bytes).hexdigest()}\n")
    source.write(f"zone names of tzdata {tzdata_version} (zone.tab, tzdata.zi)\n")
    for old, new in sorted(renamed.items()):
        source.write(f"renamed: {old} -> {new}\n")
    source.write(f"zones: {len(kept)}, runs: {count}\n")
    source.write(f"zone_runs.bin sha256: {hashlib.sha256(table).hexdigest()}\n")
    (here / "SOURCE.txt").write_text(source.getvalue(), encoding="utf-8")
    return 0


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else "/usr/share/zoneinfo"))
