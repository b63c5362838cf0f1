// XMLElement: attribute and child lookups, and tree comparison.
#include "foundation/formats/xml/XMLElement.h"

#include "foundation/formats/xml/XMLErrors.h"
#include "foundation/text/textops/TextComparison.h"
#include "foundation/text/transcoding/Transcoder.h"

#include <algorithm>

bool XMLNameOrder::operator()(const UStringRef<UTF8>& a, const UStringRef<UTF8>& b) const {
    return a < b;
}

XMLElement::XMLElement(const UStringRef<UTF8>& name, const XMLAttributeMap& attributes)
    : name_(name), attributes_(attributes) {}

XMLElement::XMLElement(const char* name, const XMLAttributeMap& attributes)
    : name_(Transcode<UTF8, Local8Bit>(EncodingCast<UStringRef<Local8Bit>>(name))),
      attributes_(attributes) {}

void XMLElement::SetAttribute(const UStringRef<UTF8>& name, const UStringRef<UTF8>& value) {
    const auto found = attributes_.find(name);
    if (found != attributes_.end()) {
        found->second = value;
        return;
    }
    attributes_.emplace(SharedUString<UTF8>(name), SharedUString<UTF8>(value));
}

bool XMLElement::HasAttribute(const UStringRef<UTF8>& name) const {
    return attributes_.find(name) != attributes_.end();
}

bool XMLElement::HasAttribute(const char* name) const {
    return HasAttribute(EncodingCast<UStringRef<UTF8>>(name));
}

const SharedUString<UTF8>& XMLElement::GetAttribute(const UStringRef<UTF8>& name) const {
    const auto found = attributes_.find(name);
    if (found == attributes_.end()) throw NoSuchAttribute();
    return found->second;
}

const SharedUString<UTF8>& XMLElement::GetAttribute(const char* name) const {
    return GetAttribute(EncodingCast<UStringRef<UTF8>>(name));
}

XMLElement& XMLElement::AddChildElement(const XMLElement& child) {
    return children_.emplace_back(child);
}

bool XMLElement::HasChildElement(const UStringRef<UTF8>& name) const {
    return FindChild(name) != nullptr;
}

const XMLElement& XMLElement::GetChildElement(const UStringRef<UTF8>& name) const {
    const XMLElement* child = FindChild(name);
    if (!child) throw NoSuchChildElement();
    return *child;
}

XMLElement& XMLElement::GetChildElement(const UStringRef<UTF8>& name) {
    return const_cast<XMLElement&>(std::as_const(*this).GetChildElement(name));
}

const XMLElement* XMLElement::FindChild(const UStringRef<UTF8>& name) const {
    const auto found = std::find_if(children_.begin(), children_.end(),
                                    [&](const XMLElement& child) { return child.name_ == name; });
    return found == children_.end() ? nullptr : &*found;
}

bool operator==(const XMLElement& a, const XMLElement& b) {
    const auto sameAttribute = [](const auto& x, const auto& y) {
        return x.first == y.first && x.second == y.second;
    };
    const XMLAttributeMap& attributesA = a.GetAttributes();
    const XMLAttributeMap& attributesB = b.GetAttributes();
    return a.GetName() == b.GetName() && a.GetValue() == b.GetValue() &&
           std::equal(attributesA.begin(), attributesA.end(), attributesB.begin(),
                      attributesB.end(), sameAttribute) &&
           a.Children() == b.Children();
}
