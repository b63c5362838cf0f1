#include "agent/net/relayselect/HostSelectorLog.h"

#include "foundation/io/net/IPAddressText.h"

#include <algorithm>

namespace {
HostSelectorLog::Writer& DefaultWriter() {
    static HostSelectorLog::Writer writer;
    return writer;
}
} // namespace

void HostSelectorLog::SetDefaultWriter(Writer writer) {
    DefaultWriter() = std::move(writer);
}

HostSelectorLog::HostSelectorLog(Writer writer) : writer_(std::move(writer)) {
    if (!writer_) writer_ = DefaultWriter();
}

HostSelectorLog::~HostSelectorLog() {
    try {
        End();
    } catch (const std::exception&) {
        // A log line that cannot be written is lost.
    }
}

HostSelectorLog& HostSelectorLog::operator<<(std::string_view text) {
    const std::size_t room = lineLimit - std::min(lineLimit, line_.size());
    line_.append(text.substr(0, room));
    return *this;
}

HostSelectorLog& HostSelectorLog::operator<<(std::int64_t number) {
    return *this << std::string_view(std::to_string(number));
}

HostSelectorLog& HostSelectorLog::operator<<(std::uint64_t number) {
    return *this << std::string_view(std::to_string(number));
}

HostSelectorLog& HostSelectorLog::operator<<(const IPAddressUnified& address) {
    const auto text =
        IPAddressToText(address, false, enumIPAddressToTextFormat::Compressed, 0, false);
    const ConstData bytes = text;
    return *this << std::string_view(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
}

void HostSelectorLog::End() {
    if (line_.empty()) return;
    const std::string line = "RelaySelectLog: " + line_;
    line_.clear();
    if (writer_) writer_(line);
}
