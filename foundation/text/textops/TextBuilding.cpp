// Building text: joining and replacing, both collected in a UStringBuilder.
#include "foundation/text/textops/TextBuilding.h"

#include "foundation/text/textops/TextSearch.h"

namespace {

template <class E, class Sequence>
AutoUString<E> JoinSequence(const Sequence& sequence, UStringRef<E> separator) {
    if (sequence.empty()) return AutoUString<E>();
    std::size_t total = separator.SizeInUnits() * (sequence.size() - 1);
    for (const auto& element : sequence)
        total += UStringRef<E>(element).SizeInUnits();
    UStringBuilder<E> builder(TextUnits::CapacityHint(total));
    builder.Start(E());
    bool first = true;
    for (const auto& element : sequence) {
        if (!first) TextUnits::Send(builder, separator);
        TextUnits::Send(builder, UStringRef<E>(element));
        first = false;
    }
    builder.ReceiveEnd();
    return builder.Finish();
}

template <class E>
AutoUString<E> ReplaceAll(UStringRef<E> text, UStringRef<E> pattern, UStringRef<E> replacement) {
    UStringBuilder<E> builder;
    builder.Start(text.Encoding());
    const auto units = TextUnits::Of(text);
    const auto* const last = units.data() + units.size();
    const auto* position = units.data();
    for (;;) {
        const UStringRef<E> rest = TextUnits::Slice(text, position, last);
        const auto* const found = Find(rest, pattern);
        TextUnits::Send(builder, TextUnits::Slice(text, position, found));
        if (found == last) break;
        TextUnits::Send(builder, replacement);
        position = found + pattern.SizeInUnits();
    }
    builder.ReceiveEnd();
    return builder.Finish();
}

} // namespace

template <class E>
requires UnicodeTextEncoding<E> AutoUString<E> Join(const std::vector<UStringRef<E>>& sequence,
                                                    std::type_identity_t<UStringRef<E>> separator) {
    return JoinSequence(sequence, separator);
}
template <class E>
requires UnicodeTextEncoding<E> AutoUString<E> Join(const std::set<UStringRef<E>>& sequence,
                                                    std::type_identity_t<UStringRef<E>> separator) {
    return JoinSequence(sequence, separator);
}
template <class E>
requires UnicodeTextEncoding<E> AutoUString<E> Join(const std::vector<CopiedUString<E>>& sequence,
                                                    std::type_identity_t<UStringRef<E>> separator) {
    return JoinSequence(sequence, separator);
}
template <class E>
requires UnicodeTextEncoding<E> AutoUString<E> Join(const std::set<CopiedUString<E>>& sequence,
                                                    std::type_identity_t<UStringRef<E>> separator) {
    return JoinSequence(sequence, separator);
}

#define ZEL_JOIN_INSTANCES(E)                                                                      \
    template AutoUString<E> Join<E>(const std::vector<UStringRef<E>>&, UStringRef<E>);             \
    template AutoUString<E> Join<E>(const std::set<UStringRef<E>>&, UStringRef<E>);                \
    template AutoUString<E> Join<E>(const std::vector<CopiedUString<E>>&, UStringRef<E>);          \
    template AutoUString<E> Join<E>(const std::set<CopiedUString<E>>&, UStringRef<E>);
ZEL_JOIN_INSTANCES(UTF8)
ZEL_JOIN_INSTANCES(UTF16)
ZEL_JOIN_INSTANCES(UTF32)
#undef ZEL_JOIN_INSTANCES

AutoUString<UTF8> Replace(UStringRef<UTF8> text, UStringRef<UTF8> pattern,
                          UStringRef<UTF8> replacement) {
    return ReplaceAll(text, pattern, replacement);
}
AutoUString<UTF16> Replace(UStringRef<UTF16> text, UStringRef<UTF16> pattern,
                           UStringRef<UTF16> replacement) {
    return ReplaceAll(text, pattern, replacement);
}
AutoUString<UTF32> Replace(UStringRef<UTF32> text, UStringRef<UTF32> pattern,
                           UStringRef<UTF32> replacement) {
    return ReplaceAll(text, pattern, replacement);
}
