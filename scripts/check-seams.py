#!/usr/bin/env python3
"""The seam check: no service interface of the product keeps a virtual function with a default
body that the running program may silently fall back on, no implementation of one hides work it
does not do behind an empty body, and every service interface of the agent has its entry in the
start-up's check of the agent's wiring.

A service interface is a class through which one part of the program reaches the rest of it:
  - a class whose name ends in "Services", "Hooks" or "Seam" that declares a virtual function of
    its own (not an override) or derives from nothing (a set of hooks);
  - any other class shaped as an interface: it declares a virtual function other than its
    destructor, overrides none, holds no data member, and every plain member function it has
    (constructors, operators and static functions aside) is written in place and only calls its
    virtual ones.
No class is let off by its name: a receiver, visitor, listener or filter whose empty callback is
right says so with its marker, as any other.

What is listed, one line per function, "path:line: Class::Function: why":
  - a virtual function of a service interface, other than its destructor, that is not pure
    ("= 0"); a body in the header and a body in a .cpp file count alike;
  - a virtual function of a concrete class (data members or other plain functions) whose body,
    in place or in a .cpp file, does nothing or answers a constant ("{}", "{ return false; }",
    "{ return std::string(); }", "{ (void)x; }", "{ return kNone; }"); a local static
    ("{ static T t; return t; }"), a data member that nothing but its declaration names, and a
    body whose other statements never run ("{ if (false) Work(); return true; }") count as a
    constant;
  - an override of a service interface's function that does nothing or answers a constant (as
    above), in place or in a .cpp file, wherever it is: in the agent's own implementations, in a
    class of defaults that others derive from, in any implementation;
  - a std::function member (a hook) whose default is a lambda that does nothing or answers a
    constant, or that a constructor gives such a lambda (in its initialiser list or its body).
A constant is also one handed out through a local ("{ const unsigned none = 0; return none; }")
and an expression that its literals decide ("1 == 1", "true || x_", "x_ && false").
Any of these passes when it carries a comment that begins "// optional:" and goes on with its
reason, on the lines just above the declaration or definition or at its end; an implementation
that is a null object may carry one marker above its class's head for all its functions. A
reason says why the default is right: at least four words (REASON_WORDS), three of them
(REASON_CONTENT) more than filler ("nothing", "not", "needed", "default", "here" ...), and none
that puts the work off ("yet", "TODO", "later": DEFERRAL_WORDS). A marker without such a reason
is listed itself. Macros are expanded where they are used, so a macro that declares a virtual
function with a body is seen where it lands.

What reading cannot tell, and the tests guard instead: whether a body that does real work does
the right work (a filter that admits everything through a computed test, a hook installed at
start-up with a lambda defined elsewhere). The agent's program tests reach each installed service
through the running agent, and the start-up's check below stops the agent when a required one is
missing.

Test code (any folder named "tests" or "testing") is not checked: a test double may keep what
defaults it needs.

The start-up's table (agent/client/RequiredServices.table, beside CheckAgentServices in
agent/client/RequiredServices.cpp) holds every service interface of the agent's folders: each is
either installed at start-up, with the entry of CheckAgentServices that finds it missing, or not
installed at start-up, with the reason. A service interface that the table does not hold is
listed by name, and so is a table line whose interface no longer exists or whose entry is not in
CheckAgentServices. The table's format is described at its top.

Usage: check-seams.py [--source-dir DIR] [FOLDER ...]
FOLDERs are relative to the source folder (default: every product folder, PRODUCT_FOLDERS). The
table is checked when the source folder holds it. Exits with 1 when anything is listed.
"""

import argparse
import bisect
import functools
import os
import re
import sys

# The folders that the product is built from, and the top-level folders that hold no product code.
# A top-level folder with sources in neither list fails the check: name it in one of them.
PRODUCT_FOLDERS = ("agent", "ui", "tools", "platform", "foundation", "relevance", "files")
NOT_PRODUCT_FOLDERS = ("testing", "bench", "fuzz", "build", "cmake", "scripts", "packaging")
# The folders that the agent program is built from: its start-up's table covers their service
# interfaces. ui/ and tools/ hold the other programs, with start-ups of their own.
AGENT_FOLDERS = ("agent", "platform", "foundation", "relevance", "files")
# The folders of the agent's own implementations of its service interfaces.
AGENT_IMPLEMENTATION_FOLDERS = ("agent/client",)
TABLE = "agent/client/RequiredServices.table"
TABLE_CHECK = "agent/client/RequiredServices.cpp"

SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
SKIPPED_FOLDERS = {"tests", "testing"}
INTERFACE_ENDINGS = ("Services", "Hooks", "Seam")
MARKER = "optional:"
# What a marker's reason holds: words, and words that say more than that nothing is done.
REASON_WORDS = 4
REASON_CONTENT = 3
FILLER_WORDS = frozenset((
    "a", "an", "the", "is", "it", "its", "this", "that", "here", "there", "not", "no", "none",
    "nothing", "does", "do", "done", "needed", "need", "needs", "default", "defaults", "empty",
    "stub", "unused", "op", "noop", "ok", "okay", "fine", "for", "now", "yet", "optional", "todo",
    "fixme", "just", "only", "to", "be", "of", "and", "or", "so", "as", "on", "in", "at", "by",
    "with", "placeholder", "intentionally", "deliberately", "on", "purpose", "right", "correct",
    "body", "function", "method", "override", "virtual", "returns", "return", "constant", "value"))
# Words of a reason that puts the work off: such a marker is listed as one without a reason.
DEFERRAL_WORDS = frozenset(("yet", "todo", "fixme", "later", "eventually", "someday"))

