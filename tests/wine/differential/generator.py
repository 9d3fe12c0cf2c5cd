"""Seeded random settings files and safeini command sequences for the differential test.

A case is a file (bytes) and the commands run on it. Texts are bytes: the same bytes go to
both builds, so Cyrillic is code page 1251 on both. Everything follows from the seed, so a
case that disagrees can be run again alone.
"""
import random
from dataclasses import dataclass, field

# Bytes the profile functions take for blanks, and some they do not (0x1C..0x1F, NBSP).
BLANKS = [b" ", b"\t", b"\x0b", b"\x0c", b"\x1a"]
NOT_BLANKS = [b"\x1c", b"\x1f", b"\xa0"]
LINE_ENDS = [b"\r\n"] * 6 + [b"\n", b"\r", b"\r\r\n"]

CYRILLIC = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя"
# Code page 1251 texts whose bytes read as UTF-8 letters: Ѓ after Р is D0 81 (UTF-8 Ё), ‘ after
# С is D1 91 (UTF-8 ё).
LOOK_ALIKES = ["Р\u0403", "С\u2018", "Параметры", "ПАРАМЕТРЫ", "Ключ", "КЛЮЧ", "ключ"]
WORDS = ["ABD", "Recompute", "s", "S", "k", "K", "Key", "key", "Other", "a b", "x"]


def cp1251(text):
    return text.encode("cp1251")


@dataclass
class Command:
    """One safeini command: its words after the program, with FILE standing for the file."""
    words: list
    stdin: bytes = b""
    # Written by the Linux tool on both copies: Wine 8 corrupts values of 32767 bytes or more.
    linux_writes_both: bool = False

    def is_write(self):
        return self.words[0] in ("set", "delete", "erase", "merge") or \
            self.words[0].startswith("set-")


@dataclass
class Case:
    seed: int
    file: bytes
    commands: list = field(default_factory=list)
    names: list = field(default_factory=list)  # the section and key names the file holds


