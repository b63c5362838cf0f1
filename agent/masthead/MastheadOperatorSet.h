// MastheadOperatorSet: the deployment's operators as the action site's masthead lists them in its
// "Operator-List" part, and the reader of that list's text.
//
// The text starts with "version=2" (any letter case) and a line end; then come entry lines such as
//   :seq=1:cn=Jane:type=Admin:dbname=jane:actions=Enable:dbis=true:
// whose fields may come in any order (a colon closes every value). A line that lacks a required
// field, or whose sequence number is 0 or not a number, is skipped without a report; a last line
// without a line end is not read.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// `Operator` was asked for an index at or past the number of entries.
class BadOperatorIndex : public DebuggableException {};

// The version tag that begins every operator list, compared without regard to case.
inline constexpr char MastheadOperatorListVerTag[] = "version=2";

struct MastheadOperator {
    std::uint32_t sequence = 0;
    std::string commonName;
    std::string type;
    std::string databaseName;
    bool actionsEnabled = false;
    // No other entry without `dbis` has the same common name and type (ignoring case).
    bool unique = true;
    bool dbis = false;

    // The entry the finders return when nothing matches: sequence 0, type "Administrator".
    static const MastheadOperator& AnyAdminOperator();

    // Sequence, common name and type exactly, database name ignoring case, and actionsEnabled;
    // `unique` and `dbis` are not compared.
    bool operator==(const MastheadOperator& other) const;
};

class MastheadOperatorSet {
public:
    MastheadOperatorSet() = default;
    MastheadOperatorSet(const MastheadOperatorSet& other);
    // Adds the other set's entries again, so that `unique` is computed afresh.
    MastheadOperatorSet& operator=(const MastheadOperatorSet& other);

    // Empties the set and reads `text`. False (the set empty) when the text is 11 bytes or
    // shorter or does not begin with the version tag and a CR or LF; true otherwise, also when no
    // line gave an entry. With `percentDecode`, "%" and two hexadecimal digits in a value stand
    // for the byte they give, and any other "%" empties the value. Never throws.
    bool LoadMastheadOperatorSet(UStringRef<UTF8> text, bool percentDecode);

    // Appends an entry. Unless it has `dbis`, it and every earlier entry without `dbis` of the
    // same common name and type (ignoring case) lose `unique`.
    void AddMastheadOperator(std::uint32_t sequence, std::string commonName, std::string type,
                             std::string databaseName, bool actionsEnabled, bool dbis);

    std::size_t Size() const { return operators_.size(); }
    // Throws BadOperatorIndex when `index` is not below Size().
    const MastheadOperator& Operator(std::size_t index) const;
    // The first entry whose database name equals `databaseName` ignoring case, else
    // AnyAdminOperator.
    const MastheadOperator& FindOperator(UStringRef<UTF8> databaseName) const;
    // The first entry with that sequence number, else AnyAdminOperator.
    const MastheadOperator& FindOperator(std::uint32_t sequence) const;
    bool ContainsOperator(UStringRef<UTF8> databaseName) const;
    // Removes every entry of that database name (ignoring case), keeping the order of the rest.
    void RemoveOperator(UStringRef<UTF8> databaseName);
    void Clear() { operators_.clear(); }

    bool operator==(const MastheadOperatorSet& other) const {
        return operators_ == other.operators_;
    }

private:
    std::vector<MastheadOperator> operators_;
};