LITERAL_START = re.compile(r"//|/\*|\"|'")
RAW_PREFIX = re.compile(r"(?:^|(?<=[^\w]))(?:u8|u|U|L)?R$")
RAW_DELIMITER = re.compile(r"[^()\\\s]{0,16}\(")
STRING = re.compile(r"\"(?:\\.|[^\"\\\n])*\"?")
CHARACTER = re.compile(r"'(?:\\.|[^'\\\n])*'?")
CLASS_KEYWORD = re.compile(r"\b(class|struct)\b")
ACCESS = re.compile(r"^(?:public|protected|private)\s*:\s*")
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")
# What the head of a class may hold before its name: attributes, an alignment, an export macro.
HEAD_DECORATION = re.compile(
    r"\s*(?:\[\[.*?\]\]|alignas\s*\((?:[^()]|\([^()]*\))*\)|__attribute__\s*\(\(.*?\)\)"
    r"|__declspec\s*\([^)]*\))", re.S)
NOT_CALLS = {"if", "while", "for", "switch", "return", "sizeof", "alignof", "decltype",
             "noexcept", "static_cast", "const_cast", "reinterpret_cast", "dynamic_cast", "catch",
             "throw", "typeid", "static_assert"}

# Bodies that do nothing: empty, bare returns, and arguments cast to void.
VOID_STATEMENT = r"\(\s*void\s*\)\s*[\w.>\-]+\s*;"
NOTHING_BODY = re.compile(r"^\{\s*(?:" + VOID_STATEMENT + r"\s*)*(?:return\s*;\s*)?\}$")
# Values that are constants: literals, empty strings, empty values of a type, named constants.
NUMBER = (r"[-+]?\s*(?:0[xX][0-9a-fA-F']+|(?:\d[\d']*\.?[\d']*|\.\d[\d']*)(?:[eE][-+]?\d+)?)"
          r"[uUlLfF]*")
TYPE_NAME = r"(?:::)?[A-Za-z_][\w:]*(?:\s*<[^;{}()]*>)?"
EMPTY_VALUE = (r"(?!(?:std::)?make_)(?:std::" + r"[\w:]*(?:\s*<[^;{}()]*>)?\s*(?:\(\s*\)|\{\s*\})"
               r"|" + TYPE_NAME + r"\s*\{\s*\}"
               r"|[A-Za-z_][\w:]*\s*<[^;{}()]*>\s*\(\s*\))")
# A named constant: an enumerator or constant by its name (kNone, None, NONE), qualified or not;
# a variable or data member (count, m_list, Site::m_list) is no constant.
NAMED_CONSTANT = r"(?:(?:::)?(?:[A-Za-z_]\w*(?:\s*<[^;{}()]*>)?::)*(?:k[A-Z]|[A-Z])\w*)"
CONSTANT = (r"(?:false|true|nullptr|std::nullopt|\{\s*\}|\"\"|" + NUMBER + r"|"
            + EMPTY_VALUE + r"|" + NAMED_CONSTANT + r")")
CONSTANT_BODY = re.compile(r"^\{\s*(?:" + VOID_STATEMENT + r"\s*)*return\s*\(?\s*" + CONSTANT
                           + r"\s*\)?\s*;\s*\}$")
# A local static handed out: "{ static T t; return t; }" answers the same object every time.
# (A static made from a call, taken once and kept, is a cache of a real answer.)
LOCAL_STATIC_BODY = re.compile(r"^\{\s*static\s+[^;{}()]*?\b([A-Za-z_]\w*)\s*(?:\{\s*\}|\(\s*\)|=\s*"
                               + CONSTANT + r")?\s*;\s*return\s*\(?\s*\1\s*\)?\s*;\s*\}$")
# Statements that never run: "if (false) ...;", "if (0) { ... }".
DEAD_STATEMENT = re.compile(r"\bif\s*\(\s*(?:false|0)\s*\)\s*(?:\{[^{}]*\}|[^;{}]*;)\s*")
# A body that answers one data member: whether it is a constant depends on what sets it.
MEMBER_BODY = re.compile(r"^\{\s*return\s*\(?\s*(?:this\s*->\s*)?([A-Za-z_]\w*)\s*\)?\s*;\s*\}$")
# A constant handed out through a local: "{ const unsigned none = 0; return none; }",
# "{ std::string none; return none; }".
LOCAL_CONSTANT_BODY = re.compile(
    r"^\{\s*(?:(?:const|constexpr|volatile)\s+)*(?:auto|" + TYPE_NAME + r")(?:\s*[*&])?\s*"
    r"(?:\bconst\s+)?\b([A-Za-z_]\w*)\s*(?:=\s*" + CONSTANT + r"|\{\s*(?:" + CONSTANT +
    r")?\s*\}|\(\s*" + CONSTANT + r"\s*\))?\s*;\s*return\s*\(?\s*\1\s*\)?\s*;\s*\}$")
# An expression whose value its literals decide: "1 == 1", "true || x_", "x_ && false", "!0".
LITERAL = r"(?:true|false|nullptr|" + NUMBER + r"|'\s*')"
DECIDED = (r"(?:" + LITERAL + r"\s*(?:==|!=|<=|>=|<|>)\s*" + LITERAL +
           r"|true\s*\|\|[^;{}]*|[^;{}]*\|\|\s*\(?\s*true\b\s*\)?"
           r"|false\s*&&[^;{}]*|[^;{}]*&&\s*\(?\s*false\b\s*\)?"
           r"|!\s*" + LITERAL + r")")
DECIDED_BODY = re.compile(r"^\{\s*(?:" + VOID_STATEMENT + r"\s*)*return\s*\(?\s*" + DECIDED +
                          r"\s*\)?\s*;\s*\}$")


def blank(text):
    """The text with every character but its line breaks made a space."""
    return re.sub(r"[^\n]", " ", text) if "\n" in text else " " * len(text)


