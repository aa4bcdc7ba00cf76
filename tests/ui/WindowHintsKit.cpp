// X11 declarations collide with the project's names, so these readers keep them to themselves.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "WindowLimits.h"

#include <poll.h>

#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

namespace uitest
{

namespace
{
    // The tests' own connection to the display, as another program has: reading through JUCE's
    // would take its events off the connection where JUCE's message loop no longer looks for them.
    ::Display* ownDisplay()
    {
        // JUCE loads the X11 functions when it first connects.
        static ::Display* display = juce::XWindowSystem::getInstance()->getDisplay() != nullptr
                                        ? juce::X11Symbols::getInstance()->xOpenDisplay (nullptr)
                                        : nullptr;
        // The static is set once, so the connection is shared by the functions here and stays
        // open. If there is no display at the first call, the null is kept for later calls too.
        return display;
    }

    // Waits until the server has handled what JUCE has written on its own connection. Without a
    // JUCE display it does nothing, and it does not create one.
    void syncAppDisplay()
    {
        if (auto* xws = juce::XWindowSystem::getInstanceWithoutCreating(); xws != nullptr && xws->getDisplay() != nullptr)
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            // False keeps the events already queued: JUCE's message loop still has to read them.
            juce::X11Symbols::getInstance()->xSync (xws->getDisplay(), False);
        }
    }

    ::Display* displayOf (juce::Component& window, ::Window& handle)
    {
        auto* peer = window.getPeer();
        auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
        // A component that is not on the desktop has no X window. The caller then gets null and
        // its handle stays 0.
        if (peer == nullptr || xws == nullptr || xws->getDisplay() == nullptr)
            return nullptr;
        handle = (::Window) peer->getNativeHandle();
        // The server has carried out what JUCE has written so far before it hears the question: X
        // keeps requests in order only within one connection, so a flush alone is not enough.
        syncAppDisplay();
        return ownDisplay();
    }
}

// Reads the limits from the property a window manager would read, not from JUCE's own idea of
// them. With no window or no usable property the result is a default WindowSizeLimits.
WindowSizeLimits windowSizeLimits (juce::Component& window)
{
    WindowSizeLimits limits;
    ::Window handle = 0;
    auto* display = displayOf (window, handle);
    if (display == nullptr)
        return limits;

    // Flags, x, y, width, height, minimum width and height, maximum width and height, ...
    juce::XWindowSystemUtilities::GetXProperty prop (display, handle, XA_WM_NORMAL_HINTS, 0, 18, false, XA_WM_SIZE_HINTS);
    // The highest index read below is 8, so nine items are the least that will do.
    if (! prop.success || prop.data == nullptr || prop.numItems < 9)
        return limits;
    // Xlib hands out 32-bit property items as longs, which take 8 bytes each on 64-bit Linux.
    // Reading them as int would give halves of the wrong items.
    const auto* v = reinterpret_cast<const long*> (prop.data);
    limits.hasMin = (v[0] & PMinSize) != 0;
    limits.hasMax = (v[0] & PMaxSize) != 0;
    // The four numbers are copied whether or not their flag is set, so they mean something just
    // where hasMin or hasMax is true.
    limits.minW = (int) v[5];
    limits.minH = (int) v[6];
    limits.maxW = (int) v[7];
    limits.maxH = (int) v[8];
    return limits;
}

// The window's own area without its frame, in the root window's coordinates. It is empty when
// there is no peer, and also when the window or one of its ancestors is not mapped.
juce::Rectangle<int> windowArea (juce::Component& window)
{
    ::Window handle = 0;
    auto* display = displayOf (window, handle);
    if (display == nullptr)
        return {};

    auto* x11 = juce::X11Symbols::getInstance();
    ::Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    XWindowAttributes attributes {};
    // The order counts. XGetGeometry supplies the root and the size, but its x and y are relative
    // to the parent, which may be a frame; the translation then overwrites them. A client at (0,
    // 24) in a frame at (100, 80) reads (0, 24) first and ends as (100, 104).
    if (! x11->xGetWindowAttributes (display, handle, &attributes) || attributes.map_state != IsViewable
        || ! x11->xGetGeometry (display, handle, &root, &x, &y, &w, &h, &border, &depth)
        || ! x11->xTranslateCoordinates (display, handle, root, 0, 0, &x, &y, &child))
        return {};
    return { x, y, (int) w, (int) h };
}

namespace
{
    // The window's ancestor just below the root: the window manager's frame, or the window itself.
    ::Window topLevelOf (::Display* display, ::Window window, ::Window& root)
    {
        auto* x11 = juce::X11Symbols::getInstance();
        ::Window top = window;
        // Climbs from parent to parent. For a client in a frame, the first query finds the frame
        // and the second finds the root above it, so the frame is returned. Each query also fills
        // `root`, which callers use after a non-zero result.
        for (::Window at = window;;)
        {
            ::Window parent = 0, *children = nullptr;
            unsigned int count = 0;
            // 0 stands for a failed query, for instance on a window that has just gone; the
            // callers check for it.
            if (! x11->xQueryTree (display, at, &root, &parent, &children, &count))
                return 0;
            // Xlib allocates the list of children although just the parent is wanted here, and it
            // has to be freed on each step.
            if (children != nullptr)
                x11->xFree (children);
            if (parent == 0 || parent == root)
                return top;
            top = at = parent;
        }
    }
}

