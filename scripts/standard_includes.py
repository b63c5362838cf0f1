"""The standard-header part of the layer check: every file includes, itself or through the project
headers it includes, the standard header of each standard name it uses from the headers that the
builds precompile.

The builds compile every library and test with precompiled standard headers (and the tests with
GoogleTest as well), which would hide a file that uses std::vector but never includes <vector>;
compiling each file on its own would show it, but the debug build compiles in unity batches. So
each file is scanned on its own instead: its comments and literals are dropped, the `std::NAME`
words (and, for GoogleTest, the test macros) are looked up in the table below, and the header each
needs must be among the file's includes or those of the project headers it reaches.

The table covers every header of the precompiled lists in cmake/ZelTargets.cmake; a header added
there without an entry here is itself reported, so that the scan never falls behind.
"""

import os
import re

# Standard header -> the names of namespace std that it declares (and that the code uses).
NAMES = {
    "algorithm": "min max minmax sort stable_sort partial_sort nth_element find find_if "
                 "find_if_not find_end find_first_of adjacent_find count count_if mismatch equal "
                 "search search_n copy copy_n copy_if copy_backward move_backward fill fill_n "
                 "transform generate remove_if remove_copy replace replace_if reverse "
                 "reverse_copy rotate shuffle unique unique_copy partition stable_partition "
                 "lower_bound upper_bound equal_range binary_search merge includes set_union "
                 "set_intersection set_difference lexicographical_compare min_element "
                 "max_element clamp all_of any_of none_of for_each for_each_n swap_ranges "
                 "is_sorted",
    "array": "array",
    "atomic": "atomic atomic_flag atomic_thread_fence memory_order memory_order_relaxed "
              "memory_order_acquire memory_order_release memory_order_acq_rel "
              "memory_order_seq_cst",
    "chrono": "chrono",
    "cstddef": "size_t ptrdiff_t byte nullptr_t max_align_t",
    "cstdint": "int8_t int16_t int32_t int64_t uint8_t uint16_t uint32_t uint64_t intptr_t "
               "uintptr_t intmax_t uintmax_t",
    "cstdlib": "getenv exit _Exit abort atexit malloc calloc realloc free strtol strtoul "
               "strtoll strtoull strtod atoi atol system qsort bsearch",
    "cstring": "memcpy memmove memset memcmp memchr strlen strcmp strncmp strcpy strncpy "
               "strchr strrchr strstr strerror strcat",
    "filesystem": "filesystem",
    "fstream": "ifstream ofstream fstream filebuf",
    "functional": "function reference_wrapper ref cref invoke bind not_fn mem_fn less greater "
                  "less_equal greater_equal equal_to not_equal_to",
    "limits": "numeric_limits",
    "map": "map multimap",
    "memory": "unique_ptr shared_ptr weak_ptr make_unique make_shared addressof "
              "enable_shared_from_this default_delete",
    "optional": "optional nullopt nullopt_t make_optional bad_optional_access",
    "stdexcept": "runtime_error logic_error out_of_range invalid_argument length_error "
                 "domain_error range_error overflow_error underflow_error",
    "string": "string basic_string wstring u16string u32string char_traits to_string stoi stol "
              "stoul stoll stoull stod getline",
    "string_view": "string_view basic_string_view u16string_view u32string_view",
    "thread": "thread this_thread",
    "utility": "forward swap pair make_pair exchange declval as_const index_sequence "
               "make_index_sequence integer_sequence in_place in_place_t piecewise_construct",
    "vector": "vector",
}

# Names that more than one header declares: the one to include first, then the others, any of
# which will do.
SHARED = {
    "size_t": ["cstddef", "cstdio", "cstdlib", "cstring", "ctime", "cwchar"],
    "move": ["utility", "algorithm"],  # the cast, and the algorithm of the same name
    "remove": ["algorithm", "cstdio"],  # the algorithm, and removing a file
}