def literal_end(text, at):
    """(end, kind) of the comment or literal that starts at `at`: kind "comment", "literal" or
    "raw", or None for a quote that starts none (a digit separator)."""
    if text.startswith("//", at):
        end = text.find("\n", at)
        return (len(text) if end < 0 else end), "comment"
    if text.startswith("/*", at):
        end = text.find("*/", at + 2)
        return (len(text) if end < 0 else end + 2), "comment"
    if text[at] == '"':
        if RAW_PREFIX.search(text[max(0, at - 3):at]):
            delimiter = RAW_DELIMITER.match(text, at + 1)
            if delimiter:
                closing = ")" + delimiter.group(0)[:-1] + '"'
                end = text.find(closing, delimiter.end())
                return (len(text) if end < 0 else end + len(closing)), "raw"
        return STRING.match(text, at).end(), "literal"
    # A digit separator (1'000) is not a character literal; a prefix (u8'a') is.
    if at > 0 and (text[at - 1].isalnum() or text[at - 1] == "_") and \
            not re.search(r"(?:^|[^\w])(?:u8|u|U|L)$", text[max(0, at - 3):at]):
        return at + 1, None
    return CHARACTER.match(text, at).end(), "literal"


def strip_code(text):
    """The text with comments, string and character literals blanked out (line breaks kept, so
    that offsets keep their line numbers; a literal keeps its quotes), and for each line the
    comments that stand on it."""
    out = []
    comments = {}
    last = 0
    line = 1
    position = 0
    while True:
        found = LITERAL_START.search(text, position)
        if not found:
            break
        start = found.start()
        end, kind = literal_end(text, start)
        position = end
        if kind is None:
            continue
        out.append(text[last:start])
        line += text.count("\n", last, start)
        chunk = text[start:end]
        if kind == "comment":
            comments.setdefault(line, []).append(chunk)
            out.append(blank(chunk))
        elif kind == "literal":
            closed = len(chunk) > 1 and chunk[-1] == chunk[0]
            out.append(chunk[0] + blank(chunk[1:-1] if closed else chunk[1:]) +
                       (chunk[0] if closed else ""))
        else:
            out.append(blank(chunk))
        line += chunk.count("\n")
        last = end
    out.append(text[last:])
    return "".join(out), comments


DIRECTIVE = re.compile(r"^[ \t]*#(?:[^\n\\]|\\.)*", re.M | re.S)
DEFINE = re.compile(r"#\s*define\s+([A-Za-z_]\w*)(\([^)]*\))?(.*)", re.S)


def directives(code):
    """The code with its preprocessor lines blanked, and the macros it defines whose replacement
    declares a virtual function: {name: (parameters or None, replacement)}."""
    macros = {}
    pieces = []
    last = 0
    for match in DIRECTIVE.finditer(code):
        text = match.group(0)
        define = DEFINE.match(text.strip())
        if define and re.search(r"\bvirtual\b", define.group(3)):
            parameters = None
            if define.group(2) is not None:
                parameters = [p.strip() for p in define.group(2)[1:-1].split(",") if p.strip()]
            body = re.sub(r"\\\n", " ", define.group(3)).strip()
            macros[define.group(1)] = (parameters, body)
        pieces.append(code[last:match.start()])
        pieces.append(blank(text))
        last = match.end()
    pieces.append(code[last:])
    return "".join(pieces), macros


def split_arguments(text):
    arguments, depth, current = [], 0, []
    for ch in text:
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        if ch == "," and depth == 0:
            arguments.append("".join(current))
            current = []
        else:
            current.append(ch)
    arguments.append("".join(current))
    return [a.strip() for a in arguments]


def expand(code, macros):
    """The code with the uses of the given macros replaced by what they expand to, each on the
    line of its use (the line breaks of a use are kept after it)."""
    if not macros:
        return code
    use = re.compile(r"\b(" + "|".join(map(re.escape, macros)) + r")\b")
    pieces = []
    last = 0
    for match in use.finditer(code):
        if match.start() < last:
            continue
        parameters, body = macros[match.group(1)]
        end = match.end()
        if parameters is not None:
            opening = re.match(r"\s*\(", code[end:])
            if not opening:
                continue
            close = matching(code, end + opening.end() - 1, "(", ")")
            arguments = split_arguments(code[end + opening.end():close - 1])
            values = dict(zip(parameters, arguments))
            body = re.sub(r"\b[A-Za-z_]\w*\b", lambda m: values.get(m.group(0), m.group(0)), body)
            body = re.sub(r"\s*##\s*", "", body)
            end = close
        used = code[match.start():end]
        pieces.append(code[last:match.start()])
        pieces.append(body + " " + "\n" * used.count("\n"))
        last = end
    pieces.append(code[last:])
    return "".join(pieces)


@functools.lru_cache(maxsize=16)
def bracket_pairs(code, opening, closing):
    """{offset of an opening bracket: offset just past its closing one} over the whole code;
    an opening bracket left unclosed closes at the end."""
    pairs = {}
    stack = []
    for match in re.finditer(re.escape(opening) + "|" + re.escape(closing), code):
        if match.group(0) == opening:
            stack.append(match.start())
        elif stack:
            pairs[stack.pop()] = match.end()
    for at in stack:
        pairs[at] = len(code)
    return pairs


def matching(code, at, opening="{", closing="}"):
    """The offset just past the bracket that closes the one at `at`."""
    if len(code) < 256:
        depth = 0
        for j in range(at, len(code)):
            if code[j] == opening:
                depth += 1
            elif code[j] == closing:
                depth -= 1
                if depth == 0:
                    return j + 1
        return len(code)
    return bracket_pairs(code, opening, closing).get(at, len(code))


