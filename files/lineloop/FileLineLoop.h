// FileLineLoop: the lines of a file in any character encoding with an IANA name, read through a
// byte buffer that the caller owns, so that a file of any size is read in a fixed amount of
// memory:
//
//     std::array<std::uint8_t, 2048> buffer;
//     for (FileLineLoop loop(Data(buffer.data(), buffer.size()), path, 0, encoding, false);
//          !loop.Finished(); ++loop)
//         Use(loop.TextWithoutEnding<UTF8>());
//
// A byte-order mark at the start of the file names the file's encoding, whatever the caller
// said, and its bytes are skipped; offsets count from the byte behind it. Carriage return and
// line feed are looked for in the file's own encoding, one character at a time, so that UTF-16
// and UTF-32 files split correctly. CR LF and LF CR are one ending each, a lone CR or LF is one;
// the last line may have none, and an ending at the very end of the file starts no further line.
//
// Every byte behind the mark arrives in exactly one line (text or ending). A line longer than
// the buffer comes in pieces without an ending, each cut before an incomplete last character;
// the rest follows as the next line. When a line that fills the buffer has its ending start in
// the buffer's last character (so that the ending's second character cannot be seen), the line
// comes without its ending and the ending follows as an empty line of its own.
//
// The current line is a view into the buffer in the file's encoding; it is converted to UTF-8
// only when asked. A strict loop refuses text that is not valid in the encoding
// (CharacterSetResult labelled "FileLineLoop::TranscodeHelper"); an unchecked (lenient) loop
// takes UTF-8 bytes as they are and substitutes what another encoding cannot convert.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/charset/CharacterSet.h"
#include "foundation/io/fileio/UnixFileReader.h"
#include "foundation/io/fileio/UnixFileReadingPath.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"
#include "foundation/core/textview/UStringRef.h"

#include <cstdint>
#include <exception>
#include <memory>

// No character boundary could be found where a line longer than the buffer had to be cut: the
// bytes are not text in the encoding the loop reads. Carries that encoding and no message (its
// text is its class name).
class ExpectedFileEncodingMismatch : public std::exception {
public:
    explicit ExpectedFileEncodingMismatch(const IANANamedTextEncoding& encoding)
        : encoding_(encoding) {}
    const IANANamedTextEncoding& Encoding() const noexcept { return encoding_; }
    const char* what() const noexcept override { return "ExpectedFileEncodingMismatch"; }

private:
    IANANamedTextEncoding encoding_;
};

// The label of the conversion failures that a strict loop raises.
inline constexpr const char* fileLineLoopTranscodeLabel = "FileLineLoop::TranscodeHelper";

// `text` shortened to whole characters of its encoding: unchanged when it is empty or its
// encoding is single-byte (or ends in a whole character). UTF-8 is cut by its lead bytes; any
// other encoding by decoding backwards from the end, one character size at a time (2 bytes for
// UTF-16, 4 for UTF-32, 1 for the others). Throws ExpectedFileEncodingMismatch when no whole
// character ends the text anywhere, and the converter's ICUResult for an unknown encoding.
UStringRef<IANANamedTextEncoding>
TrimEndCharIfIncomplete(const UStringRef<IANANamedTextEncoding>& text);

class FileLineLoop {
public:
    // An idle loop reading `encoding` unless a mark says otherwise; Start begins it. The buffer
    // must hold at least 8 bytes (two characters of the widest encoding); Start refuses a smaller
    // one with std::invalid_argument.
    FileLineLoop(Data buffer, const IANANamedTextEncoding& encoding, bool unchecked = false);
    // A loop started at once (Start); its failures leave the constructor.
    FileLineLoop(Data buffer, const UnixPlatform::FileReadingPath& path, std::uint64_t offset,
                 const IANANamedTextEncoding& encoding, bool unchecked);
    ~FileLineLoop();
    FileLineLoop(const FileLineLoop&) = delete;
    FileLineLoop& operator=(const FileLineLoop&) = delete;