// The area with the window manager's frame and border, or the window's own when it has no frame.
// Asking windowArea first makes an unmapped window give an empty result here as well.
juce::Rectangle<int> framedWindowArea (juce::Component& window)
{
    ::Window handle = 0;
    auto* display = displayOf (window, handle);
    if (display == nullptr || windowArea (window).isEmpty())
        return {};

    auto* x11 = juce::X11Symbols::getInstance();
    ::Window root = 0;
    const auto top = topLevelOf (display, handle, root);
    ::Window ignored = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (top == 0 || ! x11->xGetGeometry (display, top, &ignored, &x, &y, &w, &h, &border, &depth))
        return {};
    // A frame is a child of the root, so its geometry is in root coordinates already. An unframed
    // window has its origin translated instead.
    if (top == handle && ! x11->xTranslateCoordinates (display, handle, root, 0, 0, &x, &y, &ignored))
        return {};
    // X leaves the border out of width and height, and it runs along both sides: 400 wide with a
    // border of 1 takes up 402.
    return { x, y, (int) (w + 2 * border), (int) (h + 2 * border) };
}

// Opens a connection of its own because the notices have to wait there until places() reads them;
// on the shared one, requestWindowSize would read them away. If a step fails, the trail stays
// empty.
FrameTrail::FrameTrail (juce::Component& window)
{
    ::Window handle = 0, root = 0;
    if (displayOf (window, handle) == nullptr)
        return;
    auto* x11 = juce::X11Symbols::getInstance();
    auto* own = x11->xOpenDisplay (nullptr);
    if (own == nullptr)
        return;
    // Stored before the checks that follow, so the destructor closes the connection even when the
    // constructor returns early.
    display = own;
    // The frame is looked up once. If the window is put into another frame later, the trail still
    // follows this one.
    frame = topLevelOf (own, handle, root);
    if (frame == 0)
        return;
    // Watching first, then asking where it stands: no move falls between the two.
    x11->xSelectInput (own, frame, StructureNotifyMask);
    x11->xSync (own, False);
    ::Window ignored = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (x11->xGetGeometry (own, frame, &ignored, &x, &y, &w, &h, &border, &depth))
        trail.push_back ({ x, y });
}

// Closing the connection also ends the event selection made on it.
FrameTrail::~FrameTrail()
{
    if (display != nullptr)
        juce::X11Symbols::getInstance()->xCloseDisplay (static_cast<::Display*> (display));
}

// Adds the moves noticed since the last call and returns the whole trail, which begins with the
// place found by the constructor.
std::vector<juce::Point<int>> FrameTrail::places()
{
    auto* own = static_cast<::Display*> (display);
    if (own == nullptr)
        return trail;
    auto* x11 = juce::X11Symbols::getInstance();
    // What the app has asked for so far has reached the server, and so has each notice of it.
    syncAppDisplay();
    // The second sync has to follow the first: once the app's requests are carried out, this round
    // trip brings their notices into the queue. Moves that a window manager makes later turn up in
    // the next call.
    x11->xSync (own, False);
    while (x11->xPending (own) > 0)
    {
        // A notice that repeats the last place, as a pure resize does, adds nothing: (10, 10),
        // (10, 10), (30, 10) leaves two places.
        XEvent event {};
        x11->xNextEvent (own, &event);
        // A frame's place is its parent's (the root window's) coordinates; a notice the window
        // manager sends itself says the same.
        if (event.type == ConfigureNotify && event.xconfigure.window == frame)
            if (const juce::Point<int> at (event.xconfigure.x, event.xconfigure.y); trail.empty() || trail.back() != at)
                trail.push_back (at);
    }
    return trail;
}

// A window manager that frames windows puts them inside a window of its own, so the top level is
// then not the window itself. A missing peer or a failed query counts as not framed.
bool framedByWindowManager (juce::Component& window)
{
    ::Window handle = 0, root = 0;
    auto* display = displayOf (window, handle);
    const auto top = display != nullptr ? topLevelOf (display, handle, root) : 0;
    return top != 0 && top != handle;
}

// Moves the frame and not the client. The client keeps its place inside the frame, so the server
// itself has no ConfigureNotify to send it.
void moveFrameUntold (juce::Component& window, int x, int y)
{
    ::Window handle = 0, root = 0;
    auto* display = displayOf (window, handle);
    auto* x11 = juce::X11Symbols::getInstance();
    ::Window ignored = 0;
    int fx = 0, fy = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (const auto frame = display != nullptr ? topLevelOf (display, handle, root) : 0;
        frame != 0 && x11->xGetGeometry (display, frame, &ignored, &fx, &fy, &width, &height, &border, &depth))
    {
        // The size just read is sent back unchanged, so the request alters nothing but the place.
        x11->xMoveResizeWindow (display, frame, x, y, width, height);
        x11->xSync (display, False);
    }
}

