/*
 * Encodes requests for a running program's widgets as big-endian bytes, exchanges them through an
 * X selection and decodes the replies. Tree, Value and Geometry each build a payload, pass it
 * through Exchange, which frames it and checks the reply's frame with DecodeReply, and give the
 * remaining bytes to their own decoder. The decoders read through EditresReader, whose bounds
 * checks turn short data into an EditresError. X errors reach Exchange through the global
 * gLastError, because Xlib's error handler is process-wide. FindWidget works on a decoded tree
 * alone and needs no connection.
 */
#include "testing/EditresClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <utility>

namespace Testing {

namespace {

// The protocol version the toolkit speaks.
constexpr long cEditresVersion = 5;

void Put8(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}
// High byte first: 0x1234 goes out as 12 34. Put8's mask drops whatever lies above each byte, so
// the unshifted value can be passed for the low half.
void Put16(std::vector<std::uint8_t>& out, unsigned value) {
    Put8(out, value >> 8);
    Put8(out, value);
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFF);
}
void PutString8(std::vector<std::uint8_t>& out, const std::string& text) {
    Put16(out, static_cast<unsigned>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}
// A 16-bit count, then four bytes for each id; the layout EditresReader::Widgets reads back.
void PutWidgets(std::vector<std::uint8_t>& out, const std::vector<std::uint32_t>& path) {
    Put16(out, static_cast<unsigned>(path.size()));
    for (std::uint32_t id : path)
        Put32(out, id);
}

// X errors of our connection: the last one's code, kept for the exchange that caused it.
int gLastError = 0;
// Returning lets the program go on, where Xlib's default handler would end it. Only the newest
// code is kept, so Exchange clears it before the request it wants to judge.
int RecordError(Display*, XErrorEvent* event) {
    gLastError = event->error_code;
    return 0;
}

Window ParseWindow(const std::string& text) {
    char* end = nullptr;
    // Base 0 takes both notations: "0x1a00007" and "27262983" give the same window. A leading 0
    // without x means octal.
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    // Text left after the number is refused, as in "0x12z", and so is 0, which in X means no
    // window.
    if (text.empty() || end == nullptr || *end != '\0' || value == 0)
        throw EditresError("not a window id: \"" + text + "\"");
    return static_cast<Window>(value);
}

} // namespace

// Relies on at_ never passing the end, so the subtraction cannot wrap. Each reader calls this
// before it touches bytes_ or moves at_.
void EditresReader::Need(std::size_t count) const {
    if (bytes_.size() - at_ < count)
        throw EditresError("reply ends early: " + std::to_string(count) + " more bytes wanted at " +
                           std::to_string(at_) + " of " + std::to_string(bytes_.size()));
}
std::uint8_t EditresReader::Card8() {
    Need(1);
    return bytes_[at_++];
}
std::uint16_t EditresReader::Card16() {
    Need(2);
    const auto value = static_cast<std::uint16_t>((bytes_[at_] << 8) | bytes_[at_ + 1]);
    at_ += 2;
    return value;
}
std::uint32_t EditresReader::Card32() {
    // The high half is read in a statement of its own, which fixes the order of the two reads: 00
    // 01 00 02 gives 0x00010002.
    const std::uint32_t high = Card16();
    return (high << 16) | Card16();
}
std::string EditresReader::String8() {
    const std::size_t size = Card16();
    // Must come before the iterators are formed, since the size comes from the reply and may point
    // past its end. A size of 0 gives an empty string.
    Need(size);
    std::string text(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                     bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + size));
    at_ += size;
    return text;
}
std::vector<std::uint32_t> EditresReader::Widgets() {
    const std::size_t count = Card16();
    // Checked before the reserve, so a count the data cannot hold throws without allocating: a
    // count of 3 needs 12 more bytes.
    Need(count * 4);
    std::vector<std::uint32_t> ids;
    ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        ids.push_back(Card32());
    return ids;
}

EditresTree DecodeWidgetTree(std::vector<std::uint8_t> data) {
    EditresReader reader(std::move(data));
    EditresTree tree;
    const unsigned count = reader.Card16();
    for (unsigned i = 0; i < count; ++i) {
        EditresWidget widget;
        widget.path = reader.Widgets();
        // An empty path would have no prefix from which FindWidget could build a dotted name.
        if (widget.path.empty()) throw EditresError("a widget of the tree has an empty path");
        widget.name = reader.String8();
        widget.className = reader.String8();
        widget.window = reader.Card32();
        tree.widgets.push_back(std::move(widget));
    }
    tree.toolkit = reader.String8();
    // Leftover bytes mean the fields were read at wrong places, so the tree is refused even though
    // each read succeeded.
    if (!reader.AtEnd()) throw EditresError("widget tree: bytes left after the toolkit");
    return tree;
}

