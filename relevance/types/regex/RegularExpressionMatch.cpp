// Regular expression matches: the searches of "matches" and "first match", the match values and
// their parenthesized parts.
#include "relevance/types/regex/RegularExpressionMatch.h"

#include "relevance/engine/registry/InspectorInternalError.h"
#include "relevance/engine/registry/NoSuchObject.h"

#include <algorithm>

namespace {

// A walk starts by converting the subject once. Each Finished or FirstFinished then runs one
// search and leaves its records in the iterator, and Next only wraps those records in a value. The
// calls therefore alternate: a second Finished without a Next between them drops a match. Byte
// offsets become character positions before a value is made, so the match and its parts are cut
// straight from the subject's body.
constexpr const char* sourceName = "c/regular_expression_match";

// Runs while the substring base is being initialized, so an empty list is refused before record 0
// is read.
const regmatch_t& WholeMatch(const std::vector<regmatch_t>& records) {
    if (records.empty()) throw InspectorInternalError(sourceName, 23);
    return records.front();
}

} // namespace

regular_expression_match::regular_expression_match(const inspector_string& subject,
                                                   const std::vector<regmatch_t>& records)
    : substring(MatchedPart(subject, WholeMatch(records))), records(records) {}

// The record must already hold character positions and no -1, which the unsigned casts would turn
// into a huge position.
substring MatchedPart(const inspector_string& subject, const regmatch_t& record) {
    return substring(subject.Body(), static_cast<std::uint32_t>(record.rm_so),
                     static_cast<std::uint32_t>(record.rm_eo));
}

substring MatchPart(const integer& n, Of, const regular_expression_match& match) {
    const std::int64_t group = n.Value();
    const std::vector<regmatch_t>& records = match.Records();
    // Record 0 is the whole match, so group 0 has no value. Two groups make three records: 1 and 2
    // are accepted, 3 is not.
    if (group < 1 || static_cast<std::uint64_t>(group) >= records.size()) throw NoSuchObject();
    return MatchedPart(match, records[static_cast<std::size_t>(group)]);
}

void regular_expression_match_iterator::Start(const regular_expression&, Of,
                                              const inspector_string& subject) {
    // The text is stored before the counter is made, because the counter looks into it.
    text = RegexText(subject.Text());
    characters = SubjectCharacters(text.Ref());
    cursor = 0;
    initial = true;
}

bool regular_expression_match_iterator::Search(const regular_expression& expression,
                                               const inspector_string& subject) {
    const bool first = initial;
    // Cleared even when the search fails, so FirstFinished never searches twice.
    initial = false;
    const char* base = reinterpret_cast<const char*>(text.begin());
    const char* end = base + text.SizeInUnits();
    // The base stays at the text's start, so offsets count from there and not from the cursor.
    // REG_NOTBOL keeps "^" from matching at a later cursor: "^a" in "aaa" is found only at 0.
    if (!RegExec(expression.Compiled(), base, base + cursor, end, first ? 0 : REG_NOTBOL, records))
        return false;
    const regmatch_t whole = records.front();
    // Taken while the record still holds a byte offset; CountCharacters overwrites it below.
    cursor = static_cast<std::size_t>(whole.rm_so) + 1;
    // A group that took no part gives an empty part at the match's start.
    for (regmatch_t& record : records)
        if (record.rm_so < 0) record = regmatch_t{whole.rm_so, whole.rm_so};
    // Must follow the loop above: a -1 left in a record would be clamped to the text's end.
    CountCharacters(subject);
    return true;
}

void regular_expression_match_iterator::CountCharacters(const inspector_string& subject) {
    // Counted in ascending order, so that the count goes on from where it stopped.
    std::vector<regoff_t> offsets;
    for (const regmatch_t& record : records) {
        offsets.push_back(record.rm_so);
        offsets.push_back(record.rm_eo);
    }
    std::sort(offsets.begin(), offsets.end());
    // For "(a)(n)" in "banana" the offsets 1, 3, 1, 2, 2, 3 shrink to 1, 2, 3.
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    std::vector<regoff_t> counts;
    for (const regoff_t offset : offsets)
        counts.push_back(static_cast<regoff_t>(
            subject.First() + characters.Before(static_cast<std::size_t>(offset))));
    // Looks up only offsets that were put in the list, so lower_bound finds the exact entry.
    const auto countOf = [&](regoff_t offset) {
        return counts[static_cast<std::size_t>(
            std::lower_bound(offsets.begin(), offsets.end(), offset) - offsets.begin())];
    };
    for (regmatch_t& record : records)
        record = regmatch_t{countOf(record.rm_so), countOf(record.rm_eo)};
}

bool regular_expression_match_iterator::Finished(const regular_expression& expression, Of,
                                                 const inspector_string& subject) {
    // An empty subject still gets its one search. After a match at the last byte the walk ends:
    // "a*" in "ba" gives 0..0 and 1..2, and no empty match at 2.
    if (cursor >= text.SizeInUnits() && !initial) return true;
    return !Search(expression, subject);
}

bool regular_expression_match_iterator::FirstFinished(const regular_expression& expression, Of,
                                                      const inspector_string& subject) {
    if (!initial) return true;
    return !Search(expression, subject);
}

regular_expression_match regular_expression_match_iterator::Next(const regular_expression&, Of,
                                                                 const inspector_string& subject) {
    return regular_expression_match(subject, records);
}

void regular_expression_match_part_iterator::Start(Of, const regular_expression_match&) {
    current = 0;
}

bool regular_expression_match_part_iterator::Finished(Of, const regular_expression_match& match) {
    // With three records this is false at 0 and 1 and true at 2; without groups it is true at
    // once.
    return current + 1 >= match.Records().size();
}

substring regular_expression_match_part_iterator::Next(Of, const regular_expression_match& match) {
    const std::vector<regmatch_t>& records = match.Records();
    if (current >= records.size()) throw InspectorInternalError(sourceName, 118);
    // Advancing before reading skips record 0, the whole match.
    ++current;
    if (current >= records.size()) throw NoSuchObject();
    return MatchedPart(match, records[current]);
}
