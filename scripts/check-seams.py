#!/usr/bin/env python3
"""The seam check: no service interface of the agent, its tools or its user-interface programs
keeps a virtual function with a default body that the running program may silently fall back on.

A service interface is a class through which one part of the program reaches the rest of it:
  - a class whose name ends in "Services", "Hooks" or "Seam", whatever else it holds;
  - any other class shaped as an interface: it declares a virtual function and holds no data
    member and no member function that is not virtual (constructors, operators and static
    functions aside).
Every virtual function of a service interface other than its destructor must be pure ("= 0") or
carry a comment that begins "// optional:" with the reason, on the lines just above the
declaration or at its end. A body in the header and a body in a .cpp file count alike: what is
not pure is a default.

Classes whose empty callbacks are their meaning are not service interfaces: receivers, visitors,
listeners and filters, told by their names ("Receiver", "Visitor", "Listener" or "Filter" in
the name, as in "GuardReceiverBase"). A concrete class (one with data members or plain member functions) is not an
interface either, but a virtual function of it whose inline body does nothing or answers a
constant ("{}", "{ return false; }") is the same fault and is listed too.

Overrides ("override" or "final") implement an interface and are never listed. Test code (any
folder named "tests" or "testing") is not checked: a test double may keep what defaults it needs.

Usage: check-seams.py [--source-dir DIR] [FOLDER ...]
FOLDERs are relative to the source folder (default: agent ui tools). Prints one line per fault,
"path:line: Class::Function: why", and exits with 1 when any is found.
"""

import argparse
import os
import re
import sys

DEFAULT_FOLDERS = ("agent", "ui", "tools")
SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
SKIPPED_FOLDERS = {"tests", "testing"}
INTERFACE_ENDINGS = ("Services", "Hooks", "Seam")
CALLBACK_WORDS = ("Receiver", "Visitor", "Listener", "Filter")
MARKER = "optional:"

CLASS_HEAD = re.compile(r"\b(class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\b")
ACCESS = re.compile(r"^(?:public|protected|private)\s*:\s*")
TRIVIAL_BODY = re.compile(
    r"^\{\s*(?:return\s*(?:false|true|0|0u|0U|nullptr|\{\s*\}|std::nullopt|[A-Za-z_:]*\{\s*\}"
    r"|-?\d+|\"\")?\s*;\s*)?\}$")


def strip_code(text):
    """The text with comments, string and character literals blanked out (line breaks kept, so
    that offsets keep their line numbers), and for each line the comments that stand on it."""
    out = []
    comments = {}
    i, n, line = 0, len(text), 1

    def note(comment, at_line):
        comments.setdefault(at_line, []).append(comment)

    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            out.append(c)
            i += 1
        elif text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            note(text[i:end], line)
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            chunk = text[i:end]
            note(chunk, line)
            out.append("".join("\n" if ch == "\n" else " " for ch in chunk))
            line += chunk.count("\n")
            i = end
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not text[i - 1].isalnum()):
            open_paren = text.find("(", i)
            delimiter = text[i + 2:open_paren]
            end = text.find(")" + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            chunk = text[i:end]
            out.append("".join("\n" if ch == "\n" else " " for ch in chunk))
            line += chunk.count("\n")
            i = end
        elif c in "\"'":
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out), comments


def matching(code, at, opening="{", closing="}"):
    """The offset just past the bracket that closes the one at `at`."""
    depth = 0
    for j in range(at, len(code)):
        if code[j] == opening:
            depth += 1
        elif code[j] == closing:
            depth -= 1
            if depth == 0:
                return j + 1
    return len(code)


def class_bodies(code):
    """(name, body start, body end) of every class or struct defined in the code, nested ones
    too."""
    for match in CLASS_HEAD.finditer(code):
        before = code[max(0, match.start() - 12):match.start()]
        if re.search(r"\b(enum|friend)\s*$", before):
            continue
        j = match.end()
        # The head runs to the body's brace; a ";", "(" or ")" first means a declaration, a
        # parameter or an elaborated type, not a definition.
        angle = 0
        while j < len(code):
            ch = code[j]
            if ch == "<":
                angle += 1
            elif ch == ">":
                angle -= 1
            elif angle <= 0 and ch in ";()=,":
                break
            elif ch == "{":
                break
            j += 1
        if j < len(code) and code[j] == "{":
            yield match.group(2), j, matching(code, j)


def members(code, start, end):
    """The member declarations of the class body between `start` (its opening brace) and `end`:
    (text, offset) pairs, each a declaration up to its ";" or its body, nested classes skipped."""
    i = start + 1
    piece_start = i
    stop = end - 1
    while i < stop:
        ch = code[i]
        if ch == "{":
            close = matching(code, i)
            head = code[piece_start:i]
            if not re.search(r"\b(class|struct|union|enum)\b", head):
                # A function body, or a member's brace initialiser; the text keeps the body.
                yield code[piece_start:close], piece_start
            i = close
            # A nested class or an initialised member ends with its own ";".
            rest = re.match(r"\s*[\w\s,*&]*;", code[i:stop])
            if rest:
                i += rest.end()
            piece_start = i
        elif ch == "(":
            i = matching(code, i, "(", ")")
        elif ch == ";":
            yield code[piece_start:i], piece_start
            i += 1
            piece_start = i
        elif ch == ":" and ACCESS.match(code[piece_start:i + 1].strip() + ":") and \
                code[piece_start:i].strip() in ("public", "protected", "private"):
            i += 1
            piece_start = i
        else:
            i += 1


