#!/usr/bin/python3
"""Checks what statswitch.exe carries: it imports the system's DLLs only, holds the icon
MAINICON (one 32 x 32 picture in 32-bit colour) and a manifest asking for version 6 of the
common controls and the asInvoker level without UI access, and has no version resource.
Usage: check-executable.py STATSWITCH.EXE"""
import sys
import xml.etree.ElementTree as ElementTree

import pefile

# DLLs every Windows has in its system folder.
SYSTEM_DLLS = {"advapi32.dll", "comctl32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
               "user32.dll"}
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def resources(pe):
    """{type id: {name or id: [data of each language]}}"""
    found = {}
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in directory.entries if directory else []:
        names = found.setdefault(kind.id, {})
        for entry in kind.directory.entries:
            name = str(entry.name) if entry.name else entry.id
            names[name] = [pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                           for language in entry.directory.entries]
    return found


def main(path):
    pe = pefile.PE(path)
    imported = {entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT}
    check(imported <= SYSTEM_DLLS, f"imports other than system DLLs: {sorted(imported - SYSTEM_DLLS)}")

    found = resources(pe)
    check(RT_VERSION not in found, "it has a version resource")
    group = found.get(RT_GROUP_ICON, {}).get("MAINICON")
    check(group is not None, "no icon MAINICON")
    if group:
        # GRPICONDIR: reserved, type, count; then 14-byte entries: width, height, colours,
        # reserved, planes, bit count, ...
        data = group[0]
        count = int.from_bytes(data[4:6], "little")
        entries = [data[6 + 14 * i:20 + 14 * i] for i in range(count)]
        check([(e[0], e[1], int.from_bytes(e[6:8], "little")) for e in entries] == [(32, 32, 32)],
              "MAINICON is not one 32 x 32 picture in 32-bit colour")

    manifests = found.get(RT_MANIFEST, {}).get(1)
    check(manifests is not None and len(manifests) == 1, "not exactly one process manifest")
    if manifests:
        root = ElementTree.fromstring(manifests[0])
        controls = [identity.attrib for identity in root.iter(ASM_V1 + "assemblyIdentity")
                    if identity.get("name") == "Microsoft.Windows.Common-Controls"]
        check([c.get("version") for c in controls] == ["6.0.0.0"],
              "the manifest does not ask for version 6 of the common controls")
        levels = [level.attrib for level in root.iter(ASM_V3 + "requestedExecutionLevel")]
        check(levels == [{"level": "asInvoker", "uiAccess": "false"}],
              f"execution level: {levels}")

    for failure in failures:
        print("FAIL:", failure)
    print(f"imports {sorted(imported)}; resources {sorted(found)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
