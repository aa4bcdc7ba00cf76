// The Standalone app's window on a screen too small for its stored size: it opens whole inside the
// screen's work area, title bars and all, at the largest SIZE step that fits; the stored scale stays
// for a larger screen; the SIZE menu ticks the size shown and offers only the sizes that fit; a step
// that grows the window past the screen's edge moves it back inside.
//
// The window tests start an X server of the screen's size and a window manager of their own and run
// themselves again there.

#include "PrivateDisplay.h"
#include "WindowStandaloneApp.h"
#include "ui/WindowFit.h"

#include <gtest/gtest.h>

namespace
{
    using R = juce::Rectangle<int>;
    using B = juce::BorderSize<int>;

    // What the Standalone window adds to the editor: 1282 x 858 at 100 %.
    const B standaloneWindow (57, 1, 1, 1);
}

TEST (WindowSizeFit, TheStoredScaleOrTheLargestStepBelowItThatFits)
{
    struct Case
    {
        const char* what;
        R area;
        B around;
        float stored, shown;
    };
    const Case cases[] {
        { "100 % on 2560 x 1600", R (0, 0, 2560, 1600), standaloneWindow, 1.0f, 1.0f },
        { "200 % on 2560 x 1600: 2562 x 1658 is too tall", R (0, 0, 2560, 1600), standaloneWindow, 2.0f, 1.5f },
        { "100 % on 1366 x 768: 1090 x 738 fits", R (0, 0, 1366, 768), standaloneWindow, 1.0f, 0.85f },
        { "the same with a frame 31 taller: 769 rows", R (0, 0, 1366, 768), standaloneWindow.addedTo (B (29, 2, 2, 2)), 1.0f, 0.75f },
        { "the same with a frame 30 taller: 768 rows", R (0, 0, 1366, 768), standaloneWindow.addedTo (B (28, 2, 2, 2)), 1.0f, 0.85f },
        { "100 % on 1280 x 720", R (0, 0, 1280, 720), standaloneWindow, 1.0f, 0.75f },
        { "exactly the window's size", R (0, 0, 1282, 858), standaloneWindow, 1.0f, 1.0f },
        { "a column short", R (0, 0, 1281, 858), standaloneWindow, 1.0f, 0.85f },
        { "too narrow for 85 %", R (0, 0, 1000, 1000), standaloneWindow, 1.0f, 0.75f },
        { "a restored 112 % that fits stays", R (0, 0, 1920, 1080), standaloneWindow, 1.12f, 1.12f },
        { "a restored 112 % that does not", R (0, 0, 1366, 768), standaloneWindow, 1.12f, 0.85f },
        { "nothing fits: the smallest step", R (0, 0, 800, 600), standaloneWindow, 1.0f, 0.75f },
        { "a restored 50 % fits where 75 % would not", R (0, 0, 800, 600), standaloneWindow, 0.5f, 0.5f },
        { "a work area below a panel", R (0, 30, 1920, 1050), standaloneWindow, 1.5f, 1.15f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (nib::ui::fittedScale (c.stored, c.area, c.around), c.shown) << c.what;
}

TEST (WindowSizeFit, AWindowMovesAsLittleAsItTakesToLieInside)
{
    const R screen (0, 0, 1366, 768);
    struct Case
    {
        const char* what;
        R window, area, kept;
    };
    const Case cases[] {
        { "inside: stays", R (100, 100, 500, 400), screen, R (100, 100, 500, 400) },
        { "past the right and bottom edges", R (400, 100, 1090, 738), screen, R (276, 30, 1090, 738) },
        { "above and left of the screen", R (-20, -45, 962, 658), screen, R (0, 0, 962, 658) },
        { "taller than the screen: its top at the screen's", R (42, -45, 1282, 858), screen, R (42, 0, 1282, 858) },
        { "larger both ways: its corner at the screen's", R (-641, -469, 2562, 1658), R (0, 0, 1280, 720), R (0, 0, 2562, 1658) },
        { "under a panel", R (100, 0, 962, 658), R (0, 30, 1366, 738), R (100, 30, 962, 658) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (nib::ui::keptInside (c.window, c.area), c.kept) << c.what;
}

namespace
{
    using uitest::kSteps;
    using uitest::Step;
    using App = uitest::StandaloneApp;

    // The SIZE menu as the user opens it: each step, whether it is ticked and whether it is offered.
    struct SizeItem
    {
        int percent;
        bool ticked, offered;
        bool operator== (const SizeItem& o) const { return percent == o.percent && ticked == o.ticked && offered == o.offered; }
    };

    void PrintTo (const SizeItem& i, std::ostream* os)
    {
        *os << i.percent << " %" << (i.ticked ? " ticked" : "") << (i.offered ? "" : " greyed");
    }

    std::vector<SizeItem> openSizeMenu (App& app)
    {
        uitest::MenuCapture menus;
        uitest::Mouse mouse (app.editor->content);
        mouse.click (mouse.centreOf (app.editor->content.sizeChip));
        std::vector<SizeItem> items;
        if (menus.count() != 1)
            return items;
        for (const auto& s : kSteps)
            if (const auto* item = menus.last().findId (s.percent))
                items.push_back ({ s.percent, item->ticked, item->enabled });
        menus.dismiss();
        return items;
    }

    struct SmallScreen
    {
        const char* windowManager;
        int width, height;
        float stored;
    };

    void PrintTo (const SmallScreen& s, std::ostream* os)
    {
        *os << (*s.windowManager != 0 ? s.windowManager : "no window manager") << ", " << s.width << " x " << s.height
            << ", stored " << juce::roundToInt (s.stored * 100.0f) << " %";
    }

    class StandaloneWindowPlaceFit : public ::testing::TestWithParam<SmallScreen>
    {
    };
}

TEST_P (StandaloneWindowPlaceFit, OpensWholeAtTheLargestStepThatFits)
{
    const auto& p = GetParam();
    if (! uitest::onPrivateDisplay())
        return uitest::runOnPrivateDisplay (p.windowManager, p.width, p.height);
    if (juce::String (p.windowManager).isNotEmpty())
    {
        ASSERT_TRUE (uitest::waitFor (uitest::windowManagerRunning, 20000)) << "the window manager did not start";
    }

    const R screen (0, 0, p.width, p.height);
    App app (p.stored);
    ASSERT_NE (app.editor, nullptr);
    const auto* step = app.settle (p.windowManager, p.stored, screen);
    ASSERT_NE (step, nullptr) << "no step fits with a frame of " << app.frame.getTop() << " above";

    // Whole on the screen, the window manager's title bar and the window's own with it.
    EXPECT_TRUE (app.editorIs (*step)) << "editor " << app.editor->getWidth() << " x " << app.editor->getHeight()
                                       << ", expected the window of " << step->percent << " %";
    const auto framed = uitest::framedWindowArea (*app.window);
    EXPECT_TRUE (screen.contains (framed)) << framed.toString();
    EXPECT_TRUE (uitest::windowSizeLimits (*app.window).fixedAt (step->width, step->height))
        << uitest::windowSizeLimits (*app.window).text();

    // The stored scale is kept: the state brings it back on a screen large enough.
    EXPECT_FLOAT_EQ (app.processor->uiScale.load(), p.stored);
    juce::MemoryBlock state;
    app.processor->getStateInformation (state);
    EXPECT_TRUE (juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize())
                     ->getDoubleAttribute ("uiScale") == (double) p.stored);

    // The SIZE menu ticks the size shown and offers the sizes that fit.
    std::vector<SizeItem> expected;
    for (const auto& s : kSteps)
        expected.push_back ({ s.percent, s.percent == step->percent, app.fits (s, screen) });
    EXPECT_EQ (openSizeMenu (app), expected);
}

namespace
{
    std::string nameOf (const char* windowManager, int width, int height)
    {
        return ((juce::String (windowManager).isEmpty() ? juce::String ("None") : juce::String (windowManager)) + "_"
             + juce::String (width) + "x" + juce::String (height)).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P (SmallScreens, StandaloneWindowPlaceFit,
                          ::testing::Values (SmallScreen { "twm", 1366, 768, 1.0f }, SmallScreen { "twm", 1280, 720, 2.0f },
                                             SmallScreen { "twm", 1440, 900, 1.0f },
                                             SmallScreen { "openbox", 1366, 768, 2.0f }, SmallScreen { "openbox", 1280, 720, 1.0f },
                                             SmallScreen { "", 1280, 720, 2.0f }, SmallScreen { "twm", 2560, 1600, 2.0f }),
                          [] (const auto& info)
                          {
                              return nameOf (info.param.windowManager, info.param.width, info.param.height) + "_stored"
                                   + std::to_string (juce::roundToInt (info.param.stored * 100.0f));
                          });

namespace
{
    struct Growth
    {
        const char* windowManager;
        int width, height;
        int from, to;   // SIZE steps, both fitting the screen
    };

    void PrintTo (const Growth& g, std::ostream* os)
    {
        *os << g.windowManager << ", " << g.width << " x " << g.height << ", " << g.from << " % to " << g.to << " %";
    }

    class StandaloneWindowPlaceGrowth : public ::testing::TestWithParam<Growth>
    {
    };

    const Step& stepOf (int percent)
    {
        return *std::find_if (std::begin (kSteps), std::end (kSteps), [percent] (const auto& s) { return s.percent == percent; });
    }

    // A SIZE step chosen as the user does, from the menu.
    struct SizeMenu
    {
        explicit SizeMenu (App& app) : content (app.editor->content), mouse (content) {}
        void choose (int percent)
        {
            mouse.click (mouse.centreOf (content.sizeChip));
            menus.choose (percent);
        }

        nib::ui::Content& content;
        uitest::MenuCapture menus;
        uitest::Mouse mouse;
    };
}

TEST_P (StandaloneWindowPlaceGrowth, AStepPastTheScreensEdgeMovesTheWindowBackInside)
{
    const auto& p = GetParam();
    if (! uitest::onPrivateDisplay())
        return uitest::runOnPrivateDisplay (p.windowManager, p.width, p.height);
    ASSERT_TRUE (uitest::waitFor (uitest::windowManagerRunning, 20000)) << "the window manager did not start";

    const R screen (0, 0, p.width, p.height);
    App app (1.0f);
    ASSERT_NE (app.editor, nullptr);
    ASSERT_NE (app.settle (p.windowManager, 1.0f, screen), nullptr);
    SizeMenu size (app);
    const auto choose = [&] (int percent) { size.choose (percent); };

    // The smaller step, and the window in the screen's bottom right corner.
    const auto f = app.frame;
    choose (p.from);
    const auto& from = stepOf (p.from);
    ASSERT_TRUE (uitest::waitFor ([&] { return app.editorIs (from) && uitest::windowArea (*app.window).getWidth() == from.width; }));
    const auto corner = [&] (const Step& s)
    {
        const int w = s.width + f.getLeftAndRight(), h = s.height + f.getTopAndBottom();
        return R (p.width - w, p.height - h, w, h);
    };
    // The window is there for the server and for the app (which hears of it a little later) before
    // the user, who can not be that quick, chooses a size.
    const auto inCorner = f.subtractedFrom (corner (from));
    app.window->setTopLeftPosition (inCorner.getPosition());
    ASSERT_TRUE (uitest::waitFor ([&]
    {
        return app.editorIs (from) && uitest::framedWindowArea (*app.window) == corner (from) && app.window->getBounds() == inCorner;
    })) << uitest::framedWindowArea (*app.window).toString() << ", for the app " << app.window->getBounds().toString();

    // The larger step would reach past both edges: the window moves back just inside, straight there.
    uitest::FrameTrail trail (*app.window);
    choose (p.to);
    const auto& to = stepOf (p.to);
    uitest::waitFor ([&] { return app.editorIs (to) && uitest::framedWindowArea (*app.window) == corner (to); });
    EXPECT_TRUE (app.editorIs (to)) << app.editor->getWidth() << " x " << app.editor->getHeight();
    EXPECT_EQ (uitest::framedWindowArea (*app.window), corner (to));
    EXPECT_EQ (trail.places(), (std::vector { corner (from).getPosition(), corner (to).getPosition() }));
    EXPECT_TRUE (uitest::windowSizeLimits (*app.window).fixedAt (to.width, to.height)) << uitest::windowSizeLimits (*app.window).text();
    // A size the user chose is stored.
    EXPECT_FLOAT_EQ (app.processor->uiScale.load(), (float) p.to / 100.0f);
}

INSTANTIATE_TEST_SUITE_P (SmallScreens, StandaloneWindowPlaceGrowth,
                          ::testing::Values (Growth { "openbox", 1366, 768, 75, 85 }, Growth { "twm", 1920, 1080, 100, 115 }),
                          [] (const auto& info)
                          {
                              return nameOf (info.param.windowManager, info.param.width, info.param.height) + "_"
                                   + std::to_string (info.param.from) + "_to_" + std::to_string (info.param.to);
                          });

TEST (StandaloneWindowLateNotices, AStepPastTheScreensEdgeGoesStraightInsideThoughANoticeFromBeforeComesLate)
{
    if (! uitest::onPrivateDisplay())
        return uitest::runOnPrivateDisplay ({}, 1366, 768);

    // A window manager that carries out what the window asks a moment later, and meanwhile sends it a
    // notice of where it still stands: JUCE reads the window's place and size from the server as it
    // is when a notice comes, so for that moment the window is, for the app, as it was before.
    uitest::SmallWindowManager manager (uitest::SmallWindowManager::Way::answersLate, 0);
    ASSERT_TRUE (uitest::waitFor (uitest::windowManagerRunning)) << "the window manager did not start";
    App app (1.0f);
    ASSERT_NE (app.editor, nullptr);
    SizeMenu size (app);
    const auto choose = [&] (int percent) { size.choose (percent); };
    const auto stands = [&] (const R& at)
    {
        return uitest::waitFor ([&] { return uitest::windowArea (*app.window) == at && app.window->getBounds() == at; });
    };

    // 75 % in the screen's bottom right corner, put there by the app itself; then 85 %, which reaches
    // past both edges and goes inside, 1366 - 1090 = 276 columns in and 768 - 738 = 30 rows down.
    const R corner75 (404, 110, 962, 658), corner85 (276, 30, 1090, 738);
    ASSERT_TRUE (uitest::waitFor ([&] { return ! uitest::windowArea (*app.window).isEmpty(); }));
    choose (75);
    ASSERT_TRUE (uitest::waitFor ([&] { return app.editorIs (stepOf (75)) && uitest::windowArea (*app.window).getWidth() == 962; }));
    app.window->setTopLeftPosition (corner75.getPosition());
    ASSERT_TRUE (stands (corner75)) << uitest::windowArea (*app.window).toString() << ", for the app " << app.window->getBounds().toString();
    uitest::pumpMessages (1000);

    uitest::FrameTrail trail (*app.window);
    choose (85);
    EXPECT_TRUE (stands (corner85)) << uitest::windowArea (*app.window).toString() << ", for the app " << app.window->getBounds().toString();
    uitest::pumpMessages (1000);
    EXPECT_TRUE (app.editorIs (stepOf (85))) << app.editor->getWidth() << " x " << app.editor->getHeight();
    EXPECT_EQ (trail.places(), (std::vector { corner75.getPosition(), corner85.getPosition() }));
}

namespace
{
    // A desktop with panels, under openbox, which announces the screen less the panels as its work
    // area. Panels are on every desktop, as they ask to be, unless said otherwise: one on the first
    // desktop only is not there on the second.
    struct Bar
    {
        uitest::Edge edge;
        int thickness;
        uitest::PanelKind kind = uitest::PanelKind::sticky;
    };

    struct Panel
    {
        const char* name;
        std::vector<Bar> bars;
        int desktop;      // the desktop shown when the app starts
        R workArea;       // what openbox announces for the first desktop
        R window;         // where the window opens (openbox adds no frame to it)
        int percent;
        bool crashed = false;   // openbox ended before the app starts, its last word left on the root window
    };

    void PrintTo (const Panel& p, std::ostream* os) { *os << p.name; }

    class StandaloneWindowPanel : public ::testing::TestWithParam<Panel>
    {
    };
}

TEST_P (StandaloneWindowPanel, OpensWholeInsideTheWorkAreaOfTheDesktopShown)
{
    const auto& p = GetParam();
    if (! uitest::onPrivateDisplay())
        return uitest::runOnPrivateDisplay ({}, 1366, 768);

    // The panels are on the screen before openbox starts, which takes them in with the other windows
    // it finds. (Openbox 3.6 reads the events waiting while it starts into a queue of its own, which
    // its loop looks at only when the next event arrives: a panel mapped then may wait unmanaged for
    // as long as nothing else happens on the display.)
    for (const auto& bar : p.bars)
        uitest::showPanel (bar.edge, bar.thickness, {}, bar.kind);
    ASSERT_TRUE (uitest::startWindowManager ("openbox"));
    ASSERT_TRUE (uitest::waitFor (uitest::windowManagerRunning, 20000)) << "the window manager did not start";
    ASSERT_TRUE (uitest::waitFor ([&] { return uitest::firstDesktopWorkArea() == p.workArea; }))
        << "openbox announces " << uitest::firstDesktopWorkArea().toString();
    uitest::switchToDesktop (p.desktop);
    ASSERT_TRUE (uitest::waitFor ([&] { return uitest::currentDesktop() == p.desktop; }));
    if (p.crashed)
    {
        // No one keeps the panel clear of windows now: the area it announced is stale.
        uitest::crashWindowManager();
        ASSERT_TRUE (uitest::waitFor ([] { return ! uitest::windowManagerRunning(); }));
        ASSERT_EQ (uitest::firstDesktopWorkArea(), p.workArea);
    }

    // Fresh settings, 100 % stored: centred in the area at the largest step that fits it.
    App app (1.0f);
    ASSERT_NE (app.editor, nullptr);
    const auto area = p.desktop == 0 && ! p.crashed ? p.workArea : R (0, 0, 1366, 768);
    const auto* step = app.settle (p.crashed ? "" : "openbox", 1.0f, area);
    ASSERT_NE (step, nullptr);
    EXPECT_EQ (step->percent, p.percent);
    uitest::waitFor ([&] { return uitest::framedWindowArea (*app.window) == p.window; }, 5000);
    EXPECT_EQ (uitest::framedWindowArea (*app.window), p.window);

    std::vector<SizeItem> expected;
    for (const auto& s : kSteps)
        expected.push_back ({ s.percent, s.percent == p.percent, s.percent <= p.percent });
    EXPECT_EQ (openSizeMenu (app), expected);
}

// 75 % is 962 x 658 and 85 % 1090 x 738: the 736 rows below a 32-row panel or the 728 above a 40-row
// one hold only the smaller, centred in them; a desktop without the panel holds the larger, and so
// does the whole screen once openbox has gone. A dock of 60 columns at the left and a bar of 40 rows
// at the bottom that name no span leave 1306 x 728 at 60,0, the smaller centred in it.
INSTANTIATE_TEST_SUITE_P (
    Desktops, StandaloneWindowPanel,
    ::testing::Values (Panel { "Top32_desktop1", { { uitest::Edge::top, 32 } }, 0, R (0, 32, 1366, 736), R (202, 71, 962, 658), 75 },
                       Panel { "Bottom40_desktop1", { { uitest::Edge::bottom, 40 } }, 0, R (0, 0, 1366, 728), R (202, 35, 962, 658), 75 },
                       Panel { "Top32_desktop2", { { uitest::Edge::top, 32, uitest::PanelKind::oneDesktop } }, 1,
                               R (0, 32, 1366, 736), R (138, 15, 1090, 738), 85 },
                       Panel { "Top32_desktop1_openboxGone", { { uitest::Edge::top, 32 } }, 0, R (0, 32, 1366, 736), R (138, 15, 1090, 738), 85, true },
                       Panel { "Left60_Bottom40_oldStruts_desktop1",
                               { { uitest::Edge::left, 60, uitest::PanelKind::oldStrut }, { uitest::Edge::bottom, 40, uitest::PanelKind::oldStrut } },
                               0, R (60, 0, 1306, 728), R (232, 35, 962, 658), 75 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (StandaloneWindowStarts, UnderTwmTheSameSettingsOpenAtTheSamePlace)
{
    if (! uitest::onPrivateDisplay())
        return uitest::runOnPrivateDisplay ("twm", 1366, 768);
    ASSERT_TRUE (uitest::waitFor (uitest::windowManagerRunning, 20000)) << "the window manager did not start";

    // Twm frames the window, which it learns only once the window is shown: 100 % stored, 85 % fits
    // the screen without a frame and only 75 % with twm's. Each start closes the window, which stores
    // its place in the settings the next start opens with.
    const R screen (0, 0, 1366, 768);
    struct Case
    {
        const char* what;
        std::optional<juce::Point<int>> stored;
    };
    for (const auto& c : { Case { "fresh settings", std::nullopt }, Case { "a place the user chose", juce::Point<int> (40, 40) } })
    {
        juce::PropertySet settings;
        if (c.stored.has_value())
        {
            settings.setValue ("windowX", c.stored->x);
            settings.setValue ("windowY", c.stored->y);
        }
        for (int start = 1; start <= 5; ++start)
        {
            const auto what = juce::String (c.what) + ", start " + juce::String (start);
            juce::Point<int> corner;
            {
                App app (settings);
                ASSERT_NE (app.editor, nullptr) << what;
                const auto* step = app.settle ("twm", 1.0f, screen);
                ASSERT_NE (step, nullptr) << what;
                EXPECT_EQ (step->percent, 75) << what;

                // The window's own corner where the user put it; on fresh settings the window in its
                // frame centred on the screen.
                const auto f = app.frame;
                const R framedSize (0, 0, 962 + f.getLeftAndRight(), 658 + f.getTopAndBottom());
                const auto expected = c.stored.has_value() ? framedSize.withPosition (c.stored->x - f.getLeft(), c.stored->y - f.getTop())
                                                           : framedSize.withCentre (screen.getCentre());
                uitest::waitFor ([&] { return uitest::framedWindowArea (*app.window) == expected; }, 5000);
                uitest::pumpMessages (300);
                EXPECT_EQ (uitest::framedWindowArea (*app.window), expected) << what;
                corner = f.subtractedFrom (expected).getPosition();
            }
            // What the close stored is that place, not one of a size shown for a moment.
            EXPECT_EQ (juce::Point<int> (settings.getIntValue ("windowX"), settings.getIntValue ("windowY")), corner) << what;
        }
    }
}

namespace
{
    // A window manager of the test's own that frames the window late, or never, or moves it lower by
    // its title once: the window's frame is known for as long as it may yet come, and once known the
    // window is held where it opens for a moment; a place it is moved to stands.
    struct Manager
    {
        const char* what;
        uitest::SmallWindowManager::Way way;
        int title;
        juce::Point<int> to;
        R framed;   // where the window ends with its frame, long after
        int percent;
    };

    void PrintTo (const Manager& m, std::ostream* os) { *os << m.what; }

    class StandaloneWindowSmallManager : public ::testing::TestWithParam<Manager>
    {
    };
}

TEST_P (StandaloneWindowSmallManager, TheFrameCountsUntilItCanNoLongerComeAndTheWindowEndsWhole)
{
    const auto& p = GetParam();
    if (! uitest::onPrivateDisplay())
        return uitest::runOnPrivateDisplay ({}, 1366, 768);
    uitest::SmallWindowManager manager (p.way, p.title, p.to);
    ASSERT_TRUE (uitest::waitFor (uitest::windowManagerRunning)) << "the window manager did not start";

    // Fresh settings, 100 % stored: 85 % centred on the screen until a frame is known.
    App app (1.0f);
    ASSERT_NE (app.editor, nullptr);
    // Past the time a frame may take to come (3 s) and the time the window is held after it (2 s).
    uitest::pumpMessages (5500);
    uitest::waitFor ([&] { return uitest::framedWindowArea (*app.window) == p.framed; }, 2000);
    EXPECT_EQ (uitest::framedWindowArea (*app.window), p.framed);
    EXPECT_EQ (uitest::windowArea (*app.window), R (p.framed.getX(), p.framed.getY() + p.title, p.framed.getWidth(),
                                                     p.framed.getHeight() - p.title));
    EXPECT_TRUE (app.editorIs (stepOf (p.percent))) << app.editor->getWidth() << " x " << app.editor->getHeight();

    // Never framed, the window opened where it fits and needs no other place: once shown, it asks for
    // none. One asked for before the app has heard of the manager's move would undo that move, and
    // how long the app takes to hear of it depends on how fast it starts.
    if (p.way == uitest::SmallWindowManager::Way::movesUnframed)
    {
        EXPECT_EQ (manager.requestsSinceMapped(), 0);
    }
}

// 85 % is 1090 x 738, centred at 138,15. With a title of 30 rows the framed window is 768 rows, the
// screen's height, centred at 138,0; with one of 31 only 75 % fits, 962 x 689 with its title, centred
// at 202,40 (683 - 481, 384 - 344).
INSTANTIATE_TEST_SUITE_P (
    Managers, StandaloneWindowSmallManager,
    ::testing::Values (Manager { "one that never frames it, and moves it a second after mapping it",
                                 uitest::SmallWindowManager::Way::movesUnframed, 0, { 100, 20 }, R (100, 20, 1090, 738), 85 },
                       Manager { "one that frames it a second after mapping it", uitest::SmallWindowManager::Way::framesLate, 30, {},
                                 R (138, 0, 1090, 768), 85 },
                       Manager { "one that puts it lower by its title once it is framed",
                                 uitest::SmallWindowManager::Way::dropsAfterResize, 31, {}, R (202, 40, 962, 689), 75 }),
    [] (const auto& info)
    {
        const auto way = info.param.way;
        return std::string (way == uitest::SmallWindowManager::Way::movesUnframed ? "MovesUnframed"
                            : way == uitest::SmallWindowManager::Way::framesLate  ? "FramesLate"
                                                                                  : "DropsAfterResize");
    });
