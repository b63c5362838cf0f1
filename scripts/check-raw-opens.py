#!/usr/bin/env python3
"""The raw-open check: every path that is not the agent's own is opened through the file layer.

The file layer (foundation/io/fileio: the reading path, the writing path, the folder listing, the
walk) opens so that it cannot block and never opens a device or a named pipe: it decides the kind
of what is there before it opens it. The reading path follows symbolic links (as the answers about
a path a question or an action names do), looks at what they lead to without opening it (O_PATH)
and opens that very file only when it is a regular file; its stream open, for what the person
running a tool names as input, reads any kind. The writing path and the walk follow a link only
when it is trusted. Everything else that opens a file by itself decides those things on its own,
so each such call in the product's code is listed here: a raw `open`, `openat`, `fopen`,
the file layer's retrying `RETRY_open` and `RETRY_open3` (an open by path like any other),
`opendir`, `fdopendir`, `creat`, `popen`, `mkstemp`, `mkostemp`, `sqlite3_open*` or file stream
(`std::ifstream`, `std::ofstream`, `std::fstream`); the libraries' opens by path (`BIO_new_file`,
`SSL_CTX_*_file`, `xmlReadFile`), by any use of the name, since they are often called through a
table of bound functions; and the opens and removals of `std::filesystem` (directory iterators
made from a path, `copy_file`, `remove`, `rename`, `create_hard_link`, `permissions` ...). Calls in
the bodies of macros count. Tests, benchmarks, fuzz targets and the test infrastructure
(testing/) are left out, and so are the files of UNREACHED, which no program runs.

Each one that stays is named in ALLOWED below with the reason it is safe, true of every path that
reaches it, and an anchor: a piece of the call's own line, so that a new call is reported at its
own line wherever it stands. The check fails on a call that the list does not name (a new raw
open: open it through the file layer, or add it with its reason), and on an entry that names a
call no longer there, so that the list stays short.

Usage: check-raw-opens.py [--source-dir DIR]
Exits with 1 and one line per fault when the check fails.
"""

import argparse
import os
import re
import subprocess
import sys

# The folders whose files are not product code, or are the file layer itself.
LEFT_OUT = ("bench/", "fuzz/", "testing/", "foundation/io/fileio/")

CALLS = ("open", "open64", "openat", "openat2", "fopen", "fopen64", "freopen", "opendir",
         "fdopendir", "creat", "creat64", "popen", "mkstemp", "mkstemps", "mkostemp", "mkostemps",
         "RETRY_open", "RETRY_open3")
CALL = re.compile(r"(?P<member>(?:\.|->)\s*)?(?P<scope>\w+::)?(?:::)?\b(?P<name>" +
                  "|".join(CALLS) + r"|sqlite3_open\w*)\s*\(")
STREAM = re.compile(r"\b(?:std::)?(?P<name>(?:basic_)?(?:ifstream|ofstream|fstream))\b")
# The libraries' own opens by path, which are often called through a table of bound functions
# (a member, a pointer from dlsym): every use of the name counts.
LIBRARY = re.compile(r"\b(?P<name>BIO_new_file|SSL_CTX_\w+_file|SSL_CTX_load_verify_\w+|"
                     r"xmlReadFile|xmlParseFile|xmlCtxtReadFile)\w*")
# The standard library's opens and removals by path, scoped by std::filesystem or an alias of it.
FILESYSTEM_CALLS = ("copy", "copy_file", "copy_symlink", "remove", "remove_all", "rename",
                    "create_hard_link", "create_symlink", "create_directory_symlink",
                    "resize_file", "permissions")
FILESYSTEM_ITERATORS = ("directory_iterator", "recursive_directory_iterator")
FILESYSTEM_ALIAS = re.compile(r"\bnamespace\s+(\w+)\s*=\s*(?:::)?std::filesystem\s*;")
DEFINE = re.compile(r"^\s*#\s*define\s+\w+(?:\([^)]*\))?")


def filesystem_pattern(scopes):
    """The std::filesystem calls and iterators opened on a path, under the scopes given."""
    scope = r"(?:" + "|".join(re.escape(s) for s in scopes) + r")::"
    calls = scope + r"(?P<name>" + "|".join(FILESYSTEM_CALLS) + r")\s*\("
    # An iterator made from a path (a named variable or a temporary); the end iterator, made from
    # nothing, opens nothing.
    iterators = (scope + r"(?P<iterator>" + "|".join(FILESYSTEM_ITERATORS) +
                 r")\s*(?:\w+\s*)?[({]\s*[^)}\s]")
    return re.compile(calls + "|" + iterators)


