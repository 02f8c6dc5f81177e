"""The resources of the Windows programs, read from the files on the build machine: each
carries its version, project(VERSION), as numbers and as text, and a manifest that makes it
aware of long paths; the window's manifest keeps its per-monitor DPI awareness.

    program_resources.py VERSION qxgpx-convert.exe qxgpx.exe
"""

import re
import struct
import sys

RT_VERSION = 16
RT_MANIFEST = 24


def sections(image):
    """The PE image's sections: name, virtual address, size, file offset."""
    (pe,) = struct.unpack_from("<I", image, 0x3C)
    if image[pe : pe + 4] != b"PE\0\0":
        raise ValueError("not a PE image")
    count, optional_size = struct.unpack_from("<2xH12xH", image, pe + 4)
    table = pe + 24 + optional_size
    for i in range(count):
        name, size, address, raw_size, raw = struct.unpack_from("<8sIIII", image, table + 40 * i)
        yield name.rstrip(b"\0"), address, max(size, raw_size), raw


def resources(image):
    """{(type, name): data} of the image's resource tree, every language."""
    rsrc = [s for s in sections(image) if s[0] == b".rsrc"]
    if not rsrc:
        return {}
    _, address, size, raw = rsrc[0]
    tree = image[raw : raw + size]

    def entries(offset):
        named, numbered = struct.unpack_from("<12xHH", tree, offset)
        for i in range(named + numbered):
            key, target = struct.unpack_from("<II", tree, offset + 16 + 8 * i)
            yield key, target & 0x7FFFFFFF, bool(target & 0x80000000)

    found = {}
    for kind, names, _ in entries(0):
        for name, languages, _ in entries(names):
            for _, leaf, _ in entries(languages):
                data_address, data_size = struct.unpack_from("<II", tree, leaf)
                start = data_address - address
                found[(kind, name)] = tree[start : start + data_size]
    return found


def version_of(block):
    """The file version of a VS_VERSIONINFO as numbers and its ProductVersion text."""
    fixed = block.find(struct.pack("<I", 0xFEEF04BD))
    if fixed < 0:
        return None, None
    ms, ls = struct.unpack_from("<II", block, fixed + 8)
    numbers = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    key = "ProductVersion\0".encode("utf-16-le")
    at = block.find(key)
    text = None
    if at >= 0:
        at += len(key)
        at += at % 4  # the value starts on a 32-bit boundary
        end = at
        while block[end : end + 2] != b"\0\0":
            end += 2
        text = block[at:end].decode("utf-16-le")
    return numbers, text


def check(program, version, window):
    problems = []
    with open(program, "rb") as file:
        found = resources(file.read())
    wanted = tuple(int(part) for part in version.split(".")) + (0,)
    block = found.get((RT_VERSION, 1))
    if block is None:
        problems.append("no version resource")
    else:
        numbers, text = version_of(block)
        if numbers != wanted:
            problems.append(f"file version {numbers}, not {wanted}")
        if text != version:
            problems.append(f"ProductVersion {text!r}, not {version!r}")
    manifest = found.get((RT_MANIFEST, 1))
    if manifest is None:
        problems.append("no manifest")
    else:
        text = manifest.decode("utf-8")
        if not re.search(r"<longPathAware\b[^>]*>\s*true\s*</longPathAware>", text):
            problems.append("the manifest does not make it aware of long paths")
        if f'version="{version}.0"' not in text:
            problems.append(f"the manifest's assembly is not of version {version}.0")
        if window and "PerMonitorV2" not in text:
            problems.append("the window's manifest lost its per-monitor DPI awareness")
    return problems


def main():
    version, console_program, window_program = sys.argv[1:]
    failed = False
    for program, window in ((console_program, False), (window_program, True)):
        for problem in check(program, version, window):
            print(f"{program}: {problem}", file=sys.stderr)
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
