// The percent-decoding filter.
#include "foundation/formats/url/URLDecoder.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/formats/url/HexDecoder.h"

namespace {

bool NextIsHexDigit(const ConstBuffer& in) {
    return Ascii::HexDigits().Contains(*in.Cursor());
}

} // namespace

void URLDecoder::operator()(ConstBuffer& in, Buffer& out) {
    for (;;) {
        switch (state_) {
        case plain: {
            if (in.IsEmpty() || out.IsFull()) return;
            const std::uint8_t byte = in.Get();
            if (byte == '%') {
                state_ = percentRead;
            } else {
                out.Put(byte);
            }
            break;
        }
        case percentRead:
            if (in.IsEmpty()) return;
            if (NextIsHexDigit(in)) {
                held_ = in.Get();
                state_ = digitRead;
                break;
            }
            // "%%41" is "%A": the byte after a lone '%' is read again as a plain byte.
            if (out.IsFull()) return;
            out.Put('%');
            state_ = plain;
            break;
        case digitRead:
            if (in.IsEmpty() || out.IsFull()) return;
            if (NextIsHexDigit(in)) {
                out.Put(HexPairValue(held_, in.Get()));
                state_ = plain;
            } else {
                out.Put('%');
                state_ = digitOwed;
            }
            break;
        case digitOwed:
            if (out.IsFull()) return;
            out.Put(held_);
            state_ = plain;
            break;
        }
    }
}

void URLDecoder::Flush(Buffer& out) {
    while (state_ != plain && !out.IsFull()) {
        if (state_ == digitOwed) {
            out.Put(held_);
            state_ = plain;
        } else {
            out.Put('%');
            state_ = state_ == percentRead ? plain : digitOwed;
        }
    }
}

bool URLDecoder::IsEscapeAt(const std::uint8_t* p, const std::uint8_t* end) {
    const ByteSet& hex = Ascii::HexDigits();
    return *p == '%' && end - p >= 3 && hex.Contains(p[1]) && hex.Contains(p[2]);
}

std::uint8_t URLDecoder::EscapedByteAt(const std::uint8_t* p) {
    return HexPairValue(p[1], p[2]);
}
