// CoutLineReceiver: a line receiver that writes the text it is given to a file, or to standard
// output when no file can be opened. Lines reach a file or a terminal one by one; a pipe or other
// standard output gets them in blocks, and whoever waits for its reader flushes (Flush). ovk writes
// its answers through one, and the inspector catalogue goes through another. Every write is
// checked: the first one that fails is reported on standard error, as "<file name or 'standard
// output'>: <system text>", and the writes after it are skipped.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/streams/LineReceiver.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class CoutLineReceiver : public LineReceiver {
public:
    // How the file is opened: created or truncated, or only created where nothing is at the
    // name yet (anything there, a symbolic link included, is neither followed nor opened).
    enum class Creation { CreateOrTruncate, NewOnly };

    // Opens `target` for writing. The empty location, or a file that cannot be opened, means
    // standard output; no error is reported.
    explicit CoutLineReceiver(const FileLocation& target,
                              Creation creation = Creation::CreateOrTruncate);
    explicit CoutLineReceiver(const UStringRef<UTF8>& path);
    CoutLineReceiver(const CoutLineReceiver&) = delete;
    CoutLineReceiver& operator=(const CoutLineReceiver&) = delete;
    ~CoutLineReceiver() override;

    // optional: the output stream is open from construction, so the first line needs no set up
    void Start(std::uint64_t) override {}
    // Writes `text` up to its first zero byte. At the start of a line, a leading prompt prefix is
    // dropped, so that a prompt a line editor has shown already is not written a second time.
    void Receive(ConstData text) override;
    using LineReceiver::Receive;
    // Writes "\n", and flushes unless the output is standard output and no terminal.
    void ReceiveLineBreak(Range<std::uint64_t>) override;
    // Passes everything written so far on to the output, for a reader that waits for it.
    void Flush();
    // optional: every line is written out as it comes and Flush or the destructor pass it on, so
    // the end adds nothing
    void ReceiveEnd(std::uint64_t) override {}

    void SetPromptPrefix(std::string prefix) { promptPrefix = std::move(prefix); }
    const std::string& PromptPrefix() const { return promptPrefix; }
    // Whether nothing has been written since the last line break.
    bool AtLineStart() const { return atLineStart; }
    // Whether the output is standard output (no file was opened).
    bool WritesToStandardOutput() const { return !toFile; }
    // Whether a write has failed.
    bool Failed() const { return failed; }
    // Flushes what is written (and closes a file); answers whether everything reached the
    // output. Nothing is written afterwards.
    bool Close();
    // Flushes standard output for what others wrote there; answers whether all of it was
    // written, reporting a failure as "standard output: <system text>".
    static bool FlushStandardOutput();

private:
    struct FileCloser {
        void operator()(std::FILE* stream) const { std::fclose(stream); }
    };

    void InitLineReceiver(Creation creation);
    std::FILE* Stream() const { return file != nullptr ? file.get() : stdout; }
    // Records a failed write with the system's error number and reports it once.
    void Fail(int code);
    // Flushes standard output; 0 when everything written there was written, else the error.
    static int StandardOutputError();

    std::string promptPrefix;
    bool atLineStart = true;
    bool toFile = false;
    bool failed = false;
    bool closed = false;
    bool flushEachLine = false;
    FileLocation target;
    std::unique_ptr<std::FILE, FileCloser> file;
};