// Asks for a size from outside the app and reports how it was answered. `none` means that there
// was no window to ask for or that no answer came within ten seconds.
SizeAnswer requestWindowSize (juce::Component& window, int width, int height)
{
    ::Window handle = 0;
    auto* display = displayOf (window, handle);
    if (display == nullptr)
        return SizeAnswer::none;

    auto* x11 = juce::X11Symbols::getInstance();
    // Selected before the request goes out, so the answer cannot pass unheard. X keeps event masks
    // for each connection separately, so JUCE's own selection on this window is not disturbed.
    x11->xSelectInput (display, handle, StructureNotifyMask);
    // X takes only sizes above zero, and a negative number would turn into a huge one in the cast.
    x11->xResizeWindow (display, handle, (unsigned int) width, (unsigned int) height);
    x11->xSync (display, False);

    // The first notice of the window's size that answers the request: the size asked for, or the
    // window manager's own notice (sent, not made by the server) of the size it keeps.
    auto answer = SizeAnswer::none;
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (answer == SizeAnswer::none && juce::Time::getMillisecondCounter() < end)
    {
        // Xlib may already have read events into its own queue, where poll cannot see them, so the
        // queue is asked first. The sleep is limited to 50 ms so that the deadline is checked
        // again.
        if (x11->xPending (display) == 0)
        {
            pollfd pfd { x11->xConnectionNumber (display), POLLIN, 0 };
            poll (&pfd, 1, 50);
            continue;
        }
        XEvent event {};
        x11->xNextEvent (display, &event);
        if (event.type != ConfigureNotify || event.xconfigure.window != handle)
            continue;
        // A server notice with another size is passed over. If 300 x 200 was asked for, a real
        // notice of 320 x 200 keeps the loop waiting, while the same size in a notice sent by the
        // window manager counts as a refusal.
        if (event.xconfigure.width == width && event.xconfigure.height == height)
            answer = SizeAnswer::resized;
        else if (event.xconfigure.send_event)
            answer = SizeAnswer::refused;
    }
    // The connection is shared and lives on, so the selection is taken back and the leftover
    // events are read away. Otherwise the next request could take an old notice for its answer.
    x11->xSelectInput (display, handle, NoEventMask);
    x11->xSync (display, False);
    for (XEvent event {}; x11->xPending (display) > 0;)
        x11->xNextEvent (display, &event);

    // This round trip puts the notices the server has sent to JUCE into its queue, so a caller
    // that now runs the message loop meets them.
    syncAppDisplay();
    return answer;
}

// The state and the thread of a very small window manager. It holds the root window's redirect, so
// requests to map or configure top-level windows arrive in handle() instead of being carried out.
// The constructor fills way, title, to and display before the thread starts; from then on just the
// two atomics are shared with the test's thread.
struct SmallWindowManager::Run
{
    Way way;
    int title;
    juce::Point<int> to;
    ::Display* display = nullptr;
    std::atomic<bool> stop { false };
    std::thread thread;

    ::Window client = 0, frame = 0;
    juce::Rectangle<int> area;   // the client's own, in the root window's coordinates
    // The millisecond counter at the client's map request; 0 means that no window has been mapped
    // yet.
    juce::uint32 mapped = 0;
    // `acted` marks the one action taken a second after mapping as done. `dropping` lasts from the
    // first change of width until the requests sent with it are heard, and `dropped` keeps it from
    // starting again.
    bool acted = false, dropping = false, dropped = false;
    std::atomic<int> requestsSinceMapped { 0 };
    std::deque<std::pair<juce::uint32, juce::Rectangle<int>>> late;   // what to carry out when

    // Gives the client the area r, where `above` is how much of the title bar goes above r. With a
    // title of 24 and r at y 100, `above` 24 puts the frame at 76 and the client at 100, just as
    // asked; `above` 0 puts the frame at 100 and the client at 124. Without a frame, `above` has
    // no effect.
    void place (juce::Rectangle<int> r, int above)
    {
        auto* x11 = juce::X11Symbols::getInstance();
        area = r;
        if (frame != 0)
        {
            x11->xMoveResizeWindow (display, frame, r.getX(), r.getY() - above, (unsigned int) r.getWidth(),
                                    (unsigned int) (r.getHeight() + title));
            // Inside the frame the client's place is relative to it: directly below the title,
            // wherever the frame stands.
            x11->xMoveResizeWindow (display, client, 0, title, (unsigned int) r.getWidth(), (unsigned int) r.getHeight());
            // Keeps `area` at the client's real place, which tell() is about to report and the
            // next request is completed from.
            area = r.translated (0, title - above);
        }
        else
        {
            x11->xMoveResizeWindow (display, client, r.getX(), r.getY(), (unsigned int) r.getWidth(), (unsigned int) r.getHeight());
        }
        tell();
    }

    // A framed window hears from its manager where it stands on the screen.
    void tell()
    {
        auto* x11 = juce::X11Symbols::getInstance();
        XEvent notice {};
        notice.xconfigure.type = ConfigureNotify;
        notice.xconfigure.event = notice.xconfigure.window = client;
        notice.xconfigure.x = area.getX();
        notice.xconfigure.y = area.getY();
        notice.xconfigure.width = area.getWidth();
        notice.xconfigure.height = area.getHeight();
        // The server's own notices give a framed client its place within the frame, so the manager
        // has to send the root coordinates itself. An event sent this way arrives with send_event
        // set, which requestWindowSize uses to recognise a refusal.
        x11->xSendEvent (display, client, False, StructureNotifyMask, &notice);
    }

    // Puts a frame round the client without moving it on the screen: the frame starts `title`
    // pixels above the area and the client sits `title` pixels down inside it.
    void frameClient()
    {
        auto* x11 = juce::X11Symbols::getInstance();
        const auto root = x11->xDefaultRootWindow (display);
        XSetWindowAttributes attributes {};
        attributes.background_pixel = 0x808080;
        frame = x11->xCreateWindow (display, root, area.getX(), area.getY() - title, (unsigned int) area.getWidth(),
                                    (unsigned int) (area.getHeight() + title), 0, CopyFromParent, InputOutput, nullptr, CWBackPixel,
                                    &attributes);
        // Once inside the frame, the client's requests are no longer caught by the root's
        // redirect. The frame therefore gets one of its own, and gets it before the client moves
        // in, so that no request slips past.
        x11->xSelectInput (display, frame, SubstructureRedirectMask | SubstructureNotifyMask);
        // A client that is already on the screen, as with framesLate, is taken off it, moved and
        // mapped again by the server.
        x11->xReparentWindow (display, client, frame, 0, title);
        x11->xMapWindow (display, frame);
    }

