// HTTPHeaders: the header set of the HTTPS server, for requests and responses alike. It maps
// field names, compared without regard to ASCII case, to the list of the field's values in the
// order they were added; a name keeps the spelling under which it was first added, and every walk
// visits names in that case-insensitive order. The estimated size of one set is bounded by
// m_headersTotalSizeLimit (64 KiB): a request's headers cannot grow the server's memory beyond it.
//
// CaseInsensitiveString is the name and value type; HTTPHeadersParser fills a set from a block of
// header lines.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/messages/MessageReceiver.h"
#include "foundation/text/streams/StringReceiver.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A UTF-8 text that keeps its spelling and orders without regard to ASCII case: when both are
// non-empty, byte by byte after mapping A-Z onto a-z, a proper prefix first; when either is
// empty, the shorter first.
class CaseInsensitiveString {
public:
    CaseInsensitiveString() = default;
    explicit CaseInsensitiveString(ConstData bytes) : text_(bytes.begin(), bytes.end()) {}
    explicit CaseInsensitiveString(const UStringRef<UTF8>& text)
        : text_(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits()) {}

    UStringRef<UTF8> Ref() const;
    ConstData Bytes() const { return ConstData(text_); }
    std::size_t Size() const { return text_.size(); }

    friend bool operator<(const CaseInsensitiveString& a, const CaseInsensitiveString& b);

private:
    std::string text_;
};

// The order of CaseInsensitiveString, also between a name and bytes that are not one, so that a
// look-up by name copies nothing.
struct CaseInsensitiveLess {
    using is_transparent = void;
    static bool Less(ConstData a, ConstData b);
    bool operator()(const CaseInsensitiveString& a, const CaseInsensitiveString& b) const {
        return Less(a.Bytes(), b.Bytes());
    }
    bool operator()(const CaseInsensitiveString& a, ConstData b) const {
        return Less(a.Bytes(), b);
    }
    bool operator()(ConstData a, const CaseInsensitiveString& b) const {
        return Less(a, b.Bytes());
    }
};

class HTTPHeaders {
public:
    using ValueList = std::vector<CaseInsensitiveString>;
    using Map = std::map<CaseInsensitiveString, ValueList, CaseInsensitiveLess>;

    // The bound of one set's estimated size and of one folded request header line, in bytes.
    static std::uint32_t m_headersTotalSizeLimit;

    // The (name, value) pairs: names in key order, a name's values in the order they were added;
    // names without values are passed over.
    class const_iterator {
    public:
        const_iterator() = default;
        const_iterator& operator++();
        friend bool operator==(const const_iterator& a, const const_iterator& b);
        UStringRef<UTF8> Name() const { return entry_->first.Ref(); }
        UStringRef<UTF8> Value() const { return value_->Ref(); }
        // A copy of the current name's whole list; empty at the end.
        ValueList Values() const;

    private:
        friend class HTTPHeaders;
        const_iterator(const Map* map, Map::const_iterator entry, std::size_t value);
        void SkipEmpty();

        const Map* map_ = nullptr;
        Map::const_iterator entry_;
        ValueList::const_iterator value_;
    };

    HTTPHeaders() = default;
    // The set of a block of header lines, each read as "name: value" (HeaderMaker): names in
    // lower case cut to 48 bytes, a continuation joined with one space, lines without a colon
    // dropped, blank lines of no effect.
    explicit HTTPHeaders(const UStringRef<UTF8>& text);

    // Adds the value under the name (entered when new), after the size check: throws ExceptionPL
    // "The maximun allowed size for HTTP headers has been reached." and changes nothing when the
    // name and value would take the set beyond the limit.
    HTTPHeaders& Add(ConstData name, ConstData value);
    HTTPHeaders& Add(const UStringRef<UTF8>& name, const UStringRef<UTF8>& value);
    HTTPHeaders& Add(const UStringRef<UTF8>& name, const std::vector<CopiedUString<UTF8>>& values);
    // Every name of `other` takes, in place of its earlier values here, a copy of `other`'s list;
    // the other names stay. No size check.
    HTTPHeaders& OverrideWith(const HTTPHeaders& other);

    const_iterator find(const UStringRef<UTF8>& name) const;
    // The name's first value, or the empty text; a view into the set.
    UStringRef<UTF8> ValueOrEmpty(const UStringRef<UTF8>& name) const;
    const_iterator begin() const;
    const_iterator end() const;
    bool empty() const { return map_.empty(); }

    // The throwing size checks: one new name and value against the set, one header line alone.
    void CheckHeadersSizeLimit(ConstData& name, ConstData& value) const;
    static void CheckHeadersSizeLimit(const std::string& line);
    // The set's estimated memory: per name a map node, the name's bytes, its values' bytes and
    // one string object per slot of its value list. Kept up to date as names change, so that an
    // addition costs no walk over the whole set.
    std::uint64_t EstimateHeapSize() const { return estimate_; }

private:
    static std::uint64_t EntrySize(const Map::value_type& entry);
    void Recount();

    Map map_;
    std::uint64_t estimate_ = 0;
};

// Fills one set from the fields that a HeaderMaker reports.
class HTTPHeadersParser : public MessageReceiver {
public:
    explicit HTTPHeadersParser(HTTPHeaders& headers) : headers_(headers) {}

    // optional: the headers object it fills belongs to the caller, which set it up before the parse
    // began
    void Start(std::uint64_t) override {}
    DataReceiver& StartField(std::uint64_t, ConstData name) override;
    void EndField(std::uint64_t) override;
    LineReceiver& StartBody(std::uint64_t) override;
    // optional: the headers are complete when the body begins, so the message's end adds none
    void ReceiveEnd(std::uint64_t) override {}

private:
    HTTPHeaders& headers_;
    std::string name_;
    std::string value_;
    StringReceiver collector_{value_};
};
