// Reading and splitting command-line arguments, and the mapping of their failures.
#include "relevance/inspectors/solaris/readers/CmdLineArgReader.h"

#include "foundation/text/errors/ExceptionCopier.h"
#include "relevance/engine/registry/InsufficientPrivileges.h"
#include "relevance/engine/registry/NoSuchObject.h"

namespace {

// Collects a process's arguments in three layers. CmdLineArgSet runs a reader through init, next
// and current and keeps the result; the reader walks either the argument strings or the words of
// the status record's text, a choice made once in init. Failures travel up as the reader's own
// exceptions and become inspector errors in CmdLineArgSet.
const ExceptionCopierRegistration<CmdLineArgsTooLarge> tooLargeCopier;
const ExceptionCopierRegistration<CmdLineArgReadError> readErrorCopier;

} // namespace

ConstData CmdLineArgsTooLarge::Message() const {
    return ConstData("process command line arguments are too large");
}

ConstData CmdLineArgReadError::Message() const {
    return ConstData("error reading process command line arguments");
}

void SpaceDelimitedCmdLineParser::skipSpaces() {
    while (position_ < text_.size() && text_[position_] == ' ')
        ++position_;
}

void SpaceDelimitedCmdLineParser::init(const std::string& text) {
    text_ = text;
    word_.clear();
    position_ = 0;
    skipSpaces();
    while (position_ < text_.size() && text_[position_] != ' ') {
        if (text_[position_] == '\0') {
            // A NUL inside the program name ends the text here, so next finds no argument.
            text_.resize(position_);
            return;
        }
        ++position_;
    }
    skipSpaces();
}

// After init, "ls -l  /tmp" yields "-l" and then "/tmp"; a run of spaces makes no empty argument.
bool SpaceDelimitedCmdLineParser::next() {
    if (atEnd()) return false;
    const std::size_t start = position_;
    while (position_ < text_.size() && text_[position_] != ' ' && text_[position_] != '\0')
        ++position_;
    word_ = text_.substr(start, position_ - start);
    skipSpaces();
    return true;
}

void CmdLineArgReaderImpl::init(long pid) {
    useText_ = false;
    psinfo record;
    // Failures here pass to the caller, as there is no other source without the record.
    ThrowFor(ProcPsinfoReader::read(pid, record));
    if (record.pr_argc != 0) {
        // Only a read error leads to the fallback; a missing process, a refusal or too many
        // characters pass through.
        try {
            getCmdLine(pid, record.pr_argc);
            return;
        } catch (const ReadError&) {
        }
    }
    useText_ = true;
    parser_.init(std::string(record.pr_psargs, sizeof record.pr_psargs));
}

// The argument strings of this host: the strings of the process's cmdline file, taken as its
// argument vector (at most `count`, as many as the status record counted).
void CmdLineArgReaderImpl::getCmdLine(long pid, std::int32_t count) {
    const UnixPlatform::ProcessStrings read =
        UnixPlatform::ReadProcessStrings(static_cast<std::uint32_t>(pid), "cmdline",
                                         static_cast<std::uint32_t>(count), characterLimit);
    ThrowFor(read);
    arguments_.assign(read.strings.begin(), read.strings.end());
    // The first string is the program name. It goes before position_ is set, since removing it
    // would invalidate an iterator to it.
    if (!arguments_.empty()) arguments_.pop_front();
    position_ = arguments_.begin();
}

bool CmdLineArgReaderImpl::next() {
    if (useText_) {
        if (!parser_.next()) return false;
        current_ = parser_.current();
        return true;
    }
    if (position_ == arguments_.end()) return false;
    current_ = *position_++;
    return true;
}

void CmdLineArgSet::init() {
    if (loaded_) return;
    // Filled apart and swapped in only on success, so a failure midway leaves no partial list.
    std::vector<std::string> arguments;
    try {
        CmdLineArgReaderImpl reader;
        reader.init(pid_);
        while (reader.next())
            arguments.push_back(reader.current());
    } catch (const CmdLineArgReader::NoSuchProcess&) {
        throw NoSuchObject();
    } catch (const CmdLineArgReader::OperationNotPermitted&) {
        throw InsufficientPrivileges();
    } catch (const CmdLineArgReader::ReadError&) {
        throw CmdLineArgReadError();
    } catch (const CmdLineArgReader::TooLarge&) {
        throw CmdLineArgsTooLarge();
    }
    arguments_.swap(arguments);
    loaded_ = true;
}

const std::string& CmdLineArgSet::operator[](unsigned index) {
    init();
    // Index 1 is the first argument after the program name.
    if (index == 0 || index > arguments_.size()) throw NoSuchObject();
    return arguments_[index - 1];
}
