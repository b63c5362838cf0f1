// Overrides: reading override block lines with a cursor over the line. A keyword is taken when
// the line, after white space, begins with it and "=" follows after more optional white space;
// the value is then read by the keyword's kind: a named value, a user name, a password or a
// number of seconds. Nothing is read past the end of the line.
#include "agent/actions/process/Overrides.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <array>
#include <cstring>
#include <span>

namespace Overrides {

namespace {

struct NamedValue {
    std::string_view name;
    ValueEnum value;
};

enum class ValueKind { named, userName, password, seconds };

struct KeywordRow {
    std::string_view keyword;
    KeywordEnum id;
    ValueKind kind;
    std::span<const NamedValue> names;
};

constexpr NamedValue cCompletionValues[] = {
    {"none", completionNone}, {"process", completionProcess}, {"job", completionJob}};
constexpr NamedValue cPriorityValues[] = {{"normal", priorityNormal}, {"low", priorityLow}};
constexpr NamedValue cHiddenValues[] = {{"false", hiddenFalse}, {"true", hiddenTrue}};
constexpr NamedValue cDetachedValues[] = {{"false", detachedFalse}, {"true", detachedTrue}};
constexpr NamedValue cRunasValues[] = {
    {"agent", runasAgent}, {"currentuser", runasCurrentUser}, {"localuser", runasLocalUser}};
constexpr NamedValue cDispositionValues[] = {{"abandon", dispositionAbandon},
                                             {"terminate", dispositionTerminate}};
constexpr NamedValue cAsadminValues[] = {{"true", asadminTrue},
                                         {"false", asadminFalse},
                                         {"interactive", asadminInteractive},
                                         {"empty", asadminEmpty}};

// In table order: the first keyword that matches is taken.
constexpr KeywordRow cKeywordTable[] = {
    {"completion", completion, ValueKind::named, cCompletionValues},
    {"priority", priority, ValueKind::named, cPriorityValues},
    {"hidden", hidden, ValueKind::named, cHiddenValues},
    {"detached", detached, ValueKind::named, cDetachedValues},
    {"runas", runas, ValueKind::named, cRunasValues},
    {"user", user, ValueKind::userName, {}},
    {"targetuser", targetuser, ValueKind::userName, {}},
    {"password", password, ValueKind::password, {}},
    {"timeout_seconds", timeoutSeconds, ValueKind::seconds, {}},
    {"disposition", disposition, ValueKind::named, cDispositionValues},
    {"asadmin", asadmin, ValueKind::named, cAsadminValues},
};

// The unquoted password words, compared over the length of each, in this order.
constexpr std::array<NamedValue, 4> cPasswordWords = {{{"required", passwordRequired},
                                                       {"impersonate", passwordImpersonate},
                                                       {"system", passwordSystem},
                                                       {"empty", passwordEmpty}}};

// A read position in one line.
class Cursor {
public:
    explicit Cursor(std::string_view line) : rest(line) {}

    bool AtEnd() const { return rest.empty(); }
    char Peek() const { return rest.front(); }
    void Skip(std::size_t count) { rest.remove_prefix(count); }
    void SkipWhiteSpace() {
        while (!rest.empty() && IsWhiteSpace(rest.front()))
            rest.remove_prefix(1);
    }
    // Whether the rest begins with `word`, ASCII case ignored.
    bool StartsWith(std::string_view word) const {
        return rest.size() >= word.size() &&
               Ascii::EqualIgnoringCase(ConstData(rest.substr(0, word.size())), ConstData(word));
    }
    // The characters up to the next white space or the end, consumed.
    std::string_view Token() {
        std::size_t length = 0;
        while (length < rest.size() && !IsWhiteSpace(rest[length]))
            ++length;
        const std::string_view token = rest.substr(0, length);
        rest.remove_prefix(length);
        return token;
    }
    std::string_view Rest() const { return rest; }

