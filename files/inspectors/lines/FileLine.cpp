// File lines: the numbered, next and previous lines, and the iteration over all lines.
#include "files/inspectors/lines/FileLine.h"

#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/textops/CharPositions.h"
#include "foundation/text/textops/TextSearch.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

#include <algorithm>

namespace {

// The buffer through which every line getter reads.
constexpr std::size_t lineBufferSize = 2048;
using LineBuffer = std::array<std::uint8_t, lineBufferSize>;

// A view of the whole array that owns nothing: the array must outlive the loop that reads through
// it, which is why the getters declare the buffer first.
Data DataOf(LineBuffer& buffer) {
    return Data(buffer.data(), buffer.data() + buffer.size());
}

// The loop's current line, numbered `index`, beginning at `start`.
file_line CurrentLine(const FileLineLoop& loop, std::int64_t index, std::uint64_t start,
                      const std::shared_ptr<FileReadingPath>& path) {
    // The range is half open and counts the line's ending, which the text leaves out. For "ab" and
    // a newline beginning at 10, the text is "ab" and the range {10, 13}, so 13 is where the next
    // line begins.
    return file_line(loop.TextWithoutEnding<UTF8>(), index, {start, start + loop.LineLength()},
                     path);
}

const UnixPlatform::FileLocation& LocationOf(const file_line& line) {
    return line.Path()->Location();
}

} // namespace

file_line::file_line(const inspector_string& text, std::int64_t index, LineRange range,
                     std::shared_ptr<FileReadingPath> path)
    : inspector_string(text), index_(index), range_(range), path_(std::move(path)) {}

// The count must be taken before the text is moved away. Members are initialised in the order of
// their declaration, so count has to stay declared before body.
file_line::CountedText::CountedText(AutoUString<UTF8> text)
    : count(static_cast<std::uint32_t>(CharLength(text.Ref()))), body(std::move(text)) {}

file_line::file_line(AutoUString<UTF8> text, std::int64_t index, LineRange range,
                     std::shared_ptr<FileReadingPath> path)
    : file_line(CountedText(std::move(text)), index, range, std::move(path)) {}

file_line::file_line(const CountedText& text, std::int64_t index, LineRange range,
                     std::shared_ptr<FileReadingPath> path)
    : inspector_string(text.body, 0, text.count), index_(index), range_(range),
      path_(std::move(path)) {}

// Only the text enters the fingerprint; lines with equal text but different numbers or files add
// the same to it.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const file_line& line) {
    return fingerprinter << static_cast<const inspector_string&>(line);
}

// An encoding set on the location wins over the process's local one.
IANANamedTextEncoding FileEncoding(const UnixPlatform::FileLocation& location) {
    return location.Encoding() ? *location.Encoding() : GetLocalEncoding();
}

// Shared ownership lets a line outlive the getter that made it. Next and previous lines reuse the
// same path, and with it the choice of locked reading.
std::shared_ptr<FileReadingPath> MakeFileReadingPath(const FileLocation& location, bool locked) {
    return std::make_shared<FileReadingPath>(location, locked);
}

// Indexes count from 0 and line numbers from 1, so index 0 answers 1.
integer LineNumber(Of, const file_line& line) {
    return integer(line.Index() + 1);
}

// Reading resumes at the end of the given line's range, with no need to walk the file from its
// beginning. Leniency is not stored in the line, so each call has to state it again.
file_line NextLine(Of, const file_line& line, bool lenient) {
    LineBuffer buffer;
    const FileLineLoop loop(DataOf(buffer), *line.Path(), line.Range().end,
                            FileEncoding(LocationOf(line)), lenient);
    if (loop.Finished()) throw NoSuchObject();
    return CurrentLine(loop, line.Index() + 1, line.Range().end, line.Path());
}

file_line NextLine(Of, const file_line& line) {
    return NextLine(Of{}, line, false);
}

file_line NextRawLine(Of, const file_line& line) {
    return NextLine(Of{}, line, true);
}

