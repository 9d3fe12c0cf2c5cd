"""A fleet of Ansible hosts on this machine: local connections, a settings file of each host's
own and one file they all share, and playbooks run on all of them at once (one fork per host),
each run handing back every task's result on every host (the callback in callback/)."""
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_TREE = os.path.dirname(os.path.dirname(HERE))
MODULE_DIR = os.path.join(SOURCE_TREE, "ansible")


class Run:
    """One playbook run: its results by task name, per-host totals and wall-clock seconds."""

    def __init__(self, report, seconds):
        self.tasks = report["tasks"]
        self.stats = report["stats"]
        self.seconds = seconds

    def results(self, task):
        """Each host's result of the task of that name."""
        for entry in self.tasks:
            if entry["name"] == task:
                return entry["hosts"]
        raise AssertionError("no task %r ran; tasks: %s" % (task, [t["name"] for t in self.tasks]))

    def changed_hosts(self):
        return sorted(host for host, totals in self.stats.items() if totals["changed"])

    def failed_hosts(self):
        return sorted(host for host, totals in self.stats.items()
                      if totals["failures"] or totals["unreachable"])


class Fleet:
    def __init__(self, work, size, group="database"):
        self.work = work
        self.hosts = ["host%02d" % n for n in range(1, size + 1)]
        self.shared_file = os.path.join(work, "shared.ini")
        for host in self.hosts:
            os.makedirs(os.path.dirname(self.settings_file(host)), exist_ok=True)
        self.temp = os.path.join(work, "ansible-tmp")
        inventory = {group: {
            "hosts": {host: {"settings_file": self.settings_file(host)} for host in self.hosts},
            "vars": {
                "ansible_connection": "local",
                # The modules run in the Python that runs ansible-playbook: no discovery.
                "ansible_python_interpreter": "{{ ansible_playbook_python }}",
                "shared_file": self.shared_file,
            },
        }}
        self.inventory = os.path.join(work, "inventory.json")
        with open(self.inventory, "w") as out:
            json.dump(inventory, out)

    def settings_file(self, host):
        return os.path.join(self.work, host, "cnf.ini")

    def play(self, playbook, *options, extra_vars=None):
        """Runs the playbook on every host at once and returns the Run."""
        command = ["ansible-playbook", "-i", self.inventory, "-f", str(len(self.hosts)), playbook,
                   *options]
        if extra_vars is not None:
            # Through a file: values may be long and hold any character.
            path = os.path.join(self.work, "extra-vars.json")
            with open(path, "w") as out:
                json.dump(extra_vars, out)
            command += ["-e", "@" + path]
        env = dict(os.environ,
                   ANSIBLE_LIBRARY=MODULE_DIR,
                   ANSIBLE_CALLBACK_PLUGINS=os.path.join(HERE, "callback"),
                   ANSIBLE_STDOUT_CALLBACK="results",
                   ANSIBLE_LOCAL_TEMP=self.temp,
                   ANSIBLE_REMOTE_TEMP=self.temp,
                   ANSIBLE_HOME=os.path.join(self.work, "ansible-home"),
                   ANSIBLE_NOCOLOR="1",
                   # The module goes to its Python through a pipe instead of a file written,
                   # made executable and removed again: three processes fewer per host and task.
                   ANSIBLE_PIPELINING="1",
                   ANSIBLE_DEPRECATION_WARNINGS="false")
        start = time.monotonic()
        done = subprocess.run(command, cwd=self.work, env=env, capture_output=True, text=True)
        seconds = time.monotonic() - start
        try:
            report = json.loads(done.stdout)
        except ValueError:
            sys.stderr.write(done.stdout + done.stderr)
            raise AssertionError("ansible-playbook %s gave no report (status %d)"
                                 % (playbook, done.returncode))
        print("%s %s: %.1f s" % (os.path.basename(playbook), " ".join(options), seconds))
        return Run(report, seconds)
