// The relations "=", "<=" and "<" between the IPS version and FMRI types and "string", in both
// orders. The string is read as the same kind of thing as the value: a dotted number for a
// version part, a version for a "version with time", an exact FMRI for an FMRI (which keeps its
// own partial matching). A piece that cannot be read as a number gives no value.
#pragma once

#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/inspectors/ips/IpsFmri.h"
#include "relevance/types/core/Boolean.h"

// Three-way order of a value and a string's UTF-8 bytes, in the order given.
template <IpsVersionPartStringType K>
int IpsOrder(const ips_ver_part<K>& value, ConstData text) {
    return ips_fmri_version_and_time::CompareMultiPartVersion(
        ConstData(std::string_view(value.ThisVersionStringPart())), text);
}
template <IpsVersionPartStringType K>
int IpsOrder(ConstData text, const ips_ver_part<K>& value) {
    return ips_fmri_version_and_time::CompareMultiPartVersion(
        text, ConstData(std::string_view(value.ThisVersionStringPart())));
}
int IpsOrder(const ips_fmri_version_and_time& value, ConstData text);
int IpsOrder(ConstData text, const ips_fmri_version_and_time& value);
int IpsOrder(const ips_fmri_base& value, ConstData text);
int IpsOrder(ConstData text, const ips_fmri_base& value);

namespace ipsrelations {

template <class T>
boolean ValueEQString(const T& value, const inspector_string& text) {
    return boolean(IpsOrder(value, text.Bytes()) == 0);
}
template <class T>
boolean ValueLEString(const T& value, const inspector_string& text) {
    return boolean(IpsOrder(value, text.Bytes()) <= 0);
}
template <class T>
boolean ValueLTString(const T& value, const inspector_string& text) {
    return boolean(IpsOrder(value, text.Bytes()) < 0);
}
template <class T>
boolean StringEQValue(const inspector_string& text, const T& value) {
    return boolean(IpsOrder(text.Bytes(), value) == 0);
}
template <class T>
boolean StringLEValue(const inspector_string& text, const T& value) {
    return boolean(IpsOrder(text.Bytes(), value) <= 0);
}
template <class T>
boolean StringLTValue(const inspector_string& text, const T& value) {
    return boolean(IpsOrder(text.Bytes(), value) < 0);
}

} // namespace ipsrelations

// The six relations of T with "string"; they depend only on their operands.
template <class T>
struct StringRelations {
    using S = inspector_string;
    RelationEqual<T, S> eq{DependsOnlyOnParameters, &ipsrelations::ValueEQString<T>};
    RelationLessOrEqual<T, S> le{DependsOnlyOnParameters, &ipsrelations::ValueLEString<T>};
    RelationLess<T, S> lt{DependsOnlyOnParameters, &ipsrelations::ValueLTString<T>};
    RelationEqual<S, T> eqReversed{DependsOnlyOnParameters, &ipsrelations::StringEQValue<T>};
    RelationLessOrEqual<S, T> leReversed{DependsOnlyOnParameters, &ipsrelations::StringLEValue<T>};
    RelationLess<S, T> ltReversed{DependsOnlyOnParameters, &ipsrelations::StringLTValue<T>};
};
