#!/usr/bin/env python3
"""The raw-open check: every path that is not the agent's own is opened through the file layer.

The file layer (foundation/io: the reading path, the writing path, the folder listing, the walk)
opens so that it cannot block, decides the kind of what it opened on the descriptor and follows a
link only when it is trusted. Everything else that opens a file by itself decides those things on
its own, so each such call in the product's code is listed here: a raw `open`, `openat`,
`fopen`, `opendir`, `fdopendir`, `creat`, `sqlite3_open*` or file stream (`std::ifstream`,
`std::ofstream`, `std::fstream`) outside foundation/io. Tests, benchmarks, fuzz targets and the
test infrastructure (testing/) are left out.

Each one that stays is named in ALLOWED below with the reason it is safe. The check fails on a
call that the list does not name (a new raw open: open it through the file layer, or add it with
its reason), and on an entry that names a call no longer there, so that the list stays short.

Usage: check-raw-opens.py [--source-dir DIR]
Exits with 1 and one line per fault when the check fails.
"""

import argparse
import os
import re
import subprocess
import sys

# The folders whose files are not product code, or are the file layer itself.
LEFT_OUT = ("bench/", "fuzz/", "testing/", "foundation/io/")

CALLS = ("open", "open64", "openat", "openat2", "fopen", "fopen64", "freopen", "opendir",
         "fdopendir", "creat", "creat64")
CALL = re.compile(r"(?P<member>(?:\.|->)\s*)?(?P<scope>\w+::)?(?:::)?\b(?P<name>" +
                  "|".join(CALLS) + r"|sqlite3_open\w*)\s*\(")
STREAM = re.compile(r"\b(?:std::)?(?P<name>(?:basic_)?(?:ifstream|ofstream|fstream))\b")

# The reasons that several entries share.
OWN_FOLDER = "the agent's own file in its storage folders, which only root can write"
OWN_LOG = "the agent's own log in its storage folders, which only root can write"
EXCLUSIVE = ("an exclusive creation (O_CREAT | O_EXCL): it never opens what is already there "
             "and never follows a link at the name")
PROC = "the kernel's process file system, whose entries no user can replace"
SYS = "the kernel's device file system (/sys), whose entries no user can replace"
NULL_DEVICE = "/dev/null, to fill the standard descriptors"
PLATFORM_FIXTURE = ("a file of the platform's own tree (root's, or the test's fixture tree "
                    "under the platform root)")

# (file, call) -> the reasons, one per call of that kind in the file.
ALLOWED = {
    ("agent/actions/downloads/DownloadPluginProcess.cpp", "open"): [
        "the plug-in's result file in the agent's own work folder, written in the child between "
        "fork and exec, where only a plain system call is safe"],
    ("agent/actions/process/JobProcess.cpp", "opendir"): [
        "the process's own /proc/self/fd, listed to close inherited descriptors"],
    ("agent/actions/running/ActiveAction.cpp", "open"): [EXCLUSIVE],
    ("agent/control/instance/ClientPlatform.cpp", "open"): [
        "the agent's lock and marker files in its storage folders, which only root can write"],
    ("agent/control/instance/ClientPlatform.cpp", "opendir"): [OWN_FOLDER],
    ("agent/control/log/AgentLog.cpp", "open"): [OWN_LOG],
    ("agent/control/log/AgentLog.cpp", "opendir"): [OWN_LOG],
    ("agent/control/options/PersistedState.cpp", "open"): [OWN_FOLDER, OWN_FOLDER],
    ("agent/eval/childworker/ChildDescriptors.cpp", "opendir"): [
        "the process's own /proc/self/fd, listed to close inherited descriptors"],
    ("agent/eval/context/InterProcessLock.cpp", "open"): [
        "the agent's lock file in its storage folders (O_NOFOLLOW), which only root can write"],
    ("agent/eval/history/PrivateDatabaseFile.cpp", "open"): [OWN_FOLDER],
    ("agent/main/ProcessStatFiles.cpp", "open"): [
        "the agent's own statistics files, opened O_NOFOLLOW | O_NONBLOCK and checked on the "
        "descriptor", EXCLUSIVE],
    ("agent/main/ProcessStatFiles.cpp", "opendir"): [OWN_FOLDER],
    ("agent/main/ProcessTable.cpp", "opendir"): [PROC],
    ("agent/main/ProcessTable.cpp", "openat"): [PROC],
    ("agent/main/entry/ClientEntry.cpp", "open"): [NULL_DEVICE],
    ("agent/main/service/ClientService.cpp", "opendir"): [PROC],
    ("agent/registration/RelayChain.cpp", "open"): [OWN_LOG],
    ("agent/reports/fastquery/FastEvalReportManager.cpp", "open"): [EXCLUSIVE],
    ("agent/secrets/UnixSystemKeyMaterial.cpp", "open"): [
        "the agent's key file in its storage folders, which only root can write", EXCLUSIVE],
    ("agent/settings/configfiles/ConfigObfuscator.cpp", "open"): [EXCLUSIVE],
    ("agent/settings/xsession/XSessionEnvironment.cpp", "opendir"): [PROC],
    ("agent/sites/SiteMapHolder.cpp", "opendir"): [OWN_FOLDER],
    ("agent/sites/SiteMapHolder.cpp", "fopen"): [OWN_FOLDER],
    ("agent/ui/compliance/ClientComplianceFiles.cpp", "open"): [
        "opened O_NOFOLLOW | O_NONBLOCK and checked on the descriptor as the file layer does"],
    ("agent/ui/compliance/ClientComplianceLock.cpp", "open"): [
        EXCLUSIVE,
        "the compliance lock as it stands in the request folder, opened O_NOFOLLOW | O_NONBLOCK "
        "and checked on the descriptor, and only locked, never written nor given another mode"],
    ("agent/ui/manager/IOManItems.cpp", "open"): [EXCLUSIVE],
    ("agent/ui/manager/UISessionFolders.cpp", "fdopendir"): [
        "a listing of the session base folder the manager holds open and checked, on a "
        "descriptor reopened from it"],
    ("agent/webserver/protocol/ConnectionLog.cpp", "open"): [OWN_LOG],
    ("agent/webserver/protocol/ConnectionLog.cpp", "opendir"): [OWN_LOG],
    ("files/mounts/MountedFilesystems.cpp", "open"): [
        "the system's mount table, which only root and the kernel write"],
    ("foundation/formats/sqlite/SQLiteDatabase.cpp", "sqlite3_open"): [
        "the agent's own stores, opened read-write in its storage folders"],
    ("foundation/formats/sqlite/SQLiteDatabase.cpp", "sqlite3_open_v2"): [
        "read-only opens, given a name of the checked VFS (CheckedFileVFS.h) by "
        "OpenSQLiteDatabase"],
    ("foundation/text/format/FormatOverrideFile.cpp", "open"): [
        "the agent's format override file in its installed folders, which only root can write "
        "(below the file layer, which it cannot use)"],
    ("platform/adm/UnixPackageAdmin.cpp", "open"): [PLATFORM_FIXTURE],
    ("platform/hardware/UnixProcessors.cpp", "opendir"): [SYS],
    ("platform/scf/UnixSCFRepository.cpp", "ifstream"): [PLATFORM_FIXTURE],
    ("platform/zones/UnixZoneCalls.cpp", "fopen"): [PLATFORM_FIXTURE],
    ("relevance/inspectors/solaris/binding/UNIXDynamicLib.h", "open"): [
        "the declaration of a member function named open, no call"],
    ("relevance/inspectors/solaris/processes/ProcessInspectors.cpp", "opendir"): [PROC],
    ("relevance/inspectors/solaris/readers/ProcessAddressSpaceReader.cpp", "open"): [PROC],
    ("relevance/inspectors/svr4/PackageCache.cpp", "opendir"): [
        "the package database's folder, which only root writes"],
    ("relevance/inspectors/system/OperatingSystem.cpp", "open"): [PLATFORM_FIXTURE],
    ("tools/query/dump/CoutLineReceiver.cpp", "open"): [EXCLUSIVE],
    ("tools/query/dump/CoutLineReceiver.cpp", "fopen"): [
        "ovk's output file, named on its command line by the user who runs it, with that user's "
        "rights; a device there (/dev/null, /dev/full) is written as the user asked"],
    ("tools/query/ovk/OVKStartUp.cpp", "open"): [NULL_DEVICE],
}


