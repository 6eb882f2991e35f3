// pellora-xdnd-drag: an X client that plays the source side of an XDND drag, offering exactly
// the types, data and actions it is told, as a given program's drag does.
//
//   pellora-xdnd-drag [--type MIME (--data TEXT | --data-utf16 TEXT | --data-file PATH)]...
//                     [--actions copy,move,...] [--proposed ACTION] [--version N]
//                     [--stdin] [COMMAND...]
//
// Commands (from the command line, then from stdin with --stdin, one a line):
//   move X,Y   the pointer is at root position X,Y: the XdndAware window under it (or its
//              XdndProxy) gets XdndEnter when it is new (XdndLeave to the one before), then
//              XdndPosition; the answer is awaited
//   drop       XdndDrop to the window under the pointer when its last status accepted the drag,
//              else XdndLeave, as real sources do; then XdndFinished is awaited
//   leave      XdndLeave to the window under the pointer (the drag went where no one takes it)
//   wait MS    serve data requests for MS milliseconds
// The first action of --actions is proposed in XdndPosition unless --proposed says otherwise;
// with more than one, all go in XdndActionList on the source window, as GTK and Qt sources do.
//
// Everything the target does is printed, one line each, and each command ends with "ok CMD":
//   enter 0xWIN | left 0xWIN | none (no XdndAware window there)
//   status 0xWIN accept=0|1 action=NAME | nostatus 0xWIN
//   request TYPE bytes=N | request TYPE refused
//   finished 0xWIN accept=0|1 action=NAME | nofinished 0xWIN | refused 0xWIN (leave sent)
// Exit code 0, or 2 for a usage or X error.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

struct Offer {
    std::string type;
    std::string data;
    Atom atom = None;
};

[[noreturn]] void usage(const std::string& why)
{
    std::fprintf(stderr, "pellora-xdnd-drag: %s\n", why.c_str());
    std::exit(2);
}

std::string utf16le(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        unsigned cp = c;
        int extra = 0;
        if (c >= 0xF0) {
            cp = c & 0x07u;
            extra = 3;
        } else if (c >= 0xE0) {
            cp = c & 0x0Fu;
            extra = 2;
        } else if (c >= 0xC0) {
            cp = c & 0x1Fu;
            extra = 1;
        }
        ++i;
        for (int k = 0; k < extra && i < utf8.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3Fu);
        auto put = [&out](unsigned unit) {
            out.push_back(char(unit & 0xFF));
            out.push_back(char(unit >> 8));
        };
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

std::string hexWindow(Window w)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(w));
    return text;
}

