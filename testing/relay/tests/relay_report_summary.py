"""report-summary: the sites of each posted report with the messages relevant after it, kept
across the reports read, their actions and results, and what it says when it cannot know a set.

The reports are those the real agent posted to the relay, kept in tests/data/agent-reports with
the script that made them (make-reports.sh): report 6, the first, a full report of difference
lines only ("+1 +2 +3"); report 7, a partial one of "-3" and action 200's result (exit 3); report
10, a full refresh of absolute lines ("=1 =2 !3"). Those in tests/data/refused-reports were posted by
the real agent on the main job's deployment to a relay that refused them (made by the same script
with --refused): report 8, answered 200 with ridezevi status 0, and report 9, answered 500 by a
fault; the first lists messages 1 2 3 relevant, the second carries action 100's result."""

import json
import os
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

from tests import support

SUMMARY = os.path.join(os.path.dirname(support.ZELRELAY), "report-summary")
REPORTS = os.path.join(support.HERE, "data", "agent-reports")
REFUSED = os.path.join(support.HERE, "data", "refused-reports")

SITE = "site actionsite version 1 (Dravin)"


def agent_records(folder=REPORTS):
    """The relay's log records of the real reports and registrations, by request number."""
    with open(os.path.join(folder, "state.log"), encoding="utf-8") as log:
        return {record["number"]: record for record in map(json.loads, log)}


# The answer of a post the relay took.
TAKEN = {"status": 200, "fault": "",
         "reply_head": "HTTP/1.0 200 OK\r\nx-tarnel-ridezevi-status: 1\r\nContent-Length: 17"}


def lost(number):
    """A report the relay took but whose body it did not keep."""
    return dict(TAKEN, event="request", number=number, path="/cgi-bin/vavoravozovu/PostResults.exe")


def answered(record, head=None, **changes):
    """A real record with its answer changed: `head` replaces the ridezevi status line of the reply
    head ("" drops it), `changes` the record's other fields."""
    changed = dict(record, **changes)
    if head is not None:
        lines = [line for line in record["reply_head"].split("\r\n")
                 if not line.lower().startswith("x-tarnel-ridezevi-status:")]
        changed["reply_head"] = "\r\n".join(lines[:1] + ([head] if head else []) + lines[1:])
    return changed


# (what, the log's records: request numbers of the real ones or made records, the site lines)
SEQUENCES = [
    ("a partial report of difference lines with no earlier state",
     [7], [f"report 7: {SITE}: relevant none known "
           "(set incomplete: difference lines with no earlier state of this site)"]),
    ("an unreadable report leaves every set incomplete, until a full report",
     [6, lost(8), 7, 10], [f"report 6: {SITE}: relevant 1 2 3",
                           f"report 7: {SITE}: relevant 1 2 (set incomplete: report 8 was not "
                           "readable)",
                           f"report 10: {SITE}: relevant 1 2"]),
    ("a site first seen after an unreadable report is incomplete too",
     [lost(5), 7], [f"report 7: {SITE}: relevant none known "
                    "(set incomplete: report 5 was not readable)"]),
    ("a full report starts its sites anew, also from difference lines",
     [10, 6], [f"report 10: {SITE}: relevant 1 2", f"report 6: {SITE}: relevant 1 2 3"]),
]


EPOCH = "ActionSiteEpoch: Mon, 01 Jan 2024 12:00:00 +0000\r\n"


def report(number, *sections, start=2, epoch=EPOCH):
    """A made report of `sections` ((headers text, lines)) whose sequence range starts at
    `start`; a fast query's report has no `epoch` line."""
    text = (f"ResultsMessageVersion: 1.4\r\nComputerID: 12345\r\n{epoch}"
            f"ReportSequenceRangeStart: {start}\r\nReportSequenceRangeEnd: {number}\r\n\r\n")
    for headers, lines in sections:
        text += "===\r\n" + headers + "\r\n" + "".join(line + "\r\n" for line in lines)
    return (text + "===\r\n").encode("utf-8", "surrogateescape")