# The GoogleTest header and the macros a test file uses from it; gmock includes it.
GTEST = "gtest/gtest.h"
GTEST_HEADERS = {GTEST, "gmock/gmock.h"}
GTEST_MACRO = re.compile(r"\b(?:TEST|TEST_F|TEST_P|TYPED_TEST|INSTANTIATE_TEST_SUITE_P|"
                         r"EXPECT_[A-Z_]+|ASSERT_[A-Z_]+)\s*\(")

STD_NAME = re.compile(r"\bstd::(\w+)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
PCH_LIST = re.compile(r"set\((zel_pch_\w+)(.*?)\)", re.S)
COMMENT_OR_LITERAL = re.compile(
    r'//[^\n]*|/\*.*?\*/|R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"|"(?:[^"\\\n]|\\.)*"|'
    r"'(?:[^'\\\n]|\\.)*'", re.S)


def required_headers():
    """Each name of the table -> the headers any of which declares it, the usual one first."""
    needed = {}
    for header, names in NAMES.items():
        for name in names.split():
            needed[name] = [header]
    needed.update(SHARED)
    return needed


def precompiled_headers(source_dir):
    """The headers of the precompiled lists in cmake/ZelTargets.cmake."""
    path = os.path.join(source_dir, "cmake", "ZelTargets.cmake")
    if not os.path.exists(path):
        return set()
    with open(path, encoding="utf-8") as f:
        text = f.read()
    headers = set()
    for _, body in PCH_LIST.findall(text):
        headers.update(re.findall(r"<([^>]+)>", body))
    return headers


def code_of(text):
    """The text without its comments and literals (a raw string may hold anything)."""
    return COMMENT_OR_LITERAL.sub(lambda m: "" if m.group(0).startswith("/") else '""', text)


class Scan:
    def __init__(self, source_dir, files):
        self.source_dir = source_dir
        self.known = set(files)
        self.includes = {}
        self.code = {}
        for path in files:
            with open(os.path.join(source_dir, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
            self.code[path] = code_of(text)
            self.includes[path] = INCLUDE.findall(text)
        self.reached = {}

    def resolve(self, includer, name):
        beside = os.path.normpath(os.path.join(os.path.dirname(includer), name))
        if beside in self.known:
            return beside
        rooted = os.path.normpath(name)
        return rooted if rooted in self.known else None

    def standard_headers(self, path):
        """The non-project headers that `path` includes, itself or through project headers."""
        if path in self.reached:
            return self.reached[path]
        found, seen, pending = set(), {path}, [path]
        while pending:
            current = pending.pop()
            for kind, name in self.includes.get(current, []):
                header = self.resolve(current, name) if kind == '"' else None
                if header is None:
                    found.add(name)
                elif header not in seen:
                    seen.add(header)
                    pending.append(header)
        self.reached[path] = found
        return found

    def faults(self, path, needed):
        code = self.code[path]
        have = self.standard_headers(path)
        missing = {}
        for name in sorted(set(STD_NAME.findall(code))):
            headers = needed.get(name)
            if headers and not have.intersection(headers):
                missing.setdefault(headers[0], []).append("std::" + name)
        if GTEST_MACRO.search(code) and not GTEST_HEADERS & have:
            missing.setdefault(GTEST, []).append("its test macros")
        return [f"{path}: uses {', '.join(names)} but does not include <{header}>"
                for header, names in sorted(missing.items())]


def check(source_dir, files):
    """The faults of every file, and of a precompiled header that the table does not know."""
    needed = required_headers()
    faults = [f"cmake/ZelTargets.cmake: precompiled <{header}> has no names in "
              f"scripts/standard_includes.py"
              for header in sorted(precompiled_headers(source_dir))
              if header not in NAMES and header != GTEST]
    scan = Scan(source_dir, files)
    for path in files:
        faults.extend(scan.faults(path, needed))
    return faults
