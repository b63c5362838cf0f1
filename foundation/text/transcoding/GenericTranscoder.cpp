// The stream transcoders of the Unicode encodings, US-ASCII and Latin-1. Each run is converted in
// one pass by ConvertRun (RunConverter.h) into a 4096-byte area on the stack, which goes to the
// target whenever it cannot take the next code (an ASCII unit needs one unit of room, any other
// code the longest output of one code) and once more at the end of the run. Nothing is allocated.
#include "foundation/text/transcoding/GenericTranscoder.h"

#include "foundation/text/transcoding/CodeRules.h"
#include "foundation/text/transcoding/RunConverter.h"

#include <algorithm>
#include <cstddef>

// Output of one run on its way to the target. A run that fails leaves what is still staged
// undelivered: only Flush passes it on.
template <class To, class From>
requires GenericTranscoding<To, From>
class GenericTranscoder<To, From>::StagingArea {
public:
    static constexpr std::size_t capacity = 4096 / sizeof(ToUnit);

    explicit StagingArea(UTextReceiver<To>& target) noexcept : target_(target) {}

    // The room left, from Next() up to Limit(); ConvertRun advances Next() as it writes.
    ToUnit*& Next() noexcept { return next_; }
    ToUnit* Limit() noexcept { return units_ + capacity; }
    void Write(std::uint32_t value) { next_ += CodeWriter<To>::Write(value, next_); }
    void Flush() {
        if (next_ == units_) return;
        target_.Receive(ConstArrayOf<ToUnit>(units_, next_));
        next_ = units_;
    }

private:
    UTextReceiver<To>& target_;
    ToUnit units_[capacity];
    ToUnit* next_ = units_;
};

template <class To, class From>
requires GenericTranscoding<To, From>
void GenericTranscoder<To, From>::Start(const From&) {
    pending_ = 0;
    target_->Start(To{});
}

template <class To, class From>
requires GenericTranscoding<To, From>
void GenericTranscoder<To, From>::Receive(ConstArrayOf<FromUnit> units) {
    StagingArea out(*target_);
    const FromUnit* p = units.begin();
    const FromUnit* const end = units.end();
    if (pending_ != 0) p = FinishHeldCode(p, end, out);
    for (;;) {
        const RunEnd stop = ConvertRun<To, From>(p, end, out.Next(), out.Limit());
        if (stop == RunEnd::needsRoom) {
            out.Flush();
            continue;
        }
        if (stop == RunEnd::incompleteCode) Hold(p, end);
        break;
    }
    out.Flush();
}

template <class To, class From>
requires GenericTranscoding<To, From>
void GenericTranscoder<To, From>::ReceiveEnd() {
    if (pending_ != 0) throw InvalidTextEncoding();
    target_->ReceiveEnd();
}

// Joins the held-back units to the start of the new run and converts the code they make; returns
// where the rest of the run starts. When the run still leaves the code incomplete, its units are
// held back with the others and the whole run is consumed.
template <class To, class From>
requires GenericTranscoding<To, From>
const typename From::Unit* GenericTranscoder<To, From>::FinishHeldCode(const FromUnit* run,
                                                                       const FromUnit* end,
                                                                       StagingArea& out) {
    constexpr std::uint32_t longest = CodeReader<From>::longest;
    FromUnit code[longest];
    const std::uint32_t held = pending_;
    std::copy_n(held_, held, code);
    const std::size_t taken = std::min<std::size_t>(longest - held, end - run);
    std::copy_n(run, taken, code + held);
    std::uint32_t value;
    const std::uint32_t length = CodeReader<From>::Read(code, code + held + taken, value);
    if (length == 0) {
        Hold(code, code + held + taken);
        return end;
    }
    pending_ = 0;
    out.Write(value);
    return run + (length - held);
}

template <class To, class From>
requires GenericTranscoding<To, From>
void GenericTranscoder<To, From>::Hold(const FromUnit* first, const FromUnit* last) {
    // An incomplete code is shorter than the longest code, which is four units.
    const std::size_t count = static_cast<std::size_t>(last - first);
    if (count > std::size(held_)) throw InvalidTextEncoding();
    std::copy(first, last, held_);
    pending_ = static_cast<std::uint32_t>(count);
}

template class GenericTranscoder<UTF8, UTF16>;
template class GenericTranscoder<UTF8, UTF32>;
template class GenericTranscoder<UTF8, USAscii>;
template class GenericTranscoder<UTF8, Latin1>;
template class GenericTranscoder<UTF16, UTF8>;
template class GenericTranscoder<UTF16, UTF32>;
template class GenericTranscoder<UTF32, UTF8>;
template class GenericTranscoder<UTF32, UTF16>;