class DragSource {
public:
    DragSource(Display* display, std::vector<Offer> offers, std::vector<Atom> actions,
               Atom proposed, int version)
        : m_display(display), m_offers(std::move(offers)), m_actions(std::move(actions)),
          m_proposed(proposed), m_version(version)
    {
        m_root = DefaultRootWindow(m_display);
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        m_window = XCreateWindow(m_display, m_root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                 CopyFromParent, CWEventMask, &attributes);
        m_selection = atom("XdndSelection");
        m_time = serverTime();
        XSetSelectionOwner(m_display, m_selection, m_window, m_time);
        if (XGetSelectionOwner(m_display, m_selection) != m_window)
            usage("cannot own XdndSelection");
        std::vector<Atom> types;
        for (Offer& offer : m_offers) {
            offer.atom = atom(offer.type.c_str());
            types.push_back(offer.atom);
        }
        XChangeProperty(m_display, m_window, atom("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(types.data()), int(types.size()));
        if (m_actions.size() > 1) {
            XChangeProperty(
                m_display, m_window, atom("XdndActionList"), XA_ATOM, 32, PropModeReplace,
                reinterpret_cast<const unsigned char*>(m_actions.data()), int(m_actions.size()));
        }
        XFlush(m_display);
    }

    void move(int x, int y)
    {
        const Window under = xdndWindowAt(x, y);
        if (under != m_target) {
            if (m_target != None)
                sendLeave();
            m_target = under;
            m_accepted = false;
            if (m_target == None) {
                say("none");
                return;
            }
            sendEnter();
        }
        if (m_target == None) {
            say("none");
            return;
        }
        m_time = serverTime();
        send(atom("XdndPosition"),
             {long(m_window), 0, long((x << 16) | (y & 0xFFFF)), long(m_time), long(m_proposed)});
        awaitStatus();
    }

    void drop()
    {
        if (m_target == None) {
            say("none");
            return;
        }
        if (!m_accepted) {
            say("refused " + hexWindow(m_target));
            sendLeave();
            return;
        }
        m_time = serverTime();
        send(atom("XdndDrop"), {long(m_window), 0, long(m_time), 0, 0});
        const Window target = m_target;
        m_finished = false;
        serve(std::chrono::seconds(10), [this] { return m_finished; });
        if (!m_finished)
            say("nofinished " + hexWindow(target));
        m_target = None;
        m_accepted = false;
    }

    void leave()
    {
        if (m_target == None) {
            say("none");
            return;
        }
        sendLeave();
    }

    void wait(int milliseconds)
    {
        serve(std::chrono::milliseconds(milliseconds), [] { return false; });
    }

    int connection() const { return ConnectionNumber(m_display); }
    // Answers what the target asks meanwhile (data requests come at any moment of a drag).
    void pump()
    {
        serve(Clock::duration::zero(), [] { return false; });
    }

private:
    Atom atom(const char* name) { return XInternAtom(m_display, name, False); }

    static void say(const std::string& line) { std::cout << line << std::endl; }

    // The server's time: a property change on our own window comes back stamped with it.
    Time serverTime()
    {
        XChangeProperty(m_display, m_window, atom("_PELLORA_TIME"), XA_STRING, 8, PropModeAppend,
                        nullptr, 0);
        XEvent event;
        XWindowEvent(m_display, m_window, PropertyChangeMask, &event);
        return event.xproperty.time;
    }

    bool xdndAware(Window w, Window* messageTo)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(m_display, w, atom("XdndAware"), 0, 1, False, AnyPropertyType, &type,
                               &format, &count, &after, &value) != Success ||
            type == None) {
            if (value)
                XFree(value);
            return false;
        }
        if (value)
            XFree(value);
        *messageTo = w;
        value = nullptr;
        if (XGetWindowProperty(m_display, w, atom("XdndProxy"), 0, 1, False, XA_WINDOW, &type,
                               &format, &count, &after, &value) == Success &&
            type == XA_WINDOW && count == 1) {
            *messageTo = *reinterpret_cast<Window*>(value);
        }
        if (value)
            XFree(value);
        return true;
    }

    // The topmost mapped window at the root position, then down its children, until one says it
    // takes XDND (with a window manager, the client inside the frame).
    Window xdndWindowAt(int x, int y)
    {
        Window current = m_root;
        for (int depth = 0; depth < 32; ++depth) {
            Window child = None;
            int nx = 0, ny = 0;
            if (!XTranslateCoordinates(m_display, m_root, current, x, y, &nx, &ny, &child))
                return None;
            if (child == None)
                return None;
            Window messageTo = None;
            if (xdndAware(child, &messageTo)) {
                m_messageTo = messageTo;
                return child;
            }
            current = child;
        }
        return None;
    }

