// The growth estimate of extended patterns: a walk over the pattern that keeps, for each group
// being read, the parts and the optional weight of its alternatives, and replaces the last unit
// read by its repetition when a repetition operator follows.
#include "relevance/types/regex/PatternGrowth.h"

#include <algorithm>
#include <vector>

namespace {

constexpr double mostParts = 100000;
constexpr double mostOptionalWeight = 800;
// How many times its content a loop over something optional weighs, as the platform's cost
// grows: a "*" over it, and a "+" (a copy and then a "*").
constexpr double starOverOptional = 6;
constexpr double plusOverOptional = 11;

// A piece of a pattern: the parts it compiles into, the weight of its optional parts, and
// whether it may match nothing at all.
struct Unit {
    double parts = 0;
    double weight = 0;
    bool optional = false;
};

// A group being read: the alternatives read so far, and the branch being read with its last
// unit, which a repetition operator replaces.
class Group {
public:
    void Add(const Unit& unit) {
        branch.parts += unit.parts;
        branch.weight += unit.weight;
        if (!unit.optional) ++required;
        last = unit;
    }
    void ReplaceLast(const Unit& unit) {
        branch.parts -= last.parts;
        branch.weight -= last.weight;
        if (!last.optional) --required;
        Add(unit);
    }
    const Unit& Last() const { return last; }
    void EndBranch() {
        alternatives.parts += branch.parts;
        alternatives.weight += branch.weight;
        alternatives.optional = alternatives.optional || required == 0;
        branch = Unit{};
        required = 0;
        last = Unit{};
    }
    // The whole group as one unit (its own part included).
    Unit Whole() {
        EndBranch();
        return Unit{alternatives.parts + 1, alternatives.weight, alternatives.optional};
    }
    double Parts() const { return alternatives.parts + branch.parts; }
    double Weight() const { return alternatives.weight + branch.weight; }

private:
    Unit alternatives;
    Unit branch;
    int required = 0;
    Unit last;
};

// The characters after the "[" of a bracket expression, up to and including its "]" (or to the
// end of the pattern, which the platform then refuses).
const char* SkipBracket(const char* p) {
    if (*p == '^') ++p;
    if (*p == ']') ++p;
    while (*p != '\0' && *p != ']') {
        if (*p == '[' && (p[1] == ':' || p[1] == '.' || p[1] == '=')) {
            const char kind = p[1];
            const char* close = p + 2;
            while (*close != '\0' && !(close[0] == kind && close[1] == ']'))
                ++close;
            p = *close == '\0' ? close : close + 2;
            continue;
        }
        ++p;
    }
    return *p == ']' ? p + 1 : p;
}

// Reads the digits at p (saturating); returns where they end.
const char* ReadCount(const char* p, double& count) {
    count = 0;
    while (*p >= '0' && *p <= '9')
        count = std::min(count * 10 + (*p++ - '0'), mostParts + 1);
    return p;
}

// An interval "{m}", "{m,}" or "{m,n}" at p (after its "{"): the least and the most copies of
// what it repeats (the platform makes m + 1 for "{m,}"), and where it ends; null when p is no
// interval (the platform then decides what it is).
const char* ReadInterval(const char* p, double& least, double& most) {
    const char* q = ReadCount(p, least);
    if (q == p) return nullptr;
    most = least;
    if (*q == ',') {
        const char* upper = q + 1;
        q = ReadCount(upper, most);
        if (q == upper) most = least + 1;
    }
    return *q == '}' ? q + 1 : nullptr;
}

// The weight a unit brings into a repetition: an optional unit weighs at least one, even when
// nothing in it does (an empty group).
double WeightOf(const Unit& x) {
    return x.optional ? std::max(x.weight, 1.0) : x.weight;
}

Unit Optional(const Unit& x) {
    return Unit{x.parts, WeightOf(x) + 1, true};
}

Unit Star(const Unit& x) {
    return Unit{x.parts, x.optional ? WeightOf(x) * starOverOptional : x.weight + 1, true};
}

Unit Plus(const Unit& x) {
    return Unit{x.parts * 2, x.optional ? WeightOf(x) * plusOverOptional : x.weight * 2,
                x.optional};
}

Unit Interval(const Unit& x, double least, double most) {
    const double copies = std::max(most, 1.0);
    const double optionalCopies = x.optional ? 0 : std::max(copies - least, 0.0);
    return Unit{x.parts * copies, WeightOf(x) * copies + optionalCopies, x.optional || least == 0};
}

} // namespace

bool GrowsBeyondBounds(const char* pattern) {
    std::vector<Group> groups(1);
    for (const char* p = pattern; *p != '\0';) {
        Group& group = groups.back();
        const char c = *p++;
        double least = 0;
        double most = 0;
        if (c == '\\') {
            if (*p != '\0') ++p;
            group.Add(Unit{1, 0, false});
        } else if (c == '[') {
            p = SkipBracket(p);
            group.Add(Unit{1, 0, false});
        } else if (c == '(') {
            groups.emplace_back();
        } else if (c == ')' && groups.size() > 1) {
            const Unit whole = groups.back().Whole();
            groups.pop_back();
            groups.back().Add(whole);
        } else if (c == '|') {
            group.EndBranch();
        } else if (c == '?') {
            group.ReplaceLast(Optional(group.Last()));
        } else if (c == '*') {
            group.ReplaceLast(Star(group.Last()));
        } else if (c == '+') {
            group.ReplaceLast(Plus(group.Last()));
        } else if (c == '{' && ReadInterval(p, least, most) != nullptr) {
            p = ReadInterval(p, least, most);
            group.ReplaceLast(Interval(group.Last(), least, most));
        } else {
            group.Add(Unit{1, 0, false});
        }
        double parts = 0;
        double weight = 0;
        for (const Group& open : groups) {
            parts += open.Parts();
            weight += open.Weight();
        }
        if (parts > mostParts || weight > mostOptionalWeight) return true;
    }
    return false;
}
