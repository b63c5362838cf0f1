// The whole-document parse: a JSONParser bound to a JSONValueMaker, fed from a reader through a
// labeller that passes the bytes on as UTF-8 text.
#include "foundation/formats/json/ParseJSONToTree.h"

#include "foundation/formats/json/JSONParser.h"
#include "foundation/formats/json/JSONValueMaker.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/text/streams/ReadReader.h"
#include "foundation/text/streams/TextEncodingDataLabeller.h"

SharingPtr<JSONValue> ParseJSONToTree(DataReader& reader) {
    JSONValueMaker maker;
    JSONParser parser;
    TextEncodingDataLabeller<UTF8> labeller(parser(maker));
    ReadReader(reader, labeller);
    return maker.Result();
}

// Text already in memory goes to the parser in one piece, without a copy through a reader.
SharingPtr<JSONValue> ParseJSONToTree(const UStringRef<UTF8>& text) {
    JSONValueMaker maker;
    JSONParser parser;
    TextEncodingDataLabeller<UTF8> labeller(parser(maker));
    labeller.Start();
    labeller.Receive(ConstData(text.begin(), text.end()));
    labeller.ReceiveEnd();
    return maker.Result();
}

SharingPtr<JSONValue> ParseJSONToTree(const FileLocation& location) {
    const FileReadingPath path(location, false);
    FileReader reader(path, 0);
    return ParseJSONToTree(reader);
}
