#!/usr/bin/env python3
"""Fails when the zone grid of third-party/zone-grid is not what its SOURCE.txt records (a table
edited or replaced by hand, not derived again), or when it gives a name that the tzdata of this
system holds neither as a zone nor as a link: a name that a zone chosen by name would refuse.

    zone_grid_names.py SOURCE_ROOT [TZDATA_ZI]
"""
import hashlib
import pathlib
import sys


def main(root, tzdata_zi):
    grid = pathlib.Path(root) / "third-party" / "zone-grid"
    faults = []
    record = {}
    for line in (grid / "SOURCE.txt").read_text(encoding="utf-8").splitlines():
        key, _, value = line.partition(": ")
        record.setdefault(key, value)
    digest = hashlib.sha256((grid / "zone_runs.bin").read_bytes()).hexdigest()
    if record.get("zone_runs.bin sha256") != digest:
        faults.append(f"zone_runs.bin: sha256 {digest}, SOURCE.txt records "
                      f"{record.get('zone_runs.bin sha256')}")
    names = (grid / "zone_names.txt").read_text(encoding="utf-8").splitlines()
    counted = record.get("zones", "").split(",")[0]
    if counted != str(len(names)):
        faults.append(f"zone_names.txt: {len(names)} names, SOURCE.txt records {counted}")

    known = set()
    for line in pathlib.Path(tzdata_zi).read_text(encoding="utf-8").splitlines():
        fields = line.split()
        if fields and fields[0] == "Z":
            known.add(fields[1])
        elif fields and fields[0] == "L":
            known.add(fields[2])
    for name in names:
        if name not in known:
            faults.append(f"zone_names.txt: {name} is neither a zone nor a link of {tzdata_zi}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else
                  "/usr/share/zoneinfo/tzdata.zi"))
