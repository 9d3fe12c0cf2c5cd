# -*- coding: utf-8 -*-
# The Ansible module safeini: settings files changed on many machines through the safeini tool
# of each, so that every change takes the lock that the window, safeini and every program
# linking the library share, and keeps the stored form they read.

DOCUMENTATION = r"""
module: safeini
short_description: Change keys of the settings files that statswitch and safeini share, safely
version_added: "1.0.0"
description:
  - Writes or deletes keys of an INI settings file such as the C(cnf.ini) that the statistics
    switch of the ЗЕЛВАРС database product lives in, through the C(safeini) tool of the managed
    host.
  - Every read and write takes the machine-wide lock that the window, C(safeini) and every
    program linking the safeini library take, so that hosts, tasks and programs writing one file
    at once lose none of each other's keys.
  - Values of any length and with line breaks are kept, spread over companion keys
    (C(KEY__$Count), C(KEY__$Hash), C(KEY__$Line2), ...) exactly as C(safeini set) stores them;
    a deleted key takes its companion keys with it.
  - A key is written only when the text the file would hold differs from the text it holds, so
    a second run reports no change.
  - Lines, keys and comments the task does not change keep their bytes.
author: the statswitch developers
requirements:
  - the C(safeini) tool (Debian package C(statswitch)) on the managed host
options:
  path:
    description:
      - The settings file.
      - The lock is named after the path as written, as every user of the file names it, so
        give it as the other programs do; it is used exactly as given, without C(~) or variable
        expansion.
      - Without it, the C(cnf.ini) of the Windows directory, found as the window finds it, in
        the environment of the module on the managed host (the directory named by C(WINDIR)
        when that is set and not empty, else C(/etc)).
    type: str
  section:
    description:
      - The section of the keys.
    type: str
    required: true
  key:
    description:
      - The key to write or delete.
      - Names the file cannot hold fail the task with the reason, and nothing is written.
    type: str
  value:
    description:
      - The value of C(key) when C(state=present). An empty text is a value.
      - Line breaks are kept; the file, and C(safeini get), give them back as CR LF.
      - Numbers are taken as their text; a boolean is refused (quote it).
    type: raw
  values:
    description:
      - Several keys of C(section) and their values, written in one step as C(safeini merge)
        writes them, under one lock and in one replacement of the file, so that a reader sees
        all of the changes or none. Only the keys whose text would change are written.
      - A value with a line break, and a key that would read as something else in the lines
        C(safeini merge) reads (a name with a line break or C(=), or beginning with C(#), C(;)
        or C([)), are refused, and nothing is written. Write such a key alone with C(key) and
        C(value).
    type: dict
  type:
    description:
      - How C(value) and the values of C(values) are read and stored. C(string) stores the text
        as it is; the others store the value in the fixed text form of the settings-file unit,
        whatever the regional settings of the host.
      - C(int), a 32-bit integer in decimal (C(007) is stored as C(7)); C(float), the general
        number form with 15 significant digits (C(0.1), C(1E-5), C(1E15)); C(date),
        C(dd.mm.yyyy) (C(5.3.2024) is stored as C(05.03.2024)); C(time), C(hh:nn:ss.zzz);
        C(datetime), C(dd.mm.yyyy hh:nn:ss.zzz), the time left out at midnight.
      - A value that does not read as its type fails the task with the reason, and nothing is
        written.
    type: str
    choices: [string, int, float, date, time, datetime]
    default: string
  state:
    description:
      - C(present) writes C(value) or C(values); C(absent) deletes C(key) with its companion
        keys (C(value) is then not used).
    type: str
    choices: [present, absent]
    default: present
  existing:
    description:
      - Change only keys that the file holds already; the others are left out (C(missing_keys))
        and not created.
    type: bool
    default: false
  executable:
    description:
      - The C(safeini) program to run, for instance one built in a source tree. Without it,
        C(safeini) is looked for on the C(PATH).
    type: path
notes:
  - Supports check mode (nothing is written, C(changed) says what would change) and diff mode
    (the text before and after of every key that changes).
  - Failures of the file (one that cannot be written, a name it cannot hold, a value it cannot
    keep) fail the task with the message of the settings-file unit, which names every layer the
    failure passed (for example
    C(TSafeIniFile.WriteString -> Permission denied -> Unable to write to /etc/cnf.ini)).
  - The module runs C(safeini) with argument lists, never through a shell, with C(--) before
    paths, names and values; the values it writes reach it on its standard input.
"""