def is_product_file(path):
    return "/tests/" not in path and not path.startswith(LEFT_OUT)


def code_of(lines):
    """Each line with comments, string and character literals and preprocessor lines blanked."""
    in_comment = False
    for line in lines:
        out = []
        i = 0
        if not in_comment and line.lstrip().startswith("#"):
            yield ""
            continue
        while i < len(line):
            if in_comment:
                end = line.find("*/", i)
                if end < 0:
                    break
                in_comment = False
                i = end + 2
                continue
            if line.startswith("//", i):
                break
            if line.startswith("/*", i):
                in_comment = True
                i += 2
                continue
            if line[i] in "\"'":
                quote = line[i]
                j = i + 1
                while j < len(line) and line[j] != quote:
                    j += 2 if line[j] == "\\" else 1
                out.append(quote * 2)
                i = j + 1
                continue
            out.append(line[i])
            i += 1
        yield "".join(out)


def raw_opens(path, text):
    """(line number, call) of each raw open in one file's text."""
    found = []
    for number, code in enumerate(code_of(text.splitlines()), 1):
        for match in CALL.finditer(code):
            # A member function or one of another namespace that is named so is no raw open.
            if match.group("member") or match.group("scope") not in (None, "std::"):
                continue
            found.append((number, match.group("name")))
        for match in STREAM.finditer(code):
            found.append((number, match.group("name")))
    return found


def check_files(files, allowed=None):
    """The fault lines for `files` ({path: text}) against `allowed` (ALLOWED by default)."""
    allowed = ALLOWED if allowed is None else allowed
    faults = []
    seen = {}
    for path in sorted(files):
        if not is_product_file(path):
            continue
        for number, call in raw_opens(path, files[path]):
            count = seen.get((path, call), 0) + 1
            seen[(path, call)] = count
            if count > len(allowed.get((path, call), [])):
                faults.append(f"{path}:{number}: {call}: a raw open outside the file layer; open "
                              f"it through foundation/io/fileio, or name it in ALLOWED of "
                              f"scripts/check-raw-opens.py with the reason it is safe")
    for (path, call), reasons in sorted(allowed.items()):
        if seen.get((path, call), 0) < len(reasons):
            faults.append(f"{path}: {call}: ALLOWED names {len(reasons)} such call(s), the file "
                          f"has {seen.get((path, call), 0)}: take the entry out")
    return faults


def tracked_sources(source_dir):
    names = subprocess.run(["git", "-C", source_dir, "ls-files", "*.cpp", "*.h", "*.cc", "*.hpp"],
                           capture_output=True, text=True, check=True).stdout.split()
    files = {}
    for name in names:
        if is_product_file(name):
            with open(os.path.join(source_dir, name), encoding="utf-8", errors="replace") as f:
                files[name] = f.read()
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source-dir",
                        default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    arguments = parser.parse_args()
    faults = check_files(tracked_sources(arguments.source_dir))
    for fault in faults:
        print(fault)
    if faults:
        print(f"raw-open check: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