def class_head(code, at):
    """(name, offset of the body's brace, base clause) of a class head whose keyword ends at
    `at`, or None when it is no definition (a declaration, a template parameter, a parameter or
    an elaborated type)."""
    j = at
    while True:
        decoration = HEAD_DECORATION.match(code, j)
        if not decoration or decoration.end() == j:
            break
        j = decoration.end()
    names = []
    while True:
        space = re.match(r"\s*", code[j:]).end()
        word = IDENTIFIER.match(code, j + space)
        if not word:
            break
        j = word.end()
        names.append(word.group(0))
        decoration = HEAD_DECORATION.match(code, j)
        if decoration and decoration.end() > j:
            j = decoration.end()
    names = [n for n in names if n != "final"]
    if not names:
        return None
    # Template arguments of a specialisation, then the base clause, up to the body.
    angle = 0
    bases_start = None
    k = j
    while k < len(code):
        ch = code[k]
        if ch == "<":
            angle += 1
        elif ch == ">":
            angle -= 1
            if angle < 0:
                return None  # a template parameter
        elif angle <= 0 and (ch in ";()=" or (ch == "," and bases_start is None)):
            # (A comma between bases is part of the head.)
            return None
        elif ch == ":" and angle <= 0 and bases_start is None and code[k:k + 2] != "::" \
                and code[k - 1] != ":":
            bases_start = k + 1
        elif ch == "{":
            break
        k += 1
    if k >= len(code):
        return None
    bases = code[bases_start:k] if bases_start is not None else ""
    return names[-1], k, bases


def base_names(clause):
    names = []
    for base in split_arguments(clause):
        base = re.sub(r"<.*", "", base)
        words = IDENTIFIER.findall(base)
        words = [w for w in words if w not in ("public", "protected", "private", "virtual")]
        if words:
            names.append(words[-1])
    return names


def class_bodies(code):
    """(name, body start, body end, base names, offset of its keyword) of every class or struct
    defined in the code, nested ones too; a nested class's name is qualified by the classes
    around it."""
    found = []
    for match in CLASS_KEYWORD.finditer(code):
        before = code[max(0, match.start() - 12):match.start()]
        if re.search(r"\b(enum|friend)\s*$", before):
            continue
        head = class_head(code, match.end())
        if head is None:
            continue
        name, brace, bases = head
        found.append([name, brace, matching(code, brace), base_names(bases), match.start()])
    for entry in found:
        outer = [o for o in found if o[1] < entry[1] and entry[2] <= o[2]]
        if outer:
            entry[0] = "::".join([o[0] for o in sorted(outer, key=lambda o: o[1])] + [entry[0]])
    return [tuple(entry) for entry in found]


MEMBER_STOPS = re.compile(r"[{(;:]")


def members(code, start, end):
    """The member declarations of the class body between `start` (its opening brace) and `end`:
    (text, offset) pairs, each a declaration up to its ";" or its body, nested classes skipped."""
    i = start + 1
    piece_start = i
    stop = end - 1
    while i < stop:
        found = MEMBER_STOPS.search(code, i, stop)
        if not found:
            break
        i = found.start()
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
        elif ch == ":" and code[piece_start:i].strip() in ("public", "protected", "private"):
            i += 1
            piece_start = i
        else:
            i += 1


def declaration_name(text):
    """The function name of a member declaration, or None when it declares no function."""
    head = text.split("{", 1)[0]
    match = re.search(r"(~?\b[A-Za-z_]\w*|operator\s*\S+?)\s*\(", head)
    return match.group(1).replace(" ", "") if match else None


class Lines:
    """Line numbers of offsets in a text."""

    def __init__(self, code):
        self.starts = [0] + [m.end() for m in re.finditer("\n", code)]

    def of(self, offset):
        return bisect.bisect_right(self.starts, offset)


def reason_words(comments, code_lines, number):
    """The words of the reason that follow an "// optional:" marker on line `number`, with the
    comment lines below it when it stands alone on its line; None when the line holds no
    marker."""
    for comment in comments.get(number, []):
        text = comment.lstrip("/* ")
        if text.startswith(MARKER):
            words = re.findall(r"\w+", text[len(MARKER):])
            if code_lines[number - 1].strip():
                return words  # at the end of a line of code
            below = number + 1
            while below in comments and not code_lines[below - 1].strip():
                words += re.findall(r"\w+", " ".join(comments[below]))
                below += 1
            return words
    return None


def reason_holds(words):
    """Whether a marker's words say why its default is right, more than that it is one; words
    that put the work off ("not in this agent yet", "TODO") tell what is missing, not why."""
    if any(w.lower() in DEFERRAL_WORDS for w in words):
        return False
    content = [w for w in words if w.lower() not in FILLER_WORDS and not w.isdigit()]
    return len(words) >= REASON_WORDS and len(content) >= REASON_CONTENT


def marker(code_lines, comments, first_line, last_line):
    """(line, reason words) of the "// optional:" marker at the end of the lines or just above
    them (comment lines alone directly above, without a blank line between); None when there is
    none."""
    for number in range(first_line, last_line + 1):
        words = reason_words(comments, code_lines, number)
        if words is not None:
            return number, words
    number = first_line - 1
    while number in comments and not code_lines[number - 1].strip():
        words = reason_words(comments, code_lines, number)
        if words is not None:
            return number, words
        number -= 1
    return None


class Function:
    """A member function as its class declares it."""

    def __init__(self, name, virtual, overrides, pure, body, line, last_line, optional,
                 by_value=True):
        self.name = name
        # Whether it answers a value (not a reference or a pointer to something it holds).
        self.by_value = by_value
        self.virtual = virtual
        self.overrides = overrides
        self.pure = pure
        self.body = body
        self.line = line
        self.last_line = last_line
        self.optional = optional