    // Carries out what the redirect has held back. A request to map picks the client, and a
    // request to configure is completed with the present area and then answered in the manner
    // `way` asks for.
    void handle (XEvent& event)
    {
        auto* x11 = juce::X11Symbols::getInstance();
        if (event.type == MapRequest)
        {
            const auto window = event.xmaprequest.window;
            // Just the first window to be mapped is managed; later ones are mapped and otherwise
            // left as they are.
            if (client == 0)
            {
                client = window;
                ::Window ignored = 0;
                int x = 0, y = 0;
                unsigned int w = 0, h = 0, border = 0, depth = 0;
                // Requests made before mapping went through the branch for other windows and were
                // carried out, so the server knows the current area.
                x11->xGetGeometry (display, client, &ignored, &x, &y, &w, &h, &border, &depth);
                area = { x, y, (int) w, (int) h };
                mapped = juce::Time::getMillisecondCounter();
                // The frame is made before the window is mapped, so these two ways do not show it
                // bare first.
                if (way == Way::dropsAfterResize || way == Way::framesAtOnce)
                    frameClient();
            }
            // The redirect does not apply to the connection that holds it, so this call maps the
            // window and does not come back as another request.
            x11->xMapWindow (display, window);
        }
        else if (event.type == ConfigureRequest)
        {
            const auto& r = event.xconfigurerequest;
            auto now = area;
            if (r.window != client)
            {
                ::Window ignored = 0;
                int x = 0, y = 0;
                unsigned int w = 0, h = 0, border = 0, depth = 0;
                if (! x11->xGetGeometry (display, r.window, &ignored, &x, &y, &w, &h, &border, &depth))
                    return;
                now = { x, y, (int) w, (int) h };
            }
            // value_mask says which fields were asked for; the others are filled from the present
            // area. A request for just the width 500 on (40, 60, 400, 300) becomes (40, 60, 500,
            // 300).
            const juce::Rectangle<int> asked ((r.value_mask & CWX) != 0 ? r.x : now.getX(), (r.value_mask & CWY) != 0 ? r.y : now.getY(),
                                              (r.value_mask & CWWidth) != 0 ? r.width : now.getWidth(),
                                              (r.value_mask & CWHeight) != 0 ? r.height : now.getHeight());
            // Other windows get what they ask for, with no frame, no notice and no place in the
            // count.
            if (r.window != client)
            {
                x11->xMoveResizeWindow (display, r.window, asked.getX(), asked.getY(), (unsigned int) asked.getWidth(),
                                        (unsigned int) asked.getHeight());
                return;
            }
            if (mapped != 0)
                ++requestsSinceMapped;
            if (way == Way::answersLate && mapped != 0)
            {
                // The old area is reported at once and the request is put off for 300 ms, so the
                // app first hears that nothing has changed.
                tell();
                late.push_back ({ juce::Time::getMillisecondCounter() + 300, asked });
                return;
            }
            // While dropping, place() gets 0 instead of the title height, so the client ends up
            // lower than it asked by the title. A request that changes just the height or the
            // place does not start this.
            if (way == Way::dropsAfterResize && ! dropped && asked.getWidth() != area.getWidth())
                dropping = true;
            place (asked, dropping ? 0 : title);
        }
    }

    // One round handles the waiting events, ends a drop, carries out late answers that are due,
    // takes the one delayed action and then sleeps for up to 10 ms.
    void loop()
    {
        auto* x11 = juce::X11Symbols::getInstance();
        const int fd = x11->xConnectionNumber (display);
        while (! stop)
        {
            while (x11->xPending (display) > 0)
            {
                XEvent event {};
                x11->xNextEvent (display, &event);
                handle (event);
            }
            if (dropping)
            {
                // What the app asked in one go has all been heard once the server has answered.
                x11->xSync (display, False);
                // If the round trip brought more events, they belong to the same burst: the next
                // round handles them with the drop still on. It ends when the queue stays empty.
                if (x11->xPending (display) == 0)
                {
                    dropping = false;
                    dropped = true;
                }
                continue;
            }
            // Each entry is stamped with the time of its request plus 300 ms, so the front one is
            // due first and the loop can stop at the first that is not.
            for (; ! late.empty() && juce::Time::getMillisecondCounter() >= late.front().first; late.pop_front())
                place (late.front().second, 0);
            // One second after mapping, the manager acts unasked: movesUnframed takes the window
            // to `to`, and framesLate frames a window that has stood bare until now.
            if (! acted && mapped != 0 && juce::Time::getMillisecondCounter() - mapped >= 1000)
            {
                acted = true;
                if (way == Way::movesUnframed)
                    place (area.withPosition (to), 0);
                else if (way == Way::framesLate)
                    frameClient();
            }
            // poll sends nothing, so requests still in Xlib's buffer have to go out before the
            // thread sleeps.
            x11->xFlush (display);
            pollfd pfd { fd, POLLIN, 0 };
            poll (&pfd, 1, 10);
        }
    }
};

