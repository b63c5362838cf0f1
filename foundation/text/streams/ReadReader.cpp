// The loop that joins a reader to a receiver, and the collecting forms built on it.
#include "foundation/text/streams/ReadReader.h"

#include "foundation/text/streams/StringReceiver.h"
#include "foundation/text/streams/TextEncodingDataLabeller.h"
#include "foundation/text/strings/UStringBuilder.h"

#include <cstdint>

void ReadReader(DataReader& reader, DataReceiver& receiver) {
    std::uint8_t scratch[2048];
    receiver.Start();
    while (reader.Unfinished()) {
        Buffer window(Data(scratch, sizeof scratch));
        reader >> window;
        receiver.Receive(ConstData(scratch, window.Cursor()));
    }
    receiver.ReceiveEnd();
}

std::string ReadReader(DataReader& reader) {
    std::string result;
    StringReceiver collector(result);
    ReadReader(reader, collector);
    return result;
}

AutoUString<UTF8> ReadUReader(DataReader& reader) {
    UStringBuilder<UTF8> builder;
    TextEncodingDataLabeller<UTF8> labeller(builder);
    ReadReader(reader, labeller);
    return builder.Finish();
}