class ClassInfo:
    """A class as the check sees it: its functions, its bases and its shape."""

    def __init__(self, path, line, name, bases, functions, shaped, optional, data=(), hooks=(),
                 hook_names=(), constructors=()):
        self.path = path
        # The names of its data members, and its std::function members with a lambda default:
        # (name, line, the lambda's body, marker).
        self.data = set(data)
        self.hooks = list(hooks)
        # The names of its std::function members, and the offsets of the opening parenthesis of
        # each constructor written in the class.
        self.hook_names = list(hook_names)
        self.constructors = list(constructors)
        self.line = line
        # The marker above the class's head: it covers the class's implementations of service
        # interfaces (a null object), never defaults of its own.
        self.optional = optional
        self.name = name
        self.simple = name.split("::")[-1]
        self.bases = bases
        self.functions = functions
        self.shaped = shaped

    def own_virtuals(self):
        return [f for f in self.functions if f.virtual and not f.overrides and
                not f.name.startswith("~")]

    def by_name(self):
        return self.simple.endswith(INTERFACE_ENDINGS)

    def is_interface(self):
        if self.by_name():
            return bool(self.own_virtuals()) or not self.bases
        return self.shaped

    def is_service(self, table_names):
        return self.is_interface()


def lambda_body(text):
    """The body of the lambda that a member's initialiser holds ("= [] {...}", "{[](int) {...}}"),
    None when it holds none."""
    found = re.search(r"(?:=|\{)\s*\[[^\]]*\]\s*(?:\([^()]*(?:\([^()]*\)[^()]*)*\))?\s*"
                      r"(?:mutable\s*)?(?:noexcept\s*)?(?:->\s*[^{]+)?\{", text)
    if not found:
        return None
    return text[found.end() - 1:matching(text, found.end() - 1)]


def calls_only(body, virtual_names):
    calls = [c for c in re.findall(r"\b([A-Za-z_]\w*)\s*\(", body) if c not in NOT_CALLS]
    return bool(calls) and all(c in virtual_names for c in calls)


def read_class(source, name, start, end, bases, keyword):
    """The class's member functions and whether it is shaped as an interface."""
    code = source.code
    functions = []
    plain_bodies = []
    has_data = False
    data = []
    hooks = []
    hook_names = []
    constructors = []
    simple = name.split("::")[-1]
    for text, offset in members(code, start, end):
        declaration = ACCESS.sub("", text.strip())
        if not declaration or declaration.startswith(("using ", "typedef ", "friend ",
                                                      "static_assert", "template")):
            continue
        if re.match(r"(?:\[\[[^\]]*\]\]\s*)?(?:static|constexpr|inline|\s)*static\b", declaration):
            continue
        if re.match(r"(?:mutable\s+|const\s+)*(?:::)?(?:std\s*::\s*)?function\s*<", declaration):
            # A hook: its default, when a lambda gives one, is judged as a body.
            has_data = True
            hook = re.match(r"[^=\[{;]*?([A-Za-z_]\w*)\s*(?:=|\{|;|$)",
                            re.sub(r"<.*>", "<>", declaration.split("=")[0].split("{")[0]))
            body = lambda_body(declaration)
            if hook and body is not None:
                first = source.lines.of(offset + len(text) - len(text.lstrip()))
                last = source.lines.of(offset + len(text))
                hooks.append((hook.group(1), first, body,
                              marker(source.code_lines, source.comments, first, last)))
            if hook:
                data.append(hook.group(1))
                hook_names.append(hook.group(1))
            continue
        function = declaration_name(declaration)
        if function is None:
            has_data = True
            member = re.search(r"([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)*(?::\s*\d+\s*)?(?:=|\{|$)",
                               declaration.split("=")[0].split("{")[0].strip())
            if member:
                data.append(member.group(1))
            continue
        head = declaration.split("{", 1)[0]
        first = source.lines.of(offset + len(text) - len(text.lstrip()))
        last = source.lines.of(offset + len(text))
        body = declaration[len(head):].strip() or None
        virtual = "virtual" in head.split("(")[0].split()
        tail = head[head.rfind(")"):] if ")" in head else head
        overrides = bool(re.search(r"\b(override|final)\b", tail))
        if virtual or overrides:
            pure = bool(re.search(r"=\s*0\s*$", head.strip()))
            returned = head.split("(")[0].rsplit(function, 1)[0]
            functions.append(Function(function, True, overrides, pure, body, first, last,
                                      marker(source.code_lines, source.comments, first, last),
                                      not re.search(r"[&*]", returned)))
            continue
        if function == simple and not re.search(r"=\s*(delete|default)\b", declaration):
            head_at = re.search(r"\b" + re.escape(simple) + r"\s*\(", text)
            if head_at:
                constructors.append(offset + head_at.end() - 1)
        if function.startswith(("~", "operator")) or function == simple or \
                re.search(r"=\s*(delete|default)\b", declaration):
            continue
        functions.append(Function(function, False, False, False, body, first, last, None))
        plain_bodies.append(body)
    virtual_names = {f.name for f in functions if f.virtual}
    has_virtual = any(f.virtual and not f.overrides and not f.name.startswith("~")
                      for f in functions)
    # An override makes a class an implementation of another, not an interface of its own.
    overrides_any = any(f.overrides for f in functions)
    shaped = has_virtual and not has_data and not overrides_any and all(
        body is not None and calls_only(body, virtual_names) for body in plain_bodies)
    line = source.lines.of(keyword)
    optional = marker(source.code_lines, source.comments, line, source.lines.of(start))
    return ClassInfo(source.path, line, name, bases, functions, shaped, optional, data, hooks,
                     hook_names, constructors)


LAMBDA = re.compile(r"\[[^\]]*\]\s*(?:\([^()]*(?:\([^()]*\)[^()]*)*\))?\s*(?:mutable\s*)?"
                    r"(?:noexcept\s*)?(?:->\s*[^{]+)?\{")


