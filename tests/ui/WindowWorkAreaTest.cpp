// Each monitor's own work area, from what the window manager says of the desktop: the areas it
// publishes for each monitor, the panels' struts, and the one area it announces for all monitors; and
// the Standalone app's window on a real display of two monitors, which an X server of the test's own
// gives it (Xorg with its dummy driver).

#include "PrivateDisplay.h"
#include "WindowStandaloneApp.h"
#include "ui/WindowFit.h"

#include <gtest/gtest.h>

namespace
{
    using R = juce::Rectangle<int>;
    using nib::ui::Strut;

    // A 1366 x 768 laptop (primary) with a 1920 x 1080 monitor to its right, and the other way round;
    // tops aligned, so the whole screen is 3286 x 1080 in both.
    const R screen (0, 0, 3286, 1080);
    const std::vector<R> laptopLeft { R (0, 0, 1366, 768), R (1366, 0, 1920, 1080) };
    const std::vector<R> laptopRight { R (0, 0, 1920, 1080), R (1920, 0, 1366, 768) };
    const std::vector<R> laptopAlone { R (0, 0, 1366, 768) };
}

TEST (WindowWorkArea, EachMonitorsOwnAreaFromWhatTheWindowManagerSays)
{
    struct Case
    {
        const char* what;
        std::vector<R> monitors;
        R screen;
        std::vector<Strut> struts;
        std::optional<R> announced;
        std::vector<R> published;
        std::vector<R> areas;
    };
    const Case cases[] {
        // One monitor: the announced area bounds it, as far as the panels are known.
        { "one monitor, nothing announced", laptopAlone, laptopAlone[0], {}, std::nullopt, {}, { R (0, 0, 1366, 768) } },
        { "one monitor, a 32-row panel at the top", laptopAlone, laptopAlone[0], { { Strut::top, 32, 0, 1365 } }, R (0, 32, 1366, 736), {},
          { R (0, 32, 1366, 736) } },
        { "one monitor, the manager's own bar (no panel window)", laptopAlone, laptopAlone[0], {}, R (0, 0, 1366, 742), {},
          { R (0, 0, 1366, 742) } },
        { "one monitor, a panel the manager leaves out", laptopAlone, laptopAlone[0], { { Strut::bottom, 40, 0, 1365 } },
          R (0, 0, 1366, 768), {}, { R (0, 0, 1366, 728) } },

        // A 30-row panel at the bottom of each monitor (tint2 on each): the laptop's reserves 1080 - 738 =
        // 342 rows from the whole screen's bottom over the laptop's columns, which the manager takes off
        // every monitor in its one area.
        { "laptop left, a panel at the bottom of both (openbox, xfwm4)", laptopLeft, screen,
          { { Strut::bottom, 342, 0, 1365 }, { Strut::bottom, 30, 1366, 3285 } }, R (0, 0, 3286, 738), {},
          { R (0, 0, 1366, 738), R (1366, 0, 1920, 1050) } },
        { "laptop left, icewm's own taskbar on the laptop", laptopLeft, screen, {}, R (0, 0, 3286, 742), {},
          { R (0, 0, 1366, 742), R (1366, 0, 1920, 1080) } },
        { "laptop right, a panel at its bottom that the manager leaves out (xfwm4)", laptopRight, screen,
          { { Strut::bottom, 342, 1920, 3285 } }, R (0, 0, 3286, 1080), {}, { R (0, 0, 1920, 1080), R (1920, 0, 1366, 738) } },
        { "laptop right, a panel at its bottom that the manager takes off both (openbox)", laptopRight, screen,
          { { Strut::bottom, 342, 1920, 3285 } }, R (0, 0, 3286, 738), {}, { R (0, 0, 1920, 1080), R (1920, 0, 1366, 738) } },
        { "laptop right, a 24-row panel at its top", laptopRight, screen, { { Strut::top, 24, 1920, 3285 } }, R (0, 24, 3286, 1056), {},
          { R (0, 0, 1920, 1080), R (1920, 24, 1366, 744) } },
        { "laptop left, a panel at the top and one at the bottom of the monitor", laptopLeft, screen,
          { { Strut::top, 24, 1366, 3285 }, { Strut::bottom, 30, 1366, 3285 } }, R (0, 24, 3286, 1026), {},
          { R (0, 0, 1366, 768), R (1366, 24, 1920, 1026) } },
        { "laptop left, one panel along the whole screen's bottom: on the monitor only", laptopLeft, screen,
          { { Strut::bottom, 30, 0, 3285 } }, R (0, 0, 3286, 1050), {}, { R (0, 0, 1366, 768), R (1366, 0, 1920, 1050) } },

        // A 48-column panel at the laptop's right edge, an inner one: 3286 - 1318 = 1968 columns from the
        // screen's right edge, which would reserve the whole monitor beside it.
        { "laptop left, a panel on the inner edge", laptopLeft, screen, { { Strut::right, 1968, 0, 767 } }, R (0, 0, 1318, 1080), {},
          { R (0, 0, 1318, 768), R (1366, 0, 1920, 1080) } },

        // The manager's own area of each monitor, in whatever order, over anything else it says.
        { "laptop left, areas published for each monitor", laptopLeft, screen, { { Strut::bottom, 342, 0, 1365 } }, R (0, 0, 3286, 738),
          { R (1366, 0, 1920, 1040), R (0, 0, 1366, 740) }, { R (0, 0, 1366, 740), R (1366, 0, 1920, 1040) } },
        { "laptop left, an area published for one monitor only: not used", laptopLeft, screen, { { Strut::bottom, 342, 0, 1365 } },
          R (0, 0, 3286, 738), { R (0, 0, 1366, 740) }, { R (0, 0, 1366, 738), R (1366, 0, 1920, 1080) } },
    };
    for (const auto& c : cases)
    {
        nib::ui::Reserved reserved { c.screen, c.struts, c.announced, c.published };
        EXPECT_EQ (nib::ui::monitorWorkAreas (c.monitors, 0, reserved), c.areas) << c.what;
    }
}