// Acts as the display's window manager for as long as the object lives. X grants the root's
// redirect to one connection at a time, so no other window manager may be running. Without a
// display no thread is started.
SmallWindowManager::SmallWindowManager (Way way, int title, juce::Point<int> to) : run (std::make_unique<Run>())
{
    run->way = way;
    run->title = title;
    run->to = to;
    auto* x11 = juce::X11Symbols::getInstance();
    // ownDisplay comes first because it makes JUCE connect, and that is when the X11 functions
    // used here get loaded.
    if (ownDisplay() == nullptr || (run->display = x11->xOpenDisplay (nullptr)) == nullptr)
        return;
    x11->xSelectInput (run->display, x11->xDefaultRootWindow (run->display), SubstructureRedirectMask | SubstructureNotifyMask);
    // The redirect is in force when the constructor returns, so a window shown right afterwards is
    // caught.
    x11->xSync (run->display, False);
    // The thread uses a plain pointer to Run, which is valid because the destructor joins the
    // thread before Run is freed.
    run->thread = std::thread ([r = run.get()] { r->loop(); });
}

// The thread is stopped before the connection is closed, since it uses that connection up to its
// last round.
SmallWindowManager::~SmallWindowManager()
{
    if (run->thread.joinable())
    {
        run->stop = true;
        run->thread.join();
    }
    if (run->display != nullptr)
        juce::X11Symbols::getInstance()->xCloseDisplay (run->display);
}

int SmallWindowManager::requestsSinceMapped() const
{
    return run->requestsSinceMapped;
}

namespace
{
    // What the spy has seen: the app's connection, whether the app holds the server, and each hold.
    struct SpyRecord
    {
        std::mutex lock;
        ::Display* app = nullptr;
        std::atomic<bool> held { false };
        // The three lists grow together by one entry for each hold, so the same index means the
        // same hold in each of them.
        std::vector<std::vector<Atom>> properties;   // read in each hold
        std::vector<int> others;                     // other answers waited for in each hold
        std::vector<int> drawn;                      // pictures drawn in each hold
    } spyRecord;

    // Calls on other connections, such as the tests' own, are not counted.
    bool heldBy (::Display* display) { return display == spyRecord.app && spyRecord.held; }

    // One entry of JUCE's table of Xlib's functions, swapped for one that counts the calls the app
    // makes while it holds the server: answers it waits for, or pictures it draws.
    using Count = std::vector<int> SpyRecord::*;
    // The general template is left without a body. The specialisation below takes the function
    // type apart into result and arguments, so one wrapper fits each of the listed functions, and
    // each table entry has its own type with its own `original`.
    template <typename Function, Function juce::X11Symbols::*entry, Count count = &SpyRecord::others>
    struct Counted;

    template <typename Result, typename... Args, Result (*juce::X11Symbols::*entry) (::Display*, Args...), Count count>
    struct Counted<Result (*) (::Display*, Args...), entry, count>
    {
        static inline Result (*original) (::Display*, Args...) = nullptr;

        static Result call (::Display* display, Args... args)
        {
            if (heldBy (display))
            {
                const std::lock_guard<std::mutex> lock (spyRecord.lock);
                // The last entry belongs to the current hold. It exists, because `held` is set
                // after spyGrab has added it.
                ++(spyRecord.*count).back();
            }
            // The lock ended with the block above, so the real call, which may wait for the
            // server, runs without it.
            return original (display, args...);
        }

        static void install()
        {
            // Installing twice without removing in between would store `call` as its own original,
            // and it would then call itself without end.
            auto& slot = juce::X11Symbols::getInstance()->*entry;
            original = slot;
            slot = call;
        }

        static void remove() { juce::X11Symbols::getInstance()->*entry = original; }
    };

    using X = juce::X11Symbols;
    using CountedAnswers = std::tuple<Counted<X::XGetGeometry, &X::xGetGeometry>, Counted<X::XQueryTree, &X::xQueryTree>,
                                      Counted<X::XTranslateCoordinates, &X::xTranslateCoordinates>, Counted<X::XSync, &X::xSync>,
                                      Counted<X::XGetWindowAttributes, &X::xGetWindowAttributes>,
                                      Counted<X::XQueryPointer, &X::xQueryPointer>, Counted<X::XInternAtom, &X::xInternAtom>,
                                      Counted<X::XPutImage, &X::xPutImage, &SpyRecord::drawn>,
                                      Counted<X::XShmPutImage, &X::xShmPutImage, &SpyRecord::drawn>>;

    X::XGrabServer originalGrab = nullptr;
    X::XUngrabServer originalUngrab = nullptr;
    X::XGetWindowProperty originalProperty = nullptr;

    // Opens a new entry for this hold and sets `held` last, then takes hold of the server.
    int spyGrab (::Display* display)
    {
        if (display == spyRecord.app)
        {
            const std::lock_guard<std::mutex> lock (spyRecord.lock);
            spyRecord.properties.emplace_back();
            spyRecord.others.push_back (0);
            spyRecord.drawn.push_back (0);
            spyRecord.held = true;
        }
        return originalGrab (display);
    }

    int spyUngrab (::Display* display)
    {
        if (display == spyRecord.app)
            spyRecord.held = false;
        return originalUngrab (display);
    }