file_line PreviousLine(Of, const file_line& line, bool lenient) {
    if (line.Index() == 0) throw NoSuchObject();
    // The smaller of start and 2048 is taken off, so the unsigned position cannot drop below 0: a
    // start of 5000 gives 2952, a start of 13 gives 0.
    const std::uint64_t start = line.Range().start;
    // A window of the buffer's size before the line: the walk stops on the line whose end
    // reaches the given line's start.
    std::uint64_t position = start - std::min<std::uint64_t>(start, lineBufferSize);
    LineBuffer buffer;
    FileLineLoop loop(DataOf(buffer), *line.Path(), position, FileEncoding(LocationOf(line)),
                      lenient);
    // With start 13 and lines of 5 and 8 bytes, 0 + 5 is below 13 and moves position to 5; then 5
    // + 8 reaches 13 and the walk stops on the line beginning at 5.
    while (!loop.Finished() && position + loop.LineLength() < start) {
        position += loop.LineLength();
        ++loop;
    }
    // A file that has become shorter than the line's start has no such line any more.
    if (loop.Finished()) throw NoSuchObject();
    // The index comes from the given line, because a walk that began in mid-file cannot tell how
    // many lines precede it.
    return CurrentLine(loop, line.Index() - 1, position, line.Path());
}

file_line PreviousLine(Of, const file_line& line) {
    return PreviousLine(Of{}, line, false);
}

file_line PreviousRawLine(Of, const file_line& line) {
    return PreviousLine(Of{}, line, true);
}

file_line MakeNumberedLine(const integer& number, const file& value, bool locked, bool lenient) {
    // Numbers below 1 are turned away before any reading path is made.
    if (number.Value() < 1) throw NoSuchObject();
    std::shared_ptr<FileReadingPath> path = MakeFileReadingPath(value.Location(), locked);
    LineBuffer buffer;
    FileLineLoop loop(DataOf(buffer), *path, 0, FileEncoding(value.Location()), lenient);
    std::uint64_t offset = 0;
    for (std::int64_t passed = 0; !loop.Finished() && passed < number.Value() - 1; ++passed) {
        offset += loop.LineLength();
        ++loop;
    }
    if (loop.Finished()) throw NoSuchObject();
    return CurrentLine(loop, number.Value() - 1, offset, path);
}

// The two flags are, in order, locked and lenient; this getter and the three below cover their
// four combinations.
file_line NumberedLine(const integer& number, Of, const file& value) {
    return MakeNumberedLine(number, value, false, false);
}

file_line NumberedRawLine(const integer& number, Of, const file& value) {
    return MakeNumberedLine(number, value, false, true);
}

file_line NumberedLockedLine(const integer& number, Of, const file& value) {
    return MakeNumberedLine(number, value, true, false);
}

file_line NumberedLockedRawLine(const integer& number, Of, const file& value) {
    return MakeNumberedLine(number, value, true, true);
}

void line_iterator::Starter(const file& value, bool locked, bool lenient) {
    offset_ = 0;
    count_ = 0;
    // Starts as true so that an empty first line counts as a line and not as the leftover ending
    // of an earlier piece.
    previousHadEnding_ = true;
    // The old loop was built on the old path and reads through the same buffer, so it goes before
    // the path is replaced.
    loop_.reset();
    path_ = MakeFileReadingPath(value.Location(), locked);
    loop_ = std::make_unique<FileLineLoop>(DataOf(buffer_), *path_, 0,
                                           FileEncoding(value.Location()), lenient);
}

file_line line_iterator::Next(Of, const file&) {
    if (Done()) throw NoSuchObject();
    // The bare ending of a line that came in pieces belongs to that line.
    if (!previousHadEnding_ && loop_->Line().IsEmpty() && loop_->HasEnding()) {
        // The skipped ending moves the offset but not the count. After a piece of 2048 bytes at
        // offset 0, a bare newline takes offset_ to 2049 and the next line still gets the next
        // index.
        offset_ += loop_->LineLength();
        ++*loop_;
        // That ending may have been the last thing in the file, so the end has to be checked
        // again.
        if (Done()) throw NoSuchObject();
    }
    // The ending and the line itself are taken before the loop advances, since advancing replaces
    // the current line.
    previousHadEnding_ = loop_->HasEnding();
    file_line line = CurrentLine(*loop_, count_, offset_, path_);
    offset_ = line.Range().end;
    ++count_;
    ++*loop_;
    return line;
}

// Lines that do not match still go through Next, so a match keeps its true number and range. When
// no line is left, the NoSuchObject thrown by Next ends the endless loop.
file_line line_iterator::NextStartingWith(const inspector_string& pattern, Of, const file& value) {
    for (;;) {
        file_line line = Next(Of{}, value);
        if (StartsWith(line.Text(), pattern.Text())) return line;
    }
}

// Works as the prefix search does, but accepts the pattern anywhere in the line's text; the next
// call goes on after the line last given.
file_line line_iterator::NextContaining(const inspector_string& pattern, Of, const file& value) {
    for (;;) {
        file_line line = Next(Of{}, value);
        if (Contains(line.Text(), pattern.Text())) return line;
    }
}
