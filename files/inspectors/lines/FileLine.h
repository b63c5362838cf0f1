// file_line: the relevance "file line", one line of a text file: its text in UTF-8 (it is a
// "string"), its 0-based number, the byte range of the line and its ending in the file's own
// encoding (counted behind the byte-order mark), and the open file it was read from, which
// "next line" and "previous line" read again. The file's encoding is the one its location
// carries, else the local encoding; a byte-order mark overrides either.
//
// Lines are read through a 2048-byte buffer, so a longer line comes as several lines. "line"
// phrases convert strictly (text not valid in the encoding raises CharacterSetResult labelled
// "FileLineLoop::TranscodeHelper"), "rawline" phrases leniently. "locked" phrases open the file
// the same way: the reading path opens every file read-only.
#pragma once

#include "files/inspectors/objects/FilesystemObject.h"
#include "files/lineloop/FileLineLoop.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/text/strings/SharedUString.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/core/Integer.h"

#include <array>
#include <cstdint>
#include <memory>

// Byte offsets in a file: 64-bit, so that lines past 4 GiB are found where they are.
struct LineRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

class file_line : public inspector_string {
public:
    static constexpr const char* inspectorTypeName = "file line";

    file_line(const inspector_string& text, std::int64_t index, LineRange range,
              std::shared_ptr<FileReadingPath> path);
    // The text taken over as the line's own body, not copied again.
    file_line(AutoUString<UTF8> text, std::int64_t index, LineRange range,
              std::shared_ptr<FileReadingPath> path);

    std::int64_t Index() const noexcept { return index_; }
    const LineRange& Range() const noexcept { return range_; }
    const std::shared_ptr<FileReadingPath>& Path() const noexcept { return path_; }

private:
    // A body with the number of characters it holds.
    struct CountedText {
        explicit CountedText(AutoUString<UTF8> text);
        std::uint32_t count;
        SharedUString<UTF8> body;
    };
    file_line(const CountedText& text, std::int64_t index, LineRange range,
              std::shared_ptr<FileReadingPath> path);

    std::int64_t index_;
    LineRange range_;
    std::shared_ptr<FileReadingPath> path_;
};

// The fingerprint of the line's text as a string.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const file_line& line);

// The encoding a file's content is read in unless a mark says otherwise.
IANANamedTextEncoding FileEncoding(const UnixPlatform::FileLocation& location);

// The line number, from 1.
integer LineNumber(Of, const file_line& line);
// The line before / after `line` in the same open file; NoSuchObject before the first line,
// after the last one, and when the file has become shorter than the line's start.
file_line PreviousLine(Of, const file_line& line, bool lenient);
file_line PreviousLine(Of, const file_line& line);
file_line PreviousRawLine(Of, const file_line& line);
file_line NextLine(Of, const file_line& line, bool lenient);
file_line NextLine(Of, const file_line& line);
file_line NextRawLine(Of, const file_line& line);
// Line `number` (from 1) of the file, every line the loop delivers counted; NoSuchObject below 1
// and beyond the last line.
file_line MakeNumberedLine(const integer& number, const file& value, bool locked, bool lenient);
file_line NumberedLine(const integer& number, Of, const file& value);
file_line NumberedRawLine(const integer& number, Of, const file& value);
file_line NumberedLockedLine(const integer& number, Of, const file& value);
file_line NumberedLockedRawLine(const integer& number, Of, const file& value);

std::shared_ptr<FileReadingPath> MakeFileReadingPath(const FileLocation& location, bool locked);

// The state of one iteration of a file's lines, shared by the plain, "starting with" and
// "containing" forms. The bare ending of a line longer than the buffer is not a line of its own
// here (the numbered, next and previous lines count it).
class line_iterator {
public:
    // Opening: strict or lenient, unlocked or locked; the index of the matching forms is read by
    // their next members.
    void Start(Of, const file& value) { Starter(value, false, false); }
    void UncheckedStart(Of, const file& value) { Starter(value, false, true); }
    void StartLocked(Of, const file& value) { Starter(value, true, false); }
    void UncheckedStartLocked(Of, const file& value) { Starter(value, true, true); }
    void StartMatching(const inspector_string&, Of, const file& value) {
        Starter(value, false, false);
    }
    void UncheckedStartMatching(const inspector_string&, Of, const file& value) {
        Starter(value, false, true);
    }
    void StartLockedMatching(const inspector_string&, Of, const file& value) {
        Starter(value, true, false);
    }
    void UncheckedStartLockedMatching(const inspector_string&, Of, const file& value) {
        Starter(value, true, true);
    }

    // Whether no unread line remains.
    bool Finished(Of, const file&) { return Done(); }
    bool FinishedMatching(const inspector_string&, Of, const file&) { return Done(); }

    // The next line; NoSuchObject at the end.
    file_line Next(Of, const file& value);
    // The next line whose text starts with (contains) `pattern`, byte for byte; NoSuchObject
    // when the file ends first.
    file_line NextStartingWith(const inspector_string& pattern, Of, const file& value);
    file_line NextContaining(const inspector_string& pattern, Of, const file& value);

private:
    void Starter(const file& value, bool locked, bool lenient);
    bool Done() const { return loop_ == nullptr || loop_->Finished(); }

    std::shared_ptr<FileReadingPath> path_;
    std::unique_ptr<FileLineLoop> loop_;
    std::uint64_t offset_ = 0;
    std::int64_t count_ = 0;
    bool previousHadEnding_ = true;
    std::array<std::uint8_t, 2048> buffer_{};
};
