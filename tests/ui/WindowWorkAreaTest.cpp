// Each monitor's own work area, from what the window manager says of the desktop: the areas it
// publishes for each monitor, the panels' struts, and the one area it announces for all monitors.

#include "ui/WindowFit.h"
#include "WindowLimits.h"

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
