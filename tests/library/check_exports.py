#!/usr/bin/env python3
"""What the shared library exports: check_exports.py LIBRARY HEADER

Every function the C header declares, and beyond it only the C++ interface of the installed
headers: nothing of the standard library's templates, of the OS seams or of the unit's inner
parts. Prints each offence and exits 1 if any.
"""
import re
import subprocess
import sys

# The names the installed C++ headers declare at namespace scope.
PUBLIC_CXX = re.compile(
    r"(typeinfo for |typeinfo name for |vtable for )?"
    r"(TSafeIniFile|TIniFile|TCustomIniFile|TNameList|TStrings|TStringList|TChunkList|Exception|"
    r"EIniFileException|EConvertError|EOverflow|ExceptionClass<\w+, Exception>|"
    r"ChainError|RaiseUnableToWrite|Now|DeadlineAfter|TextHash|BuildLockName|CreateFileLock|"
    r"ValueFormats|BuildValueFormats|InitValueFormats|UserLocaleFormatSettings|TryStrToInt|"
    r"TryEncodeDate|TryEncodeTime|DateToStr|TimeToStr|DateTimeToStr|StrToDate|StrToTime|"
    r"StrToDateTime|FloatToStr|StrToFloat|TryStrToInt64|WriteRetryWindowMs|DefaultPlainMode|"
    r"VerifyHash|RaiseOnLockFailure|KeyGroup|CheckStorableNames)(?!\w)")


def main(library, header):
    dynamic = subprocess.run(["nm", "-D", "--defined-only", library], check=True,
                             capture_output=True, text=True).stdout.split("\n")
    names = [line.split(" ", 2)[2] for line in dynamic if line.count(" ") >= 2]
    # What the sanitizers add to an instrumented build is theirs.
    names = [n for n in names if not n.startswith("__odr_asan")]
    demangled = subprocess.run(["c++filt"], input="\n".join(names), check=True,
                               capture_output=True, text=True).stdout.split("\n")
    declared = set(re.findall(r"\b(safeini_\w+)\(", open(header, encoding="utf-8").read()))
    exported_c = {n for n in names if n.startswith("safeini_")}
    offences = [f"declared, not exported: {n}" for n in sorted(declared - exported_c)]
    offences += [f"exported, not declared: {n}" for n in sorted(exported_c - declared)]
    offences += [f"exported, not public: {d}" for n, d in zip(names, demangled)
                 if not n.startswith("safeini_") and not PUBLIC_CXX.match(d)]
    for offence in offences:
        print(offence)
    print(f"{len(names)} symbols exported, {len(exported_c)} of them the C interface")
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
