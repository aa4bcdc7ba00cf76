/*
 * Drives the editor as a user would and records what it does in answer. Menus and alerts are
 * caught by handlers installed in nib::ui, mouse and key events are fed to the JUCE window peer,
 * and repaints and parameter changes are logged as they are reported. Posted messages wait until
 * pumpMessages runs, so anything the editor does asynchronously needs a pump or waitFor before it
 * is checked. Captures and logs install themselves in their constructors and withdraw in their
 * destructors, so they record for as long as they live. Display state is written straight into the
 * engine in place of playback.
 */
#include "ui/UiKit.h"

#include "model/Blocks.h"

namespace juce
{
// The message loop's single step (juce_events); the modal-loop helpers that wrap it are compiled out.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace uitest
{

// Handles queued messages for at least the given time. The loop tests its condition last, so 0 or
// a negative time still makes one full pass over the queue.
void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) std::max (0, milliseconds);
    do
    {
        // Stops when the queue is empty. The limit of 10000 keeps messages that go on posting new
        // ones from holding a pass for ever.
        for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
        if (milliseconds > 0)
            juce::Thread::sleep (5);
    } while (juce::Time::getMillisecondCounter() < end);
}

// Pumps, then asks `state`, until it is true or the time is up. The deadline is looked at after
// the question, so a timeout of 0 still gives one pump and one check.
bool waitFor (const std::function<bool()>& state, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) std::max (0, timeoutMilliseconds);
    for (;;)
    {
        pumpMessages();
        if (state())
            return true;
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::Thread::sleep (2);
    }
}

//==============================================================================
namespace
{
    // Copies a menu into plain items, so a test can read them after the PopupMenu itself has gone.
    std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuItem> items;
        // False keeps the iterator on this level. Submenus are followed by the recursion below,
        // which keeps the tree instead of one flat list.
        juce::PopupMenu::MenuItemIterator it (menu, false);
        while (it.next())
        {
            const auto& src = it.getItem();
            MenuItem item;
            item.id = src.itemID;
            item.text = src.text;
            item.enabled = src.isEnabled;
            item.ticked = src.isTicked;
            item.separator = src.isSeparator;
            item.header = src.isSectionHeader;
            if (src.subMenu != nullptr)
                item.sub = itemsOf (*src.subMenu);
            items.push_back (std::move (item));
        }
        return items;
    }

    // Searches depth first: an item comes before its own submenu, and that submenu before the next
    // item, so the first match in reading order wins. The pointer leads into `items` and lives no
    // longer than they do. Null means no match.
    const MenuItem* findIn (const std::vector<MenuItem>& items, const std::function<bool (const MenuItem&)>& match)
    {
        for (const auto& item : items)
        {
            if (match (item))
                return &item;
            if (const auto* found = findIn (item.sub, match))
                return found;
        }
        return nullptr;
    }
}

// Lists the top level only: a submenu appears as the text of its parent item.
juce::StringArray CapturedMenu::texts() const
{
    juce::StringArray t;
    for (const auto& item : items)
        t.add (item.separator ? "---" : item.header ? "# " + item.text : item.text);
    return t;
}

// Section headers and submenu parents can match too, and with equal texts the first one is
// returned.
const MenuItem* CapturedMenu::find (const juce::String& text) const
{
    return findIn (items, [&] (const MenuItem& i) { return ! i.separator && i.text == text; });
}

// An item with a submenu is passed over even if its id is equal, since it opens a menu and isn't a
// choice; its children are still searched.
const MenuItem* CapturedMenu::findId (int id) const
{
    return findIn (items, [&] (const MenuItem& i) { return ! i.separator && i.sub.empty() && i.id == id; });
}

MenuCapture::MenuCapture()
{
    // The handler holds `this`, so the capture must stay where it is while installed, and the
    // destructor has to take the handler out again. Use one capture at a time, because the
    // destructor leaves no handler at all.
    nib::ui::menus::setHandler ([this] (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                        nib::ui::MenuCallback callback)
    {
        CapturedMenu captured;
        captured.items = itemsOf (menu);
        captured.target = options.getTargetComponent();
        captured.minimumWidth = options.getMinimumWidth();
        captured.callback = std::move (callback);
        menus.push_back (std::move (captured));
    });
}

