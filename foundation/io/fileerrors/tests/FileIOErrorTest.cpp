// FileIOError and its kinds: messages for no, one and two locations and for code 0, the class
// named being the dynamic one, rewording and broken overrides, the local text, copies (also
// across threads) keeping the class, the code and both paths.
#include "foundation/io/fileerrors/FileErrorKinds.h"

#include "foundation/io/fileerrors/BadFileNameError.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/io/fileerrors/tests/FileErrorTestSupport.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/errors/ExceptionCopier.h"
#include "testing/ScopedLocale.h"
#include "testing/SelfAssignment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <thread>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

static_assert(noexcept(std::declval<const FileIOError&>().what()));
static_assert(noexcept(std::declval<const FileIOError&>().uwhat()));

namespace {

FileLocation At(const std::string& path) {
    return FileLocation(U(path));
}

// A location kept as the raw bytes of `path`.
FileLocation BinaryAt(const std::string& path) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(path.data());
    return UnixPlatform::FileLocation(UStringRef<Binary8Bit>(bytes, bytes + path.size()));
}

TEST(FileIOError, NotFoundMessageNamesClassPathAndSystemError) {
    const FileNotFoundError error(At("/tmp/x"), ENOENT);
    const std::string expected =
        R"m(File error "FileNotFoundError" on "/tmp/x" : "No such file or directory (2)")m";
    EXPECT_EQ(Text(error.uwhat()), expected);
    EXPECT_STREQ(error.what(), expected.c_str());
    EXPECT_EQ(error.GetCode(), ENOENT);
    EXPECT_EQ(Text(error.GetFirstPath()), "/tmp/x");
    EXPECT_TRUE(error.GetSecondPath().IsEmpty());
}

// The message of `error`, which keeps its own class (a kind is not sliced to FileIOError).
std::string M(const FileIOError& error) {
    return Text(error.uwhat());
}

struct MessageCase {
    std::string name;
    std::function<std::string()> make;
    std::string message;
};

void PrintTo(const MessageCase& c, std::ostream* out) {
    *out << c.name;
}

class Message : public testing::TestWithParam<MessageCase> {};

