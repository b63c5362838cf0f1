// The three character sets of SimpleIANATranscoder and the forwarding to the bound converter. All
// three converters take byte units, so one forwarding serves them all.
#include "foundation/text/transcoding/SimpleIANATranscoder.h"

SimpleIANATranscoder<UTF8>::SimpleIANATranscoder(UTextReceiver<UTF8>& target) noexcept
    : target_(&target), latin1_(target), usAscii_(target) {}

void SimpleIANATranscoder<UTF8>::Start(const IANANamedTextEncoding& tag) {
    struct Known {
        const char* name;
        Bound bound;
    };
    static constexpr Known known[] = {
        {"utf-8", Bound::utf8}, {"iso-8859-1", Bound::latin1}, {"us-ascii", Bound::usAscii}};
    bound_ = Bound::nothing;
    for (const Known& set : known) {
        if (tag == IANANamedTextEncoding(set.name)) {
            bound_ = set.bound;
            break;
        }
    }
    WithBound([](auto& converter, auto encoding) { converter.Start(encoding); });
}

void SimpleIANATranscoder<UTF8>::Receive(ConstArrayOf<std::uint8_t> units) {
    WithBound([units](auto& converter, auto) { converter.Receive(units); });
}

void SimpleIANATranscoder<UTF8>::ReceiveEnd() {
    WithBound([](auto& converter, auto) { converter.ReceiveEnd(); });
}

// Calls `action` with the bound converter and the encoding tag it takes.
template <class Action>
void SimpleIANATranscoder<UTF8>::WithBound(Action action) {
    switch (bound_) {
    case Bound::utf8:
        return action(*target_, UTF8{});
    case Bound::latin1:
        return action(latin1_, Latin1{});
    case Bound::usAscii:
        return action(usAscii_, USAscii{});
    case Bound::nothing:
        break;
    }
    throw EncodingUnknownToSimpleIANATranscoder();
}
