"""The main job's check mode when the agent fails: the script stops every process it started (the
relay above all), names the milestones it missed and exits with 1, whatever status the agent
ended with.

The script runs from a copy of itself in a temporary tree, so that its run folder (build/run of
that tree) is the test's own, on a stand-in build folder: the test CA of this build and an agent
that ends with status 7 as soon as it is started in the service's place. `cmake` and the package
installer are stand-ins too, so nothing is built or installed. It needs root (the script's
namespaces); without it, or without a test CA, the test is skipped with the reason.

Run: python3 -m unittest discover -s scripts/tests (CTest runs it as layer_check_selftest).
"""

import glob
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from script_loader import SCRIPTS, script_path

CHECKOUT = os.path.dirname(SCRIPTS)

# The agent's stand-in: "-setSettings" takes SETTINGS seconds, the service run ends with status 7
# after SERVICE seconds.
AGENT = ("#!/bin/sh\nif [ \"$1\" = -setSettings ]; then sleep {settings}; exit 0; fi\n"
         "sleep {service}\nexit 7\n")

# (what, seconds "-setSettings" takes, seconds the service run takes, the script's locale)
CASES = [
    ("the agent fails at once", 0, 0, "C"),
    ("the agent fails once the script has seen it start", 0, 2, "C.UTF-8"),
    # The script gives up waiting for the agent after half a minute, with the namespace running.
    ("the agent never starts", 600, 0, "C"),
]


# An agent's stand-in that shows every milestone of a working agent in its logs and its file, and
# posts the reports the real agent posted to a relay that refused them (the report summary's
# fixture) to the script's relay, which refuses them too; then it ends with status 7. Run with
# "-setSettings FILE", it notes the run folder (FILE's folder's parent) for the service run.
REFUSED_REPORTS = os.path.join(CHECKOUT, "testing/relay/tests/data/refused-reports")
REPLAYING_AGENT = """#!/usr/bin/python3
import json, os, subprocess, sys, time, urllib.request
note = "/var/opt/ZELClient/stand-in-run"
if sys.argv[1] == "-setSettings":
    open(note, "w").write(os.path.dirname(os.path.dirname(sys.argv[2])))
    sys.exit(0)
run = open(note).read()
relay = os.path.join(run, "../../testing/relay/zelrelay")
state = os.path.join(run, "relay.state")
def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "a") as out:
        out.write(text + "\\n")
logs = "/var/opt/ZELClient/__ZELData/__Global/Logs/20260101.log"
for line in ("Starting client version 10.0.16.61", "Entering Service Loop.",
             "Successful Synchronization with site 'actionsite'"):
    write(logs, line)
subprocess.run(["python3", relay, "ctl", "--state", state, "set", "report-status=0"], check=True,
               stdout=subprocess.DEVNULL)
port = [l.split("=", 1)[1] for l in open(state).read().split() if l.startswith("port=")][0]
folder = "{reports}"
with open(os.path.join(folder, "state.log")) as log:
    for record in map(json.loads, log):
        if record["path"].endswith("PostResults.exe"):
            body = open(os.path.join(folder, record["body_file"]), "rb").read()
            request = urllib.request.Request(
                "http://127.0.0.1:" + port + record["path"], data=body, method="POST",
                headers={{"x-tarnel-ridezevi": "1",
                         "content-type": "application/x-tarnel-ridezevi-report"}})
            urllib.request.urlopen(request, timeout=30).read()
write("/var/opt/ZELClient/debug.log", "(action:100) Download manager finished with this download.")
write("/var/opt/ZELClient/debug.log", "Evaluation of hash ended in 1 ms: the hash is correct.")
write(logs, "(action:100) ending action")
write("/var/opt/ZELDemo/ZELDemo.txt", "written by the demonstration action")
time.sleep(4)
sys.exit(7)
""".format(reports=REFUSED_REPORTS)


def test_ca():
    """The build's test CA: the one CTest names, else one of this checkout's build trees."""
    named = os.environ.get("ZEL_TEST_CA_DIR", "")
    found = [named] if named else sorted(glob.glob(os.path.join(CHECKOUT, "build/*/testing/ca")))
    for folder in found:
        if os.path.isfile(os.path.join(folder, "ca.json")):
            return folder
    return None


def why_not_runnable():
    if os.geteuid() != 0:
        return "the main job's script runs the agent in namespaces, which needs root"
    try:
        done = subprocess.run(["unshare", "--mount", "--pid", "--fork", "true"],
                              capture_output=True, timeout=30)
    except OSError as error:
        return f"unshare cannot run: {error}"
    if done.returncode != 0:
        return f"no private namespaces here: {done.stderr.decode(errors='replace').strip()}"
    if test_ca() is None:
        return "no test CA: ZEL_TEST_CA_DIR names none and no build tree holds one"
    return None


def write_program(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)
    os.chmod(path, 0o755)