TEST_P(Message, HasTheStepsThatApply) {
    EXPECT_EQ(GetParam().make(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    FileIOError, Message,
    testing::Values(
        MessageCase{"CodeOnly", [] { return M(FileIOError(EACCES)); },
                    R"m(File error "FileIOError" : "Permission denied (13)")m"},
        MessageCase{"CodeZero", [] { return M(FileIOError(0)); }, R"m(File error "FileIOError")m"},
        MessageCase{"NotFoundWithoutAnything", [] { return M(FileNotFoundError()); },
                    R"m(File error "FileNotFoundError")m"},
        MessageCase{"LocationWithCodeZero",
                    [] { return M(FilePermissionError(At("/etc/shadow"), 0)); },
                    R"m(File error "FilePermissionError" on "/etc/shadow")m"},
        MessageCase{"TwoLocations", [] { return M(FileMoveError(At("/a"), At("/b/c"), EXDEV)); },
                    R"m(File error "FileMoveError" on "/a" and "/b/c" : )m"
                    R"m("Invalid cross-device link (18)")m"},
        MessageCase{"TwoLocationsCodeZero", [] { return M(FileCopyError(At("/a"), At("/b"), 0)); },
                    R"m(File error "FileCopyError" on "/a" and "/b")m"},
        MessageCase{"EmptySecondLocation",
                    [] { return M(FileCopyError(At("/a"), FileLocation(), ENOSPC)); },
                    R"m(File error "FileCopyError" on "/a" : "No space left on device (28)")m"},
        MessageCase{"BinaryLocationShownInHex",
                    [] { return M(FileNotFoundError(BinaryAt("/x\xE9"), ENOENT)); },
                    R"m(File error "FileNotFoundError" on "2f78e9" : )m"
                    R"m("No such file or directory (2)")m"}),
    [](const testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

// Each kind: made, thrown and caught as FileIOError, it names its own class.
struct Kind {
    std::string name;
    std::function<void(const FileLocation&, int)> thrower;
};

template <class E>
Kind KindOf(const char* name) {
    return Kind{name, [](const FileLocation& at, int code) { throw E(at, code); }};
}

std::vector<Kind> AllKinds() {
    return {KindOf<DirectoryFoundError>("DirectoryFoundError"),
            KindOf<DirectoryNotFoundError>("DirectoryNotFoundError"),
            KindOf<DiskFullError>("DiskFullError"),
            KindOf<EndOfFileError>("EndOfFileError"),
            KindOf<FileBusyError>("FileBusyError"),
            KindOf<FileCopyError>("FileCopyError"),
            KindOf<FileFoundError>("FileFoundError"),
            KindOf<FileLockError>("FileLockError"),
            KindOf<FileMoveError>("FileMoveError"),
            KindOf<FileNotFoundError>("FileNotFoundError"),
            KindOf<FilePermissionError>("FilePermissionError"),
            KindOf<FileSeekError>("FileSeekError"),
            KindOf<FileIOError>("FileIOError")};
}

TEST(FileIOError, EveryKindNamesItsDynamicClass) {
    for (const Kind& kind : AllKinds()) {
        try {
            kind.thrower(At("/var/x"), EIO);
            ADD_FAILURE() << "nothing thrown";
        } catch (const FileIOError& e) {
            EXPECT_EQ(Text(e.uwhat()), "File error \"" + kind.name +
                                           "\" on \"/var/x\" : \"Input/output error (5)\"");
            EXPECT_EQ(e.GetCode(), EIO);
        }
    }
}

TEST(FileIOError, CopiesKeepCodeAndPaths) {
    const FileMoveError original(At("/from"), At("/to"), EXDEV);
    const FileMoveError copy(original);
    FileMoveError assigned(At("/other"), 1);
    assigned = original;
    for (const FileMoveError* e : std::initializer_list<const FileMoveError*>{&copy, &assigned}) {
        EXPECT_EQ(e->GetCode(), EXDEV);
        EXPECT_EQ(Text(e->GetFirstPath()), "/from");
        EXPECT_EQ(Text(e->GetSecondPath()), "/to");
        EXPECT_EQ(Text(e->uwhat()), Text(original.uwhat()));
    }
    Testing::AssignToItself(assigned); // self-assignment keeps everything
    EXPECT_EQ(Text(assigned.GetSecondPath()), "/to");
}

TEST(FileIOError, StepsCanBeReworded) {
    const ScopedOverride override("File error \"{e}\"\t{e}\n"
                                  "{s} on \"{p}\"\t{s} at {p}\n"
                                  "{s} : \"{e}\"\t{s} because {e}");
    EXPECT_EQ(Text(FileNotFoundError(At("/tmp/x"), ENOENT).uwhat()),
              "FileNotFoundError at /tmp/x because No such file or directory (2)");
}

TEST(FileIOError, MessageFollowsOverridesInForceAtEachCall) {
    const FileNotFoundError error(At("/tmp/x"), 0);
    EXPECT_EQ(Text(error.uwhat()), R"m(File error "FileNotFoundError" on "/tmp/x")m");
    {
        const ScopedOverride override("{s} on \"{p}\"\t{s} in {p}");
        EXPECT_EQ(Text(error.uwhat()), R"m(File error "FileNotFoundError" in /tmp/x)m");
    }
    EXPECT_EQ(Text(error.uwhat()), R"m(File error "FileNotFoundError" on "/tmp/x")m");
}

class BrokenOverride : public testing::TestWithParam<std::string> {};

TEST_P(BrokenOverride, GivesTheClassNameInsteadOfThrowing) {
    const ScopedOverride override(GetParam());
    const FileNotFoundError error(At("/tmp/x"), ENOENT);
    EXPECT_EQ(Text(error.uwhat()), "FileNotFoundError");
    EXPECT_STREQ(error.what(), "FileNotFoundError");
}

INSTANTIATE_TEST_SUITE_P(FileIOError, BrokenOverride,
                         testing::Values("File error \"{e}\"\t{e} {unknown}",
                                         "{s} on \"{p}\"\t{s} {p", "{s} : \"{e}\"\t{}",
                                         "{text} ({e})\t{text} {_nope}"));

TEST(FileIOError, TextsHandedOutStayValidWhileUnchanged) {
    const FileLockError error(At("/var/lock"), EAGAIN);
    const char* local = error.what();
    const UStringRef<UTF8> text = error.uwhat();
    error.what();
    error.uwhat();
    const std::string expected =
        R"m(File error "FileLockError" on "/var/lock" : "Resource temporarily unavailable (11)")m";
    EXPECT_STREQ(local, expected.c_str());
    EXPECT_EQ(Text(text), expected);
}

TEST(FileIOError, LocalTextFallsBackToTheClassNameWhenTheLocaleCannotHoldIt) {
    const FileNotFoundError error(At("/tmp/caf\xC3\xA9"), ENOENT);
    {
        Testing::ScopedLocale ascii("C");
        ASSERT_TRUE(ascii.Active());
        EXPECT_STREQ(error.what(), "FileNotFoundError");
        EXPECT_EQ(Text(error.uwhat()), "File error \"FileNotFoundError\" on \"/tmp/caf\xC3\xA9\" : "
                                       "\"No such file or directory (2)\"");
    }
    Testing::ScopedLocale utf8("C.UTF-8");
    ASSERT_TRUE(utf8.Active());
    EXPECT_EQ(std::string(error.what()), Text(error.uwhat()));
}

// Copies taken on a worker thread and thrown again on this one.

struct Copied {
    std::type_index type = typeid(void);
    int code = -1;
    std::string first, second, text;
};

Copied CopiedOnAWorker(const std::function<void()>& thrower) {
    AutoPtr<CaughtException> caught;
    std::thread worker([&] {
        try {
            thrower();
        } catch (...) {
            caught = CopyCurrentException();
        }
    });
    worker.join();
    Copied result;
    try {
        ConsumeAndThrowACopy(std::move(caught));
    } catch (const FileIOError& e) {
        result = {typeid(e), e.GetCode(), Text(e.GetFirstPath()), Text(e.GetSecondPath()),
                  Text(e.uwhat())};
    } catch (const DebuggableException& e) {
        result.type = typeid(e);
        result.text = Text(e.uwhat());
    }
    return result;
}

TEST(FileIOErrorCopies, KeepClassCodeAndBothPathsAcrossThreads) {
    const Copied copy = CopiedOnAWorker([] { throw FileMoveError(At("/from"), At("/to"), EXDEV); });
    EXPECT_EQ(copy.type, std::type_index(typeid(FileMoveError)));
    EXPECT_EQ(copy.code, EXDEV);
    EXPECT_EQ(copy.first, "/from");
    EXPECT_EQ(copy.second, "/to");
    EXPECT_EQ(copy.text, R"m(File error "FileMoveError" on "/from" and "/to" : )m"
                         R"m("Invalid cross-device link (18)")m");
}

TEST(FileIOErrorCopies, EveryKindKeepsItsClass) {
    for (const Kind& kind : AllKinds()) {
        const Copied copy = CopiedOnAWorker([&] { kind.thrower(At("/x"), ENOENT); });
        EXPECT_EQ(copy.text,
                  "File error \"" + kind.name + "\" on \"/x\" : \"No such file or directory (2)\"");
        EXPECT_EQ(copy.code, ENOENT) << kind.name;
    }
}

TEST(FileIOErrorCopies, FormatAndBadFileNameErrorsKeepTheirClass) {
    EXPECT_EQ(CopiedOnAWorker([] { throw FormatError(); }).type,
              std::type_index(typeid(FormatError)));
    EXPECT_EQ(CopiedOnAWorker([] { throw BadFileNameError(); }).type,
              std::type_index(typeid(BadFileNameError)));
    EXPECT_EQ(CopiedOnAWorker([] { throw FormatError(); }).text, "FormatError");
}

} // namespace