    void send(Atom type, std::initializer_list<long> data)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = m_display;
        event.xclient.window = m_target;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        int i = 0;
        for (long value : data)
            event.xclient.data.l[i++] = value;
        XSendEvent(m_display, m_messageTo, False, NoEventMask, &event);
        XFlush(m_display);
    }

    void sendEnter()
    {
        say("enter " + hexWindow(m_target));
        long types[3] = {0, 0, 0};
        for (size_t i = 0; i < m_offers.size() && i < 3; ++i)
            types[i] = long(m_offers[i].atom);
        send(atom("XdndEnter"), {long(m_window), long(m_version) << 24 | (m_offers.size() > 3),
                                 types[0], types[1], types[2]});
    }

    void sendLeave()
    {
        send(atom("XdndLeave"), {long(m_window), 0, 0, 0, 0});
        say("left " + hexWindow(m_target));
        m_target = None;
        m_accepted = false;
    }

    std::string atomName(Atom a)
    {
        if (a == None)
            return "none";
        char* name = XGetAtomName(m_display, a);
        std::string text = name ? name : "?";
        if (name)
            XFree(name);
        const std::string prefix = "XdndAction";
        if (text.rfind(prefix, 0) == 0) {
            text = text.substr(prefix.size());
            for (char& c : text)
                c = char(std::tolower(static_cast<unsigned char>(c)));
        }
        return text;
    }

    void awaitStatus()
    {
        m_status = false;
        serve(std::chrono::seconds(5), [this] { return m_status; });
        if (!m_status)
            say("nostatus " + hexWindow(m_target));
    }

    template <typename Done> void serve(Clock::duration limit, Done done)
    {
        const Clock::time_point end = Clock::now() + limit;
        while (!done()) {
            while (!done() && XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                handle(event);
            }
            if (done())
                break;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0)
                break;
            pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
            poll(&fd, 1, int(left));
        }
    }

    void handle(const XEvent& event)
    {
        if (event.type == ClientMessage) {
            const XClientMessageEvent& message = event.xclient;
            if (message.message_type == atom("XdndStatus")) {
                m_status = true;
                m_accepted = message.data.l[1] & 1;
                say("status " + hexWindow(Window(message.data.l[0])) +
                    " accept=" + std::to_string(int(m_accepted)) +
                    " action=" + atomName(Atom(message.data.l[4])));
            } else if (message.message_type == atom("XdndFinished")) {
                m_finished = true;
                say("finished " + hexWindow(Window(message.data.l[0])) +
                    " accept=" + std::to_string(int(message.data.l[1] & 1)) +
                    " action=" + atomName(Atom(message.data.l[2])));
            }
        } else if (event.type == SelectionRequest) {
            answer(event.xselectionrequest);
        }
    }

    void answer(const XSelectionRequestEvent& request)
    {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = m_display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        const Atom property = request.property != None ? request.property : request.target;
        const std::string type = atomName(request.target);
        if (request.selection == m_selection && request.target == atom("TARGETS")) {
            std::vector<Atom> targets{atom("TARGETS")};
            for (const Offer& offer : m_offers)
                targets.push_back(offer.atom);
            XChangeProperty(m_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets.data()),
                            int(targets.size()));
            reply.xselection.property = property;
        } else if (request.selection == m_selection) {
            for (const Offer& offer : m_offers) {
                if (offer.atom != request.target)
                    continue;
                XChangeProperty(m_display, request.requestor, property, offer.atom, 8,
                                PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offer.data.data()),
                                int(offer.data.size()));
                reply.xselection.property = property;
                say("request " + type + " bytes=" + std::to_string(offer.data.size()));
                break;
            }
        }
        if (reply.xselection.property == None && request.target != atom("TARGETS"))
            say("request " + type + " refused");
        XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
        XFlush(m_display);
    }

    Display* m_display;
    std::vector<Offer> m_offers;
    std::vector<Atom> m_actions;
    Atom m_proposed;
    int m_version;
    Window m_root = None;
    Window m_window = None;
    Atom m_selection = None;
    Time m_time = CurrentTime;
    Window m_target = None;    // the XdndAware window under the pointer
    Window m_messageTo = None; // it, or its proxy
    bool m_accepted = false;
    bool m_status = false;
    bool m_finished = false;
};

std::vector<std::string> split(const std::string& text, char by)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, by))
        parts.push_back(part);
    return parts;
}