class ReportSummaryTest(unittest.TestCase):
    def setUp(self):
        self._work = tempfile.TemporaryDirectory(prefix="report-summary-")
        self.work = self._work.name
        self.real = agent_records()
        shutil.copytree(os.path.join(REPORTS, "state.log.bodies"),
                        os.path.join(self.work, "state.log.bodies"))

    def tearDown(self):
        self._work.cleanup()

    def body(self, number, data):
        """A made record whose body is `data`."""
        name = os.path.join(self.work, f"{number}.made")
        with open(name, "wb") as out:
            out.write(data)
        return dict(TAKEN, event="request", number=number,
                    path="/cgi-bin/vavoravozovu/PostResults.exe", body_file=name)

    def write_log(self, records):
        log = os.path.join(self.work, "state.log")
        with open(log, "w", encoding="utf-8") as out:
            for record in records:
                out.write(json.dumps(self.real[record] if isinstance(record, int) else record) +
                          "\n")
            out.write("not json\n")
        return log

    def summary_of(self, records):
        done = subprocess.run([support.PYTHON, SUMMARY, self.write_log(records)],
                              capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.decode("utf-8").splitlines()

    def test_the_agents_reports_in_the_order_it_posted_them(self):
        self.assertEqual(self.summary_of(sorted(self.real)), [
            f"report 6: {SITE}: relevant 1 2 3",
            "report 6: action 200 Running",
            "report 6: site actionsite version 1 (RetrievedProperties): 0 result lines",
            f"report 7: {SITE}: relevant 1 2",
            "report 7: action 200 Executed (exit 3)",
            f"report 10: {SITE}: relevant 1 2",
            "report 10: action 200 Executed (exit 3)",
            "report 10: site actionsite version 1 (RetrievedProperties): 0 result lines"])

    def test_what_is_known_of_a_set_after_reports_missed_or_unreadable(self):
        for what, records, expected in SEQUENCES:
            with self.subTest(what):
                lines = [line for line in self.summary_of(records) if "(Dravin)" in line]
                self.assertEqual(lines, expected)

    def test_each_line_sets_its_own_message_in_a_section_of_both_kinds(self):
        site_a = "SiteName: site-a\r\nSiteVersion: 5\r\nSiteType: Dravin\r\n"
        lines = self.summary_of([
            6,
            self.body(20, report(20, (site_a, ["+7", "=8", "=9", "!10"]), start=0)),
            self.body(21, report(21, (site_a, ["-7", "=10", "+11", "!9", "=", "+x", "12"]))),
            7])
        self.assertEqual([line for line in lines if "(Dravin)" in line], [
            f"report 6: {SITE}: relevant 1 2 3",
            # A full report of another site starts the computer's sites anew.
            "report 20: site site-a version 5 (Dravin): relevant 7 8 9",
            "report 21: site site-a version 5 (Dravin): relevant 8 10 11",
            # That full report names no message of the action site: none is relevant there.
            f"report 7: {SITE}: relevant none"])

    def test_queries_results_and_unreadable_bodies(self):
        query = "SiteName: Query\r\nSiteVersion: 1\r\nSiteType: Questions\r\nDravinContext: 7\r\n"
        analysis = ("SiteName: actionsite\r\nSiteVersion: 1\r\nSiteType: Questions\r\n"
                    "DravinContext: 31\r\n")
        lines = self.summary_of([
            6,
            # A fast query's report, whose range starts at 0 too, is no full report.
            self.body(29, report(29, (query, ["1i: string"]), start=0, epoch="")),
            7,
            self.body(30, report(30, (query, ["1i: string", "1: 2", "2e: bad"]), (query, []),
                                 (analysis, ["4: one"]))),
            self.body(31, b"\xff\xfe\x00encrypted"),
            self.body(32, b"##SE001\x00" + b"\x30\x80" * 8),
            lost(33)])
        skipped = ("report 6", "report 7: action")
        self.assertEqual([line for line in lines if not line.startswith(skipped)], [
            "report 29: query 7: 1i: string",
            f"report 7: {SITE}: relevant 1 2",
            "report 30: query 7: 1i: string | 1: 2 | 2e: bad",
            "report 30: query 7: no answers",
            "report 30: site actionsite version 1 (analysis 31): 1 result line",
            "report 31: no readable body (kept encrypted or not kept)",
            "report 32: no readable body (kept encrypted or not kept)",
            "report 33: no readable body (kept encrypted or not kept)"])

    def test_reports_the_relay_refused_print_no_sections(self):
        # As the real agent posted them to a relay that refused every one: nothing of what they
        # list is taken, so no line reads as a report of the relay's.
        refused = agent_records(REFUSED)
        shutil.copytree(os.path.join(REFUSED, "state.log.bodies"),
                        os.path.join(self.work, "refused", "state.log.bodies"))
        log = os.path.join(self.work, "refused", "state.log")
        with open(log, "w", encoding="utf-8") as out:
            out.writelines(json.dumps(record) + "\n" for record in refused.values())
        done = subprocess.run([support.PYTHON, SUMMARY, log], capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.decode("utf-8").splitlines(), [
            "report 8: refused (status 200, ridezevi 0)",
            "report 9: refused (status 500, ridezevi none, fault status)"])

    def test_a_post_counts_only_when_the_agent_took_it_for_a_success(self):
        # (what, report 7 as answered, its lines): it would make message 3 not relevant, and
        # report 11, which follows it, makes 4 relevant.
        taken = self.real[7]
        cases = [
            ("taken", taken, [f"report 7: {SITE}: relevant 1 2",
                              "report 7: action 200 Executed (exit 3)",
                              f"report 11: {SITE}: relevant 1 2 4"]),
            ("ridezevi status 0", answered(taken, "x-tarnel-ridezevi-status: 0"),
             ["report 7: refused (status 200, ridezevi 0)", f"report 11: {SITE}: relevant 1 2 3 4"]),
            ("ridezevi status 2", answered(taken, "x-tarnel-ridezevi-status: 2"),
             ["report 7: refused (status 200, ridezevi 2)", f"report 11: {SITE}: relevant 1 2 3 4"]),
            ("no ridezevi status", answered(taken, ""),
             ["report 7: refused (status 200, ridezevi none)",
              f"report 11: {SITE}: relevant 1 2 3 4"]),
            ("status 404", answered(taken, status=404),
             ["report 7: refused (status 404, ridezevi 1)", f"report 11: {SITE}: relevant 1 2 3 4"]),
            ("no status logged", answered(taken, status=None),
             ["report 7: refused (status none, ridezevi 1)", f"report 11: {SITE}: relevant 1 2 3 4"]),
            ("a fault that breaks the answer", answered(taken, fault="reset-head"),
             ["report 7: refused (status 200, ridezevi 1, fault reset-head)",
              f"report 11: {SITE}: relevant 1 2 3 4"]),
        ]
        # A fault that leaves a whole answer: the agent may have taken it or not, and its action
        # line says so too.
        for fault in ("tamper", "delay-head", "trickle"):
            why = f"set incomplete: report 7 may not have been taken (fault {fault} on its answer)"
            cases.append((f"fault {fault}", answered(taken, fault=fault),
                          [f"report 7: {SITE}: relevant 1 2 ({why})",
                           "report 7: action 200 Executed (exit 3) (post may not have been taken: "
                           f"fault {fault} on its answer)",
                           f"report 11: {SITE}: relevant 1 2 4 ({why})"]))
        site = "SiteName: actionsite\r\nSiteVersion: 1\r\nSiteType: Dravin\r\n"
        following = self.body(11, report(11, (site, ["+4"])))
        for what, record, expected in cases:
            with self.subTest(what):
                lines = self.summary_of([6, record, following])
                self.assertEqual(lines[0], f"report 6: {SITE}: relevant 1 2 3", lines)
                shown = ("report 7: refused", f"report 7: {SITE}", "report 7: action",
                         f"report 11: {SITE}")
                self.assertEqual([line for line in lines if line.startswith(shown)], expected)
                if "refused" in expected[0]:
                    # Nothing else of the refused report: no action line, no results.
                    self.assertEqual([line for line in lines if line.startswith("report 7")],
                                     expected[:1])

    def test_an_ambiguous_post_meets_no_milestone_of_the_check(self):
        # The real agent's posts of the main job's deployment: report 8 lists messages 1 2 3,
        # report 9 carries action 100's result, both answered as a success but through a fault
        # that leaves the agent's take unknown. The check mode meets a report milestone by a
        # line that ends with its text; none may, and each line says why.
        refused = agent_records(REFUSED)
        shutil.copytree(os.path.join(REFUSED, "state.log.bodies"),
                        os.path.join(self.work, "state.log.bodies"), dirs_exist_ok=True)
        milestones = ("(Dravin): relevant 1 2 3", "action 100 Executed (exit 0)")
        for fault in ("tamper", "delay-head"):
            with self.subTest(fault):
                lines = self.summary_of([
                    answered(refused[number], "x-tarnel-ridezevi-status: 1", status=200,
                             fault=fault) for number in (8, 9)])
                self.assertIn("report 9: action 100 Executed (exit 0) (post may not have been "
                              f"taken: fault {fault} on its answer)", lines)
                self.assertEqual([line for line in lines if line.endswith(milestones)], [])
                # Taken, the same posts meet both.
                taken = self.summary_of([
                    answered(refused[number], "x-tarnel-ridezevi-status: 1", status=200,
                             fault=None) for number in (8, 9)])
                for milestone in milestones:
                    self.assertTrue(any(line.endswith(milestone) for line in taken), taken)
        # A fast query's answers and result lines of such a post say so as well.
        query = "SiteName: Query\r\nSiteVersion: 1\r\nSiteType: Questions\r\nDravinContext: 7\r\n"
        analysis = ("SiteName: actionsite\r\nSiteVersion: 1\r\nSiteType: Questions\r\n"
                    "DravinContext: 31\r\n")
        made = dict(self.body(30, report(30, (query, ["1i: string"]), (analysis, ["4: one"]))),
                    fault="tamper")
        doubt = " (post may not have been taken: fault tamper on its answer)"
        self.assertEqual(self.summary_of([made]), [
            "report 30: query 7: 1i: string" + doubt,
            "report 30: site actionsite version 1 (analysis 31): 1 result line" + doubt])

    def test_a_site_name_that_is_not_utf8_is_shown_by_its_bytes(self):
        site = "SiteName: site-\udcff\r\nSiteVersion: 1\r\nSiteType: Dravin\r\n"
        lines = self.summary_of([self.body(40, report(40, (site, ["+1"]), start=0))])
        self.assertEqual(lines, ["report 40: site site-\\xff version 1 (Dravin): relevant 1"])

    def test_following_the_log_prints_each_report_as_it_comes(self):
        log = self.write_log([6])
        follower = subprocess.Popen([support.PYTHON, SUMMARY, "--follow", log],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(follower.stdout.close)
        self.addCleanup(follower.wait)
        self.addCleanup(follower.kill)
        # A line that never comes ends the follower, and so the read waiting for it.
        deadline = threading.Timer(60, follower.kill)
        deadline.start()
        self.addCleanup(deadline.cancel)
        self.assertEqual(follower.stdout.readline().decode("utf-8"),
                         f"report 6: {SITE}: relevant 1 2 3\n")
        time.sleep(0.3)
        with open(log, "a", encoding="utf-8") as out:
            out.write(json.dumps(self.real[7]) + "\n")
        for _ in range(2):
            follower.stdout.readline()  # report 6's action and results lines
        self.assertEqual(follower.stdout.readline().decode("utf-8"),
                         f"report 7: {SITE}: relevant 1 2\n")


if __name__ == "__main__":
    unittest.main()