    // Notes which property is read instead of just counting. The atom is stored as it is: asking
    // for its name here would be a further question, and on the tests' connection it would wait
    // for the very hold being watched.
    int spyProperty (::Display* display, ::Window window, Atom property, long offset, long length, Bool remove, Atom type,
                     Atom* actualType, int* actualFormat, unsigned long* items, unsigned long* after, unsigned char** data)
    {
        if (heldBy (display))
        {
            const std::lock_guard<std::mutex> lock (spyRecord.lock);
            spyRecord.properties.back().push_back (property);
        }
        return originalProperty (display, window, property, offset, length, remove, type, actualType, actualFormat, items, after, data);
    }
}

// Starts an empty record and swaps the functions in JUCE's table for the wrappers. There may be
// just one spy at a time, since a second would take the first one's wrappers for the originals.
ServerHoldSpy::ServerHoldSpy()
{
    auto* xws = juce::XWindowSystem::getInstance();
    auto* x11 = juce::X11Symbols::getInstance();
    {
        const std::lock_guard<std::mutex> lock (spyRecord.lock);
        spyRecord.app = xws->getDisplay();
        spyRecord.properties.clear();
        spyRecord.others.clear();
        spyRecord.drawn.clear();
    }
    originalGrab = std::exchange (x11->xGrabServer, spyGrab);
    originalUngrab = std::exchange (x11->xUngrabServer, spyUngrab);
    originalProperty = std::exchange (x11->xGetWindowProperty, spyProperty);
    // The tuple's members hold no data; it serves as a list of types, and the fold calls install
    // on each.
    std::apply ([] (auto... counted) { (decltype (counted)::install(), ...); }, CountedAnswers {});
}

// Puts the table back as it was. The record itself remains until the next spy clears it.
ServerHoldSpy::~ServerHoldSpy()
{
    auto* x11 = juce::X11Symbols::getInstance();
    x11->xGrabServer = originalGrab;
    x11->xUngrabServer = originalUngrab;
    x11->xGetWindowProperty = originalProperty;
    std::apply ([] (auto... counted) { (decltype (counted)::remove(), ...); }, CountedAnswers {});
    spyRecord.app = nullptr;
}

// Gives one line for each hold in which the app waited for more than WM_STATE, for example "hold 2
// of 3: _NET_WM_STATE and 1 other answers". An empty result means there was no such hold; pictures
// drawn are not looked at here.
juce::StringArray ServerHoldSpy::askedBeyondTheChange() const
{
    juce::StringArray asked;
    const auto all = holds();
    for (size_t i = 0; i < all.size(); ++i)
    {
        juce::StringArray read;
        for (const auto& property : all[i].propertiesRead)
            if (property != "WM_STATE")
                read.addIfNotAlreadyThere (property);
        if (! read.isEmpty() || all[i].otherAnswers > 0)
            asked.add ("hold " + juce::String ((int) i + 1) + " of " + juce::String ((int) all.size()) + ": " + read.joinIntoString (" ")
                       + (all[i].otherAnswers > 0 ? " and " + juce::String (all[i].otherAnswers) + " other answers" : juce::String()));
    }
    return asked;
}

// Copies the record and turns the atoms into names. Looking a name up can need an answer from the
// server, so this should be called while the app is not holding it.
std::vector<ServerHoldSpy::Hold> ServerHoldSpy::holds() const
{
    std::vector<Hold> holds;
    const std::lock_guard<std::mutex> lock (spyRecord.lock);
    auto* x11 = juce::X11Symbols::getInstance();
    for (size_t i = 0; i < spyRecord.properties.size(); ++i)
    {
        Hold hold;
        hold.otherAnswers = spyRecord.others[i];
        hold.picturesDrawn = spyRecord.drawn[i];
        for (const auto atom : spyRecord.properties[i])
            if (auto* name = x11->xGetAtomName (ownDisplay(), atom))
            {
                // The name is copied into the list before Xlib's own copy is freed.
                hold.propertiesRead.add (name);
                x11->xFree (name);
            }
        holds.push_back (hold);
    }
    return holds;
}