# The reasons that several entries share.
OWN_FOLDER = "the agent's own file in its storage folders, which only root can write"
OWN_LOG = "the agent's own log in its storage folders, which only root can write"
EXCLUSIVE = ("an exclusive creation (O_CREAT | O_EXCL): it never opens what is already there "
             "and never follows a link at the name")
PROC = "the kernel's process file system, whose entries no user can replace"
NULL_DEVICE = "/dev/null, to fill the standard descriptors"
PLATFORM_FIXTURE = ("a file of the platform's own tree (root's, or the test's fixture tree "
                    "under the platform root)")
OWN_ENTRY = ("an entry of the agent's own folders in its storage, which only root can write; the "
             "entry itself is removed or renamed, never what a link there leads to")
OWN_DOWNLOADS = ("the agent's pre-cache download folders in its storage, which only root can write; "
                 "only real folders are listed, a link there is never followed")
OWN_CREDENTIALS = ("the agent's client credentials in its storage folders, which only root can "
                   "write; the hard link is made to the entry itself")
TEMPORARY_ENTRY = ("the upload's temporary file, in a folder of the agent's own made with a name "
                   "nobody can foresee (mkdtemp, 0700): remove takes the entry itself, never what "
                   "a link there leads to")
FOLDER_ONLY = ("a folder only (O_DIRECTORY): nothing else at the name is ever opened, and a "
               "folder's open neither waits nor acts")
X_SOCKETS = ("only the names of the X server's socket folder are read; the listing opens nothing "
             "but a folder")
BOUND_NAME = "the name of a library function in the table it is bound by, no call"