EditresGeometry DecodeGeometry(std::vector<std::uint8_t> data) {
    EditresReader reader(std::move(data));
    if (reader.Card16() != 1) throw EditresError("geometry: not one entry");
    // Steps over the widget path that precedes the result; the value is dropped, but the fields
    // after it are found only by reading it.
    reader.Widgets();
    EditresGeometry geometry;
    // A nonzero byte marks a failure, and a message follows in place of the geometry fields.
    if (reader.Card8() != 0) throw EditresError("geometry: " + reader.String8());
    geometry.mapped = reader.Card8() != 0;
    geometry.x = reader.Int16();
    geometry.y = reader.Int16();
    geometry.width = reader.Card16();
    geometry.height = reader.Card16();
    geometry.border = reader.Card16();
    if (!reader.AtEnd()) throw EditresError("geometry: bytes left after the entry");
    return geometry;
}

std::optional<std::string> DecodeValue(std::vector<std::uint8_t> data) {
    EditresReader reader(std::move(data));
    const unsigned count = reader.Card16();
    // No entry at all becomes nullopt, which stays distinct from a resource whose value is the
    // empty string.
    if (count == 0) return std::nullopt;
    if (count != 1) throw EditresError("values: " + std::to_string(count) + " for one name");
    std::string value = reader.String8();
    if (!reader.AtEnd()) throw EditresError("values: bytes left after the value");
    return value;
}

// Undoes the framing that Exchange puts on requests: ident, type, 32-bit length, data. The ident
// is compared first, so a reply to another request is never interpreted.
std::vector<std::uint8_t> DecodeReply(const std::vector<std::uint8_t>& reply, std::uint8_t ident) {
    EditresReader reader(reply);
    if (reader.Card8() != ident) throw EditresError("reply to another request");
    const std::uint8_t type = reader.Card8();
    const std::uint32_t length = reader.Card32();
    // The three reads above have consumed six bytes, so the subtraction cannot wrap. A reply of 11
    // bytes must state a length of 5.
    if (reply.size() - 6 != length)
        throw EditresError("reply length " + std::to_string(length) + " but " +
                           std::to_string(reply.size() - 6) + " bytes of data");
    std::vector<std::uint8_t> data(reply.begin() + 6, reply.end());
    switch (type) {
    case 0:
        return data;
    // The message is read with a fresh reader over the data; if it is cut short, the reader's own
    // error is thrown instead.
    case 1:
        throw EditresError("program's error: " + EditresReader(std::move(data)).String8());
    case 2:
        throw EditresError("program speaks editres version " +
                           std::to_string(EditresReader(std::move(data)).Card8()));
    default:
        throw EditresError("unknown reply type " + std::to_string(type));
    }
}

::_XDisplay* OpenDisplayOf(const XvfbServer& server) {
    // Xlib finds the cookie through the environment only.
    const char* before = std::getenv("XAUTHORITY");
    // A copy, because the pointer from getenv may no longer be valid after the setenv below.
    const std::optional<std::string> saved =
        before != nullptr ? std::optional<std::string>(before) : std::nullopt;
    setenv("XAUTHORITY", server.Authority().c_str(), 1);
    Display* display = XOpenDisplay(server.Display().c_str());
    // Restored whether or not the display opened. A variable that was unset is removed again
    // rather than left empty. The change is visible to the whole process in the meantime.
    if (saved) {
        setenv("XAUTHORITY", saved->c_str(), 1);
    } else {
        unsetenv("XAUTHORITY");
    }
    return display;
}

// The Xlib state of one client, defined here so that the header needs no Xlib types. EditresClient
// owns it through a raw pointer and deletes it in its destructor.
struct EditresClient::Connection {
    Display* display = nullptr;
    Window window = 0;
    Atom editres = 0, command = 0, protocol = 0, clientValue = 0, selection = 0, property = 0;
    // The handler in place before ours, put back by the destructor.
    XErrorHandler previous = nullptr;
};

EditresClient::EditresClient(const XvfbServer& server, std::chrono::milliseconds patience)
    : connection_(new Connection), patience_(patience) {
    connection_->display = OpenDisplayOf(server);
    if (connection_->display == nullptr) {
        // The destructor does not run when a constructor throws, so the structure is freed here.
        delete connection_;
        throw EditresError("cannot open display " + server.Display());
    }
    Display* display = connection_->display;
    // Replaces the handler for the whole process, not just this display. Clients whose lives
    // overlap put the handlers back in the right order only when destroyed in reverse order of
    // creation.
    connection_->previous = XSetErrorHandler(RecordError);
    connection_->window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // Without this mask no PropertyNotify would arrive, and Exchange would run out of patience
    // waiting for its server time.
    XSelectInput(display, connection_->window, PropertyChangeMask);
    connection_->editres = XInternAtom(display, "Editres", False);
    connection_->command = XInternAtom(display, "EditresCommand", False);
    connection_->protocol = XInternAtom(display, "EditresProtocol", False);
    connection_->clientValue = XInternAtom(display, "EditresClientVal", False);
    connection_->selection = XInternAtom(display, "EditresComm", False);
    connection_->property = XInternAtom(display, "EditresReply", False);
}

