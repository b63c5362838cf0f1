// encoding: the value and the world property that names one.
#include "relevance/types/binary/Encoding.h"

#include "foundation/text/charset/ProcessEncodings.h"

encoding::encoding() : value(GetLocalEncoding()) {}

encoding::encoding(const inspector_string& name) : value(name.Bytes()) {}

encoding EncodingOfWorld(const inspector_string& name) {
    return encoding(name);
}