# (file, call) -> one (anchor, reason) pair per call of that kind in the file: the anchor is a
# piece of the call's own line.
ALLOWED = {
    ("agent/actions/downloads/DownloadPluginProcess.cpp", "open"): [
        ('open(resultPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC |',
         "the plug-in's result file in the agent's own work folder, written in the child between fork and exec, where only a plain system call is safe"),
    ],
    ("agent/actions/process/JobProcess.cpp", "opendir"): [
        ('opendir(path.c_str())) {}',
         "the process file system's root (/proc), listed for the job's processes"),
    ],
    ("agent/actions/relevant/RelevantActionQueries.cpp", "std::filesystem::directory_iterator"): [
        ('directory_iterator folder(rootPath, error), end; !error',
         OWN_DOWNLOADS),
        ('directory_iterator entry(folder->path(), inner); !inner',
         OWN_DOWNLOADS),
    ],
    ("agent/actions/relevant/RelevantActionQueries.cpp", "std::filesystem::remove"): [
        ('remove(path, removal);',
         OWN_ENTRY),
    ],
    ("agent/actions/running/ActiveAction.cpp", "open"): [
        ('open(path.begin(), O_WRONLY | O_CREAT | O_EXCL |',
         EXCLUSIVE),
    ],
    ("agent/clientauth/CertificateExchange.cpp", "std::filesystem::create_hard_link"): [
        ('create_hard_link(UTF8ToStd(place.PathRef()), kept);',
         OWN_CREDENTIALS),
    ],
    ("agent/clientauth/CertificateExchange.cpp", "std::filesystem::remove"): [
        ('remove(kept);',
         OWN_CREDENTIALS),
    ],
    ("agent/control/instance/ClientPlatform.cpp", "open"): [
        ('open(path.c_str(), flags | O_CLOEXEC, 0644);',
         "the agent's lock and marker files in its storage folders, which only root can write"),
    ],
    ("agent/control/instance/ClientPlatform.cpp", "opendir"): [
        ('opendir(dataPath.c_str());',
         OWN_FOLDER),
    ],
    ("agent/control/log/AgentLog.cpp", "open"): [
        ('open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND |',
         OWN_LOG),
    ],
    ("agent/control/log/AgentLog.cpp", "opendir"): [
        ('opendir(path.c_str());',
         OWN_LOG),
    ],
    ("agent/control/options/PersistedState.cpp", "mkstemp"): [
        ('mkstemp(staging.data());',
         EXCLUSIVE),
    ],
    ("agent/control/options/PersistedState.cpp", "open"): [
        ('open(staging.c_str(), O_RDONLY | O_CLOEXEC);',
         OWN_FOLDER),
        ('open(SystemPath(FullReportMarker()).c_str()',
         OWN_FOLDER),
    ],
    ("agent/eval/childworker/ChildDescriptors.cpp", "opendir"): [
        ('opendir(path));',
         "the process's own /proc/self/fd, listed to close inherited descriptors"),
    ],
    ("agent/eval/context/InterProcessLock.cpp", "open"): [
        ('open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW',
         "the agent's lock file in its storage folders (O_NOFOLLOW), which only root can write"),
    ],
    ("agent/eval/history/PrivateDatabaseFile.cpp", "open"): [
        ('open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC |',
         OWN_FOLDER),
    ],
    ("agent/main/ProcessStatFiles.cpp", "open"): [
        ('open(path.begin(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW |',
         "the agent's own statistics files, opened O_NOFOLLOW | O_NONBLOCK and checked on the descriptor"),
        ('open(temporaryPath.begin(), O_WRONLY | O_CREAT | O_EXCL',
         EXCLUSIVE),
    ],
    ("agent/main/ProcessStatFiles.cpp", "opendir"): [
        ('opendir(path.begin());',
         OWN_FOLDER),
    ],
    ("agent/main/ProcessTable.cpp", "openat"): [
        ('openat(proc, name, O_RDONLY | O_CLOEXEC);',
         PROC),
    ],
    ("agent/main/ProcessTable.cpp", "opendir"): [
        ('opendir("/proc"));',
         PROC),
    ],
    ("agent/main/entry/ClientEntry.cpp", "open"): [
        ('open("/dev/null", O_RDWR);',
         NULL_DEVICE),
    ],
    ("agent/main/service/ClientService.cpp", "opendir"): [
        ('opendir(path.c_str())) {}',
         PROC),
    ],
    ("agent/main/upload/UploadManager.cpp", "std::filesystem::directory_iterator"): [
        ('directory_iterator(folder)) {',
         OWN_FOLDER),
    ],
    ("agent/main/upload/UploadManager.cpp", "std::filesystem::remove"): [
        ('remove(path_, ec);',
         TEMPORARY_ENTRY),
        ('remove(path, ec);',
         OWN_ENTRY),
        ('std::filesystem::remove(path, ec);',
         OWN_ENTRY),
    ],
    ("agent/registration/RelayChain.cpp", "open"): [
        ('open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND |',
         OWN_LOG),
    ],
    ("agent/reports/ReportFolders.cpp", "std::filesystem::directory_iterator"): [
        ('directory_iterator entry(ReportPath(folder), error)',
         OWN_FOLDER),
    ],
    ("agent/reports/ReportFolders.cpp", "std::filesystem::remove"): [
        ('remove(path, ignored);',
         OWN_ENTRY),
    ],
    ("agent/reports/ReportFolders.cpp", "std::filesystem::rename"): [
        ('rename(from, to, error);',
         OWN_ENTRY),
    ],
    ("agent/secrets/UnixSystemKeyMaterial.cpp", "open"): [
        ('open(path.c_str(), O_RDONLY | O_CLOEXEC);',
         "the agent's key file in its storage folders, which only root can write"),
        ('open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL |',
         EXCLUSIVE),
    ],
    ("agent/settings/configfiles/ConfigObfuscator.cpp", "open"): [
        ('open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL |',
         EXCLUSIVE),
    ],
    ("agent/settings/xsession/XSessionEnvironment.cpp", "opendir"): [
        ('opendir(root.c_str()), &::closedir);',
         PROC),
    ],
    ("agent/sites/SiteMapHolder.cpp", "fopen"): [
        ('fopen(location.LibPath().begin(), "rbe");',
         OWN_FOLDER),
    ],
    ("agent/sites/SiteMapHolder.cpp", "opendir"): [
        ('opendir(path.c_str()));',
         OWN_FOLDER),
    ],
    ("agent/ui/UIManager.cpp", "std::filesystem::copy_file"): [
        ('copy_file(from, to, fs::copy_options::skip_existing);',
         OWN_FOLDER),
    ],
    ("agent/ui/UIManager.cpp", "std::filesystem::directory_iterator"): [
        ('directory_iterator(from)) {',
         OWN_FOLDER),
        ('directory_iterator(entry.path())) {',
         OWN_FOLDER),
        ('directory_iterator(folder))',
         OWN_FOLDER),
    ],
    ("agent/ui/compliance/ClientComplianceFiles.cpp", "mkostemp"): [
        ('mkostemp(name.data(), O_CLOEXEC));',
         EXCLUSIVE),
    ],
    ("agent/ui/compliance/ClientComplianceLock.cpp", "open"): [
        ('open(path.c_str(), cOpenFlags | O_CREAT | O_EXCL, 0666);',
         EXCLUSIVE),
    ],
    ("agent/ui/manager/IOManInitialize.cpp", "std::filesystem::directory_iterator"): [
        ('directory_iterator(root, error)) {',
         OWN_FOLDER),
        ('directory_iterator(entry.path(), error)) {',
         OWN_FOLDER),
    ],
    ("agent/ui/manager/IOManItems.cpp", "open"): [
        ('open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL |',
         EXCLUSIVE),
    ],
    ("agent/ui/manager/UISessionFolders.cpp", "fdopendir"): [
        ('fdopendir(listed);',
         'a listing of the session base folder the manager holds open and checked, on a descriptor reopened from it'),
    ],
    ("agent/webserver/manager/ClientHttpServerManager.cpp", "mkostemp"): [
        ('mkostemp(pattern.data(), O_CLOEXEC);',
         EXCLUSIVE),
    ],
    ("files/mounts/MountedFilesystems.cpp", "open"): [
        ('open(table.LibPath().begin(), O_RDONLY | O_CLOEXEC));',
         "the system's mount table, which only root and the kernel write"),
    ],
    ("files/operations/UnixTemporaryLocations.cpp", "mkostemp"): [
        ('mkostemp(made.data(), O_CLOEXEC);',
         EXCLUSIVE),
    ],
    ("foundation/formats/sqlite/SQLiteDatabase.cpp", "sqlite3_open"): [
        ('sqlite3_open(path, &db);',
         "the agent's own stores, opened read-write in its storage folders"),
    ],
    ("foundation/formats/sqlite/SQLiteDatabase.cpp", "sqlite3_open_v2"): [
        ('sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, vfs);',
         'read-only opens, given a name of the checked VFS (CheckedFileVFS.h) by OpenSQLiteDatabase'),
    ],
    ("foundation/io/cryptoseam/CryptoFunctions.h", "BIO_new_file"): [
        ('BIO_new_file, (const char*, const char*))',
         BOUND_NAME),
    ],
    ("foundation/io/cryptoseam/CryptoLibraryNames.h", "BIO_new_file"): [
        ('BIO_new_file) X(BIO_new_mem_buf) X(BIO_pop)',
         BOUND_NAME),
    ],
    ("foundation/io/fileutil/DiskUsage.cpp", "open"): [
        ('open(path.begin(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));',
         FOLDER_ONLY),
    ],
    ("foundation/io/system/UnixProcFileSystem.cpp", "open"): [
        ('open(path.c_str(), O_RDONLY | O_CLOEXEC))',
         PROC),
    ],
    ("platform/adm/UnixPackageAdmin.cpp", "open"): [
        ('open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);',
         PLATFORM_FIXTURE),
    ],
    ("platform/scf/UnixSCFRepository.cpp", "ifstream"): [
        ('ifstream in(UnixPlatform::PlatformPath("/etc/svc/reposit',
         PLATFORM_FIXTURE),
    ],
    ("platform/zones/UnixZoneCalls.cpp", "fopen"): [
        ('fopen(path.c_str(), "re")) {}',
         PLATFORM_FIXTURE),
    ],
    ("relevance/inspectors/ips/IpsImage.cpp", "std::filesystem::directory_iterator"): [
        ('directory_iterator entry(folder, error), end; !error &&',
         PLATFORM_FIXTURE),
    ],
    ("relevance/inspectors/sessions/SessionInfo.cpp", "std::filesystem::directory_iterator"): [
        ('directory_iterator it(UnixPlatform::XSocketFolder()',
         X_SOCKETS),
    ],
    ("relevance/inspectors/solaris/binding/LibXML2API.cpp", "xmlReadFile"): [
        ('xmlReadFileSym))(path, encoding, options));',
         PLATFORM_FIXTURE),
    ],
    ("relevance/inspectors/solaris/binding/LibXML2API.h", "xmlReadFile"): [
        ('xmlReadFileSym, xmlFreeDocSym, xmlDocGetRootElementSym',
         BOUND_NAME),
    ],
    ("relevance/inspectors/solaris/binding/UNIXDynamicLib.h", "open"): [
        ('open();',
         'the declaration of a member function named open, no call'),
    ],
    ("relevance/inspectors/solaris/processes/ProcessInspectors.cpp", "opendir"): [
        ('opendir(root_.c_str());',
         PROC),
    ],
    ("relevance/inspectors/solaris/readers/ProcessAddressSpaceReader.cpp", "open"): [
        ('open(path.c_str(), O_RDONLY | O_CLOEXEC);',
         PROC),
    ],
    ("relevance/inspectors/svr4/PackageCache.cpp", "opendir"): [
        ('opendir(state.packageinfoDir->c_str()));',
         "the package database's folder, which only root writes"),
    ],
    ("relevance/inspectors/system/OperatingSystem.cpp", "open"): [
        ('open(path.c_str(), O_RDONLY | O_CLOEXEC);',
         PLATFORM_FIXTURE),
    ],
    ("tools/query/dump/CoutLineReceiver.cpp", "fopen"): [
        ('fopen(path.begin(), "w"));',
         "ovk's output file, named on its command line by the user who runs it, with that user's rights; a device there (/dev/null, /dev/full) is written as the user asked"),
    ],
    ("tools/query/dump/CoutLineReceiver.cpp", "open"): [
        ('open(path.begin(), O_WRONLY | O_CREAT | O_EXCL |',
         EXCLUSIVE),
    ],
    ("tools/query/ovk/OVKStartUp.cpp", "open"): [
        ('open("/dev/null", descriptor == 0 ? O_WRONLY :',
         NULL_DEVICE),
    ],
}


