// The command-line arguments of a process, after the program name: read from its argument
// strings (/proc/<pid>/cmdline on this host) with at most 262144 characters in all, or, when the
// process has none or they cannot be read, split from the argument text of its status record.
// CmdLineArgSet holds them for a relevance "process" value and turns the readers' failures into
// inspector errors.
#pragma once

#include "foundation/formats/hashing/InspectorDefinedError.h"
#include "relevance/inspectors/solaris/readers/ProcPsinfoReader.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

// More than 262144 characters of arguments: "process command line arguments are too large".
class CmdLineArgsTooLarge : public InspectorDefinedError {
public:
    ConstData Message() const override;
};

// The arguments could not be read: "error reading process command line arguments".
class CmdLineArgReadError : public InspectorDefinedError {
public:
    ConstData Message() const override;
};

class CmdLineArgReader : public ProcessReaderErrors<CmdLineArgReader> {
public:
    // The greatest number of characters over all argument strings, the program name included.
    static constexpr std::uint32_t characterLimit = 0x40000;
};

// Splits an argument text at spaces: the first word (the program name) is skipped, a NUL ends
// the text, only the space separates (no quoting, no escaping, a tab is part of a word).
class SpaceDelimitedCmdLineParser {
public:
    void init(const std::string& text);
    bool next();
    const std::string& current() const { return word_; }

private:
    bool atEnd() const { return position_ >= text_.size() || text_[position_] == '\0'; }
    void skipSpaces();

    std::string text_;
    std::string word_;
    std::size_t position_ = 0;
};

class CmdLineArgReaderImpl : public CmdLineArgReader {
public:
    // Reads the arguments of the process; throws the errors above.
    void init(long pid);
    // Makes the next argument current; false after the last.
    bool next();
    const std::string& current() const { return current_; }

private:
    void getCmdLine(long pid, std::int32_t count);

    bool useText_ = false;
    SpaceDelimitedCmdLineParser parser_;
    std::list<std::string> arguments_;
    std::string current_;
    std::list<std::string>::const_iterator position_;
};

class CmdLineArgSet {
public:
    explicit CmdLineArgSet(long pid) : pid_(pid) {}

    // Loads the arguments once. NoSuchObject when the process has gone, InsufficientPrivileges
    // when its arguments may not be read, CmdLineArgReadError, CmdLineArgsTooLarge; after a
    // failure the next call tries again.
    void init();
    // The argument with the 1-based index (loading first); NoSuchObject for 0 or past the end.
    const std::string& operator[](unsigned index);

private:
    long pid_;
    std::vector<std::string> arguments_;
    bool loaded_ = false;
};