MenuCapture::~MenuCapture()
{
    nib::ui::menus::setHandler (nullptr);
}

// Needs at least one captured menu. The reference may become invalid when another menu is
// captured, because `menus` can then move its elements.
CapturedMenu& MenuCapture::last()
{
    jassert (! menus.empty());
    return menus.back();
}

void MenuCapture::choose (int id)
{
    // Works on a copy: the callback may open another menu, which adds to `menus` and could move
    // the stored callback while it runs. The id isn't compared with the menu's items, so a
    // disabled or absent one is passed on as well.
    auto callback = last().callback;
    if (callback)
        callback (id);
}

AlertCapture::AlertCapture()
{
    // The handler only notes the box and its button texts; it presses no button. The rules for the
    // menu handler hold here too.
    nib::ui::alerts::setHandler ([this] (const juce::MessageBoxOptions& options)
    {
        Alert a { options.getTitle(), options.getMessage(), {} };
        for (int i = 0; i < options.getNumButtons(); ++i)
            a.buttons.add (options.getButtonText (i));
        alerts.push_back (a);
    });
}

AlertCapture::~AlertCapture()
{
    nib::ui::alerts::setHandler (nullptr);
}

//==============================================================================
Mouse::Mouse (juce::Component& t)
    : target (t),
      top (t.getTopLevelComponent()),
      clock (juce::Time::currentTimeMillis())
{
    // Events go in through a window peer, and a component has one only when it or a parent is on
    // the desktop.
    if (! top->isOnDesktop())
    {
        top->setVisible (true);
        top->addToDesktop (0);
    }
}

// Gives the centre of `child` in the target's coordinates, which is what the other methods take.
juce::Point<float> Mouse::centreOf (const juce::Component& child) const
{
    return target.getLocalPoint (&child, child.getLocalBounds().toFloat().getCentre());
}

// Delivers one mouse event at `p`, given in the target's coordinates. JUCE works out press, drag
// and release from how `buttons` differs from the event before, so the order of calls decides what
// the component sees.
void Mouse::send (juce::Point<float> p, juce::ModifierKeys buttons)
{
    auto* peer = top->getPeer();
    jassert (peer != nullptr);
    const auto mods = keys.withoutMouseButtons().withFlags (buttons.getRawFlags());
    // Code that asks for the current modifiers instead of those in the event must get the same
    // answer.
    juce::ModifierKeys::currentModifiers = mods;
    // Event time is counted here and not read from the clock, so it rises by 20 ms an event
    // however slowly the test runs.
    clock += 20;
    // The pointer moves too: hover states read its live position.
    juce::Desktop::setMousePosition (target.localPointToGlobal (p).roundToInt());
    // The peer expects a position in the top-level component; the conversion takes in any offset
    // or transform between it and the target.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, top->getLocalPoint (&target, p), mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, clock);
}

void Mouse::move (juce::Point<float> p)
{
    send (p, {});
}

void Mouse::down (juce::Point<float> p, juce::ModifierKeys buttons)
{
    // Kept for the drags that follow: without a button in the event, JUCE would take the first
    // drag as a release.
    held = buttons;
    send (p, buttons);
}

void Mouse::drag (juce::Point<float> p)
{
    send (p, held);
}

void Mouse::up (juce::Point<float> p)
{
    held = {};
    send (p, {});
}

void Mouse::click (juce::Point<float> p, juce::ModifierKeys buttons)
{
    waitBetweenGestures();
    move (p);
    down (p, buttons);
    up (p);
}

// The second press comes 40 ms of event time after the first, at the same point, so JUCE counts
// the two as a double click. There must be no wait between them.
void Mouse::doubleClick (juce::Point<float> p)
{
    waitBetweenGestures();
    move (p);
    down (p);
    up (p);
    down (p);
    up (p);
}

void Mouse::dragFromTo (juce::Point<float> from, juce::Point<float> to, int moves)
{
    waitBetweenGestures();
    move (from);
    down (from);
    // Equal steps that end exactly on `to`: from 0 to 100 in 4 moves gives 25, 50, 75 and 100.
    // With 0 moves there is no drag event, only the release at `to`.
    for (int i = 1; i <= moves; ++i)
        drag (from + (to - from) * ((float) i / (float) moves));
    up (to);
}

