// The header set: its order, its size bound, its walk and the parser of header text.
#include "agent/webserver/protocol/HTTPHeaders.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/errors/ExceptionPL.h"
#include "foundation/text/messages/HeaderMaker.h"
#include "foundation/text/streams/LineMaker.h"

namespace {

// What one name entry of the map costs beyond its texts: the node with its links.
constexpr std::uint64_t cMapNodeSize = sizeof(HTTPHeaders::Map::value_type) + 4 * sizeof(void*);

[[noreturn]] void ThrowSizeLimitReached() {
    throw ExceptionPL("The maximun allowed size for HTTP headers has been reached.");
}

} // namespace

UStringRef<UTF8> CaseInsensitiveString::Ref() const {
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(text_.data());
    return UStringRef<UTF8>(begin, begin + text_.size());
}

bool operator<(const CaseInsensitiveString& a, const CaseInsensitiveString& b) {
    return CaseInsensitiveLess::Less(a.Bytes(), b.Bytes());
}

bool CaseInsensitiveLess::Less(ConstData a, ConstData b) {
    if (a.IsEmpty() || b.IsEmpty()) return a.Size() < b.Size();
    return Ascii::CompareLowercase(a, b) < 0;
}

// A request's head can take the server's memory no further than this: the size of a set of
// headers is checked before every addition.
std::uint32_t HTTPHeaders::m_headersTotalSizeLimit = 65536;

HTTPHeaders::HTTPHeaders(const UStringRef<UTF8>& text) {
    HTTPHeadersParser parser(*this);
    HeaderMaker fields(parser);
    LineMaker lines(fields);
    lines.Start();
    lines.Receive(ConstData(text.begin(), text.end()));
    lines.ReceiveEnd();
}

std::uint64_t HTTPHeaders::EntrySize(const Map::value_type& entry) {
    const auto& [name, values] = entry;
    std::uint64_t size =
        cMapNodeSize + name.Size() + values.capacity() * sizeof(CaseInsensitiveString);
    for (const CaseInsensitiveString& value : values)
        size += value.Size();
    return size;
}

void HTTPHeaders::Recount() {
    estimate_ = 0;
    for (const Map::value_type& entry : map_)
        estimate_ += EntrySize(entry);
}

void HTTPHeaders::CheckHeadersSizeLimit(ConstData& name, ConstData& value) const {
    if (std::uint64_t(name.Size()) + value.Size() + EstimateHeapSize() > m_headersTotalSizeLimit)
        ThrowSizeLimitReached();
}

void HTTPHeaders::CheckHeadersSizeLimit(const std::string& line) {
    if (line.size() > m_headersTotalSizeLimit) ThrowSizeLimitReached();
}

HTTPHeaders& HTTPHeaders::Add(ConstData name, ConstData value) {
    CheckHeadersSizeLimit(name, value);
    const auto [entry, inserted] = map_.try_emplace(CaseInsensitiveString(name));
    const std::uint64_t before = inserted ? 0 : EntrySize(*entry);
    entry->second.push_back(CaseInsensitiveString(value));
    estimate_ += EntrySize(*entry) - before;
    return *this;
}

HTTPHeaders& HTTPHeaders::Add(const UStringRef<UTF8>& name, const UStringRef<UTF8>& value) {
    return Add(ConstData(name.begin(), name.end()), ConstData(value.begin(), value.end()));
}

HTTPHeaders& HTTPHeaders::Add(const UStringRef<UTF8>& name,
                              const std::vector<CopiedUString<UTF8>>& values) {
    for (const CopiedUString<UTF8>& value : values)
        Add(name, value.Ref());
    return *this;
}

HTTPHeaders& HTTPHeaders::OverrideWith(const HTTPHeaders& other) {
    for (const auto& [name, values] : other.map_)
        map_[name] = values;
    Recount();
    return *this;
}

HTTPHeaders::const_iterator HTTPHeaders::find(const UStringRef<UTF8>& name) const {
    const auto entry = map_.find(ConstData(name.begin(), name.end()));
    if (entry == map_.end() || entry->second.empty()) return end();
    return const_iterator(&map_, entry, 0);
}

UStringRef<UTF8> HTTPHeaders::ValueOrEmpty(const UStringRef<UTF8>& name) const {
    const const_iterator found = find(name);
    return found == end() ? UStringRef<UTF8>() : found.Value();
}

HTTPHeaders::const_iterator HTTPHeaders::begin() const {
    const_iterator first(&map_, map_.begin(), 0);
    first.SkipEmpty();
    return first;
}

HTTPHeaders::const_iterator HTTPHeaders::end() const {
    return const_iterator(&map_, map_.end(), 0);
}

HTTPHeaders::const_iterator::const_iterator(const Map* map, Map::const_iterator entry,
                                            std::size_t value)
    : map_(map), entry_(entry) {
    if (entry_ != map_->end()) value_ = entry_->second.begin() + std::ptrdiff_t(value);
}

void HTTPHeaders::const_iterator::SkipEmpty() {
    while (entry_ != map_->end() && entry_->second.empty())
        ++entry_;
    if (entry_ != map_->end()) value_ = entry_->second.begin();
}

HTTPHeaders::const_iterator& HTTPHeaders::const_iterator::operator++() {
    if (++value_ != entry_->second.end()) return *this;
    ++entry_;
    SkipEmpty();
    return *this;
}

bool operator==(const HTTPHeaders::const_iterator& a, const HTTPHeaders::const_iterator& b) {
    if (a.map_ != b.map_ || a.entry_ != b.entry_) return false;
    return a.entry_ == a.map_->end() || a.value_ == b.value_;
}

HTTPHeaders::ValueList HTTPHeaders::const_iterator::Values() const {
    if (entry_ == map_->end()) return {};
    return entry_->second;
}

DataReceiver& HTTPHeadersParser::StartField(std::uint64_t, ConstData name) {
    name_.assign(reinterpret_cast<const char*>(name.Start()), name.Size());
    collector_.Start();
    return collector_;
}

void HTTPHeadersParser::EndField(std::uint64_t) {
    headers_.Add(ConstData(name_), ConstData(value_));
}

LineReceiver& HTTPHeadersParser::StartBody(std::uint64_t) {
    return IgnoreLineReceiver::Instance();
}