class Generator:
    def __init__(self, seed):
        self.seed = seed
        self.r = random.Random(seed)

    def chance(self, p):
        return self.r.random() < p

    def pick(self, items):
        return self.r.choice(items)

    # Texts.

    def word(self):
        kind = self.r.random()
        if kind < 0.5:
            return self.pick(WORDS).encode()
        if kind < 0.7:
            return cp1251(self.pick(LOOK_ALIKES))
        if kind < 0.85:
            return cp1251("".join(self.pick(CYRILLIC) for _ in range(self.r.randint(1, 6))))
        return "".join(self.pick("abcdefghXYZ0123_-.$ ") for _ in range(self.r.randint(1, 8))) \
            .strip().encode() or b"w"

    def blanks(self):
        if not self.chance(0.3):
            return b""
        return b"".join(self.pick(BLANKS) for _ in range(self.r.randint(1, 2)))

    def odd_name(self):
        """A name as a file or a command line may spell it: brackets, '=', quotes, comments."""
        return self.pick([b"[x]", b"a]b", b"a=b", b'"q"', b"'q'", b";c", b"#h", b"//c",
                          b"", b"\x1a", b" ", b"k\x1a", b"\x1ak", b"k\x1c", b"k\xa0"])

    def name(self, known):
        kind = self.r.random()
        if known and kind < 0.55:
            name = self.pick(known)
            if self.chance(0.3):
                name = name.swapcase() if self.chance(0.5) else name.upper()
                if self.chance(0.4):  # Cyrillic letters change case in code page 1251 too
                    name = cp1251(name.decode("cp1251").swapcase())
            return self.blanks() + name + self.blanks()
        if kind < 0.7:
            return self.odd_name()
        return self.word()

    def value(self):
        kind = self.r.random()
        if kind < 0.25:
            return self.pick([b"", b"0", b"1", b"-7", b"0x1A", b"v", b"a  b", b"x=y;z", b"<@\\n@>"])
        if kind < 0.4:
            return self.pick([b" edge ", b'"q"', b"'q'", b'"q', b'a"b', b"\"'", b"''", b'""',
                              b"\tt", b"0\x1a", b"\x1a1", b"v\x1c"])
        if kind < 0.55:
            return cp1251(" ".join(self.pick(LOOK_ALIKES + ["Значение"]) for _ in range(2)))
        if kind < 0.65:
            return self.pick([b"05.03.2024", b"13:05:09.042", b"05.03.2024 13:05:09.042",
                              b"0.333333333333333", b"1E-5", b"5.3.2024"])
        if kind < 0.75:  # a long line
            return b"L" * self.r.randint(1000, 20000) + self.word()
        return self.word()

    def multi_line(self):
        lines = [self.value()[:200] for _ in range(self.r.randint(2, 5))]
        return b"".join(line + self.pick([b"\n", b"\r\n", b"\r"]) for line in lines)

    # The file.

    def file(self):
        """The bytes of a settings file, and the names it holds."""
        names, lines = [], []
        if self.chance(0.1):
            lines.append(self.pick([b"; written by hand", b"before=first", b"\x1a"]))
        for _ in range(self.r.randint(0, 4)):
            section = self.name(names) if self.chance(0.3) else self.word()
            names.append(section.strip(b" \t\x0b\x0c\x1a") or section)
            lines.append(self.header(section))
            for _ in range(self.r.randint(0, 5)):
                lines.append(self.body_line(names))
        ends = self.pick([[b"\r\n"], LINE_ENDS])
        data = b"".join(line + self.pick(ends) for line in lines)
        if data and self.chance(0.2):
            data = data.rstrip(b"\r\n")  # a last line without an end
        if self.chance(0.08):
            data += b"\x1a"  # the DOS end-of-file mark
        if self.chance(0.04):
            data = b"\xef\xbb\xbf" + data
        elif self.chance(0.05):
            data = self.utf16(data)
        return data, names

    def header(self, name):
        if self.chance(0.08):
            return self.pick([b"[]", b"[ ]", b"[unclosed", b"\x1a[s]", b"[s] junk", b"[[a]]"])
        return self.blanks() + b"[" + self.blanks() + name + self.blanks() + b"]" + self.blanks()

    def body_line(self, names):
        kind = self.r.random()
        if kind < 0.08:
            return b""
        if kind < 0.14:
            return self.pick([b";comment=1", b"#hash=2", b"  ; indented", b"no equals", b"k"])
        key = self.name(names) if self.chance(0.4) else self.word()
        names.append(key.strip(b" \t\x0b\x0c\x1a") or key)
        return self.blanks() + key + self.blanks() + b"=" + self.blanks() + self.value() + \
            self.blanks()

    @staticmethod
    def utf16(data):
        """A Unicode file: UTF-16LE with its mark, of text both builds decode alike (ASCII)."""
        return b"\xff\xfe" + ascii_only(data).decode("ascii").encode("utf-16-le")

    # The commands.

    def command(self, names):
        section, key = self.name(names), self.name(names)
        kind = self.r.random()
        plain = ["--plain"] if self.chance(0.15) else []
        if kind < 0.2:
            default = [self.pick([b"d", b'"q"', b"'q'", b"  ", b"d  ", b"\"'", b""])] \
                if self.chance(0.6) else []
            return Command(plain + ["get", "FILE", section, key] + default)
        if kind < 0.4:
            return self.set_command(plain, section, key)
        if kind < 0.5:
            return Command(plain + ["delete", "FILE", section, key])
        if kind < 0.55:
            return Command(["erase", "FILE", section])
        if kind < 0.62:
            return Command(["keys", "FILE", section])
        if kind < 0.67:
            return Command(["sections", "FILE"])
        if kind < 0.74:
            return Command(["values", "FILE", section])
        if kind < 0.84:
            return self.merge_command(plain, names)
        return self.typed_command(section, key)

    def set_command(self, plain, section, key):
        kind = self.r.random()
        if kind < 0.55:
            return Command(plain + ["set", "FILE", section, key, self.value()])
        if kind < 0.85:
            return Command(plain + ["set", "FILE", section, key, "-"], stdin=self.multi_line())
        # Longer than one chunk: companion keys.
        value = (b"y" * self.r.randint(65000, 140000)) + b"\n" + self.word()
        return Command(plain + ["set", "FILE", section, key, "-"], stdin=value,
                       linux_writes_both=True)

    def merge_command(self, plain, names):
        options = plain + (["--existing"] if self.chance(0.3) else [])
        section = [self.name(names)] if self.chance(0.6) else []
        lines = []
        for _ in range(self.r.randint(1, 4)):
            if self.chance(0.25):
                lines.append(b"[" + self.name(names) + b"]")
            lines.append(self.name(names) + b"=" + self.value()[:100])
        end = self.pick([b"\n", b"\r\n"])
        return Command(options + ["merge", "FILE"] + section,
                       stdin=b"".join(line + end for line in lines))

    def typed_command(self, section, key):
        kind = self.pick(["int", "float", "date", "time", "datetime"])
        samples = {"int": [b"0", b"1", b"-2147483648", b"0x1A", b"12"],
                   "float": [b"0.333333333333333", b"1E-5", b"-1234.5", b"1E15"],
                   "date": [b"05.03.2024", b"5.3.2024", b"31.12.1899"],
                   "time": [b"13:05:09.042", b"00:00:00.000"],
                   "datetime": [b"05.03.2024 13:05:09.042", b"05.03.2024"]}
        if self.chance(0.5):
            return Command(["set-" + kind, "FILE", section, key, self.pick(samples[kind])])
        return Command(["get-" + kind, "FILE", section, key, self.pick(samples[kind])])


def ascii_only(text):
    return bytes(b for b in text if b < 0x80) if isinstance(text, bytes) else text


def generate(seed):
    g = Generator(seed)
    data, names = g.file()
    case = Case(seed, data, names=names)
    for _ in range(g.r.randint(1, 5)):
        case.commands.append(g.command(names))
    if data.startswith(b"\xff\xfe"):
        # A Unicode file holds characters, which each build takes from texts in its own code
        # page: bytes of code page 1251 are no UTF-8 text for the Linux build to store there.
        for command in case.commands:
            command.words = [ascii_only(w) for w in command.words]
            command.stdin = ascii_only(command.stdin)
    return case
