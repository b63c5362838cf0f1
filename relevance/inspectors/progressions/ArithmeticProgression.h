// arithmetic_progression: the iterator of "integers to" and "integers in", a run of integers from
// a start towards a limit in steps of a fixed size. The limit is yielded when a step lands on it;
// a step that jumps over it stops before it, and a step that points away from it yields nothing.
// The run never leaves the signed 64-bit range: when the next step would overflow, the value just
// yielded was the last.
#pragma once

#include "foundation/text/errors/ExceptionPL.h"
#include "relevance/engine/templates/InspectorTuple.h"
#include "relevance/types/core/Integer.h"

#include <cstdint>

// "\"integers in\" step argument must not be 0".
class InvalidArithmeticProgressionStep : public ExceptionPL {
public:
    InvalidArithmeticProgressionStep();
};

class arithmetic_progression {
public:
    using Pair = InspectorTuple2<integer, integer>;
    using Triple = InspectorTuple3<integer, integer, integer>;

    // From 0 to the limit, by 1 or -1.
    void Start1(const integer& limit);
    // From the first item to the second, by 1 or -1.
    void Start2(const Pair& range);
    // From the first item to the second by the third; InvalidArithmeticProgressionStep for a
    // step of 0.
    void Start3(const Triple& range);

    bool Finished() const;
    // The current value; the next one is a step further.
    integer Next();

    bool Finished1(const integer&) { return Finished(); }
    bool Finished2(const Pair&) { return Finished(); }
    bool Finished3(const Triple&) { return Finished(); }
    integer Next1(const integer&) { return Next(); }
    integer Next2(const Pair&) { return Next(); }
    integer Next3(const Triple&) { return Next(); }

private:
    void Start(std::int64_t first, std::int64_t last, std::int64_t by);

    std::int64_t current = 0;
    std::int64_t limit = 0;
    std::int64_t step = 1;
    // The step from the last value yielded would have left the 64-bit range.
    bool exhausted = false;
};