def lambda_at(code, at):
    """The body of the lambda whose capture list opens at `at`, None when none does."""
    found = LAMBDA.match(code, at)
    if not found:
        return None
    return code[found.end() - 1:matching(code, found.end() - 1)]


def constructor_parts(code, paren):
    """(initialiser list, body) of the constructor whose parameter list opens at `paren`, each
    as (offset, text); None when no body follows (a declaration, or a call)."""
    j = matching(code, paren, "(", ")")
    specifier = re.match(r"\s*(?:noexcept\s*(?:\([^()]*\))?\s*)?(?:try\s*)?", code[j:])
    j += specifier.end()
    initialisers = (j, "")
    if code.startswith(":", j) and not code.startswith("::", j):
        k = j + 1
        while True:
            entry = re.match(r"\s*(?:::)?[A-Za-z_][\w:]*(?:\s*<[^;{}()]*>)?\s*", code[k:])
            if not entry or k + entry.end() >= len(code) or code[k + entry.end()] not in "({":
                return None
            k += entry.end()
            k = matching(code, k, code[k], ")" if code[k] == "(" else "}")
            rest = re.match(r"\s*(?:\.\.\.\s*)?", code[k:])
            k += rest.end()
            if code.startswith(",", k):
                k += 1
                continue
            break
        initialisers = (j, code[j:k])
        j = k
    else:
        j += re.match(r"\s*", code[j:]).end()
    if not code.startswith("{", j):
        return None
    return initialisers, (j, code[j:matching(code, j)])


def constructor_hooks(code, paren, hook_names):
    """(hook, offset of its lambda, the lambda's body) of every hook of `hook_names` that the
    constructor at `paren` gives a lambda, in its initialiser list or its body."""
    parts = constructor_parts(code, paren)
    if parts is None or not hook_names:
        return []
    names = "|".join(map(re.escape, hook_names))
    (init_at, init), (body_at, body) = parts
    found = []
    for start, text, pattern in (
            (init_at, init, r"\b(" + names + r")\s*[({]\s*(?=\[)"),
            (body_at, body, r"(?<![\w.>])(?:this\s*->\s*)?(" + names + r")\s*=\s*(?=\[)")):
        for match in re.finditer(pattern, text):
            lambda_body_text = lambda_at(text, match.end())
            if lambda_body_text is not None:
                found.append((match.group(1), start + match.end(), lambda_body_text))
    return found


OUT_OF_CLASS_CONSTRUCTOR = re.compile(
    r"(?<![\w:~])([A-Za-z_]\w*)\s*(?:<[^;{}()]*>)?\s*::\s*\1\s*\(")


DEFINITION_STOPS = re.compile(r"[{;}(]")
MEMBER_HEAD = re.compile(r"([A-Za-z_]\w*)\s*(?:<[^;{}()]*>)?\s*::\s*(~?[A-Za-z_]\w*|"
                         r"operator\s*\(\s*\)|operator\s*[^\s(]+)\s*\(")


def definitions(code):
    """The member functions defined outside their class at namespace scope: (class, function,
    body, offset of the head) for every "Class::Function(...) ... { body }"."""
    found = []
    i, n = 0, len(code)
    piece_start = 0
    while i < n:
        stop = DEFINITION_STOPS.search(code, i)
        if not stop:
            break
        i = stop.start()
        ch = code[i]
        if ch == "{":
            head = code[piece_start:i]
            if re.search(r"\bnamespace\b[\w\s:]*$", head) or \
                    re.search(r"\bextern\s+\"\s*\"\s*$", head):
                i += 1
                piece_start = i
                continue
            close = matching(code, i)
            member = MEMBER_HEAD.search(head)
            if member and not re.search(r"\b(class|struct|union|enum)\b", head[:member.start()]):
                parameters_close = matching(head, member.end() - 1, "(", ")")
                after = head[parameters_close:]
                if not re.match(r"\s*:[^:]", after) and "=" not in after:
                    found.append((member.group(1), member.group(2).replace(" ", ""),
                                  code[i:close], piece_start + member.start()))
            i = close
            piece_start = i
        elif ch == "(":
            i = matching(code, i, "(", ")")
        else:
            i += 1
            piece_start = i
    return found


def normal(body):
    return re.sub(r"\s+", " ", body) if body else ""


class Source:
    """One file, read for the check: its code with comments, literals and preprocessor lines
    blanked, the macros it defines, and, once read, its classes and out-of-class definitions."""

    def __init__(self, path, text):
        self.path = path
        code, self.comments = strip_code(text)
        self.unexpanded, self.macros = directives(code)

    def read(self, macros):
        self.code = expand(self.unexpanded, macros)
        self.lines = Lines(self.code)
        self.code_lines = self.code.split("\n")
        self.classes = [read_class(self, *body) for body in class_bodies(self.code)]
        self.definitions = definitions(self.code) if self.path.endswith((".cpp", ".cc")) else []


