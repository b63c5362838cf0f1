// Reading a running Xt program's widgets from outside, as a resource editor does: the program's
// shells answer the editres exchange (a client message naming a selection that we own; the
// program fetches the request from it, then takes the selection over and hands back its reply).
//
//     Testing::EditresClient editres(server);
//     const auto tree = editres.Tree(shellWindow);
//     const auto& take = Testing::FindWidget(tree, "take");
//     editres.Value(shellWindow, take, "label");           // "Take Action"
//     editres.Geometry(shellWindow, take).width;
//
// A program that does not answer, or answers with something that is not a reply, gives an
// EditresError within the patience; nothing waits without bound.
#pragma once

#include "testing/XvfbServer.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

namespace Testing {

class EditresError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One widget of the program's tree: the ids from the root of the tree down to the widget, as the
// program sent them (opaque, sent back as they are), its name, class and window (0 when
// unrealised, 2 for an object without a window).
struct EditresWidget {
    std::vector<std::uint32_t> path;
    std::string name;
    std::string className;
    std::uint32_t window = 0;
};

struct EditresTree {
    std::string toolkit;
    std::vector<EditresWidget> widgets; // parents before their children
};

// Where a widget is and whether it is mapped; x and y are the root coordinates of the outer
// corner (outside the border).
struct EditresGeometry {
    bool mapped = false;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
};

// The requests' operation codes.
enum class EditresRequest : std::uint8_t {
    SendWidgetTree = 0,
    SetValues = 1,
    GetResources = 2,
    GetGeometry = 3,
    FindChild = 4,
    GetValues = 5,
};

// Reads the protocol's big-endian fields; a field past the end throws EditresError.
class EditresReader {
public:
    explicit EditresReader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::uint8_t Card8();
    std::uint16_t Card16();
    std::int16_t Int16() { return static_cast<std::int16_t>(Card16()); }
    std::uint32_t Card32();
    std::string String8();
    std::vector<std::uint32_t> Widgets();
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    void Need(std::size_t count) const;
    std::vector<std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// The decoders of the replies' data, apart from the exchange so that malformed data can be tried.
EditresTree DecodeWidgetTree(std::vector<std::uint8_t> data);
EditresGeometry DecodeGeometry(std::vector<std::uint8_t> data);
// GetValues' one value, or none when the program cannot give it.
std::optional<std::string> DecodeValue(std::vector<std::uint8_t> data);
// A whole reply (ident, type, length, data) to the request with `ident`: the data of a formatted
// reply; the message of an unformatted one, and a version mismatch, throw EditresError.
std::vector<std::uint8_t> DecodeReply(const std::vector<std::uint8_t>& reply, std::uint8_t ident);

// A new Xlib connection to `server` with its authority; null when it cannot be opened.
::_XDisplay* OpenDisplayOf(const XvfbServer& server);

class EditresClient {
public:
    // A connection of our own to `server`, which must outlive the object.
    explicit EditresClient(const XvfbServer& server,
                           std::chrono::milliseconds patience = std::chrono::seconds(30));
    ~EditresClient();
    EditresClient(const EditresClient&) = delete;
    EditresClient& operator=(const EditresClient&) = delete;

    // The whole widget tree of the program that owns `shell` (a decimal or hexadecimal window id
    // of one of its shells).
    EditresTree Tree(const std::string& shell);
    // A resource's value as the program converts it to text ("True", "300", a label).
    std::optional<std::string> Value(const std::string& shell, const EditresWidget& widget,
                                     const std::string& resource);
    EditresGeometry Geometry(const std::string& shell, const EditresWidget& widget);

    // One request and its reply's data.
    std::vector<std::uint8_t> Exchange(const std::string& shell, EditresRequest request,
                                       const std::vector<std::uint8_t>& data);

private:
    struct Connection;
    Connection* connection_;
    std::chrono::milliseconds patience_;
    std::uint8_t ident_ = 0;
};

// The widget named `name` (or a path of names from the root, "dialog.form.take" matching the
// path's tail); throws EditresError when none or more than one matches.
const EditresWidget& FindWidget(const EditresTree& tree, const std::string& name);

} // namespace Testing