// Returns false for an unknown command.
bool run(DragSource& source, const std::vector<std::string>& words)
{
    if (words.empty())
        return true;
    const std::string& command = words[0];
    if (command == "move" && words.size() == 2) {
        const std::vector<std::string> xy = split(words[1], ',');
        if (xy.size() != 2)
            return false;
        source.move(std::atoi(xy[0].c_str()), std::atoi(xy[1].c_str()));
    } else if (command == "drop" && words.size() == 1) {
        source.drop();
    } else if (command == "leave" && words.size() == 1) {
        source.leave();
    } else if (command == "wait" && words.size() == 2) {
        source.wait(std::atoi(words[1].c_str()));
    } else {
        return false;
    }
    std::cout << "ok " << command << std::endl;
    return true;
}

int xError(Display* display, XErrorEvent* error)
{
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    // A window that went away mid-drag is the target's business, not a fault of ours.
    std::fprintf(stderr, "pellora-xdnd-drag: X error: %s (request %d)\n", text,
                 int(error->request_code));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<Offer> offers;
    std::vector<std::string> actionNames{"copy"};
    std::string proposed;
    int version = 5;
    bool fromStdin = false;
    std::vector<std::vector<std::string>> commands;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--type") {
            offers.push_back({next(), {}, None});
        } else if (arg == "--data" || arg == "--data-utf16" || arg == "--data-file") {
            if (offers.empty())
                usage(arg + " before any --type");
            const std::string value = next();
            if (arg == "--data") {
                offers.back().data = value;
            } else if (arg == "--data-utf16") {
                offers.back().data = utf16le(value);
            } else {
                std::ifstream file(value, std::ios::binary);
                if (!file)
                    usage("cannot read " + value);
                offers.back().data.assign(std::istreambuf_iterator<char>(file), {});
            }
        } else if (arg == "--actions") {
            actionNames = split(next(), ',');
        } else if (arg == "--proposed") {
            proposed = next();
        } else if (arg == "--version") {
            version = std::atoi(next().c_str());
        } else if (arg == "--stdin") {
            fromStdin = true;
        } else if (arg == "move" || arg == "wait") {
            commands.push_back({arg, next()});
        } else if (arg == "drop" || arg == "leave") {
            commands.push_back({arg});
        } else {
            usage("unknown argument " + arg);
        }
    }
    if (offers.empty())
        usage("nothing offered (--type)");
    if (actionNames.empty())
        usage("no action (--actions)");

    Display* display = XOpenDisplay(nullptr);
    if (!display)
        usage("cannot open the X display");
    XSetErrorHandler(xError);

    auto actionAtom = [display](std::string name) {
        if (name.empty())
            usage("empty action name");
        name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
        return XInternAtom(display, ("XdndAction" + name).c_str(), False);
    };
    std::vector<Atom> actions;
    for (const std::string& name : actionNames)
        actions.push_back(actionAtom(name));
    const Atom proposedAtom = proposed.empty() ? actions.front() : actionAtom(proposed);

    DragSource source(display, std::move(offers), std::move(actions), proposedAtom, version);
    for (const std::vector<std::string>& words : commands) {
        if (!run(source, words))
            usage("bad command " + words[0]);
    }
    // Between commands the target may still ask for data, so stdin and the X connection are
    // watched together.
    std::string pending;
    while (fromStdin) {
        pollfd fds[2] = {{0, POLLIN, 0}, {source.connection(), POLLIN, 0}};
        source.pump();
        if (poll(fds, 2, -1) < 0)
            break;
        if (fds[1].revents)
            source.pump();
        if (!fds[0].revents)
            continue;
        char chunk[4096];
        const ssize_t got = read(0, chunk, sizeof chunk);
        if (got <= 0)
            break;
        pending.append(chunk, size_t(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            std::vector<std::string> words;
            std::stringstream stream(line);
            for (std::string word; stream >> word;)
                words.push_back(word);
            if (!run(source, words))
                std::cout << "bad " << line << std::endl;
        }
    }
    XCloseDisplay(display);
    return 0;
}