class Tree:
    """Every class of the checked files, by name (simple and, for a nested one, qualified)."""

    def __init__(self, sources):
        self.by_name = {}
        self.all = []
        # The code of the files of each stem (a header and its .cpp file), comments blanked.
        self.code_by_stem = {}
        for source in sources:
            stem = os.path.splitext(source.path)[0]
            self.code_by_stem[stem] = self.code_by_stem.get(stem, "") + "\n" + source.code
            for info in source.classes:
                self.all.append(info)
                self.by_name.setdefault(info.simple, []).append(info)
                if info.name != info.simple:
                    self.by_name.setdefault(info.name, []).append(info)

    def interface_declaring(self, info, function, table_names, seen=None):
        """The service interface among the class's ancestors that declares `function`."""
        seen = seen if seen is not None else set()
        for base in info.bases:
            for candidate in self.by_name.get(base, []):
                if id(candidate) in seen:
                    continue
                seen.add(id(candidate))
                if candidate.is_service(table_names) and any(
                        f.name == function and f.virtual and not f.overrides
                        for f in candidate.functions):
                    return candidate
                found = self.interface_declaring(candidate, function, table_names, seen)
                if found:
                    return found
        return None

    def unset(self, info, member):
        """Whether nothing but its declaration and one read names the data member in the files
        of the class's stem: it keeps the value it was declared with."""
        if member not in info.data:
            return False
        code = self.code_by_stem.get(os.path.splitext(info.path)[0], "")
        return len(re.findall(r"\b" + re.escape(member) + r"\b", code)) <= 2

    def answers_constant(self, info, text, by_value=True):
        """Whether a body (normalised) answers the same every time: a constant, a local static
        made from nothing, a member nothing sets (for a function that answers a value, not a
        reference to the member), once the statements that never run are left out."""
        text = DEAD_STATEMENT.sub("", text)
        if CONSTANT_BODY.match(text) or LOCAL_STATIC_BODY.match(text) or \
                LOCAL_CONSTANT_BODY.match(text) or DECIDED_BODY.match(text):
            return True
        member = MEMBER_BODY.match(text)
        return bool(member) and by_value and self.unset(info, member.group(1))

    def derived_from(self, info):
        """Whether another class of the tree derives from the class."""
        return any(info.simple in other.bases or info.name in other.bases for other in self.all)

    def defining(self, class_name, function_name, path):
        """The class (and its declaration of the function) that an out-of-class definition in
        `path` belongs to: one of that file, else of a header of the same stem, else any."""
        stem = os.path.splitext(path)[0]
        candidates = sorted(self.by_name.get(class_name, []),
                            key=lambda c: (c.path != path, os.path.splitext(c.path)[0] != stem))
        for info in candidates:
            for function in info.functions:
                if function.name == function_name:
                    return info, function
        return None, None


def in_folder(path, folders):
    return any(path == f or path.startswith(f + "/") for f in folders)


def judge(tree, info, function, body, implementation_folder, table_names):
    """Why the function is listed, or None."""
    if not function.virtual or function.name.startswith("~") or function.pure:
        return None
    text = normal(body)
    if not function.overrides:
        if info.is_interface():
            return ("a default body in a service interface" if body is not None else
                    "not pure (its body is elsewhere)")
        if body is not None and (NOTHING_BODY.match(DEAD_STATEMENT.sub("", text)) or
                                 tree.answers_constant(info, text, function.by_value)):
            return "a virtual function that does nothing"
        return None
    if body is None or tree.interface_declaring(info, function.name, table_names) is None:
        return None
    if NOTHING_BODY.match(DEAD_STATEMENT.sub("", text)):
        return "an implementation of a service interface that does nothing"
    if tree.answers_constant(info, text, function.by_value):
        if implementation_folder:
            return "an implementation of a service interface that answers a constant"
        if tree.derived_from(info):
            return "a class of defaults that answers a constant for the classes derived from it"
        return "an implementation of a service interface that answers a constant"
    return None


class Faults:
    """The faults of one file, and the lines of the markers they cover."""

    def __init__(self, path):
        self.path = path
        self.lines = []
        self.markers = set()

    def add(self, line, name, function, mark, why):
        """Lists the function unless its marker gives a reason."""
        if mark is not None:
            self.markers.add(mark[0])
            if reason_holds(mark[1]):
                return
            why = "marked optional without a reason"
        self.lines.append(f"{self.path}:{line}: {name}::{function}: {why}")


def faults_of(tree, source, table_names):
    faults = Faults(source.path)
    implementation_folder = in_folder(source.path, AGENT_IMPLEMENTATION_FOLDERS)
    for info in source.classes:
        for function in info.functions:
            # An interface's function whose body is in a .cpp file is listed at its declaration.
            why = judge(tree, info, function, function.body, implementation_folder, table_names)
            if why:
                faults.add(function.line, info.name, function.name,
                           function.optional or (info.optional if function.overrides else None),
                           why)
    for info in source.classes:
        for hook, line, body, mark in info.hooks:
            text = normal(body)
            if NOTHING_BODY.match(text) or tree.answers_constant(info, text):
                faults.add(line, info.name, hook, mark,
                           "a hook whose default does nothing or answers a constant")
    # Hooks that a constructor gives a lambda, in the class or in a .cpp file.
    constructors = [(info, paren) for info in source.classes for paren in info.constructors]
    stem = os.path.splitext(source.path)[0]
    for match in OUT_OF_CLASS_CONSTRUCTOR.finditer(source.code):
        candidates = sorted(tree.by_name.get(match.group(1), []),
                            key=lambda c: (c.path != source.path,
                                           os.path.splitext(c.path)[0] != stem))
        if candidates:
            constructors.append((candidates[0], match.end() - 1))
    for info, paren in constructors:
        for hook, at, body in constructor_hooks(source.code, paren, info.hook_names):
            text = normal(body)
            if NOTHING_BODY.match(text) or tree.answers_constant(info, text):
                line = source.lines.of(at)
                faults.add(line, info.name, hook, marker(source.code_lines, source.comments,
                                                         line, line),
                           "a hook that its constructor gives a lambda that does nothing or "
                           "answers a constant")
    for class_name, function_name, body, offset in source.definitions:
        info, declared = tree.defining(class_name, function_name, source.path)
        if info is None or (info.is_interface() and not declared.overrides):
            continue
        why = judge(tree, info, declared, body, implementation_folder, table_names)
        if not why:
            continue
        line = source.lines.of(offset)
        end = source.lines.of(offset + len(body))
        mark = marker(source.code_lines, source.comments, line, end if end - line < 2 else line)
        faults.add(line, info.name, function_name, mark or declared.optional or info.optional, why)
    for number in sorted(source.comments):
        words = reason_words(source.comments, source.code_lines, number)
        if words is not None and not reason_holds(words) and number not in faults.markers:
            faults.lines.append(f"{source.path}:{number}: marked optional without a reason")
    return faults.lines