# Product files that no program runs, each with its header, which no other product file includes:
# the check fails once one does.
UNREACHED = {
    "foundation/text/format/FormatOverrideFile.cpp": "foundation/text/format/FormatOverrideFile.h",
}


def is_product_file(path):
    return "/tests/" not in path and not path.startswith(LEFT_OUT)


def code_of(lines):
    """Each line with comments, string and character literals blanked, and of the preprocessor
    lines only the bodies of macros kept (a macro's name is no call)."""
    in_comment = False
    for line in lines:
        out = []
        i = 0
        if not in_comment and line.lstrip().startswith("#"):
            define = DEFINE.match(line)
            if not define:
                yield ""
                continue
            i = define.end()
            out.append(" " * i)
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
    """(line number, call, the line as written) of each raw open in one file's text."""
    found = []
    lines = text.splitlines()
    codes = list(code_of(lines))
    aliases = {"std::filesystem"} | {m.group(1) for c in codes for m in FILESYSTEM_ALIAS.finditer(c)}
    filesystem = filesystem_pattern(sorted(aliases))
    for number, (code, line) in enumerate(zip(codes, lines), 1):
        for match in CALL.finditer(code):
            # A member function or one of another namespace that is named so is no raw open.
            if match.group("member") or match.group("scope") not in (None, "std::"):
                continue
            found.append((number, match.group("name"), line))
        for match in STREAM.finditer(code):
            found.append((number, match.group("name"), line))
        for match in LIBRARY.finditer(code):
            found.append((number, match.group("name"), line))
        for match in filesystem.finditer(code):
            name = match.group("name") or match.group("iterator")
            found.append((number, "std::filesystem::" + name, line))
    return found