EXAMPLES = r"""
- name: Switch the statistics pass off on the database hosts
  safeini:
    section: ABD
    key: Recompute
    value: "0"
    type: int

- name: Switch it off, and note the day, in one step, only where the product is set up
  safeini:
    section: ABD
    values:
      Recompute: "0"
      Changed: "15.12.2026"
    existing: true

- name: Keep a long text with its line breaks
  safeini:
    path: /srv/product/notes.ini
    section: Log
    key: Boot
    value: "{{ lookup('file', 'boot.log') }}"

- name: Remove it with its companion keys
  safeini:
    path: /srv/product/notes.ini
    section: Log
    key: Boot
    state: absent
"""

RETURN = r"""
path:
  description: The settings file.
  returned: always
  type: str
  sample: /etc/cnf.ini
changed_keys:
  description: The keys written or deleted, or that would be in check mode.
  returned: always
  type: list
  elements: str
  sample: [Recompute]
missing_keys:
  description: The keys left out because the file does not hold them and C(existing) is set.
  returned: always
  type: list
  elements: str
  sample: []
"""

import os
import subprocess

from ansible.module_utils.basic import AnsibleModule

# How the settings-file unit stores a line break; a value read back has CR LF in each place.
LINE_BREAK_TOKEN = "<@\\n@>"
# The default asked of a key: no key gives back a bare line feed (its line breaks come back as
# CR LF), so this text comes back only when the key is absent.
ABSENT = "\n"


def default_path():
    """The window's settings file: the lock is named after the path's text, so the text is made
    exactly as the window makes it, the directory without the separators behind it, except the
    root's, then a separator and the name."""
    directory = os.environ.get("WINDIR") or "/etc"
    while len(directory) > 1 and directory.endswith("/"):
        directory = directory[:-1]
    return directory + "/cnf.ini"


class SafeIniFailed(Exception):
    """A command of safeini failed; the message is the one it gave."""


class SafeIni:
    """The safeini tool, run with argument lists; every word after "--" is an argument, so a
    path or value beginning with "-" stays one."""

    def __init__(self, executable, path):
        self.executable = executable
        self.path = path

    def run(self, command, *args, options=(), data=""):
        # Standard input is always a pipe, so that no command reads the module's own.
        try:
            done = subprocess.run([self.executable, command, *options, "--", *args],
                                  input=data.encode("utf-8", "surrogateescape"),
                                  capture_output=True, check=False)
        except OSError as error:
            raise SafeIniFailed("Unable to run %s: %s" % (self.executable, error.strerror))
        if done.returncode != 0:
            # A wrong command line (status 2) is followed by the usage, which says nothing here.
            message = done.stderr.decode("utf-8", "replace").split("\n\n")[0].strip()
            raise SafeIniFailed(message or "safeini %s failed with status %d"
                                % (command, done.returncode))
        text = done.stdout.decode("utf-8", "surrogateescape")
        return text[:-1] if text.endswith("\n") else text

    def read(self, section, key):
        """The key's text as the file gives it back, or None when the key is absent."""
        text = self.run("get", self.path, section, key, ABSENT)
        return None if text == ABSENT else text

    def stored_text(self, value_type, value):
        """The text that writing the value leaves in the file, as the file gives it back."""
        if value_type == "string":
            # CRs are dropped and line feeds stored as the token, which reads back as CR LF,
            # wherever it came from.
            stored = value.replace("\r", "").replace("\n", LINE_BREAK_TOKEN)
            return stored.replace(LINE_BREAK_TOKEN, "\r\n")
        # A typed read prints its default in the written form and reads it as a value is read;
        # /dev/null holds no key, so the default is what comes back.
        return self.run("get-" + value_type, "/dev/null", "Form", "Value", value)

    def write(self, section, key, text):
        self.run("set", self.path, section, key, "-", data=text)

    def write_all(self, section, texts, existing):
        lines = "".join('%s="%s"\n' % (key, text) for key, text in texts.items())
        options = ["--existing"] if existing else []
        self.run("merge", self.path, section, options=options, data=lines)

    def delete(self, section, key):
        self.run("delete", self.path, section, key)


