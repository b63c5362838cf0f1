"""The hot-function list's reading of a callgrind profile (the functions of one program with a
cost, in the order of their first cost, across the profile's compressed names) and the order in
which it lays out the functions that ovk and the agent ran, with their unlikely parts.

Run: python3 -m unittest discover -s scripts/tests (CTest runs it as layer_check_selftest).
"""

import os
import tempfile
import unittest

from script_loader import load_script

hot_functions = load_script("hot-functions.py", "hot_functions")

# Names are given once with their number and referred to by the number alone afterwards; "cob"
# and "cfn" name a callee, whose costs are those of the "calls" line after them; "'2" marks a
# level of recursion; code without a symbol is named by its address, valgrind's own frames in
# words.
PROFILE = """\
version: 1
creator: callgrind-3.19.0
events: Ir
ob=(1) /opt/ZELClient/bin/ovk
fl=(1) a.cpp
fn=(1) _Z5firstv
3 10
cob=(2) /usr/lib/x86_64-linux-gnu/libc.so.6
cfn=(2) strlen
calls=1 0
3 5
fn=(3) _Z6secondv'2
4 1
ob=(2)
fn=(2)
1 7
fn=(4) _Z8libraryv
1 2
ob=(1)
fn=(5) 0x00000000004f03b0
1 1
fn=(9) (below main)
1 1
fn=(6) _Z5thirdv
+2 3
fn=(1)
5 1
fn=(3)
4 1
fn=(7) _Z6secondv
1 1
fn=(8) _Z7unusedv
"""


class ExecutedFunctions(unittest.TestCase):
    def test_the_programs_functions_in_the_order_of_their_first_cost(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "profile")
            with open(path, "w") as out:
                out.write(PROFILE)
            self.assertEqual(hot_functions.executed_functions(path, "ovk"),
                             ["_Z5firstv", "_Z6secondv", "_Z5thirdv"])
            self.assertEqual(hot_functions.executed_functions(path, "libc.so.6"),
                             ["strlen", "_Z8libraryv"])
            self.assertEqual(hot_functions.executed_functions(path, "ZELClient"), [])


class Layout(unittest.TestCase):
    def test_each_program_runs_in_one_stretch(self):
        ovk = {"_Z1ov", "_Z1bv", "_Z2b2v", "_Z2o2v"}
        agent = {"_Z1av", "_Z2b2v", "_Z1bv", "_Z2a2v"}
        order = hot_functions.layout(ovk, agent)
        self.assertEqual(order, ["_Z1ov", "_Z2o2v", "_Z1bv", "_Z2b2v", "_Z1av", "_Z2a2v"])
        for ran in (ovk, agent):
            places = sorted(order.index(name) for name in ran)
            self.assertEqual(places, list(range(places[0], places[0] + len(ran))))


    def test_the_large_sites_own_functions_follow_the_agents(self):
        ovk = {"_Z1ov", "_Z1bv"}
        agent = {"_Z1av", "_Z1bv"}
        large_site = {"_Z1sv", "_Z1av", "_Z1bv", "_Z1ov", "_Z2s2v"}
        order = hot_functions.layout(ovk, agent, large_site)
        self.assertEqual(order, ["_Z1ov", "_Z1bv", "_Z1av", "_Z1sv", "_Z2s2v"])
        # The agent at rest in one stretch, with a large site in one stretch after ovk's own.
        for ran in (agent, large_site - ovk):
            places = sorted(order.index(name) for name in ran)
            self.assertEqual(places, list(range(places[0], places[0] + len(ran))))


class ColdParts(unittest.TestCase):
    def test_the_unlikely_parts_of_the_listed_functions_each_once(self):
        # A constructor and a destructor named in their complete forms, whose unlikely parts
        # carry the base-object names; a function whose part is listed already; one without.
        functions = ["_ZN1AC1Ev", "_ZN1AD1Ev", "_ZN1AC2Ev", "_Z1fv", "_Z1gv", "_Z1gv.cold", "_Z1hv"]
        defined = {"_ZN1AC2Ev.cold", "_ZN1AD2Ev.cold", "_Z1fv.cold", "_Z1gv.cold", "_Z1hv"}
        self.assertEqual(hot_functions.cold_parts(functions, defined),
                         ["_ZN1AC2Ev.cold", "_ZN1AD2Ev.cold", "_Z1fv.cold"])


if __name__ == "__main__":
    unittest.main()
