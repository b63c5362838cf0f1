// Fuzz target: arbitrary bytes as serialised values, read as the type the first byte picks (every
// type the serialiser reads, and the co-process question payload), as many values in a row as
// the bytes hold.
//
// A read either gives a value or fails with the system's own exception, never anything else and
// never an allocation in proportion to a declared length; the in-memory reader and a reader that
// trickles its bytes in pieces agree; and every value read is written, read and written again to
// the same bytes (a broken-down time only within the range its written form holds).
#include "agent/eval/childworker/FastQuestionEvaluationData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/serialise/DataSerialize.h"
#include "foundation/formats/serialise/tests/SerialTestSupport.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/core/time/DateRecord.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeOfDay.h"
#include "foundation/formats/url/URL.h"
#include "foundation/text/versions/ManyVersion.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>

namespace {

// Whether writing `value` keeps it. A broken-down time keeps its moment only within the range of
// the calendar and of the instant it is written as: a moment before year 0 wraps the day number,
// and one beyond about 292,000 years from 1970 wraps the 64-bit count of microseconds.
template <class T>
bool WrittenFaithfully(const T&) {
    return true;
}
template <>
bool WrittenFaithfully(const TimeObject& time) {
    return time.date.year <= 290000;
}

// Writing `written` read back as a T gives the same bytes.
template <class T>
void RequireRoundTrip(const std::string& written) {
    T value{};
    ConstDataReader reader{ConstData(written)};
    DataSerialize(reader, value);
    Fuzz::Require(reader.Finished() && SerialTest::Written(value) == written);
}

// The bytes of each value read from `reader` in turn, then the name of the failure that ended
// the reading (nothing at the end of the bytes).
template <class T>
std::string ReadAll(DataReader& reader, bool checkRoundTrips) {
    std::string record;
    for (int values = 0; values < 1000 && !reader.Finished(); ++values) {
        T value{};
        try {
            DataSerialize(reader, value);
        } catch (const DebuggableException& failure) {
            return record + "!" + typeid(failure).name();
        }
        const std::string written = SerialTest::Written(value);
        if (checkRoundTrips && WrittenFaithfully(value)) RequireRoundTrip<T>(written);
        record += "|" + written;
    }
    return record;
}

template <class T>
void Check(const std::string& bytes) {
    ConstDataReader fast{ConstData(bytes)};
    SerialTest::TricklingReader slow(bytes, 3);
    Fuzz::Require(ReadAll<T>(slow, false) == ReadAll<T>(fast, true));
}

// The question payload: read, written, read again to the same request.
void CheckQuestionPayload(const std::string& bytes) {
    FastQuestionEvaluationData request;
    ConstDataReader reader{ConstData(bytes)};
    try {
        DataSerialize(reader, request);
    } catch (const DebuggableException&) {
        return;
    }
    const std::string written = DataSerialize(request);
    FastQuestionEvaluationData again;
    ConstDataReader rereader{ConstData(written)};
    DataSerialize(rereader, again);
    Fuzz::Require(again == request && rereader.Finished());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 16) {
    case 0:
        Check<std::uint8_t>(bytes);
        break;
    case 1:
        Check<std::uint16_t>(bytes);
        break;
    case 2:
        Check<std::uint32_t>(bytes);
        break;
    case 3:
        Check<std::int64_t>(bytes);
        break;
    case 4:
        Check<bool>(bytes);
        break;
    case 5:
        Check<double>(bytes);
        break;
    case 6:
        Check<Instant>(bytes);
        break;
    case 7:
        Check<TimeInterval>(bytes);
        break;
    case 8:
        Check<TimeObject>(bytes);
        break;
    case 9:
        Check<DateRecord>(bytes);
        break;
    case 10:
        Check<TimeOfDay>(bytes);
        break;
    case 11:
        Check<std::string>(bytes);
        break;
    case 12:
        Check<AutoUString<UTF8>>(bytes);
        break;
    case 13:
        Check<URL>(bytes);
        break;
    case 14:
        Check<ManyVersion>(bytes);
        break;
    default:
        CheckQuestionPayload(bytes);
        break;
    }
    return 0;
}