// The recording handler stays until the display is closed, since closing syncs with the server and
// can still deliver errors.
EditresClient::~EditresClient() {
    XDestroyWindow(connection_->display, connection_->window);
    XCloseDisplay(connection_->display);
    XSetErrorHandler(connection_->previous);
    delete connection_;
}

// Runs one request from start to end and returns the reply's data without its six-byte header.
// Every wait shares one deadline, and a failure at any stage leaves as an EditresError.
std::vector<std::uint8_t> EditresClient::Exchange(const std::string& shell, EditresRequest request,
                                                  const std::vector<std::uint8_t>& data) {
    Connection& c = *connection_;
    Display* display = c.display;
    // Parsed first, so a malformed id throws before an ident is used up or anything is sent.
    const Window target = ParseWindow(shell);
    // Starts at 1 and wraps from 255 to 0. The same value goes into the message and the client
    // message, and DecodeReply expects it back.
    const std::uint8_t ident = ++ident_;
    std::vector<std::uint8_t> message;
    Put8(message, ident);
    Put8(message, static_cast<unsigned>(request));
    // Counts the data alone, without the six bytes of ident, operation and length.
    Put32(message, static_cast<std::uint32_t>(data.size()));
    message.insert(message.end(), data.begin(), data.end());

    // One deadline for the whole exchange: unrelated events use up the time and do not renew it.
    const auto deadline = std::chrono::steady_clock::now() + patience_;
    // Waits for the next event of our connection until the deadline.
    auto next = [&](XEvent& event) {
        // XPending also flushes our output, so requests still buffered reach the server before we
        // sleep.
        while (XPending(display) == 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The time left is cut to whole milliseconds, so less than one millisecond counts as
            // expired.
            if (left.count() <= 0)
                throw EditresError("no editres answer from window " + shell + " within " +
                                   std::to_string(patience_.count()) + " ms");
            pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
            // The result is not needed: after a timeout or an interruption the loop looks at the
            // queue and the clock again.
            poll(&descriptor, 1, static_cast<int>(left.count()));
            // Reads what came, or notices the server's end.
            if (XEventsQueued(display, QueuedAfterReading) == 0) continue;
        }
        XNextEvent(display, &event);
    };

    // A server time of our own for owning the selection: the time of a property change.
    XChangeProperty(display, c.window, c.property, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    Time now = CurrentTime;
    do {
        next(event);
    } while (event.type != PropertyNotify);
    now = event.xproperty.time;

    XSetSelectionOwner(display, c.selection, c.window, now);
    XDeleteProperty(display, c.window, c.property);
    // Cleared so that an error recorded earlier is not blamed on the send below.
    gLastError = 0;
    XEvent call{};
    call.xclient.type = ClientMessage;
    call.xclient.window = target;
    call.xclient.message_type = c.editres;
    call.xclient.format = 32;
    call.xclient.data.l[0] = static_cast<long>(now);
    call.xclient.data.l[1] = static_cast<long>(c.selection);
    call.xclient.data.l[2] = ident;
    call.xclient.data.l[3] = cEditresVersion;
    // With an empty event mask the server delivers the event to the client that created the target
    // window.
    XSendEvent(display, target, False, NoEventMask, &call);
    // Waits for the server to handle the send, so that an error such as BadWindow has reached
    // RecordError before the check below.
    XSync(display, False);
    if (gLastError != 0)
        throw EditresError("cannot send to window " + shell + ": X error " +
                           std::to_string(gLastError));

    // The usual course is SelectionRequest, SelectionClear, then SelectionNotify. Other events,
    // such as the PropertyNotify from our own property changes, fall through and are ignored.
    for (;;) {
        next(event);
        if (event.type == SelectionRequest) {
            XSelectionRequestEvent& asked = event.xselectionrequest;
            XEvent answer{};
            answer.xselection.type = SelectionNotify;
            answer.xselection.requestor = asked.requestor;
            answer.xselection.selection = asked.selection;
            answer.xselection.target = asked.target;
            answer.xselection.time = asked.time;
            // None tells the requestor it was refused. It is replaced only once the message has
            // been written for the right selection and target.
            answer.xselection.property = None;
            if (asked.selection == c.selection && asked.target == c.command) {
                // Older requestors may leave the property as None; by convention the target's name
                // then serves as the property.
                const Atom property = asked.property != None ? asked.property : asked.target;
                XChangeProperty(display, asked.requestor, property, c.protocol, 8, PropModeReplace,
                                message.data(), static_cast<int>(message.size()));
                answer.xselection.property = property;
            }
            XSendEvent(display, asked.requestor, False, NoEventMask, &answer);
            XFlush(display);
        } else if (event.type == SelectionClear && event.xselectionclear.selection == c.selection) {
            // The program has taken the selection over to hand back its reply.
            XConvertSelection(display, c.selection, c.clientValue, c.property, c.window,
                              event.xselectionclear.time);
            XFlush(display);
        } else if (event.type == SelectionNotify && event.xselection.selection == c.selection) {
            if (event.xselection.property == None)
                throw EditresError("window " + shell + " refused to hand back its reply");
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* bytes = nullptr;
            // The length is in units of four bytes, so up to 64 MiB are read. True deletes the
            // property once it has been read completely.
            if (XGetWindowProperty(display, c.window, c.property, 0, 0x1000000, True,
                                   AnyPropertyType, &type, &format, &count, &after,
                                   &bytes) != Success)
                throw EditresError("cannot read the reply of window " + shell);
            // Copied before XFree releases Xlib's buffer; a null pointer gives an empty vector.
            std::vector<std::uint8_t> reply(bytes, bytes + (bytes != nullptr ? count : 0));
            if (bytes != nullptr) XFree(bytes);
            // Tested after the buffer is freed, so throwing loses nothing. A property that does
            // not exist reports type None and is refused here too.
            if (type != c.protocol || format != 8)
                throw EditresError("window " + shell + " answered with data of another type");
            return DecodeReply(reply, ident);
        }
    }
}

EditresTree EditresClient::Tree(const std::string& shell) {
    // This request carries no data, so the message is just the six-byte header with a length of 0.
    return DecodeWidgetTree(Exchange(shell, EditresRequest::SendWidgetTree, {}));
}

std::optional<std::string> EditresClient::Value(const std::string& shell,
                                                const EditresWidget& widget,
                                                const std::string& resource) {
    // The resource's name, then the widgets to read it from: one.
    std::vector<std::uint8_t> data;
    // For "label" and a path of three ids the data is 7 bytes of name, 2 of count and 14 of path:
    // 23 bytes, sent as a message of 29.
    PutString8(data, resource);
    Put16(data, 1);
    PutWidgets(data, widget.path);
    return DecodeValue(Exchange(shell, EditresRequest::GetValues, data));
}

EditresGeometry EditresClient::Geometry(const std::string& shell, const EditresWidget& widget) {
    std::vector<std::uint8_t> data;
    // One widget is asked for, which matches the single entry DecodeGeometry insists on.
    Put16(data, 1);
    PutWidgets(data, widget.path);
    return DecodeGeometry(Exchange(shell, EditresRequest::GetGeometry, data));
}

// Returns a reference into `tree`, so the tree must outlive the result; do not pass a temporary
// and keep the reference.
const EditresWidget& FindWidget(const EditresTree& tree, const std::string& name) {
    // The names from the root down to each widget, from the paths' prefixes.
    const EditresWidget* found = nullptr;
    for (const EditresWidget& widget : tree.widgets) {
        std::string dotted;
        for (std::size_t depth = 1; depth <= widget.path.size(); ++depth) {
            for (const EditresWidget& other : tree.widgets) {
                // An ancestor is a widget whose whole path is a prefix of this one; at full depth
                // the widget itself matches. For path {1, 2, 3} the names of {1}, {1, 2} and {1,
                // 2, 3} are joined. An ancestor absent from the tree is left out of the name.
                if (other.path.size() == depth &&
                    std::equal(other.path.begin(), other.path.end(), widget.path.begin())) {
                    dotted += (dotted.empty() ? "" : ".") + other.name;
                    break;
                }
            }
        }
        // A tail counts only when a dot stands before it. In "dialog.form.take", "form.take"
        // begins at 7 with the dot at 6 and matches; "ake" begins at 13 after a "t" and does not.
        const bool matches = dotted == name ||
                             (dotted.size() > name.size() &&
                              dotted.compare(dotted.size() - name.size(), name.size(), name) == 0 &&
                              dotted[dotted.size() - name.size() - 1] == '.');
        if (!matches) continue;
        // The search goes on after the first match just to find this case, so an ambiguous name
        // fails instead of depending on the tree's order.
        if (found != nullptr) throw EditresError("more than one widget is \"" + name + "\"");
        found = &widget;
    }
    if (found == nullptr) throw EditresError("no widget \"" + name + "\"");
    return *found;
}

} // namespace Testing
