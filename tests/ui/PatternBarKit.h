#pragma once

// The pattern bar's test kit: the editor open on a page, the bar of a machine, its menus opened by a
// click on their chip and answered, and the undo history and modified mark to check what an edit left.

#include "ui/UiKit.h"

#include <functional>

namespace bartest
{

struct BarFixture : uitest::EditorFixture
{
    uitest::MenuCapture menus;

    BarFixture()
    {
        open();
        settle();
    }

    nib::PatternStore& store() { return p().store; }
    const nib::SlicePattern& slice (int i) { return store().bank.slice[(size_t) i]; }
    const nib::PaintPattern& paint (int i) { return store().bank.paint[(size_t) i]; }

    // The bar of machine m, with its page shown.
    nib::ui::PatternBar& bar (int m)
    {
        content().setPage (m);
        return m == 0 ? content().sliceBar : content().paintBar;
    }

    // A click on a child of the bar of machine m, sent through the window like a user's.
    void click (int m, juce::Component& child)
    {
        auto& b = bar (m);
        uitest::Mouse mouse (b);
        mouse.click (mouse.centreOf (child));
    }

    // Opens the EDIT menu of machine m (a click on its chip); choosing is left to the test.
    uitest::CapturedMenu& openTools (int m)
    {
        click (m, bar (m).editChip);
        return menus.last();
    }

    uitest::CapturedMenu& openDice (int m)
    {
        click (m, bar (m).diceChip);
        return menus.last();
    }

    // Opens the EDIT menu and chooses the item with this text.
    void tool (int m, const juce::String& text)
    {
        const auto* item = openTools (m).find (text);
        jassert (item != nullptr);
        menus.choose (item != nullptr ? item->id : 0);
    }

    void dice (int m, int id)
    {
        openDice (m);
        menus.choose (id);
    }

    // Edits made by the test itself, then a clean start: no undo history, no modified mark.
    void setSlice (int i, const std::function<void (nib::SlicePattern&)>& edit)
    {
        store().changeSlice (i, edit);
        settle();
    }

    void setPaint (int i, const std::function<void (nib::PaintPattern&)>& edit)
    {
        store().changePaint (i, edit);
        settle();
    }

    void setBank (const std::function<void (nib::Bank&)>& edit)
    {
        store().editBank ("setup", edit);
        settle();
    }

    void settle()
    {
        content().refresh();
        p().presetManager.markClean ("Init", "Start");
        p().undoManager.clearUndoHistory();
    }

    // Undo step names, the most recent first.
    juce::StringArray history() { return p().undoManager.getUndoDescriptions(); }
    bool dirty() { return p().presetManager.isDirty(); }
};

// Counts calls of the after-edit hook while it lives; the content's own hook still runs.
struct EditedCounter
{
    explicit EditedCounter (nib::ui::Ui& u) : ui (u), original (u.onEdited)
    {
        ui.onEdited = [this] { ++count; if (original) original(); };
    }
    ~EditedCounter() { ui.onEdited = original; }

    nib::ui::Ui& ui;
    std::function<void()> original;
    int count = 0;
};

// A SLICE cell of type `type` whose values tell it apart from any other cell of a test.
inline nib::Cell cellOf (int type, float mark)
{
    nib::Cell c;
    c.type = (uint8_t) type;
    c.chance = 70;
    c.value[0] = mark;
    return c;
}

inline nib::Cell tie()
{
    nib::Cell c;
    c.type = nib::kTie;
    return c;
}

} // namespace bartest
