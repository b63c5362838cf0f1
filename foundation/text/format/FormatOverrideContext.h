// FormatOverrideContext: the override sets in force, most recently added first, and the
// process-wide context that UFormat consults. The agent and the query tools leave the context
// empty, so their messages render in their default wording; a program that loads translations
// links its sets in with FormatOverrideScope.
//
// No locking: sets are linked and unlinked, and the custom context installed, only while no other
// thread formats (during start-up, as a rule).
#pragma once

#include "foundation/core/stacks/ListOf.h"
#include "foundation/text/format/FormatOverrideSet.h"

#include <memory>

using FormatOverrideLink = ListLink<const FormatOverrideSet>;

class FormatOverrideContext {
public:
    FormatOverrideContext() = default;
    FormatOverrideContext(const FormatOverrideContext&) = delete;
    FormatOverrideContext& operator=(const FormatOverrideContext&) = delete;
    // Unlinks the sets still linked; the links themselves are not otherwise touched.
    virtual ~FormatOverrideContext() = default;

    // Whether any linked set overrides `key`.
    virtual bool HasOverride(const UStringRef<UTF8>& key) const;
    // The replacement from the front-most set that has one for `key`, else `defaultText`.
    // Never throws.
    virtual UStringRef<UTF8> Override(const UStringRef<UTF8>& key,
                                      const UStringRef<UTF8>& defaultText) const;
    // The same with the key as the default text.
    virtual UStringRef<UTF8> Override(const UStringRef<UTF8>& key) const;
    // Links a set at the front, so that it takes precedence over every set linked earlier.
    virtual void AddLanguage(FormatOverrideLink& link);
    // Unlinks a set; a link that is not in this context is left alone.
    virtual void RemoveLanguage(FormatOverrideLink& link);
    // Whether this is a custom context.
    // optional: false for the standard context; a derived context installed as the custom one
    // says true.
    virtual bool isCustom() const;
    // A new, empty context of the same class.
    virtual std::unique_ptr<FormatOverrideContext> CreateNewInstance() const;

protected:
    // The override of `key` in the front-most set that has one, or null.
    const TextPair* FindOverride(const UStringRef<UTF8>& key) const;

    ListOf<const FormatOverrideSet> languages_;
};

// The installed custom context, else the process-wide default context (created on first use).
FormatOverrideContext& GlobalFormatOverrideContext();

// Installs `context` as the custom context, destroying the one installed before (unless it is the
// same object); null uninstalls it, so that the default context serves again. Every scope linked
// into the old custom context must have been destroyed.
void SetCustomFormatOverrideContext(std::unique_ptr<FormatOverrideContext> context);
// The installed custom context, or null.
FormatOverrideContext* GetCustomFormatOverrideContext();
