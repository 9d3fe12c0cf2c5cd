#!/usr/bin/env python3
"""Checks the layering of the product's folders: check-layers.py SOURCE_DIR

Each layer may include headers of its own folder and of the layers below it, never of one above
it, so that no arrow of includes runs up or round in a circle. Above os/ and forms/ no code
includes an operating-system or toolkit header. Prints each offence and exits 1 if any.
"""
import pathlib
import re
import sys

# What each layer may include, by top folder; the order is the layers' order, bottom first.
# The library's installed interface, include/safeini/, is open to every layer and includes
# nothing of theirs; lib/ makes the library of the layers below it.
ALLOWED = {
    "include": {"safeini"},
    "os": {"safeini", "os"},
    "classlib": {"safeini", "os", "classlib"},
    "forms": {"safeini", "os", "classlib", "forms"},
    "settings": {"safeini", "os", "classlib", "settings"},
    "lib": {"safeini", "os", "classlib", "settings", "lib"},
    "common": {"safeini", "os", "classlib", "common"},
    "cli": {"safeini", "os", "classlib", "settings", "cli"},
    "app": {"safeini", "os", "classlib", "forms", "settings", "common", "app"},
}
# Backends, which alone may include the systems' and toolkits' headers.
BACKENDS = ("os/posix", "os/win32", "forms/qt", "forms/win32")
SYSTEM_HEADER = re.compile(r"#include <(windows\.h|unistd\.h|fcntl\.h|sys/[^>]+|Q\w+(/\w+)?|"
                           r"X11/[^>]+|dirent\.h|poll\.h|signal\.h|pthread\.h)>")
OWN_HEADER = re.compile(r'#include "([^"]+)"')


def main(root: pathlib.Path) -> int:
    offences = []
    for layer, allowed in ALLOWED.items():
        for source in sorted((root / layer).rglob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            relative = source.relative_to(root).as_posix()
            in_backend = relative.startswith(BACKENDS)
            for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
                own = OWN_HEADER.match(line)
                if own and "/" in own.group(1):
                    target = own.group(1).split("/")[0]
                    if target not in allowed:
                        offences.append(f"{relative}:{number}: {layer}/ includes {own.group(1)}")
                    continue
                if own and not (source.parent / own.group(1)).exists():
                    offences.append(f"{relative}:{number}: {own.group(1)} is not beside it; "
                                    "name its folder")
                if not in_backend and SYSTEM_HEADER.match(line):
                    offences.append(f"{relative}:{number}: a system or toolkit header above "
                                    f"the backends: {line.strip()}")
    # Inside Linux's backend the concerns stand in layers too: durable files at the bottom, the
    # lock above them, the INI engine on top.
    concerns = ["os/posix/files", "os/posix/locks", "os/posix/profile"]
    for rank, concern in enumerate(concerns):
        for source in sorted((root / concern).rglob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
                own = OWN_HEADER.match(line)
                if own and any(own.group(1).startswith(c + "/") for c in concerns[rank + 1:]):
                    offences.append(f"{source.relative_to(root).as_posix()}:{number}: "
                                    f"{concern}/ includes {own.group(1)}")
    # The backends of one seam never include each other.
    for source in sorted(root.rglob("*")):
        relative = source.relative_to(root).as_posix()
        if source.suffix in (".h", ".cpp") and relative.startswith(BACKENDS):
            own_backend = next(b for b in BACKENDS if relative.startswith(b))
            for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
                own = OWN_HEADER.match(line)
                if own and own.group(1).startswith(BACKENDS) and not own.group(1).startswith(
                        own_backend):
                    offences.append(f"{relative}:{number}: one backend includes another: "
                                    f"{own.group(1)}")
    for offence in offences:
        print(offence)
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