def declaration_name(text):
    """The function name of a member declaration, or None when it declares no function."""
    head = text.split("{", 1)[0]
    match = re.search(r"(~?\b[A-Za-z_]\w*|operator\s*\S+?)\s*\(", head)
    return match.group(1).replace(" ", "") if match else None


def line_of(code, offset):
    return code.count("\n", 0, offset) + 1


def marked(code_lines, comments, first_line, last_line):
    """Whether an "// optional:" comment stands at the end of the declaration's lines or just
    above them (lines of comments alone directly above, without a blank line between)."""
    for number in range(first_line, last_line + 1):
        if any(c.lstrip("/* ").startswith(MARKER) for c in comments.get(number, [])):
            return True
    number = first_line - 1
    while number in comments and not code_lines[number - 1].strip():
        if any(c.lstrip("/* ").startswith(MARKER) for c in comments[number]):
            return True
        number -= 1
    return False


def classify(members_of_class):
    """Whether the class is shaped as an interface: virtual functions only, no data."""
    has_virtual = False
    for text, _ in members_of_class:
        declaration = ACCESS.sub("", text.strip())
        if not declaration or declaration.startswith(("using ", "typedef ", "friend ",
                                                      "static_assert", "template")):
            continue
        if re.match(r"(?:static|constexpr|inline|\s)*static\b", declaration):
            continue
        name = declaration_name(declaration)
        if "virtual" in declaration.split("(")[0].split():
            has_virtual = True
            continue
        if name is None:
            return False  # a data member
        if name.startswith(("~", "operator")) or re.search(r"\b(explicit|=\s*delete|=\s*default)\b",
                                                            declaration):
            continue
        if re.match(r"^[A-Za-z_]\w*\s*\(", declaration) or re.match(
                r"^(?:explicit|constexpr|\s)+[A-Za-z_]\w*\s*\(", declaration):
            continue  # a constructor
        return False  # a plain member function
    return has_virtual


def faults_in(path, text):
    code, comments = strip_code(text)
    code_lines = code.split("\n")
    found = []
    for name, start, end in class_bodies(code):
        listed = list(members(code, start, end))
        by_name = name.endswith(INTERFACE_ENDINGS)
        if not by_name and any(word in name for word in CALLBACK_WORDS):
            continue
        interface = by_name or classify(listed)
        for declaration, offset in listed:
            stripped = ACCESS.sub("", declaration.strip())
            head = stripped.split("{", 1)[0]
            if not re.match(r"(?:\[\[[^\]]*\]\]\s*)?virtual\b", head.strip()):
                continue
            function = declaration_name(stripped)
            if function is None or function.startswith("~"):
                continue
            tail = head[head.rfind(")"):] if ")" in head else head
            if re.search(r"\b(override|final)\b", tail) or re.search(r"=\s*0\s*$", head.strip()):
                continue
            body = stripped[len(head):].strip()
            if not interface and not (body and TRIVIAL_BODY.match(re.sub(r"\s+", " ", body))):
                continue
            first = line_of(code, offset + len(declaration) - len(declaration.lstrip()))
            last = line_of(code, offset + len(declaration))
            if marked(code_lines, comments, first, last):
                continue
            why = ("a default body in a service interface" if interface else
                   "a virtual function that does nothing")
            if interface and not body:
                why = "not pure (its body is elsewhere)"
            found.append(f"{path}:{first}: {name}::{function}: {why}")
    return found


def source_files(root, folders):
    for folder in folders:
        base = os.path.join(root, folder)
        for directory, subfolders, files in os.walk(base):
            subfolders[:] = sorted(d for d in subfolders if d not in SKIPPED_FOLDERS)
            for file_name in sorted(files):
                if file_name.endswith(SUFFIXES):
                    yield os.path.join(directory, file_name)


def main(arguments):
    parser = argparse.ArgumentParser(description="Lists default bodies of service interfaces.")
    parser.add_argument("--source-dir", default=os.path.dirname(os.path.dirname(
        os.path.abspath(__file__))))
    parser.add_argument("folders", nargs="*", default=list(DEFAULT_FOLDERS))
    options = parser.parse_args(arguments)
    faults = []
    for path in source_files(options.source_dir, options.folders):
        with open(path, encoding="utf-8", errors="surrogateescape") as stream:
            text = stream.read()
        faults += faults_in(os.path.relpath(path, options.source_dir), text)
    for fault in faults:
        print(fault)
    if faults:
        print(f"seam check: {len(faults)} virtual functions with default bodies", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
