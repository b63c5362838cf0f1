// The variables of INI-style files: the iteration over a file, read through the reading path.
#include "files/inspectors/content/FileVariables.h"

#include "foundation/core/bytes/Buffer.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/types/core/StringFunctions.h"

#include <algorithm>
#include <cstring>

// Turns a file's bytes into variables, one per call. First drops the state of an earlier walk,
// opens the file and then enters Next's loop, which takes lines from NextLine until VariableOfLine
// makes a variable of one, with section_ carried from line to line. NextLine consumes buffer_
// between start_ and end_ and calls Fill when the two meet. First has to come before Next, since a
// null path_ means there is nothing to read.
inspector_string variable_iterator::First(Of, const file& source) {
    path_.reset();
    start_ = end_ = 0;
    section_.clear();
    try {
        auto path = std::make_unique<FileReadingPath>(source.Location(), false);
        reader_.Start(*path, 0);
        path_ = std::move(path);
    } catch (const FileIOError&) {
        throw NoSuchObject();
    }
    return Next(Of{}, source);
}

inspector_string variable_iterator::Next(Of, const file&) {
    std::string line;
    while (NextLine(line)) {
        if (const auto variable = VariableOfLine(line, section_))
            return AsPlainInspectorString(ConstData(variable->data(), variable->size()));
    }
    // With the path gone and the buffer used up, a further Next throws again.
    path_.reset();
    throw NoSuchObject();
}

bool variable_iterator::NextLine(std::string& line) {
    line.clear();
    constexpr std::size_t most = variableLineBufferSize - 1;
    // A line of 2100 bytes starting "k=" gives 2047 bytes, then the other 53 with the line feed;
    // that rest has no "=" and is skipped.
    while (line.size() < most) {
        if (start_ == end_ && !Fill()) break;
        const char* begin = buffer_.data() + start_;
        std::size_t take = std::min(end_ - start_, most - line.size());
        const auto* feed = static_cast<const char*>(std::memchr(begin, '\n', take));
        if (feed != nullptr) take = static_cast<std::size_t>(feed - begin) + 1;
        line.append(begin, take);
        start_ += take;
        if (feed != nullptr) break;
    }
    if (line.empty()) return false;
    // The cut follows the test for emptiness, so a line starting with a zero byte becomes empty
    // without ending the walk.
    line.resize(std::strlen(line.c_str()));
    return true;
}

bool variable_iterator::Fill() {
    if (!path_) return false;
    try {
        if (!reader_.Unfinished()) return false;
        Buffer room{Data(reinterpret_cast<std::uint8_t*>(buffer_.data()), buffer_.size())};
        reader_ >> room;
        start_ = 0;
        end_ = static_cast<std::size_t>(room.Cursor() -
                                        reinterpret_cast<std::uint8_t*>(buffer_.data()));
        return end_ != 0;
    } catch (const FileIOError&) {
        // A file that can no longer be read ends its variables, as the end of the file would.
        return false;
    }
}

namespace {

const IteratedPropertyOfObject<variable_iterator, inspector_string, file>
    variables("variable", "variables", &variable_iterator::First, &variable_iterator::Next,
              DependsOnlyOnParameters);

} // namespace