def value_text(module, name, value):
    """A value as the text to store: numbers as written, anything else refused."""
    if isinstance(value, str):
        return value
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return str(value)
    module.fail_json(msg="%s must be a text or a number, not %s; quote it"
                         % (name, type(value).__name__))


def check_mergeable(module, key, text):
    """Refuses a key or text that the lines merge reads would not carry as given."""
    name = key.strip(" \t\v\f")
    if any(c in key for c in "\r\n=") or name[:1] in ("#", ";", "["):
        module.fail_json(msg='values: the key "%s" cannot stand in the lines safeini merge reads; '
                             "write it with key and value" % key)
    if "\r" in text or "\n" in text:
        module.fail_json(msg='values: the value of "%s" holds a line break, which the lines '
                             "safeini merge reads cannot carry; write it with key and value" % key)


def shown(text):
    return "" if text is None else text.replace("\r\n", "\n") + "\n"


def key_diff(path, section, key, before, after):
    header = "%s [%s] %s" % (path, section, key)
    return {
        "before_header": header + (" (absent)" if before is None else ""),
        "after_header": header + (" (absent)" if after is None else ""),
        "before": shown(before),
        "after": shown(after),
    }


def wanted_texts(module, tool):
    """Each key to write and the text the file should give back for it, which is also the text
    written: writing it stores what writing the value itself would."""
    params = module.params
    if params["values"] is None:
        values = {params["key"]: value_text(module, "value", params["value"])}
    else:
        values = {str(key): value_text(module, "the value of %s" % key, value)
                  for key, value in params["values"].items()}
    # Every value is read in its type before anything is read from or written to the file.
    texts = {key: tool.stored_text(params["type"], value) for key, value in values.items()}
    if params["values"] is not None:
        for key, text in texts.items():
            check_mergeable(module, key, text)
    return texts


def plan(module, tool):
    """Each key to change with its text before and after (None: absent), and the keys left out."""
    params = module.params
    section = params["section"]
    if params["state"] == "absent":
        wanted = {params["key"]: None}
    else:
        wanted = wanted_texts(module, tool)
    changes, missing = {}, []
    for key, after in wanted.items():
        before = tool.read(section, key)
        if before is None and after is not None and params["existing"]:
            missing.append(key)
        elif before != after:
            changes[key] = (before, after)
    return changes, missing


def apply(module, tool, changes):
    params = module.params
    section = params["section"]
    if params["state"] == "absent":
        for key in changes:
            tool.delete(section, key)
    elif params["values"] is None:
        for key, (_, after) in changes.items():
            tool.write(section, key, after)
    else:
        texts = {key: after for key, (_, after) in changes.items()}
        tool.write_all(section, texts, params["existing"])


def main():
    module = AnsibleModule(
        argument_spec=dict(
            path=dict(type="str"),
            section=dict(type="str", required=True),
            key=dict(type="str", no_log=False),
            value=dict(type="raw"),
            values=dict(type="dict"),
            type=dict(type="str", default="string",
                      choices=["string", "int", "float", "date", "time", "datetime"]),
            state=dict(type="str", default="present", choices=["present", "absent"]),
            existing=dict(type="bool", default=False),
            executable=dict(type="path"),
        ),
        required_one_of=[("key", "values")],
        mutually_exclusive=[("key", "values"), ("value", "values")],
        required_if=[("state", "absent", ("key",)),
                     ("state", "present", ("value", "values"), True)],
        supports_check_mode=True,
    )
    path = module.params["path"] if module.params["path"] is not None else default_path()
    executable = module.params["executable"] or module.get_bin_path("safeini", required=True)
    tool = SafeIni(executable, path)
    try:
        changes, missing = plan(module, tool)
        if changes and not module.check_mode:
            apply(module, tool, changes)
    except SafeIniFailed as error:
        module.fail_json(msg=str(error), path=path)
    result = dict(changed=bool(changes), path=path, changed_keys=list(changes),
                  missing_keys=missing)
    if module._diff:
        section = module.params["section"]
        result["diff"] = [key_diff(path, section, key, before, after)
                          for key, (before, after) in changes.items()]
    module.exit_json(**result)


if __name__ == "__main__":
    main()
