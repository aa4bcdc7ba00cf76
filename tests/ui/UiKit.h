#pragma once

// The editor test kit: the editor on a processor with its own preset folder, mouse gestures sent
// through the window's peer as the windowing system would (so JUCE orders and counts the events
// itself: down, up, down, up, double-click), menus and message boxes captured instead of shown,
// parameter gestures logged, and snapshots of any component written as PNG files.

#include "model/Parameters.h"
#include "plugin/PluginTestKit.h"
#include "ui/Draw.h"
#include "ui/PluginEditor.h"
#include "WindowLimits.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace uitest
{

// Runs the message loop until nothing is pending (async updates, modal callbacks), and keeps it
// running for at least `milliseconds` so that timers get their turns.
void pumpMessages (int milliseconds = 0);

// Runs the message loop until `state` holds (checked after each round) or the time is up; true when
// it held. For what other processes on the same display can delay or undo for a while, such as
// the shared pointer's position: wait for the state itself, never for a fixed time.
bool waitFor (const std::function<bool()>& state, int timeoutMilliseconds = 10000);

//==============================================================================
// One item of a captured pop-up menu, as the user would see it.
struct MenuItem
{
    int id = 0;
    juce::String text;
    bool enabled = true;
    bool ticked = false;
    bool separator = false;
    bool header = false;
    std::vector<MenuItem> sub;
};

struct CapturedMenu
{
    std::vector<MenuItem> items;
    juce::Component* target = nullptr;   // the component the menu opens under; null: at the mouse
    int minimumWidth = 0;
    nib::ui::MenuCallback callback;

    // Top-level texts ("---" for a separator, "# name" for a section header).
    juce::StringArray texts() const;

    // The first item with this text, searched depth-first through sub-menus; null when none.
    const MenuItem* find (const juce::String& text) const;
    const MenuItem* findId (int id) const;
};

// While it lives, every menu of the editor is captured here instead of opening a window.
class MenuCapture
{
public:
    MenuCapture();
    ~MenuCapture();

    int count() const { return (int) menus.size(); }
    CapturedMenu& last();

    // Answers the last menu as the user would: a chosen item id, or 0 for a dismissed menu.
    void choose (int id);
    void dismiss() { choose (0); }

    std::vector<CapturedMenu> menus;
};

// While it lives, message boxes are recorded instead of shown.
class AlertCapture
{
public:
    AlertCapture();
    ~AlertCapture();

    struct Alert
    {
        juce::String title, message;
        juce::StringArray buttons;
    };
    std::vector<Alert> alerts;
};

//==============================================================================
// Mouse gestures on a component, sent through its window's peer, with the pointer moved along
// (hover states read its live position). The component's top-level parent is put on the desktop
// when it is not there yet. Positions are in the component's own coordinates; a fake clock keeps
// separate gestures apart and double-clicks together.
class Mouse
{
public:
    explicit Mouse (juce::Component& target);

    juce::ModifierKeys keys;           // keyboard modifiers held for the next events (shift, ctrl, alt)

    void move (juce::Point<float> p);
    void down (juce::Point<float> p, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void drag (juce::Point<float> p);
    void up (juce::Point<float> p);
    void click (juce::Point<float> p, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void rightClick (juce::Point<float> p) { click (p, juce::ModifierKeys::rightButtonModifier); }
    void doubleClick (juce::Point<float> p);
    void dragFromTo (juce::Point<float> from, juce::Point<float> to, int moves = 8);
    void wheel (juce::Point<float> p, float deltaY, float deltaX = 0.0f);

    void waitBetweenGestures() { clock += 1000; }

    // Centre of a child (in the target's coordinates).
    juce::Point<float> centreOf (const juce::Component& child) const;

private:
    void send (juce::Point<float> p, juce::ModifierKeys buttons);

    juce::Component& target;
    juce::Component* top = nullptr;
    juce::ModifierKeys held;
    juce::int64 clock;
};

//==============================================================================
// Key presses as the windowing system delivers them: through a window's peer to the component that
// holds the keyboard focus (or, without one, to the modal window or the first window).
namespace keys
{
    void press (const juce::KeyPress& key);
    void type (const juce::String& text);
}

//==============================================================================
// The repaints one component asks for, recorded from now on. JUCE repaints a component whole when
// a recorder is installed on it, so that first request is left out: the record starts clean.
// Repaints of its parent or its children are not its own and are not recorded.
class RepaintLog
{
public:
    explicit RepaintLog (juce::Component& component);
    ~RepaintLog();

    bool any() const { return ! state->areas.isEmpty(); }

    // Every pixel of the area was asked for.
    bool covers (juce::Rectangle<int> area) const;

    // Some pixel of the area was asked for.
    bool touches (juce::Rectangle<int> area) const;

    void clear()
    {
        state->areas.clear();
        state->requests.clear();
    }

    // Everything asked for since the last clear.
    const juce::RectangleList<int>& areas() const { return state->areas; }

    // Each request since the last clear, as asked, unmerged.
    const std::vector<juce::Rectangle<int>>& requests() const { return state->requests; }

    struct State
    {
        juce::RectangleList<int> areas;   // in the component's coordinates
        std::vector<juce::Rectangle<int>> requests;
    };

private:
    std::shared_ptr<State> state;
    juce::Component::SafePointer<juce::Component> component;
};

// Paints a component as the window does when only part of it needs drawing (an uncovered menu, a
// hidden tooltip): the graphics context is clipped to `clip`, in the component's coordinates.
juce::Image paintClipped (juce::Component& component, juce::Rectangle<int> clip);

//==============================================================================
// Begins, ends and changes of host parameters, in order.
class ParameterLog : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterLog (juce::AudioProcessor& processor);
    ~ParameterLog() override;

    struct Event
    {
        juce::String id;
        char kind;   // 'b' begin, 'e' end, 'v' value
        float value;
    };
    std::vector<Event> events;

    // Events of one parameter as a compact string, e.g. "b v v e".
    juce::String kinds (const juce::String& id) const;
    void clear() { events.clear(); }

private:
    void parameterValueChanged (int index, float newValue) override;
    void parameterGestureChanged (int index, bool starting) override;

    juce::AudioProcessor& processor;
};

//==============================================================================
// A processor with a scratch preset folder and its editor, plus the message-thread plumbing.
struct EditorFixture : plugintest::ProcessorFixture
{
    std::unique_ptr<nib::Editor> editor;

    nib::Editor& open();
    void close();
    nib::ui::Content& content() { return editor->content; }
    ~EditorFixture();
};

// Writes the engine's display fields by hand, as the audio thread would while playing.
struct DisplayState
{
    int slicePattern = 0, sliceStep = -1, sliceQueued = -1;
    juce::uint32 sliceActive = 0;
    float loopPos = -1.0f;
    int paintPattern = 0, paintStep = -1, paintQueued = -1;
    juce::uint32 paintActive = 0;
};
void writeDisplay (nib::Engine& engine, const DisplayState& state);
// The same, and each PAINT lane's own playing step: the pattern's step within the lane's own length
// in the processor's bank (-1 while stopped).
void writeDisplay (nib::Processor& processor, const DisplayState& state);

//==============================================================================
juce::Image snapshot (juce::Component& component, float scale = 1.0f);

// Writes a PNG into the snapshot folder ($FRAYLOOM_UI_SNAPSHOTS, else ui-snapshots in the working
// directory) and returns the file.
juce::File savePng (const juce::Image& image, const juce::String& name);

// The colour at a pixel of an image, as ARGB.
juce::uint32 argbAt (const juce::Image& image, int x, int y);

// True when every channel of a and b differs by at most `tolerance` (premultiplied alpha and
// anti-aliasing round a channel or two).
bool closeTo (juce::Colour a, juce::Colour b, int tolerance = 3);

} // namespace uitest
