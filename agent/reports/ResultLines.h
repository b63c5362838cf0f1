// The line functions of property result files and column-definition files: reading the leading
// property id of a line, comparing lines, and ResultLineReader, which hands a file's lines to a
// fixed caller buffer as NUL-terminated text. A line longer than the buffer comes in pieces, as
// if the rest were further lines; the reader remembers which line a piece belongs to, so that
// the merges decide a cut line's pieces as one line.
#pragma once

#include "files/lineloop/FileLineLoop.h"
#include "foundation/io/fileio/UnixFileReadingPath.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The number formed by the leading decimal digits of `text` (wrapping modulo 2^64); 0 when it
// does not start with a digit.
std::uint64_t GetID(const char* text);
// Reads the leading ids of both texts; -1, 0 or 1 as idA is smaller, equal or larger.
int CompareToColon(const char* a, const char* b, std::uint64_t& idA, std::uint64_t& idB);
// Byte for byte equal NUL-terminated texts.
bool SameLines(const char* a, const char* b);
// Copies `src` up to and including its first colon, at most size - 1 bytes, and terminates
// `dst`.
void CopyToColon(const char* src, char* dst, std::size_t size);

class ResultLineReader {
public:
    // Opens the file and reads it in the character set `encoding`. Throws the file layer's
    // errors.
    ResultLineReader(const FileLocation& file, const IANANamedTextEncoding& encoding);
    ResultLineReader(const ResultLineReader&) = delete;
    ResultLineReader& operator=(const ResultLineReader&) = delete;

    // Copies the next line (or the next piece of a cut line) with its line break into `buffer`,
    // at most size - 1 bytes, and terminates it; false when the file has no more.
    bool GetNextLine(char* buffer, std::size_t size);
    // Skips the rest of a line whose piece is in `buffer`; the last piece read stays there.
    void Advance(char* buffer, std::size_t size);
    // When the piece in `buffer` did not end its line, reads the next piece into `buffer` and
    // returns true; else false.
    bool LoadMore(char* buffer, std::size_t size);

    // The bytes of the last piece (a NUL byte inside a line counts among them).
    std::size_t PieceLength() const noexcept { return pieceLength_; }
    // The property id of the line that the last piece belongs to.
    std::uint64_t LineId() const noexcept { return lineId_; }
    // The last piece continues a line that an earlier piece began.
    bool Continued() const noexcept { return continued_; }
    // The last piece ended its line (with a line break, or at the end of the file).
    bool LineEnded() const noexcept { return lineEnded_; }

private:
    std::array<std::uint8_t, 4096> block_{};
    UnixPlatform::FileReadingPath path_;
    FileLineLoop loop_;
    // Bytes of the loop's current line already handed out.
    std::size_t taken_ = 0;
    std::size_t pieceLength_ = 0;
    std::uint64_t lineId_ = 0;
    bool continued_ = false;
    bool lineEnded_ = true;
};