// Sends one step of a plain notched wheel with no button held. Unlike send, it leaves the
// desktop's pointer position alone, so call move first where hovering matters.
void Mouse::wheel (juce::Point<float> p, float deltaY, float deltaX)
{
    auto* peer = top->getPeer();
    jassert (peer != nullptr);
    juce::ModifierKeys::currentModifiers = keys.withoutMouseButtons();
    juce::MouseWheelDetails w;
    w.deltaX = deltaX;
    w.deltaY = deltaY;
    w.isReversed = false;
    w.isSmooth = false;
    w.isInertial = false;
    clock += 20;
    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, top->getLocalPoint (&target, p), clock, w);
}

//==============================================================================
namespace keys
{
    namespace
    {
        // Tries the window with the keyboard focus, then that of the modal component, then the
        // first window there is. Null only when no window is open.
        juce::ComponentPeer* keyboardPeer()
        {
            if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
                if (auto* peer = focused->getPeer())
                    return peer;
            if (auto* modal = juce::Component::getCurrentlyModalComponent())
                if (auto* peer = modal->getPeer())
                    return peer;
            return juce::ComponentPeer::getNumPeers() > 0 ? juce::ComponentPeer::getPeer (0) : nullptr;
        }
    }

    // Sends key down, the key press and key up in that order. The modifiers are cleared at the
    // end, so a shortcut leaves nothing held for the next event.
    void press (const juce::KeyPress& key)
    {
        auto* peer = keyboardPeer();
        jassert (peer != nullptr);
        juce::ModifierKeys::currentModifiers = key.getModifiers();
        peer->handleKeyUpOrDown (true);
        peer->handleKeyPress (key);
        // The key may have closed the window it went to.
        if (auto* after = keyboardPeer())
            after->handleKeyUpOrDown (false);
        juce::ModifierKeys::currentModifiers = {};
    }

    void type (const juce::String& text)
    {
        // Each character is its own full key press, with the character as key code. A capital
        // letter comes without the shift modifier.
        for (const auto ch : text)
            press (juce::KeyPress ((int) ch, {}, ch));
    }
}

//==============================================================================
namespace
{
    // Passes painting on to the component unchanged and notes every area it asks to have repainted.
    class RepaintRecorder : public juce::CachedComponentImage
    {
    public:
        RepaintRecorder (juce::Component& c, std::shared_ptr<RepaintLog::State> s) : owner (c), state (std::move (s)) {}

        // JUCE calls this in place of the component's own painting, so without it the component
        // would stay blank while it is logged.
        void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }

        bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }

        bool invalidate (const juce::Rectangle<int>& area) override
        {
            state->areas.add (area);
            state->requests.push_back (area);
            // True lets JUCE pass the repaint on to the window; false would end it here and change
            // the behaviour being watched.
            return true;
        }

        void releaseResources() override {}

    private:
        juce::Component& owner;
        std::shared_ptr<RepaintLog::State> state;
    };
}

RepaintLog::RepaintLog (juce::Component& c)
    : state (std::make_shared<State>()), component (&c)
{
    // The component takes ownership of the recorder. The state is shared, so the log can still be
    // read after the component has deleted it.
    c.setCachedComponentImage (new RepaintRecorder (c, state));
    // Installing the image makes JUCE repaint the component, and that request isn't one the test
    // caused.
    clear();
}

RepaintLog::~RepaintLog()
{
    if (component != nullptr)
        component->setCachedComponentImage (nullptr);
}

// True only if every pixel of `area` was asked for, even if by several requests: 0 to 10 and 10 to
// 20 together cover 0 to 20.
bool RepaintLog::covers (juce::Rectangle<int> area) const
{
    return state->areas.containsRectangle (area);
}

// One shared pixel is enough here, so the negated form shows that an area was left alone.
bool RepaintLog::touches (juce::Rectangle<int> area) const
{
    return state->areas.intersectsRectangle (area);
}

juce::Image paintClipped (juce::Component& component, juce::Rectangle<int> clip)
{
    // The image has the full size of the component and starts transparent, so pixels outside
    // `clip` stay transparent and coordinates need no shift. The minimum of 1 gives an empty
    // component a valid image.
    juce::Image image (juce::Image::ARGB, std::max (1, component.getWidth()), std::max (1, component.getHeight()), true);
    juce::Graphics g (image);
    g.reduceClipRegion (clip);
    component.paintEntireComponent (g, false);
    return image;
}

