"""Holds what README.md quotes of qxgpx-convert's output to what the program prints.

Every block the README marks with

    <!-- output of `qxgpx-convert ARGS`, ... -->

followed by an indented block is the output (standard output and error, in that order) of
qxgpx-convert run with ARGS in a copy of tests/data under tests/data/, so that the README's
paths hold. The example log's summary must be among them, and its distance and time are also
held to GeographicLib's geodesics between the points of the GPX it writes. Every package
name that the README and docs/ give, qxgpx_VERSION_amd64.deb, has the project's version. The
README's table of options lists the options --help lists, and each default it gives with a
figure is the one --help gives for that option. Every link of the README and docs/ to a file
of the tree reaches it, and the heading it names, if any, is one of that file's.
"""

import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from datetime import datetime

from geographiclib.geodesic import Geodesic

MARKER = re.compile(r"^<!-- output of `qxgpx-convert ([^`]*)`.*-->$")
EXAMPLE = "tests/data/example.csv"
GPX = "{http://www.topografix.com/GPX/1/1}"


def quoted_outputs(readme):
    """(line number, args, the indented block after the marker) for each marker."""
    lines = readme.read_text(encoding="utf-8").splitlines()
    found = []
    for number, line in enumerate(lines, 1):
        match = MARKER.match(line)
        if not match:
            continue
        rest = lines[number:]
        while rest and not rest[0].strip():
            rest = rest[1:]
        block = []
        while rest and (rest[0].startswith("    ") or not rest[0].strip()):
            block.append(rest[0][4:])
            rest = rest[1:]
        while block and not block[-1].strip():
            block.pop()
        found.append((number, match.group(1), block))
    return found


def geodesic_figures(gpx):
    """Kilometres and minutes of the GPX's tracks as the summary counts them."""
    metres = 0.0
    seconds = 0.0
    for track in ET.parse(gpx).getroot().iter(GPX + "trk"):
        points = list(track.iter(GPX + "trkpt"))
        for a, b in zip(points, points[1:]):
            metres += Geodesic.WGS84.Inverse(float(a.get("lat")), float(a.get("lon")),
                                             float(b.get("lat")), float(b.get("lon")))["s12"]
        times = [datetime.fromisoformat(p.find(GPX + "time").text.replace("Z", "+00:00"))
                 for p in points]
        seconds += (times[-1] - times[0]).total_seconds()
    return metres / 1000, seconds / 60


def option_table(readme):
    """{long option: default} of the README's table of options."""
    table = {}
    for line in readme.read_text(encoding="utf-8").splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) == 3 and cells[0].startswith("`-"):
            for option in re.findall(r"--[a-z-]+", cells[0]):
                table[option] = cells[2]
    return table


def help_entries(help_text):
    """{long option: its text in --help, continuation lines included}."""
    entries, current = {}, None
    for line in help_text.splitlines():
        match = re.match(r"^  (?:-[a-z], )?\s*(--[a-z-]+)", line)
        if match:
            current = match.group(1)
            entries[current] = line
        elif current and line.startswith(" " * 10) and line.strip():
            entries[current] += line.strip()
        else:
            current = None
    return entries


def option_failures(program, readme):
    table = option_table(readme)
    helped = help_entries(subprocess.run([program, "--help"], capture_output=True,
                                         encoding="utf-8", timeout=60, check=True).stdout)
    failures = []
    if set(table) != set(helped):
        failures.append(f"README.md's table of options lists {sorted(table)}, "
                        f"--help lists {sorted(helped)}")
    for option, default in table.items():
        if re.search(r"[0-9]", default) and option in helped:
            entry = helped[option]
            if not re.search("預設為?\\s*" + re.escape(default) + "[）)]", entry):
                failures.append(f"README.md gives {option} the default {default}; --help: {entry}")
    return failures


LINK = re.compile(r"\]\(([^)\s]+)\)")


def heading_anchors(markdown):
    """The anchors a Markdown file's headings get: lower case, punctuation dropped, spaces as -."""
    anchors = set()
    for line in markdown.read_text(encoding="utf-8").splitlines():
        if line.startswith("#"):
            title = line.lstrip("#").strip().lower()
            anchors.add(re.sub(r"[^\w\- ]", "", title).replace(" ", "-"))
    return anchors


def link_failures(source, documents):
    failures = []
    for document in documents:
        text = document.read_text(encoding="utf-8")
        for number, line in enumerate(text.splitlines(), 1):
            for target in LINK.findall(line):
                if re.match(r"^[a-z]+:", target):
                    continue
                path, _, anchor = target.partition("#")
                reached = (document.parent / path).resolve() if path else document
                where = f"{document.relative_to(source)}:{number}"
                if not reached.exists():
                    failures.append(f"{where} links to {target}, which is not in the tree")
                elif anchor and (reached.suffix != ".md" or anchor not in heading_anchors(reached)):
                    failures.append(f"{where} links to {target}, a heading {path or 'it'} lacks")
    return failures


def main():
    program, source = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2])
    version = sys.argv[3]
    quotes = quoted_outputs(source / "README.md")
    failures = option_failures(program, source / "README.md")
    documents = [source / "README.md", *sorted((source / "docs").glob("*.md"))]
    failures += link_failures(source, documents)
    for document in documents:
        text = document.read_text(encoding="utf-8")
        for named in sorted(set(re.findall(r"qxgpx_([0-9][0-9.]*[0-9])_amd64\.deb", text))):
            if named != version:
                failures.append(f"{document.relative_to(source)} names the package of version "
                                f"{named}, not {version}")
    if not any(args == EXAMPLE for _, args, _ in quotes):
        failures.append(f"README.md quotes no output of `qxgpx-convert {EXAMPLE}`")
    for number, args, block in quotes:
        with tempfile.TemporaryDirectory() as scratch:
            shutil.copytree(source / "tests/data", pathlib.Path(scratch) / "tests/data")
            run = subprocess.run([program, *shlex.split(args)], cwd=scratch,
                                 capture_output=True, encoding="utf-8", timeout=60)
            printed = (run.stdout + run.stderr).splitlines()
            if printed != block:
                failures.append(f"README.md:{number}: `qxgpx-convert {args}` prints\n    "
                                + "\n    ".join(printed) + "\n  but the README quotes\n    "
                                + "\n    ".join(block))
            if args == EXAMPLE:
                kilometres, minutes = geodesic_figures(
                    pathlib.Path(scratch) / "tests/data/example.gpx")
                expected = (f"共 {kilometres:.1f} 公里，{int(minutes) // 60} 小時 "
                            f"{int(minutes) % 60:02d} 分")
                if not any(expected in line for line in block):
                    failures.append(f"README.md:{number}: GeographicLib gives {expected} "
                                    f"({kilometres:.3f} km, {minutes:.1f} min)")
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        return 1
    print(f"{len(quotes)} quoted outputs, the table of options and the links of "
          f"{len(documents)} documents hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