    // (Re)starts on the open file at `offset` bytes behind its byte-order mark; the first line is
    // current afterwards, or the loop is finished. The path must outlive the loop's reading. An
    // encoding the converters do not know throws ICUResult; a strict loop whose encoding cannot
    // hold CR or LF throws CharacterSetResult; read errors throw the file layer's errors. After
    // a failure the loop is finished.
    void Start(const UnixPlatform::FileReadingPath& path, std::uint64_t offset);
    // Makes the next line current, or finishes the loop. Nothing happens on a finished loop.
    // Throws ExpectedFileEncodingMismatch and the file layer's read errors; after a failure the
    // loop is finished.
    FileLineLoop& operator++();

    // No current line: the file's lines are all delivered (or the loop is idle).
    bool Finished() const noexcept { return finished_; }

    // The current line without and with its ending, and the ending alone (empty when the line
    // has none), in the file's encoding: views into the buffer, valid until the loop moves.
    UStringRef<IANANamedTextEncoding> Line() const;
    UStringRef<IANANamedTextEncoding> Ending() const;
    UStringRef<IANANamedTextEncoding> TextWithEnding() const;
    bool HasEnding() const noexcept { return endingEnd_ != lineEnd_; }
    // The current line's bytes with its ending.
    std::uint64_t LineLength() const noexcept {
        return static_cast<std::uint64_t>(endingEnd_ - lineBegin_);
    }

    // The current line without (with) its ending in UTF-8 (the only target offered). Strict:
    // text not valid in the file's encoding throws CharacterSetResult labelled
    // fileLineLoopTranscodeLabel; unchecked: never fails for the text.
    template <class E>
    AutoUString<E> TextWithoutEnding() const;
    template <class E>
    AutoUString<E> TextWithEnding() const;

    // The encoding in force: the caller's, or the one the byte-order mark named.
    const IANANamedTextEncoding& Encoding() const noexcept { return encoding_; }
    // The bytes of the byte-order mark that Start skipped.
    std::uint64_t MarkLength() const noexcept { return markLength_; }
    bool Unchecked() const noexcept { return unchecked_; }

private:
    // Reads into the buffer behind the data until it is full or the file ends.
    void Fill();
    // Moves the data from `from` to the buffer's start and fills the rest.
    void ShiftAndFill(std::uint8_t* from);
    // Finds the line that begins at `from` and makes it current, or finishes the loop.
    void FindLine(std::uint8_t* from);
    // The first CR or LF character in from .. dataEnd_, stepping by the character size; dataEnd_
    // when there is none.
    std::uint8_t* FindLineEnd(std::uint8_t* from) const;
    // The ending that begins at `at`: one or two characters (CR LF, LF CR), as far as the data
    // goes.
    std::uint8_t* EndingEnd(std::uint8_t* at) const;
    bool StartsWith(const std::uint8_t* at, ConstData character) const;
    // The text in the file's encoding into UTF-8, strictly or not.
    AutoUString<UTF8> ToUTF8(const UStringRef<IANANamedTextEncoding>& text) const;
    // UTF-8 text into the file's encoding, without a byte-order mark.
    AutoUString<IANANamedTextEncoding> FromUTF8(const UStringRef<UTF8>& text) const;
    void Finish() noexcept;

    std::uint8_t* bufferBegin_;
    std::uint8_t* bufferEnd_;
    std::uint8_t* dataEnd_;
    std::uint8_t* lineBegin_;
    std::uint8_t* lineEnd_;
    std::uint8_t* endingEnd_;
    UnixPlatform::FileReader reader_;
    // The file has nothing more behind dataEnd_.
    bool exhausted_ = true;
    bool finished_ = true;
    IANANamedTextEncoding encoding_;
    std::unique_ptr<CharacterSet> characterSet_;
    std::uint32_t characterSize_ = 1;
    AutoUString<IANANamedTextEncoding> carriageReturn_;
    AutoUString<IANANamedTextEncoding> lineFeed_;
    std::uint64_t markLength_ = 0;
    bool unchecked_;
};

template <>
AutoUString<UTF8> FileLineLoop::TextWithoutEnding<UTF8>() const;
template <>
AutoUString<UTF8> FileLineLoop::TextWithEnding<UTF8>() const;
