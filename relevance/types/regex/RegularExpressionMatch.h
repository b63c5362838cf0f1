// regular_expression_match: the relevance "regular expression match", one match of a regular
// expression in a string. It is a substring of the subject (the matched text, with its character
// positions in the subject's body) and keeps its own copy of the match records: record 0 for the
// whole match, record i for the i-th parenthesized group, as character positions in the same
// body. The phrases "matches" and "first match" find the matches, "parenthesized parts" take
// them apart. A group that took no part in a match gives an empty part at the match's start.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/regex/RegularExpression.h"
#include "relevance/types/regex/SubjectCharacters.h"
#include "relevance/types/strings/Substring.h"

#include <cstddef>
#include <vector>

class regular_expression_match : public substring {
public:
    static constexpr const char* inspectorTypeName = "regular expression match";

    // The match of record 0 in the subject's body; InspectorInternalError without records.
    regular_expression_match(const inspector_string& subject,
                             const std::vector<regmatch_t>& records);

    const std::vector<regmatch_t>& Records() const { return records; }

private:
    std::vector<regmatch_t> records;
};

// The part of the subject's body from character rm_so to character rm_eo.
substring MatchedPart(const inspector_string& subject, const regmatch_t& record);
// The part of group n (from 1); no value for n below 1 or above the number of groups.
substring MatchPart(const integer& n, Of, const regular_expression_match& match);

// The state of "matches" and "first match": the subject in the platform's encoding and where
// the next search begins. Each search after a match begins one byte after that match's start,
// so matches may overlap and an empty match cannot stop the search from advancing. The
// platform reports byte offsets in the converted text; the matches count characters.
class regular_expression_match_iterator {
public:
    void Start(const regular_expression& expression, Of, const inspector_string& subject);
    // Searches for the next match; true when there is none.
    bool Finished(const regular_expression& expression, Of, const inspector_string& subject);
    // As Finished, but only the first search can find anything.
    bool FirstFinished(const regular_expression& expression, Of, const inspector_string& subject);
    regular_expression_match Next(const regular_expression& expression, Of,
                                  const inspector_string& subject);

private:
    bool Search(const regular_expression& expression, const inspector_string& subject);
    // Turns the records' byte offsets into character positions in the subject's body.
    void CountCharacters(const inspector_string& subject);

    std::vector<regmatch_t> records;
    std::size_t cursor = 0;
    bool initial = false;
    AutoNullTerminated<IANANamedTextEncoding> text;
    SubjectCharacters characters;
};

// The state of "parenthesized parts": the record given last.
class regular_expression_match_part_iterator {
public:
    void Start(Of, const regular_expression_match& match);
    bool Finished(Of, const regular_expression_match& match);
    substring Next(Of, const regular_expression_match& match);

private:
    std::size_t current = 0;
};
