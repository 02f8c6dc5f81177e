#!/usr/bin/env python3
"""Fails on an include that breaks the core's floors, as core/README.md draws them: a folder
of core/ including one it may not, the core including anything of ours outside it, or a front
end including a header private to the core (ending in _p.h).

    core_layers.py SOURCE_ROOT
"""
import pathlib
import re
import sys

# What each folder of core/ may include of ours besides itself: only folders below it. A
# path ending in "/" stands for the whole folder, any other for that one header.
MAY_INCLUDE = {
    "base": [],
    "terms": ["base/"],
    "log": ["base/", "terms/"],
    "track": ["base/", "terms/", "log/"],
    "files": ["base/", "terms/"],
    "drive": ["base/", "terms/", "log/", "track/"],
    "drive/parallel": ["base/", "terms/", "log/", "track/", "drive/conversion_driver.h"],
    "run": ["base/", "terms/", "files/", "drive/conversion_driver.h",
            "drive/conversion_driver_factory.h"],
    "report": ["base/", "terms/"],
}
# The factory alone, which makes the parallel driver, looks into drive/parallel/.
FACTORY = "drive/conversion_driver_factory.cpp"
FRONT_ENDS = ["app", "cli", "ui", "window", "win32", "web"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCES = ("*.cpp", "*.h", "*.h.in")


def sources(folder):
    for pattern in SOURCES:
        yield from folder.rglob(pattern)


def allowed(folder, relative, header):
    """Whether core/`relative`, a file of `folder`, may include core/`header`."""
    if header.rsplit("/", 1)[0] == folder:
        return True
    if relative == FACTORY and header.startswith("drive/parallel/"):
        return True
    return any(header.startswith(rule) if rule.endswith("/") else header == rule
               for rule in MAY_INCLUDE[folder])


def main(root):
    root = pathlib.Path(root)
    core = root / "core"
    faults = []
    for path in sorted(sources(core)):
        relative = path.relative_to(core).as_posix()
        folder = relative.rsplit("/", 1)[0] if "/" in relative else ""
        if folder not in MAY_INCLUDE:
            faults.append(f"core/{relative}: in no floor of the core ({sorted(MAY_INCLUDE)})")
            continue
        for include in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if not include.startswith("core/"):
                faults.append(f"core/{relative}: includes {include}, outside the core")
            elif not allowed(folder, relative, include[len("core/"):]):
                faults.append(f"core/{relative}: includes {include}, not below {folder}/")
    for front in FRONT_ENDS:
        for path in sorted(sources(root / front)):
            for include in INCLUDE.findall(path.read_text(encoding="utf-8")):
                if include.startswith("core/") and include.endswith("_p.h"):
                    faults.append(f"{path.relative_to(root).as_posix()}: includes {include}, "
                                  "private to the core")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
