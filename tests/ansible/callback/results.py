# An Ansible output callback for programs that run playbooks: prints, once the run is over, one
# JSON object with every task's result on every host and the run's per-host totals, so that a
# test reads what happened instead of parsing text meant for people.
import json

from ansible.module_utils.common.json import AnsibleJSONEncoder
from ansible.plugins.callback import CallbackBase
from ansible.vars.clean import module_response_deepcopy, strip_internal_keys

DOCUMENTATION = r"""
name: results
type: stdout
short_description: every task's result on every host, as one JSON object
description:
  - Prints, at the end of the run, an object whose C(tasks) lists each task's C(name) and C(hosts),
    its result on each host (with C(outcome) set to ok, failed, skipped or unreachable), and whose
    C(stats) holds each host's totals.
"""


class CallbackModule(CallbackBase):
    CALLBACK_VERSION = 2.0
    CALLBACK_TYPE = "stdout"
    CALLBACK_NAME = "results"

    def __init__(self):
        super().__init__()
        self.tasks = []

    def v2_playbook_on_task_start(self, task, is_conditional):
        self.tasks.append({"name": task.get_name(), "hosts": {}})

    def record(self, result, outcome):
        kept = strip_internal_keys(module_response_deepcopy(result._result))
        self.tasks[-1]["hosts"][result._host.get_name()] = dict(kept, outcome=outcome)

    def v2_runner_on_ok(self, result):
        self.record(result, "ok")

    def v2_runner_on_failed(self, result, ignore_errors=False):
        self.record(result, "failed")

    def v2_runner_on_skipped(self, result):
        self.record(result, "skipped")

    def v2_runner_on_unreachable(self, result):
        self.record(result, "unreachable")

    def v2_playbook_on_stats(self, stats):
        totals = {host: stats.summarize(host) for host in sorted(stats.processed)}
        report = {"tasks": self.tasks, "stats": totals}
        self._display.display(json.dumps(report, cls=AnsibleJSONEncoder))
