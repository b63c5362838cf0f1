// Building `error` headers in the child and turning received ones into errors in the parent.
#include "agent/eval/childworker/ErrorHeaders.h"

#include <string>

namespace ChildWorker {

namespace {

std::string HeaderSafe(std::string_view value) {
    std::string safe(value);
    MakeHeaderSafe(safe.data(), safe.data() + safe.size());
    return safe;
}

std::size_t HeaderSize(const PipeInterface::MsgHeader& header) {
    std::size_t size = 1 + header.getName().size() + 2;
    for (const auto& [name, value] : header.attributes())
        size += name.size() + value.size() + 4;
    return size;
}

} // namespace

std::string_view HeaderSourceFile(std::string_view file) {
    if (file.size() <= cMaxHeaderFileSize) return file;
    std::string_view end = file.substr(file.size() - cMaxHeaderFileSize);
    const std::size_t slash = end.find('/');
    if (slash != std::string_view::npos && slash + 1 < end.size()) return end.substr(slash + 1);
    // No folder to begin at: begin at a character.
    while (!end.empty() && (static_cast<unsigned char>(end.front()) & 0xC0) == 0x80)
        end.remove_prefix(1);
    return end;
}

std::string_view CutAtCharacter(std::string_view text, std::size_t room) {
    if (text.size() <= room) return text;
    std::size_t end = room;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

void MakeHeaderSafe(char* begin, char* end) {
    for (char* c = begin; c != end; ++c) {
        if (*c == '"')
            *c = '\'';
        else if (*c == '>')
            *c = ')';
    }
}

PipeInterface::MsgHeader MakeErrorHeader(const ErrorWithDebugInfo& error) {
    PipeInterface::MsgHeader header("error");
    header.addAttribute("type", HeaderSafe(error.type()));
    header.addAttribute("file", HeaderSafe(HeaderSourceFile(error.file())));
    header.addAttribute("line", std::to_string(error.line()));
    header.addAttribute("debugInfo", "");
    const std::size_t fixed = HeaderSize(header);
    const std::size_t room = fixed < cMaxHeaderSize ? cMaxHeaderSize - fixed : 0;
    const std::string info = HeaderSafe(error.debugInfo());
    PipeInterface::MsgHeader result("error");
    for (std::size_t i = 0; i < 3; ++i)
        result.addAttribute(header.attributes()[i].first, header.attributes()[i].second);
    result.addAttribute("debugInfo", CutAtCharacter(info, room));
    return result;
}

void sendErrorResponse(PipeInterface& pipe, const ErrorWithDebugInfo& error) {
    pipe.write(MakeErrorHeader(error));
}

void requireReply(const PipeInterface::MsgHeader& header, std::string_view expected) {
    if (header.getName() == expected) return;
    if (header.getName() != "error")
        throw ProtocolError(WhichProcess::Parent, CHILDWORKER_HERE,
                            "expected: " + std::string(expected) + " actual: " + header.getName());
    std::string type, file, lineText, debugInfo;
    for (const auto& [name, value] : header.attributes()) {
        if (name == "type")
            type = value;
        else if (name == "file")
            file = value;
        else if (name == "line")
            lineText = value;
        else if (name == "debugInfo")
            debugInfo = value;
    }
    std::uint32_t line = 0;
    if (!stringToUint32(lineText, line)) line = 0;
    const WhichProcess child = WhichProcess::Child;
    if (type == "ProtocolError") throw ProtocolError(child, file, line, debugInfo);
    if (type == "RequestHandlerThrew") throw RequestHandlerThrew(child, file, line, debugInfo);
    if (type == "BadChildSettingName") throw BadChildSettingName(child, file, line, debugInfo);
    if (type == "BadChildSettingValue") throw BadChildSettingValue(child, file, line, debugInfo);
    throw ProtocolError(WhichProcess::Parent, CHILDWORKER_HERE,
                        "(type: " + type + " file: " + file + " line: " + lineText +
                            " debugInfo: " + debugInfo + ")");
}

} // namespace ChildWorker