TEST (WindowWorkArea, TheMonitorAWindowIsOnIsTheOneItLiesMostOnElseTheNearest)
{
    struct Case
    {
        const char* what;
        std::vector<R> monitors;
        R window;
        int monitor;
    };
    const std::vector<R> threeInARow { R (0, 0, 1366, 768), R (1366, 0, 1920, 1080), R (3286, 0, 1920, 1080) };
    const Case cases[] {
        { "whole on the second", laptopLeft, R (1466, 40, 1282, 858), 1 },
        { "across both, mostly on the first", laptopLeft, R (200, 40, 1316, 700), 0 },
        { "across both, more on the second", laptopLeft, R (1000, 40, 1282, 700), 1 },
        // The second monitor gone, the window where it was: off every monitor left.
        { "beyond the right edge, level with the laptop", laptopAlone, R (2300, 150, 1282, 858), 0 },
        // Off the screen, 200 columns past the third of three monitors in a row.
        { "beyond the third, nearer it than the others", threeInARow, R (5406, 100, 800, 600), 2 },
        { "below the first, nearer it than the second", laptopLeft, R (100, 1200, 800, 600), 0 },
        { "no monitors", {}, R (0, 0, 100, 100), -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (nib::ui::monitorOf (c.monitors, c.window), c.monitor) << c.what;
}

namespace
{
    // A desk of two monitors under openbox, with a 30-row panel at the bottom of some (a dock window
    // with a strut, as tint2 makes one on each monitor). Openbox adds no frame around the window,
    // which has its own title bar. The app starts with fresh settings (100 % stored), the user moves
    // its window onto the other monitor, closes it and starts it again.
    struct Desk
    {
        const char* what;
        uitest::TwoMonitors monitors;
        std::vector<R> panelsOn;
        R openboxArea;                    // what openbox announces
        std::optional<R> announced;       // announced in its place, as xfwm4, icewm and fluxbox do
        std::vector<R> published;         // each monitor's own area, as a manager that works them out publishes them
        R primaryArea, otherArea;         // each monitor's own work area
        R opened;                         // the window on the primary monitor
        juce::Point<int> movedTo;         // its own corner, moved by the user
        R reopened;                       // the window on the other monitor
    };

    void PrintTo (const Desk& d, std::ostream* os) { *os << d.what; }

    class StandaloneWindowTwoMonitors : public ::testing::TestWithParam<Desk>
    {
    };

    int percentOf (R window) { return juce::roundToInt ((window.getWidth() - 2) * 100.0 / 1280.0); }
}

TEST_P (StandaloneWindowTwoMonitors, MovedToTheOtherMonitorItOpensThereWholeOverNoPanel)
{
    const auto& p = GetParam();
    if (! uitest::onPrivateDisplay())
        return uitest::runOnTwoMonitors (p.monitors, {});

    // The panels are there before openbox starts, which takes them in with the windows it finds.
    for (const auto& monitor : p.panelsOn)
        uitest::showPanel (uitest::Edge::bottom, 30, monitor);
    ASSERT_TRUE (uitest::startWindowManager ("openbox"));
    ASSERT_TRUE (uitest::waitFor (uitest::windowManagerRunning, 20000)) << "the window manager did not start";
    ASSERT_TRUE (uitest::waitFor ([&] { return uitest::firstDesktopWorkArea() == p.openboxArea; }))
        << "openbox announces " << uitest::firstDesktopWorkArea().toString();
    if (p.announced.has_value())
    {
        uitest::announceWorkArea (*p.announced);
        ASSERT_EQ (uitest::firstDesktopWorkArea(), *p.announced);
    }
    if (! p.published.empty())
        uitest::publishWorkAreas (p.published);

    // Opened with the settings each close stores the window's place in: at the largest step that fits
    // the monitor's area, where expected.
    juce::PropertySet settings;
    const auto opensAt = [&] (uitest::StandaloneApp& app, R area, R expected)
    {
        const auto* step = app.editor != nullptr ? app.settle ("openbox", 1.0f, area) : nullptr;
        uitest::waitFor ([&] { return uitest::framedWindowArea (*app.window) == expected; }, 5000);
        EXPECT_EQ (step != nullptr ? step->percent : 0, percentOf (expected));
        EXPECT_EQ (uitest::framedWindowArea (*app.window), expected);
        return step != nullptr && uitest::framedWindowArea (*app.window) == expected;
    };
    {
        uitest::StandaloneApp app (settings);
        ASSERT_TRUE (opensAt (app, p.primaryArea, p.opened));

        // Once it has stood there a while, as it has before a user can reach it.
        uitest::pumpMessages (500);
        uitest::requestWindowMove (*app.window, p.movedTo.x, p.movedTo.y);
        ASSERT_TRUE (uitest::waitFor ([&]
        {
            return uitest::windowArea (*app.window).getPosition() == p.movedTo && app.window->getPosition() == p.movedTo;
        })) << "moved to " << uitest::windowArea (*app.window).toString() << ", for the app " << app.window->getBounds().toString();
    }
    ASSERT_EQ (juce::Point<int> (settings.getIntValue ("windowX"), settings.getIntValue ("windowY")), p.movedTo);

    uitest::StandaloneApp app (settings);
    opensAt (app, p.otherArea, p.reopened);
    EXPECT_FLOAT_EQ (app.processor->uiScale.load(), 1.0f);
}

// At 100 % the window is 1282 x 858, at 85 % 1090 x 738. A 30-row panel at the laptop's bottom
// reserves 1080 - 738 = 342 rows of the whole screen's bottom, which openbox takes off both monitors.
INSTANTIATE_TEST_SUITE_P (
    Desks, StandaloneWindowTwoMonitors,
    ::testing::Values (
        // 1366 x 738 holds 85 %, centred; 1920 x 1050 holds 100 % where the user put it.
        Desk { "laptop left, a panel at the bottom of both", uitest::TwoMonitors::laptopLeft, laptopLeft, R (0, 0, 3286, 738),
               std::nullopt, {}, R (0, 0, 1366, 738), R (1366, 0, 1920, 1050), R (138, 0, 1090, 738), { 1466, 40 },
               R (1466, 40, 1282, 858) },
        // The manager's own areas over the panels': 1366 x 700 holds 75 %, centred; 1920 x 900 from
        // row 100 holds 100 %, moved down into it.
        Desk { "laptop left, a panel at the bottom of both, each monitor's area published", uitest::TwoMonitors::laptopLeft,
               laptopLeft, R (0, 0, 3286, 738), std::nullopt, { R (0, 0, 1366, 700), R (1366, 100, 1920, 900) }, R (0, 0, 1366, 700),
               R (1366, 100, 1920, 900), R (202, 21, 962, 658), { 1466, 40 }, R (1466, 100, 1282, 858) },
        // 1920 x 1080 holds 100 %, centred; 1366 x 738 holds 85 %, moved up above the panel.
        Desk { "laptop right, a panel at its bottom", uitest::TwoMonitors::laptopRight, { laptopRight[1] }, R (0, 0, 3286, 738),
               std::nullopt, {}, R (0, 0, 1920, 1080), R (1920, 0, 1366, 738), R (319, 111, 1282, 858), { 1990, 40 },
               R (1990, 0, 1090, 738) },
        Desk { "laptop right, a panel at its bottom left out of the announced area", uitest::TwoMonitors::laptopRight,
               { laptopRight[1] }, R (0, 0, 3286, 738), R (0, 0, 3286, 1080), {}, R (0, 0, 1920, 1080), R (1920, 0, 1366, 738),
               R (319, 111, 1282, 858), { 1990, 40 }, R (1990, 0, 1090, 738) }),
    [] (const auto& info)
    {
        return std::string (info.param.monitors == uitest::TwoMonitors::laptopLeft ? "LaptopLeft" : "LaptopRight")
             + (info.param.panelsOn.size() > 1 ? "_PanelsOnBoth" : "_PanelOnLaptop") + (info.param.announced ? "_LeftOut" : "")
             + (info.param.published.empty() ? "" : "_AreasPublished");
    });

namespace
{
    // The monitors change under the running app, on the desk of a 1366 x 768 laptop with a 1920 x 1080
    // monitor to its right, where the user left the window when it last closed (its own corner at
    // 1466,40, at 100 %): the monitor is turned off, or goes to 1280 x 720, or is turned off and on
    // again. Panels, where there are, are at the bottom of each monitor, 30 rows, and follow the
    // monitors as panels do.
    enum class Change { off, on, to1280x720 };

    struct MonitorChange
    {
        const char* name;
        const char* windowManager;               // openbox, "small" (the test's own, framing the window
                                                 // under a title of 20 rows), or none
        bool panels;
        std::vector<Change> changes;
        std::optional<juce::Point<int>> untold;  // where the manager has moved the frame without telling the window
        R ends;                                  // the framed window once the manager and the app have done
    };

    void PrintTo (const MonitorChange& m, std::ostream* os) { *os << m.name; }

    class StandaloneWindowMonitorChange : public ::testing::TestWithParam<MonitorChange>
    {
    };

    const R laptop = laptopLeft[0];
}

TEST_P (StandaloneWindowMonitorChange, TheWindowEndsWholeOnAMonitorThatIsStillThere)
{
    const auto& p = GetParam();
    if (! uitest::onPrivateDisplay())
        return uitest::runOnTwoMonitors (uitest::TwoMonitors::laptopLeft, {});

    const juce::String manager (p.windowManager);
    std::vector<unsigned long> panels;
    if (p.panels)
        for (const auto& monitor : laptopLeft)
            panels.push_back (uitest::showPanel (uitest::Edge::bottom, 30, monitor));
    std::unique_ptr<uitest::SmallWindowManager> small;
    if (manager == "small")
    {
        small = std::make_unique<uitest::SmallWindowManager> (uitest::SmallWindowManager::Way::framesAtOnce, 20);
    }
    else if (manager.isNotEmpty())
    {
        ASSERT_TRUE (uitest::startWindowManager (manager));
    }
    if (manager.isNotEmpty())
    {
        ASSERT_TRUE (uitest::waitFor (uitest::windowManagerRunning, 20000)) << "the window manager did not start";
    }
    if (p.panels)
    {
        ASSERT_TRUE (uitest::waitFor ([&] { return uitest::firstDesktopWorkArea() == R (0, 0, 3286, 738); }))
            << "openbox announces " << uitest::firstDesktopWorkArea().toString();
    }

    juce::PropertySet settings;
    settings.setValue ("windowX", 1466);
    settings.setValue ("windowY", 40);
    juce::Point<int> movedTo;
    {
        uitest::StandaloneApp app (settings);
        ASSERT_NE (app.editor, nullptr);
        const R monitorArea (1366, 0, 1920, p.panels ? 1050 : 1080);
        ASSERT_NE (app.settle (manager == "small" ? "small" : "", 1.0f, monitorArea), nullptr);
        ASSERT_TRUE (uitest::waitFor ([&] { return uitest::windowArea (*app.window) == R (1466, 40, 1282, 858); }))
            << uitest::windowArea (*app.window).toString();
        if (p.untold.has_value())
        {
            uitest::moveFrameUntold (*app.window, p.untold->x, p.untold->y);
            ASSERT_TRUE (uitest::waitFor ([&] { return uitest::framedWindowArea (*app.window).getPosition() == *p.untold; }));
        }

        uitest::ServerHoldSpy spy;
        for (const auto change : p.changes)
        {
            // The change, then the panels on the monitors as they now are (tint2 follows them so).
            const auto monitor = change == Change::to1280x720 ? R (1366, 0, 1280, 720) : laptopLeft[1];
            ASSERT_TRUE (uitest::runXrandr (change == Change::off          ? juce::StringArray { "--output", "DUMMY1", "--off" }
                                            : change == Change::on         ? juce::StringArray { "--output", "DUMMY1", "--auto", "--right-of", "DUMMY0" }
                                                                           : juce::StringArray { "--output", "DUMMY1", "--mode", "1280x720" }));
            if (p.panels)
            {
                uitest::placePanel (panels[0], uitest::Edge::bottom, 30, laptop);
                if (change != Change::off)
                    uitest::placePanel (panels[1], uitest::Edge::bottom, 30, monitor);
            }
            uitest::pumpMessages (500);
        }

        // Whole on a monitor that is still there, at the size that fits, and where the X server has it
        // for the app too.
        uitest::waitFor ([&] { return uitest::framedWindowArea (*app.window) == p.ends; });
        uitest::pumpMessages (1000);
        EXPECT_EQ (uitest::framedWindowArea (*app.window), p.ends);
        EXPECT_EQ (app.window->getPosition(), uitest::windowArea (*app.window).getPosition());
        EXPECT_EQ (app.editor->getWidth() + 2, p.ends.getWidth()) << "the scale shown";
        EXPECT_EQ (spy.askedBeyondTheChange(), juce::StringArray());

        // A move that leaves part of the window off the screen stands.
        movedTo = { laptop.getRight() - 500, 20 + (manager == "small" ? 20 : 0) };
        uitest::requestWindowMove (*app.window, movedTo.x, movedTo.y);
        ASSERT_TRUE (uitest::waitFor ([&] { return app.window->getPosition() == movedTo; }))
            << "for the app " << app.window->getPosition().toString() << ", on the server " << uitest::windowArea (*app.window).toString();
        uitest::pumpMessages (1500);
        EXPECT_EQ (uitest::windowArea (*app.window).getPosition(), movedTo);
    }
    // Closing stores where the window is.
    EXPECT_EQ (juce::Point<int> (settings.getIntValue ("windowX"), settings.getIntValue ("windowY")), movedTo);
}

// Openbox adds no frame; the test's own manager adds a title of 20 rows. At 100 % the window is
// 1282 x 858, at 85 % 1090 x 738, at 75 % 962 x 658. The laptop alone holds 85 % (738 rows above its
// panel, 768 without): moved in as little as it takes, 1366 - 1090 = 276 columns in, and 0 or
// 768 - 738 = 30 rows down. With the test's manager the framed window is 758 rows and fits at 0,0,
// where it was moved. The monitor at 1280 x 720 holds 75 % above its panel (690 rows): from 40 rows
// down to 690 - 658 = 32. Turned off and on again, the monitor gets the window back no more.
INSTANTIATE_TEST_SUITE_P (
    Desks, StandaloneWindowMonitorChange,
    ::testing::Values (MonitorChange { "Openbox_MonitorOff", "openbox", true, { Change::off }, std::nullopt, R (276, 0, 1090, 738) },
                       MonitorChange { "Openbox_MonitorTo1280x720", "openbox", true, { Change::to1280x720 }, std::nullopt,
                                       R (1466, 32, 962, 658) },
                       MonitorChange { "Openbox_MonitorOffAndOnAgain", "openbox", true, { Change::off, Change::on }, std::nullopt,
                                       R (276, 0, 1090, 738) },
                       MonitorChange { "NoWindowManager_MonitorOff", "", false, { Change::off }, std::nullopt, R (276, 30, 1090, 738) },
                       MonitorChange { "ManagerMovedItUntold_MonitorOff", "small", false, { Change::off }, juce::Point<int> (0, 0),
                                       R (0, 0, 1090, 758) }),
    [] (const auto& info) { return std::string (info.param.name); });