//==============================================================================
ParameterLog::ParameterLog (juce::AudioProcessor& p)
    : processor (p)
{
    for (auto* param : processor.getParameters())
        param->addListener (this);
}

ParameterLog::~ParameterLog()
{
    // The parameters keep plain pointers to their listeners, so the log must leave before it is
    // destroyed, and the processor must outlive it.
    for (auto* param : processor.getParameters())
        param->removeListener (this);
}

namespace
{
    juce::String idOf (juce::AudioProcessor& processor, int index)
    {
        // Gives an empty id for a parameter that carries none, and for an index out of range,
        // where the JUCE array returns null.
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]))
            return p->getParameterID();
        return {};
    }
}

void ParameterLog::parameterValueChanged (int index, float newValue)
{
    events.push_back ({ idOf (processor, index), 'v', newValue });
}

void ParameterLog::parameterGestureChanged (int index, bool starting)
{
    events.push_back ({ idOf (processor, index), starting ? 'b' : 'e', 0.0f });
}

// Spells out one parameter's events in order: b for a gesture's begin, v for a value, e for its
// end. A drag with two changes reads "b v v e".
juce::String ParameterLog::kinds (const juce::String& id) const
{
    juce::StringArray k;
    for (const auto& e : events)
        if (e.id == id)
            k.add (juce::String::charToString (e.kind));
    return k.joinIntoString (" ");
}

//==============================================================================
nib::Editor& EditorFixture::open()
{
    // The old editor has to go first, because createEditorIfNeeded hands back the existing one
    // while it lives.
    close();
    editor.reset (dynamic_cast<nib::Editor*> (processor->createEditorIfNeeded()));
    jassert (editor != nullptr);
    return *editor;
}

void EditorFixture::close()
{
    editor.reset();
    // Runs what was still queued when the editor went, so it doesn't turn up in the next one's
    // time.
    pumpMessages();
}

EditorFixture::~EditorFixture()
{
    // Done before the members are destroyed, since a JUCE editor must be deleted before its
    // processor.
    close();
}

void writeDisplay (nib::Engine& engine, const DisplayState& s)
{
    engine.slice.playPattern.store (s.slicePattern);
    engine.slice.playStep.store (s.sliceStep);
    engine.slice.queuedPattern.store (s.sliceQueued);
    engine.slice.activeMask.store (s.sliceActive);
    engine.slice.loopPos.store (s.loopPos);
    engine.paint.playPattern.store (s.paintPattern);
    engine.paint.playStep.store (s.paintStep);
    engine.paint.queuedPattern.store (s.paintQueued);
    engine.paint.activeMask.store (s.paintActive);
}

void writeDisplay (nib::Processor& processor, const DisplayState& s)
{
    writeDisplay (*processor.engine, s);
    // Only the lookup is limited to existing patterns; the engine has already been given the
    // number as it stands.
    const auto& pattern = processor.store.bank.paint[(size_t) juce::jlimit (0, nib::kNumPatterns - 1, s.paintPattern)];
    // Each lane wraps at its own length: at paint step 9, a lane of length 6 stands at 3. A
    // negative step means stopped and gives -1.
    for (int i = 0; i < nib::kNumLanes; ++i)
        processor.engine->paint.laneStep[i] = s.paintStep >= 0 ? s.paintStep % nib::blocks::laneLength (pattern, i) : -1;
}

//==============================================================================
juce::Image snapshot (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

juce::File savePng (const juce::Image& image, const juce::String& name)
{
    const auto env = juce::SystemStats::getEnvironmentVariable ("FRAYLOOM_UI_SNAPSHOTS", {});
    const auto folder = env.isNotEmpty() ? juce::File (env)
                                         : juce::File::getCurrentWorkingDirectory().getChildFile ("ui-snapshots");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // A JUCE file stream appends to an existing file, so an old picture must be deleted or the new
    // one would land behind it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

juce::uint32 argbAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

// Each channel may differ by up to `tolerance`, itself included: at 4, 100 matches 104 but not
// 105. Alpha counts too, so a transparent pixel never passes for an opaque one at small
// tolerances.
bool closeTo (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance
        && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

} // namespace uitest