    static bool IsWhiteSpace(char c) {
        return Ascii::WhiteSpace().Contains(static_cast<std::uint8_t>(c));
    }

private:
    std::string_view rest;
};

// After "keyword", optional white space and "=", the cursor stands behind the "=".
bool TakeKeyword(Cursor& cursor, std::string_view keyword) {
    Cursor probe = cursor;
    probe.SkipWhiteSpace();
    if (!probe.StartsWith(keyword)) return false;
    probe.Skip(keyword.size());
    probe.SkipWhiteSpace();
    if (probe.AtEnd() || probe.Peek() != '=') return false;
    probe.Skip(1);
    cursor = probe;
    return true;
}

ValueEnum ReadNamedValue(Cursor& cursor, std::span<const NamedValue> names) {
    cursor.SkipWhiteSpace();
    for (const NamedValue& named : names) {
        if (!cursor.StartsWith(named.name)) continue;
        const std::string_view after = cursor.Rest().substr(named.name.size());
        if (after.empty() || Cursor::IsWhiteSpace(after.front())) return named.value;
    }
    return invalidValue;
}

// User names: `base` is userNoValue or targetUserNoValue; the name is base + 1, an unclosed
// quote base + 2.
ValueEnum ReadUserName(Cursor& cursor, ValueEnum base, std::string& text) {
    const auto plus = [base](std::uint32_t n) { return static_cast<ValueEnum>(base + n); };
    text.clear();
    cursor.SkipWhiteSpace();
    if (cursor.AtEnd()) return base;
    if (cursor.Peek() == '"') {
        cursor.Skip(1);
        const std::size_t close = cursor.Rest().find('"');
        if (close == std::string_view::npos) {
            text = "'";
            return plus(2);
        }
        text.assign(cursor.Rest().substr(0, close));
        if (text.empty()) return base;
    } else {
        text.assign(cursor.Token());
    }
    return text == "'" ? plus(2) : plus(1);
}

ValueEnum ReadPassword(Cursor& cursor, std::string& text) {
    text.clear();
    cursor.SkipWhiteSpace();
    if (cursor.AtEnd()) return invalidValue;
    if (cursor.Peek() != '"') {
        const std::string_view token = cursor.Token();
        for (const NamedValue& word : cPasswordWords)
            if (token.size() >= word.name.size() &&
                Ascii::EqualIgnoringCase(ConstData(token.substr(0, word.name.size())),
                                         ConstData(word.name)))
                return word.value;
        return invalidValue;
    }
    // A quoted password; two quotes in a row stand for one.
    const std::string_view rest = cursor.Rest();
    for (std::size_t at = 1; at < rest.size(); ++at) {
        if (rest[at] != '"') {
            text += rest[at];
            continue;
        }
        if (at + 1 < rest.size() && rest[at + 1] == '"') {
            text += '"';
            ++at;
            continue;
        }
        return text.empty() ? invalidValue : passwordQuoted;
    }
    text = "'";
    return passwordQuoted;
}

ValueEnum ReadSeconds(Cursor& cursor, std::string& text, std::uint32_t& number) {
    cursor.SkipWhiteSpace();
    number = 0;
    const std::string_view token = cursor.Token();
    text.assign(token);
    if (token.empty()) return timeoutNoValue;
    std::uint32_t seconds = 0;
    if (TryReadAsciiDecimalNumeral(ConstData(token), seconds) != ReadNumeralResult::Success)
        return invalidValue;
    number = seconds;
    return timeoutValid;
}

} // namespace

void Lookup(std::uint32_t commandType, std::string_view line, KeywordEnum& keyword,
            ValueEnum& value, std::string& valueText, std::uint32_t& number) {
    keyword = noKeyword;
    value = invalidValue;
    if (commandType != cRunCommandType && commandType != cWaitCommandType) return;
    Cursor cursor(line);
    for (const KeywordRow& row : cKeywordTable) {
        if (!TakeKeyword(cursor, row.keyword)) continue;
        keyword = row.id;
        switch (row.kind) {
        case ValueKind::named:
            value = ReadNamedValue(cursor, row.names);
            break;
        case ValueKind::userName:
            value =
                ReadUserName(cursor, row.id == user ? userNoValue : targetUserNoValue, valueText);
            break;
        case ValueKind::password:
            value = ReadPassword(cursor, valueText);
            break;
        case ValueKind::seconds:
            value = ReadSeconds(cursor, valueText, number);
            break;
        }
        return;
    }
}

bool EndOverrideBlock(std::string_view line, std::string_view keyword) {
    return line.size() > keyword.size() &&
           Ascii::EqualIgnoringCase(ConstData(line.substr(0, keyword.size())),
                                    ConstData(keyword)) &&
           Cursor::IsWhiteSpace(line[keyword.size()]);
}

void GetDispositionValue(std::string_view text, ValueEnum& value) {
    Cursor cursor(text);
    value = ReadNamedValue(cursor, cDispositionValues);
}

} // namespace Overrides

namespace {

// Overwrites the bytes of a secret so that they do not linger in freed memory.
void Wipe(std::string& secret) {
    if (!secret.empty()) ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

} // namespace

ProgramExecuteAttributes::ProgramExecuteAttributes(const ProgramExecuteOverrides& overrides,
                                                   const std::string& commandLine)
    : completion(overrides.completion), priority(overrides.priority), hidden(overrides.hidden),
      detached(overrides.detached), runas(overrides.runas), user(overrides.user),
      password(overrides.password), asadmin(overrides.asadmin), targetuser(overrides.targetuser),
      timeout(overrides.timeout), disposition(overrides.disposition), userName(overrides.userName),
      targetUserName(overrides.targetUserName), passwordText(overrides.passwordText),
      timeoutSeconds(overrides.timeoutSeconds), commandLine(commandLine) {}

ProgramExecuteAttributes::ProgramExecuteAttributes(const ProgramExecuteAttributes& other) = default;

ProgramExecuteAttributes::~ProgramExecuteAttributes() {
    Wipe(passwordText);
}
