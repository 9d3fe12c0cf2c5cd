#!/usr/bin/env python3
"""What the shared library exports: check_exports.py LIBRARY SOURCE_DIR

Every function the C header declares, and beyond it only the C++ interface of the installed
headers: their classes' public members, the vtables and typeinfo of the classes whose key
function the library defines, and the free functions they declare for users. Nothing of the
standard library's templates, of the OS seams or of the unit's inner parts; no member the
headers keep inside (SAFEINI_LOCAL); no variable, which a program could change under the
library; no "unique" symbol, which would keep the library from being unloaded. Prints each
offence and exits 1 if any.
"""
import pathlib
import re
import subprocess
import sys

# The names the installed C++ headers give their users, at namespace scope.
PUBLIC_CLASSES = ("TSafeIniFile", "TIniFile", "TCustomIniFile", "KeyGroup", "Exception")
PUBLIC_FUNCTIONS = ("Now", "UserLocaleFormatSettings", "TryStrToInt", "TryStrToInt64",
                    "TryEncodeDate", "TryEncodeTime", "DateToStr", "TimeToStr",
                    "DateTimeToStr", "StrToDate", "StrToTime", "StrToDateTime", "FloatToStr",
                    "StrToFloat")
PUBLIC_CXX = re.compile(
    rf"(typeinfo for |typeinfo name for |vtable for )({'|'.join(PUBLIC_CLASSES)})$"
    rf"|({'|'.join(PUBLIC_CLASSES)})::~?\w+\("
    rf"|({'|'.join(PUBLIC_FUNCTIONS)})(\[abi:cxx11\])?\(")
CLASS_DATA = re.compile(r"(typeinfo for |typeinfo name for |vtable for )")


def kept_inside(source):
    """The members the layers' headers mark SAFEINI_LOCAL, as Class::Name."""
    names = set()
    for header in (h for layer in ("classlib", "settings") for h in (source / layer).glob("*.h")):
        text = header.read_text(encoding="utf-8")
        for match in re.finditer(r"\bclass SAFEINI_EXPORT (\w+)", text):
            body = text[match.end():text.find("\n};", match.end())]
            names |= {f"{match.group(1)}::{name}"
                      for name in re.findall(r"SAFEINI_LOCAL [^(;]*?\b(\w+)\(", body)}
    return names


def main(library, source):
    source = pathlib.Path(source)
    dynamic = subprocess.run(["nm", "-D", "--defined-only", library], check=True,
                             capture_output=True, text=True).stdout.split("\n")
    symbols = [line.split(" ", 2)[1:] for line in dynamic if line.count(" ") >= 2]
    # What the sanitizers add to an instrumented build is theirs.
    symbols = [(kind, name) for kind, name in symbols if not name.startswith("__odr_asan")]
    names = [name for _, name in symbols]
    demangled = subprocess.run(["c++filt"], input="\n".join(names), check=True,
                               capture_output=True, text=True).stdout.split("\n")
    header = (source / "include/safeini/safeini.h").read_text(encoding="utf-8")
    declared = set(re.findall(r"\b(safeini_\w+)\(", header))
    exported_c = {n for n in names if n.startswith("safeini_")}
    inside = kept_inside(source)
    offences = [f"declared, not exported: {n}" for n in sorted(declared - exported_c)]
    offences += [f"exported, not declared: {n}" for n in sorted(exported_c - declared)]
    for (kind, name), readable in zip(symbols, demangled):
        if name.startswith("safeini_"):
            continue
        if not PUBLIC_CXX.match(readable):
            offences.append(f"exported, not public: {readable}")
        if readable.split("(")[0] in inside:
            offences.append(f"exported, kept inside by its header: {readable}")
        if kind == "u":
            offences.append(f"exported as a unique symbol: {readable}")
        if kind in "BDGSu" and not CLASS_DATA.match(readable):
            offences.append(f"exported variable: {readable}")
    for offence in offences:
        print(offence)
    print(f"{len(names)} symbols exported, {len(exported_c)} of them the C interface")
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