def check_files(files, allowed=None, unreached=None):
    """The fault lines for `files` ({path: text}) against `allowed` (ALLOWED by default).

    Each allowed call is an (anchor, reason) pair: the anchor is a piece of the call's line, so
    that every call is matched to its own entry wherever it moves in the file, and a call the list
    does not name is reported at its own line."""
    allowed = ALLOWED if allowed is None else allowed
    unreached = UNREACHED if unreached is None else unreached
    faults = []
    used = {}
    headers = {header: path for path, header in unreached.items()}
    for path in sorted(files):
        if not is_product_file(path):
            continue
        for number, line in enumerate(files[path].splitlines(), 1):
            included = re.match(r'\s*#\s*include\s*"([^"]+)"', line)
            if included and included.group(1) in headers and path != headers[included.group(1)]:
                faults.append(f"{path}:{number}: includes {included.group(1)}, so a program may "
                              f"run {headers[included.group(1)]}: take it out of UNREACHED")
        if path in unreached:
            continue
        for number, call, line in raw_opens(path, files[path]):
            entries = allowed.get((path, call), [])
            taken = used.setdefault((path, call), set())
            match = next((k for k, (anchor, _) in enumerate(entries)
                          if k not in taken and anchor in line), None)
            if match is None:
                faults.append(f"{path}:{number}: {call}: a raw open outside the file layer; open "
                              f"it through foundation/io/fileio, or name it in ALLOWED of "
                              f"scripts/check-raw-opens.py with the reason it is safe")
                continue
            taken.add(match)
    for (path, call), entries in sorted(allowed.items()):
        for k, (anchor, _) in enumerate(entries):
            if k not in used.get((path, call), set()):
                faults.append(f"{path}: {call}: ALLOWED names a call at \"{anchor}\" that the "
                              f"file does not have: take the entry out")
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
