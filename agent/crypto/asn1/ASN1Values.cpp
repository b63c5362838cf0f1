// Makers and readers of ASN.1 integers, octet strings, times and X.509 attributes.
#include "agent/crypto/asn1/ASN1Values.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"

namespace {

constexpr int asn1Boolean = 1;
constexpr int asn1OctetString = 4;
constexpr int asn1Object = 6;
constexpr int asn1UTCTime = 23;
constexpr int nidContentType = 50;
constexpr int nidMessageDigest = 51;
constexpr int nidSigningTime = 52;

template <class T>
void Release(void (*CryptoFunctions::*release)(T*), T* value) noexcept {
    if (!value) return;
    try {
        (Crypto().*release)(value);
    } catch (...) {
    }
}

// An attribute over a value held by an owner: the owner gives the value up only once the
// attribute holds it.
template <class Owner>
AutoX509Attribute AttributeTakingOver(int nid, int asn1Type, Owner& value) {
    AutoX509Attribute attribute = NewX509Attribute(nid, asn1Type, value.Get());
    value.Release();
    return attribute;
}

} // namespace

void DisposeASN1Integer(ASN1_INTEGER* value) noexcept {
    Release(&CryptoFunctions::ASN1_INTEGER_free, value);
}
void DisposeASN1OctetString(ASN1_OCTET_STRING* value) noexcept {
    Release(&CryptoFunctions::ASN1_OCTET_STRING_free, value);
}
void DisposeASN1UTCTime(ASN1_TIME* value) noexcept {
    Release(&CryptoFunctions::ASN1_UTCTIME_free, value);
}
void DisposeX509Attribute(X509_ATTRIBUTE* value) noexcept {
    Release(&CryptoFunctions::X509_ATTRIBUTE_free, value);
}

AutoASN1Integer NewASN1Integer() {
    AutoASN1Integer integer(Crypto().ASN1_INTEGER_new());
    if (!integer.Get()) throw NewASN1IntegerFailed();
    return integer;
}

AutoASN1Integer NewASN1Integer(long value) {
    AutoASN1Integer integer = NewASN1Integer();
    Set(integer.Get(), value);
    return integer;
}

long AsLong(ASN1_INTEGER* value) {
    return Crypto().ASN1_INTEGER_get(value);
}

void Set(ASN1_INTEGER* integer, long value) {
    if (!Crypto().ASN1_INTEGER_set(integer, value)) throw ASN1IntegerSetFailed();
}

AutoASN1OctetString NewASN1OctetString() {
    AutoASN1OctetString string(Crypto().ASN1_OCTET_STRING_new());
    if (!string.Get()) throw NewASN1OctetStringFailed();
    return string;
}

AutoASN1OctetString NewASN1OctetString(ConstData bytes) {
    AutoASN1OctetString string = NewASN1OctetString();
    SetOctetString(string.Get(), bytes);
    return string;
}

AutoASN1OctetString DuplicateASN1OctetString(ASN1_OCTET_STRING* value) {
    AutoASN1OctetString copy(Crypto().ASN1_OCTET_STRING_dup(value));
    if (!copy.Get()) throw DuplicateASN1OctetStringFailed();
    return copy;
}

ConstData AsConstData(ASN1_STRING* value) {
    const CryptoFunctions& crypto = Crypto();
    const int length = crypto.ASN1_STRING_length(value);
    const unsigned char* data = crypto.ASN1_STRING_data(value);
    if (!data || length <= 0) return ConstData();
    return ConstData(data, static_cast<std::size_t>(length));
}

void SetOctetString(ASN1_OCTET_STRING* string, ConstData bytes) {
    if (!Crypto().ASN1_OCTET_STRING_set(string, bytes.Start(), static_cast<int>(bytes.Size())))
        throw ASN1OctetStringSetFailed();
}

AutoASN1UTCTime NewASN1UTCTime(long seconds) {
    AutoASN1UTCTime time(Crypto().X509_gmtime_adj(nullptr, seconds));
    if (!time.Get()) throw NewASN1UTCTimeFailed();
    return time;
}

AutoASN1UTCTime NewASN1UTCTime(const TimeObject& time) {
    const long long seconds = time - TimeObject(Instant::Jan_1_1970_GMT(), TimeZone());
    AutoASN1UTCTime value(Crypto().ASN1_TIME_set(nullptr, static_cast<std::time_t>(seconds)));
    if (!value.Get()) throw NewASN1UTCTimeFailed();
    return value;
}

AutoASN1UTCTime NewASN1UTCTimeNow() {
    AutoASN1UTCTime time(Crypto().X509_gmtime_adj(nullptr, 0));
    if (!time.Get()) throw NewASN1UTCTimeNowFailed();
    return time;
}

AutoX509Attribute NewX509Attribute() {
    AutoX509Attribute attribute(Crypto().X509_ATTRIBUTE_new());
    if (!attribute.Get()) throw NewX509AttributeFailed();
    return attribute;
}

AutoX509Attribute NewX509Attribute(int nid, int asn1Type, void* value) {
    AutoX509Attribute attribute(Crypto().X509_ATTRIBUTE_create(nid, asn1Type, value));
    if (!attribute.Get()) throw NewX509AttributeFailed();
    return attribute;
}

AutoX509Attribute NewBooleanX509Attribute(int nid, bool value) {
    // The library takes a BOOLEAN's value as the pointer itself: 255 (DER TRUE) or 0.
    return NewX509Attribute(nid, asn1Boolean,
                            reinterpret_cast<void*>(static_cast<std::intptr_t>(value ? 255 : 0)));
}

AutoX509Attribute NewX509Attribute(int nid, AutoASN1UTCTime time) {
    return AttributeTakingOver(nid, asn1UTCTime, time);
}

AutoX509Attribute NewX509Attribute(int nid, AutoASN1OctetString bytes) {
    return AttributeTakingOver(nid, asn1OctetString, bytes);
}

AutoX509Attribute NewOctetStringX509Attribute(int nid, ConstData bytes) {
    return NewX509Attribute(nid, NewASN1OctetString(bytes));
}

AutoX509Attribute ContentTypeAttribute(int nid) {
    // The library's object of a known NID is a static table entry: nothing to free.
    return NewX509Attribute(nidContentType, asn1Object, Crypto().OBJ_nid2obj(nid));
}

AutoX509Attribute SigningTimeAttribute(AutoASN1UTCTime time) {
    return NewX509Attribute(nidSigningTime, std::move(time));
}

AutoX509Attribute MessageDigestAttribute(OpenSSLHashValue digest) {
    return NewOctetStringX509Attribute(nidMessageDigest, digest.Bytes());
}

AutoX509Attribute DuplicateX509Attribute(X509_ATTRIBUTE* attribute) {
    AutoX509Attribute copy(Crypto().X509_ATTRIBUTE_dup(attribute));
    if (!copy.Get()) throw DuplicateX509AttributeFailed();
    return copy;
}
