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
               std::nullopt, R (0, 0, 1366, 738), R (1366, 0, 1920, 1050), R (138, 0, 1090, 738), { 1466, 40 },
               R (1466, 40, 1282, 858) },
        // 1920 x 1080 holds 100 %, centred; 1366 x 738 holds 85 %, moved up above the panel.
        Desk { "laptop right, a panel at its bottom", uitest::TwoMonitors::laptopRight, { laptopRight[1] }, R (0, 0, 3286, 738),
               std::nullopt, R (0, 0, 1920, 1080), R (1920, 0, 1366, 738), R (319, 111, 1282, 858), { 1990, 40 },
               R (1990, 0, 1090, 738) },
        Desk { "laptop right, a panel at its bottom left out of the announced area", uitest::TwoMonitors::laptopRight,
               { laptopRight[1] }, R (0, 0, 3286, 738), R (0, 0, 3286, 1080), R (0, 0, 1920, 1080), R (1920, 0, 1366, 738),
               R (319, 111, 1282, 858), { 1990, 40 }, R (1990, 0, 1090, 738) }),
    [] (const auto& info)
    {
        return std::string (info.param.monitors == uitest::TwoMonitors::laptopLeft ? "LaptopLeft" : "LaptopRight")
             + (info.param.panelsOn.size() > 1 ? "_PanelsOnBoth" : "_PanelOnLaptop") + (info.param.announced ? "_LeftOut" : "");
    });
