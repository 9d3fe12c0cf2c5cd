"""Where Wine is known to differ from Windows: the disagreements that are Wine's, by name.

Each quirk names a behaviour of Wine 8's profile functions that Windows does not share (or
is not known to share), with the reason, and says which disagreements of a case it explains.
A disagreement no quirk explains fails the differential test.
"""
import re
from dataclasses import dataclass

NAME_BLANKS = b" \t\x0b\x0c\x1a"


def lines_of(data):
    """The lines of a file's text as the profile functions split them (CR LF, LF or CR)."""
    if data.startswith(b"\xff\xfe"):
        data = data[2:].decode("utf-16-le", "replace").encode("cp1251", "replace")
    return re.split(rb"\r\n|\r|\n", data)


def header_name(line):
    """The name of a header line, or None for any other line."""
    line = line.strip(NAME_BLANKS)
    if not line.startswith(b"[") or b"]" not in line:
        return None
    return line[1:line.rindex(b"]")].strip(NAME_BLANKS)


def canonical(data):
    """Whether the file is in the form Wine writes: every line ends with CR LF, no blank line,
    no blanks around names, '=' and values, nothing after a header's ']'. Wine's rewrite of
    such a file changes only what the write changes."""
    if data.startswith((b"\xff\xfe", b"\xef\xbb\xbf")) or (data and not data.endswith(b"\r\n")):
        return False
    for line in data.split(b"\r\n")[:-1]:
        if not line or b"\r" in line or b"\n" in line or line.strip(NAME_BLANKS) != line:
            return False
        if header_name(line) is not None:
            if not line.endswith(b"]") or header_name(line) != line[1:-1] or not line[1:-1]:
                return False
        elif b"=" in line:
            name, value = line.split(b"=", 1)
            if name.strip(NAME_BLANKS) != name or value.strip(NAME_BLANKS) != value:
                return False
    return True


@dataclass
class Disagreement:
    kind: str  # "command" (output, status), "bytes" (the files), "reads" (cross-reads)
    command: int  # the command's index; for the file, the number of commands
    linux: object
    windows: object


@dataclass
class Quirk:
    name: str
    reason: str
    explains: object  # (case, disagreement) -> bool


def folded(name):
    return name.strip(NAME_BLANKS).lower() if name else name


def hidden_keys(case):
    """The names of the lines without '=' that also name a key of the file or a command."""
    lines = [line for line in lines_of(case.file) if header_name(line) is None]
    bare = {folded(line) for line in lines
            if line.strip(NAME_BLANKS) and b"=" not in line and not line.strip(NAME_BLANKS)
            .startswith(b";")}
    keys = {folded(line.split(b"=", 1)[0]) for line in lines if b"=" in line}
    keys |= {folded(w) for c in case.commands for w in c.words[2:] if isinstance(w, bytes)}
    keys |= {folded(line.split(b"=", 1)[0]) for c in case.commands
             for line in c.stdin.splitlines() if b"=" in line}
    return bare & keys


def first_key_unnamed(case):
    """Whether a section's first key line (a line with '=', no comment) has no name."""
    first = True
    for line in lines_of(case.file):
        if header_name(line) is not None:
            first = True
        elif first and b"=" in line and not line.strip(NAME_BLANKS).startswith(b";"):
            if not line.split(b"=", 1)[0].strip(NAME_BLANKS):
                return True
            first = False
    return False


def after_first_write(case, disagreement):
    writes = [i for i, c in enumerate(case.commands) if c.is_write()]
    return bool(writes) and disagreement.command >= writes[0]


QUIRKS = [
    Quirk("wine-rewrites-the-whole-file",
          "Wine rewrites the whole file on every change: blank lines and blanks around names, "
          "'=' and values dropped, every line end CR LF. Windows keeps the lines a write does "
          "not touch, as the Linux engine does (profile-behaviour.md, item 35); the files "
          "still read the same on both builds",
          lambda case, d: d.kind == "bytes" and not canonical(case.file)),
    Quirk("wine-reads-the-utf8-mark",
          "Wine reads a file that begins with the UTF-8 mark as UTF-8 and writes it so; "
          "Windows knows only the UTF-16 mark and takes EF BB BF for three bytes of the first "
          "line, as the Linux engine does (item 6)",
          lambda case, d: case.file.startswith(b"\xef\xbb\xbf")),
    Quirk("wine-drops-an-empty-header",
          "Wine writes no header for a section named '[]' when it rewrites a file, so that its "
          "keys join the section before it; Windows reads a '[]' section as one (item 17), "
          "and the Linux engine keeps the line",
          lambda case, d: any(header_name(line) == b"" for line in lines_of(case.file))
          and after_first_write(case, d)),
    Quirk("wine-line-without-equals-hides-a-key",
          "Wine takes a line without '=' for a key without a value: a key of the same name "
          "after it reads as absent, and a delete removes that line instead. What Windows does "
          "is not established; the Linux engine ignores such lines for reading, as Windows "
          "does for listing (item 10)",
          lambda case, d: bool(hidden_keys(case))),
    Quirk("wine-lists-no-keys-after-an-unnamed-one",
          "Wine lists no key at all of a section whose first key line has no name ('=v'). What "
          "Windows lists is not established; the Linux engine lists the section's named keys "
          "(item 24)",
          lambda case, d: first_key_unnamed(case)),
]


def explanation(case, disagreement):
    """The name of the quirk that explains the disagreement, or None."""
    for quirk in QUIRKS:
        if quirk.explains(case, disagreement):
            return quirk.name
    return None
