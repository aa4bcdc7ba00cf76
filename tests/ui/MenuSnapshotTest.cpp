#include "ui/UiKit.h"

#include <gtest/gtest.h>

using namespace nib::ui;

// The editor's menus opened for real (not captured) in their own windows, drawn by the editor's
// look, and rendered to PNG at each size for a person to look at: the preset browser, the size
// menu, the pattern bar's dice and edit menus, a SLICE cell's menu and a PAINT block's menu.
TEST (MenuSnapshots, RealMenusAtEverySize)
{
    uitest::EditorFixture f;
    auto& pm = f.p().presetManager;
    int busy = -1;
    for (int i = 0; i < (int) pm.presets.size(); ++i)
        if (pm.presets[(size_t) i].name == "Everything At Once")
            busy = i;
    ASSERT_GE (busy, 0);

    // Menus go to this handler instead of the capture seam; each is then shown as a user sees it.
    juce::PopupMenu lastMenu;
    juce::PopupMenu::Options lastOptions;
    bool opened = false;
    menus::setHandler ([&] (const juce::PopupMenu& m, const juce::PopupMenu::Options& o, MenuCallback)
    {
        lastMenu = m;
        lastOptions = o;
        opened = true;
    });

    for (const float scale : { 0.75f, 1.0f, 1.5f })
    {
        f.p().uiScale = scale;
        auto& editor = f.open();
        uitest::Mouse mouse (editor);
        auto& c = f.content();
        ASSERT_TRUE (pm.load (busy));
        c.refresh();

        const auto at = [&] (const juce::Component& panel, float x, float y)
        {
            return editor.getLocalPoint (&panel, juce::Point<float> (x, y));
        };
        const auto sliceCell = [&]
        {
            // ORDER's cell on step 4.
            const auto& g = c.sliceGrid;
            const float stepW = ((float) g.getWidth() - (float) SliceGrid::kHeaderWidth) / 16.0f;
            mouse.rightClick (at (g, (float) SliceGrid::kHeaderWidth + 3.5f * stepW, (float) g.getHeight() / 12.0f));
        };
        const auto paintBlock = [&]
        {
            // PITCH's block on steps 22 and 23 of 24.
            const auto& g = c.laneGrid;
            const float stepW = ((float) g.getWidth() - LaneGrid::kHeaderWidth) / 24.0f;
            mouse.rightClick (at (g, LaneGrid::kHeaderWidth + 21.5f * stepW, (float) g.getHeight() * 5.5f / 16.0f));
        };

        const std::vector<std::pair<juce::String, std::function<void()>>> cases {
            { "presets", [&] { c.presetChip.onClick(); } },
            { "size", [&] { c.sizeChip.onClick(); } },
            { "slice-dice", [&] { c.setPage (0); c.sliceBar.diceChip.onClick(); } },
            { "slice-edit", [&] { c.setPage (0); c.sliceBar.editChip.onClick(); } },
            { "slice-cell", [&] { c.setPage (0); sliceCell(); } },
            { "paint-block", [&] { c.setPage (1); c.refresh(); paintBlock(); } },
        };
        for (const auto& [name, open] : cases)
        {
            opened = false;
            open();
            ASSERT_TRUE (opened) << name;
            // The menu's window exists as soon as the call returns; it is drawn at once, before the
            // message loop runs (other tests' windows on a shared display may take the focus, and a
            // menu closes itself when its application is not in front).
            auto& desktop = juce::Desktop::getInstance();
            juce::Array<juce::Component*> before;
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                before.add (desktop.getComponent (i));
            lastMenu.showMenuAsync (lastOptions);

            juce::Component* window = nullptr;
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* d = desktop.getComponent (i); ! before.contains (d) && d->isVisible())
                    window = d;
            ASSERT_NE (window, nullptr) << name << ": " << desktop.getNumComponents() << " windows, " << before.size() << " before";
            const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, scale);
            EXPECT_GT (image.getHeight(), 20) << name;
            uitest::savePng (image, "menu-" + name + "-" + juce::String (juce::roundToInt (scale * 100)));

            juce::PopupMenu::dismissAllActiveMenus();
            for (int i = 0; i < 100 && desktop.getNumComponents() > before.size(); ++i)
                uitest::pumpMessages (10);
        }
        f.close();
    }
    menus::setHandler ({});
}
