// RemoveLineBreaks: the UTF-8 text is cut into lines by the line splitter and written back
// through a line flattener whose separator is one space; the other encodings convert to UTF-8
// and back around that.
#include "foundation/text/textops/RemoveLineBreaks.h"

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/streams/LineFlattener.h"
#include "foundation/text/streams/LineMaker.h"
#include "foundation/text/streams/StringReceiver.h"
#include "foundation/text/transcoding/Transcoder.h"

#include <string>

AutoUString<UTF8> RemoveLineBreaks(UStringRef<UTF8> text) {
    std::string flattened;
    StringReceiver collector(flattened);
    LineFlattener flattener;
    LineMaker lines(flattener(LineFlattener::space, collector));
    lines.Start();
    lines.Receive(ConstData(text.begin(), text.begin() + text.SizeInUnits()));
    lines.ReceiveEnd();
    const auto* bytes = reinterpret_cast<const UTF8::Unit*>(flattened.data());
    return MakeUString(UStringRef<UTF8>(text.Encoding(), bytes, bytes + flattened.size()));
}

namespace {

// Converts to UTF-8, removes the breaks there and converts back.
template <class E>
AutoUString<E> RemoveLineBreaksThroughUtf8(UStringRef<E> text) {
    const AutoUString<UTF8> utf8 = Transcode<UTF8, E>(text);
    const AutoUString<UTF8> flattened = RemoveLineBreaks(utf8.Ref());
    return Transcode<E, UTF8>(flattened.Ref());
}

} // namespace

AutoUString<UTF16> RemoveLineBreaks(UStringRef<UTF16> text) {
    return RemoveLineBreaksThroughUtf8(text);
}
AutoUString<UTF32> RemoveLineBreaks(UStringRef<UTF32> text) {
    return RemoveLineBreaksThroughUtf8(text);
}