def read_sources(files):
    """The Sources of {path: text}, each read with the macros of all of them."""
    sources = [Source(path, text) for path, text in files.items()]
    macros = {}
    for source in sources:
        macros.update(source.macros)
    for source in sources:
        source.read(macros)
    return sources


def check_files(files, table=None):
    """The faults of the files {path: text} and of the start-up's table (a Table, or None)."""
    sources = read_sources(files)
    tree = Tree(sources)
    table_names = table.installed_names() if table else set()
    faults = []
    for source in sources:
        faults += faults_of(tree, source, table_names)
    if table is not None:
        faults += table.faults(tree)
    return faults


def faults_in(path, text):
    """The faults of one file on its own."""
    return check_files({path: text})


TABLE_ITEM = re.compile(r"^(?P<names>[\w:]+(?:[\s,]+[\w:]+)*?)(?:(?P<installed>:\s+)|"
                        r"(?P<exempt>\s+-\s+))(?P<rest>\S.*)$", re.S)


class Table:
    """The start-up's table: the service interfaces of the agent, each with its entry in the
    start-up's check or with the reason why the start-up installs none. Its format is described
    at its top."""

    def __init__(self, path, text, check_path, check_text, folders):
        self.path = path
        self.check_path = check_path
        self.folders = folders
        self.items = []  # (line, names, entry or None, reason or None)
        self.problems = []
        lines = []
        for number, line in enumerate(text.split("\n"), 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            if line[0].isspace() and lines:
                lines[-1][1] += " " + line.strip()
            else:
                lines.append([number, line.strip()])
        for number, item in lines:
            match = TABLE_ITEM.match(item)
            if not match:
                self.problems.append(f"{path}:{number}: neither \"Name: entry\" nor "
                                     f"\"Name - reason\"")
                continue
            names = re.split(r"[\s,]+", match.group("names").strip())
            rest = match.group("rest").strip()
            self.items.append((number, names, rest if match.group("installed") else None,
                               rest if match.group("exempt") else None))
        self.check_strings = set(re.findall(r"\"([^\"\\\n]*)\"", check_text))
        self.check_calls = set(re.findall(r"\b([A-Za-z_][\w:]*)\s*\(", strip_code(check_text)[0]))

    def installed_names(self):
        return {name for _, names, entry, _ in self.items if entry for name in names}

    def faults(self, tree):
        found = list(self.problems)
        listed = {}
        for number, names, entry, reason in self.items:
            for name in names:
                if name in listed:
                    found.append(f"{self.path}:{number}: {name}: named twice (also on line "
                                 f"{listed[name]})")
                listed.setdefault(name, number)
            if entry is not None and entry not in self.check_strings and \
                    entry not in self.check_calls:
                found.append(f"{self.path}:{number}: {' '.join(names)}: \"{entry}\" is no entry "
                             f"of the start-up check ({self.check_path})")
            if reason is not None and len(re.findall(r"\w+", reason)) < 3:
                found.append(f"{self.path}:{number}: {' '.join(names)}: not installed at "
                             f"start-up, without a reason")
        installed = self.installed_names()
        services = {}
        for info in tree.all:
            if in_folder(info.path, self.folders) and info.is_service(installed):
                services.setdefault(info.name, info)
        for name, info in sorted(services.items(), key=lambda item: (item[1].path, item[0])):
            if name not in listed:
                found.append(f"{info.path}:{info.line}: {name}: a service interface with no "
                             f"entry in the start-up check's table ({self.path})")
        for name, number in sorted(listed.items(), key=lambda item: item[1]):
            if name not in services:
                found.append(f"{self.path}:{number}: {name}: no service interface of that name")
        return found


def source_files(root, folders):
    for folder in folders:
        base = os.path.join(root, folder)
        for directory, subfolders, files in os.walk(base):
            subfolders[:] = sorted(d for d in subfolders if d not in SKIPPED_FOLDERS)
            for file_name in sorted(files):
                if file_name.endswith(SUFFIXES):
                    yield os.path.join(directory, file_name)


def unknown_folders(root):
    """Top-level folders that hold sources and are neither product nor known non-product
    folders."""
    found = []
    for entry in sorted(os.listdir(root)):
        if entry.startswith(".") or entry in PRODUCT_FOLDERS or entry in NOT_PRODUCT_FOLDERS:
            continue
        if os.path.isdir(os.path.join(root, entry)) and next(source_files(root, [entry]), None):
            found.append(f"{entry}: a folder with sources that is neither a product folder nor "
                         f"a folder without product code (scripts/check-seams.py)")
    return found


def read(path):
    with open(path, encoding="utf-8", errors="surrogateescape") as stream:
        return stream.read()


def main(arguments):
    parser = argparse.ArgumentParser(description="Lists default bodies of service interfaces.")
    parser.add_argument("--source-dir", default=os.path.dirname(os.path.dirname(
        os.path.abspath(__file__))))
    parser.add_argument("folders", nargs="*")
    options = parser.parse_args(arguments)
    root = options.source_dir
    folders = options.folders or [f for f in PRODUCT_FOLDERS if os.path.isdir(os.path.join(
        root, f))]
    files = {os.path.relpath(path, root): read(path) for path in source_files(root, folders)}
    table = None
    if os.path.isfile(os.path.join(root, TABLE)) and not options.folders:
        table = Table(TABLE, read(os.path.join(root, TABLE)), TABLE_CHECK,
                      read(os.path.join(root, TABLE_CHECK)), AGENT_FOLDERS)
    faults = (unknown_folders(root) if not options.folders else []) + check_files(files, table)
    for fault in faults:
        print(fault)
    if faults:
        print(f"seam check: {len(faults)} faults", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