bool windowManagerRunning()
{
    auto* display = ownDisplay();
    if (display == nullptr)
        return false;

    // A window manager redirects the root window's children to itself.
    auto* x11 = juce::X11Symbols::getInstance();
    XWindowAttributes attributes {};
    // all_event_masks joins the selections of all connections, so another program's redirect shows
    // here, and that of a SmallWindowManager too.
    return x11->xGetWindowAttributes (display, x11->xRootWindow (display, x11->xDefaultScreen (display)), &attributes) != 0
        && (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

namespace
{
    // The panel along `edge` of `monitor` (empty: the whole screen), and what it keeps clear of other
    // windows: left, right, top, bottom, counted from the whole screen's edges as the screen is now,
    // then the start and end of each edge's span.
    std::pair<juce::Rectangle<int>, std::array<long, 12>> panelPlace (::Display* display, Edge edge, int thickness, juce::Rectangle<int> monitor)
    {
        // The screen as it is now: Xlib's own figures are those it found on connecting.
        auto* x11 = juce::X11Symbols::getInstance();
        ::Window ignored = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        x11->xGetGeometry (display, x11->xDefaultRootWindow (display), &ignored, &x, &y, &width, &height, &border, &depth);
        const juce::Rectangle<int> whole (0, 0, (int) width, (int) height);
        if (monitor.isEmpty())
            monitor = whole;
        // The order is that of _NET_WM_STRUT_PARTIAL. Entries not set below stay 0, which reserves
        // nothing along that edge.
        std::array<long, 12> strut {};
        switch (edge)
        {
            case Edge::top:
                strut[2] = monitor.getY() + thickness;
                strut[8] = monitor.getX();
                // The span's end is inclusive: a monitor from x 0 to 1920 gives 0 to 1919.
                strut[9] = monitor.getRight() - 1;
                return { monitor.withHeight (thickness), strut };
            case Edge::bottom:
                // Counted from the bottom of the whole screen, not the monitor's. On a screen 1080
                // high, a monitor ending at 800 with a panel of 30 needs 1080 - 800 + 30 = 310,
                // although the panel itself covers just y 770 to 800.
                strut[3] = whole.getBottom() - monitor.getBottom() + thickness;
                strut[10] = monitor.getX();
                strut[11] = monitor.getRight() - 1;
                return { monitor.withTop (monitor.getBottom() - thickness), strut };
            case Edge::left:
                strut[0] = monitor.getX() + thickness;
                strut[4] = monitor.getY();
                strut[5] = monitor.getBottom() - 1;
                return { monitor.withWidth (thickness), strut };
        }
        return {};
    }

    void sayPanel (::Display* display, ::Window panel, PanelKind kind, juce::Rectangle<int> at, const std::array<long, 12>& strut)
    {
        auto* x11 = juce::X11Symbols::getInstance();
        const auto atom = [&] (const char* name) { return x11->xInternAtom (display, name, False); };
        // The newer property takes all twelve numbers and the older one the first four, from the
        // same array. With oldStrut just the older one is written, so a reader has no spans to go
        // by.
        if (kind != PanelKind::oldStrut)
            x11->xChangeProperty (display, panel, atom ("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                                  reinterpret_cast<const unsigned char*> (strut.data()), 12);
        x11->xChangeProperty (display, panel, atom ("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                              reinterpret_cast<const unsigned char*> (strut.data()), 4);
        if (auto* hints = x11->xAllocSizeHints())
        {
            // A panel stands where it says, not where the window manager would put a new window.
            hints->flags = USPosition | USSize;
            hints->x = at.getX();
            hints->y = at.getY();
            hints->width = at.getWidth();
            hints->height = at.getHeight();
            x11->xSetWMNormalHints (display, panel, hints);
            x11->xFree (hints);
        }
    }
}

// Creates a dock window along the edge and returns its id for placePanel, or 0 without a display.
// The window belongs to the shared connection and stays after this call.
unsigned long showPanel (Edge edge, int thickness, juce::Rectangle<int> monitor, PanelKind kind)
{
    auto* display = ownDisplay();
    if (display == nullptr)
        return 0;
    auto* x11 = juce::X11Symbols::getInstance();
    const auto root = x11->xDefaultRootWindow (display);
    const auto [at, strut] = panelPlace (display, edge, thickness, monitor);

    XSetWindowAttributes attributes {};
    attributes.background_pixel = 0x404040;
    const auto panel = x11->xCreateWindow (display, root, at.getX(), at.getY(), (unsigned int) at.getWidth(), (unsigned int) at.getHeight(), 0,
                                           CopyFromParent, InputOutput, nullptr, CWBackPixel, &attributes);
    const auto atom = [&] (const char* name) { return x11->xInternAtom (display, name, False); };
    const auto dock = atom ("_NET_WM_WINDOW_TYPE_DOCK");
    x11->xChangeProperty (display, panel, atom ("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*> (&dock), 1);
    // On every desktop, as panels ask to be (all ones); the window manager puts one that does not ask
    // on the desktop shown.
    if (kind != PanelKind::oneDesktop)
    {
        // Format 32 data is passed as longs, whatever their size, so the value must be a long; its
        // lower 32 bits are what is sent.
        const long everyDesktop = 0xffffffffL;
        x11->xChangeProperty (display, panel, atom ("_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                              reinterpret_cast<const unsigned char*> (&everyDesktop), 1);
    }
    // The type, desktop, struts and position are written before the window is mapped, because that
    // is when a window manager decides how to treat it.
    sayPanel (display, panel, kind, at, strut);
    x11->xMapWindow (display, panel);
    x11->xSync (display, False);
    return panel;
}

// Moves a panel made by showPanel and rewrites what it keeps clear. Both strut properties are
// written, also for a panel first shown with oldStrut; its desktop is left as it was.
void placePanel (unsigned long panel, Edge edge, int thickness, juce::Rectangle<int> monitor)
{
    auto* display = ownDisplay();
    if (display == nullptr || panel == 0)
        return;
    auto* x11 = juce::X11Symbols::getInstance();
    const auto [at, strut] = panelPlace (display, edge, thickness, monitor);
    sayPanel (display, (::Window) panel, PanelKind::sticky, at, strut);
    x11->xMoveResizeWindow (display, (::Window) panel, at.getX(), at.getY(), (unsigned int) at.getWidth(), (unsigned int) at.getHeight());
    x11->xSync (display, False);
}

// Fills the screen with plain windows that stay after the call; their ids are not kept.
void showOtherWindows (int count)
{
    auto* display = ownDisplay();
    if (display == nullptr)
        return;
    auto* x11 = juce::X11Symbols::getInstance();
    const auto root = x11->xDefaultRootWindow (display);
    for (int i = 0; i < count; ++i)
    {
        XSetWindowAttributes attributes {};
        // x repeats after 50 windows and y after 40, so the same place comes round again after
        // 200.
        x11->xMapWindow (display, x11->xCreateWindow (display, root, 20 + (i % 50) * 5, 20 + (i % 40) * 5, 200, 100, 0, CopyFromParent,
                                                      InputOutput, nullptr, 0, &attributes));
    }
    x11->xSync (display, False);
}

// Writes _NET_WORKAREA on the root window as a window manager would. The property holds four
// numbers for each desktop, so with two desktops the same area is written twice, eight numbers in
// all.
void announceWorkArea (juce::Rectangle<int> area)
{
    auto* display = ownDisplay();
    if (display == nullptr)
        return;
    auto* x11 = juce::X11Symbols::getInstance();
    const auto root = x11->xRootWindow (display, x11->xDefaultScreen (display));
    juce::XWindowSystemUtilities::GetXProperty desktops (display, root, x11->xInternAtom (display, "_NET_NUMBER_OF_DESKTOPS", False),
                                                         0, 1, false, XA_CARDINAL);
    // A missing or odd count is taken as one desktop, and the range up to 64 keeps a wild value
    // from making a huge list.
    const int count = desktops.success && desktops.data != nullptr && desktops.numItems == 1
                          ? juce::jlimit (1, 64, (int) *reinterpret_cast<const long*> (desktops.data))
                          : 1;
    std::vector<long> areas;
    for (int i = 0; i < count; ++i)
        areas.insert (areas.end(), { area.getX(), area.getY(), area.getWidth(), area.getHeight() });
    x11->xChangeProperty (display, root, x11->xInternAtom (display, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*> (areas.data()), (int) areas.size());
    x11->xSync (display, False);
}

// Writes the given areas, four numbers each and in the given order, to the property with the work
// areas of the first desktop. An empty list leaves the property there with no items.
void publishWorkAreas (const std::vector<juce::Rectangle<int>>& areas)
{
    auto* display = ownDisplay();
    if (display == nullptr)
        return;
    auto* x11 = juce::X11Symbols::getInstance();
    std::vector<long> values;
    for (const auto& a : areas)
        values.insert (values.end(), { a.getX(), a.getY(), a.getWidth(), a.getHeight() });
    x11->xChangeProperty (display, x11->xDefaultRootWindow (display), x11->xInternAtom (display, "_GTK_WORKAREAS_D0", False), XA_CARDINAL,
                          32, PropModeReplace, reinterpret_cast<const unsigned char*> (values.data()), (int) values.size());
    x11->xSync (display, False);
}

void requestWindowMove (juce::Component& window, int x, int y)
{
    // Xlib's own move is not among JUCE's functions: the same request with the size the window has.
    ::Window handle = 0;
    const auto size = windowArea (window);
    // `size` is empty when the window is not on the screen, and then nothing is sent. Under a
    // window manager this is a request, which it may answer with another place.
    if (auto* display = displayOf (window, handle); display != nullptr && ! size.isEmpty())
    {
        juce::X11Symbols::getInstance()->xMoveResizeWindow (display, handle, x, y, (unsigned int) size.getWidth(),
                                                            (unsigned int) size.getHeight());
        juce::X11Symbols::getInstance()->xSync (display, False);
    }
}

// The current desktop is the window manager's to change, so it is asked by a message and the
// property is not written here. The switch may come after this returns; currentDesktop tells when
// it has.
void switchToDesktop (int desktop)
{
    auto* display = ownDisplay();
    if (display == nullptr)
        return;
    auto* x11 = juce::X11Symbols::getInstance();
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = x11->xRootWindow (display, x11->xDefaultScreen (display));
    event.xclient.message_type = x11->xInternAtom (display, "_NET_CURRENT_DESKTOP", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = desktop;
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the root with the substructure masks, which is how the message reaches the window
    // manager that has selected them.
    x11->xSendEvent (display, event.xclient.window, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    x11->xSync (display, False);
}

int currentDesktop()
{
    auto* display = ownDisplay();
    if (display == nullptr)
        return -1;
    auto* x11 = juce::X11Symbols::getInstance();
    // True means the atom is looked up but not created. If it does not exist, nobody on this
    // display has set the property.
    const auto current = x11->xInternAtom (display, "_NET_CURRENT_DESKTOP", True);
    if (current == None)
        return -1;
    juce::XWindowSystemUtilities::GetXProperty prop (display, x11->xRootWindow (display, x11->xDefaultScreen (display)), current,
                                                     0, 1, false, XA_CARDINAL);
    // -1 also covers a property that is missing or holds something other than one number.
    return prop.success && prop.data != nullptr && prop.numItems == 1 ? (int) *reinterpret_cast<const long*> (prop.data) : -1;
}

// The work areas are listed by desktop, so the first four numbers are those of desktop 0. The
// result is empty when the property has not been set.
juce::Rectangle<int> firstDesktopWorkArea()
{
    auto* display = ownDisplay();
    if (display == nullptr)
        return {};
    auto* x11 = juce::X11Symbols::getInstance();
    const auto workArea = x11->xInternAtom (display, "_NET_WORKAREA", True);
    if (workArea == None)
        return {};
    juce::XWindowSystemUtilities::GetXProperty prop (display, x11->xRootWindow (display, x11->xDefaultScreen (display)), workArea,
                                                     0, 4, false, XA_CARDINAL);
    // The format is checked as well, because just 32-bit items are laid out as longs and can be
    // read as below.
    if (! prop.success || prop.data == nullptr || prop.actualFormat != 32 || prop.numItems < 4)
        return {};
    const auto* v = reinterpret_cast<const long*> (prop.data);
    return { (int) v[0], (int) v[1], (int) v[2], (int) v[3] };
}

} // namespace uitest