def processes_in(folder):
    """The processes whose working folder or command line is in `folder`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            cwd = os.readlink(f"/proc/{entry}/cwd")
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode("utf-8", "replace")
        except OSError:
            continue
        if cwd == folder or cwd.startswith(folder + "/") or folder in command:
            found.append(f"{entry}: {command}")
    return found


class CheckModeStopTest(unittest.TestCase):
    def setUp(self):
        why = why_not_runnable()
        if why:
            self.skipTest(why)
        self._work = tempfile.TemporaryDirectory(prefix="setup-and-run-")
        self.work = os.path.realpath(self._work.name)
        self.addCleanup(self._work.cleanup)
        self.root = os.path.join(self.work, "checkout")
        os.makedirs(os.path.join(self.root, "scripts"))
        shutil.copy(script_path("setup-and-run.sh"), os.path.join(self.root, "scripts"))
        write_program(os.path.join(self.root, "scripts/install-packages.sh"), "#!/bin/sh\n")
        os.symlink(os.path.join(CHECKOUT, "testing"), os.path.join(self.root, "testing"))
        self.stand_ins = os.path.join(self.work, "bin")
        write_program(os.path.join(self.stand_ins, "cmake"), "#!/bin/sh\nexit 0\n")

    def stand_in_build(self, settings, service, agent=None):
        build = os.path.join(self.work, f"build-{settings}-{service}")
        client = os.path.join(build, "agent/client")
        write_program(os.path.join(client, "ZELClient"),
                      agent or AGENT.format(settings=settings, service=service))
        for library in ("libZELcrypto.so", "libZELcryptoFIPS.so"):
            write_program(os.path.join(client, library), "")
        write_program(os.path.join(build, "tools/query/ovk/ovk"), "#!/bin/sh\nexit 0\n")
        os.makedirs(os.path.join(build, "testing"))
        os.symlink(test_ca(), os.path.join(build, "testing/ca"))
        return build

    def left_behind(self):
        """What still runs from the test's folders, once the processes stopped have gone; each
        is then ended by its process id, so that a failing run leaves nothing either."""
        deadline = time.monotonic() + 2
        while True:
            found = processes_in(self.work)
            if not found or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        for process in found:
            try:
                os.kill(int(process.split(":")[0]), signal.SIGKILL)
            except OSError:
                pass
        return found

    def run_check(self, build, locale):
        """The script's exit status, standard output and error. The output goes to files, which a
        process left behind cannot hold open as it would a pipe."""
        environment = dict(os.environ, PATH=self.stand_ins + ":" + os.environ["PATH"],
                           LC_ALL=locale)
        environment.pop("LANG", None)
        streams = os.path.join(build, "streams")
        with open(streams + ".out", "w+b") as out, open(streams + ".err", "w+b") as err:
            script = subprocess.Popen(
                ["bash", os.path.join(self.root, "scripts/setup-and-run.sh"), "--check",
                 "--build-dir", build],
                cwd=self.work, env=environment, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            try:
                status = script.wait(timeout=240)
            except subprocess.TimeoutExpired:
                script.kill()
                status = script.wait()
            out.seek(0)
            err.seek(0)
            return (status, out.read().decode("utf-8", "replace"),
                    err.read().decode("utf-8", "replace"))

    def test_a_failing_agent_leaves_nothing_running_and_the_status_is_1(self):
        for what, settings, service, locale in CASES:
            with self.subTest(what):
                status, out, err = self.run_check(self.stand_in_build(settings, service), locale)
                self.assertEqual(self.left_behind(), [], out + err)
                self.assertEqual(status, 1, out + err)
                self.assertIn("relay on http://127.0.0.1:", out, err)
                self.assertIn("check failed", err, out)
                # The missed milestones are named, from the first one on.
                for milestone in ("Starting client version", "Entering Service Loop.",
                                  "action 100 Executed (exit 0)"):
                    self.assertIn("  " + milestone, err.splitlines(), out + err)
                self.assertIn("stopped; the agent's folders are in " +
                              os.path.join(self.root, "build/run"), out, err)

    def test_a_relay_that_refuses_every_report_fails_the_check_at_its_first_report(self):
        # Every other milestone shows; the reports the relay refused are not taken for its own.
        for locale in ("C", "C.UTF-8"):
            with self.subTest(locale):
                build = self.stand_in_build(f"refused-{locale}", 0, REPLAYING_AGENT)
                status, out, err = self.run_check(build, locale)
                self.assertEqual(self.left_behind(), [], out + err)
                self.assertEqual(status, 1, out + err)
                self.assertIn("milestone 3 ", out, err)
                self.assertNotIn("milestone 4 ", out, err)
                self.assertIn("the relay refused every report the agent posted (2), so the "
                              "milestone \"(Dravin): relevant 1 2 3\" was not seen", err, out)
                # Named first among those missed, the report of action 100 among them.
                missed = [line for line in err.splitlines() if line.startswith("  ")]
                self.assertEqual(missed[:1], ["  (Dravin): relevant 1 2 3"], err)
                self.assertIn("  action 100 Executed (exit 0)", missed, err)
                # The relay's reports as the summary reads them: refused, with no sections.
                self.assertIn("report 1: refused (status 200, ridezevi 0)\n"
                              "report 2: refused (status 200, ridezevi 0)\n", err, out)
                self.assertEqual([line for line in err.splitlines()
                                  if line.startswith("report ") and "refused" not in line], [], err)


if __name__ == "__main__":
    unittest.main()
