/*
 * Works out how large the editor can be, where its window may lie and which part of each monitor
 * is free for it. Everything here is plain arithmetic on rectangles passed in, with no state kept
 * and no calls to the window system. monitorWorkAreas supplies areas in the order of the monitors,
 * so an index from monitorOf picks the matching one, which can then serve as the `area` of
 * fittedScale and keptInside.
 */
#include "ui/WindowFit.h"

#include "ui/Content.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace nib::ui
{

juce::Point<int> editorSizeAt (float scale)
{
    return { (int) std::nearbyint ((double) Content::kWidth * scale), (int) std::nearbyint ((double) Content::kHeight * scale) };
}

bool fitsIn (juce::Rectangle<int> area, juce::BorderSize<int> around, float scale)
{
    const auto size = editorSizeAt (scale);
    return size.x + around.getLeftAndRight() <= area.getWidth() && size.y + around.getTopAndBottom() <= area.getHeight();
}

float fittedScale (float wanted, juce::Rectangle<int> area, juce::BorderSize<int> around)
{
    if (fitsIn (area, around, wanted))
        return wanted;
    float smallest = wanted;
    // Goes from the largest step down, so the first that fits is the largest. For a wanted 1.2,
    // the steps 150 and 130 are passed over and 115 is tried first. If nothing fits, `smallest`
    // ends at 0.75, or stays at `wanted` when that is already below every step.
    for (auto it = std::rbegin (kSizeSteps); it != std::rend (kSizeSteps); ++it)
    {
        const float step = (float) *it / 100.0f;
        if (step >= wanted)
            continue;
        if (fitsIn (area, around, step))
            return step;
        smallest = step;
    }
    return smallest;
}

juce::Rectangle<int> keptInside (juce::Rectangle<int> window, juce::Rectangle<int> area)
{
    // The size test comes first because a larger window would give jlimit an upper bound below its
    // lower one. A window 300 wide at 1900, in an area from 0 to 1920, moves to 1620.
    const auto limit = [] (int pos, int size, int start, int length)
    { return size >= length ? start : juce::jlimit (start, start + length - size, pos); };
    return window.withPosition (limit (window.getX(), window.getWidth(), area.getX(), area.getWidth()),
                                limit (window.getY(), window.getHeight(), area.getY(), area.getHeight()));
}

int monitorOf (const std::vector<juce::Rectangle<int>>& monitors, juce::Rectangle<int> window)
{
    int found = -1;
    juce::int64 most = 0, nearest = std::numeric_limits<juce::int64>::max();
    const auto centre = window.getCentre();
    for (size_t i = 0; i < monitors.size(); ++i)
    {
        const auto on = monitors[i].getIntersection (window);
        const auto area = (juce::int64) on.getWidth() * on.getHeight();
        const auto to = monitors[i].getConstrainedPoint (centre) - centre;
        const auto distance = (juce::int64) to.x * to.x + (juce::int64) to.y * to.y;
        // Distance decides only until some monitor overlaps the window; from then on a larger
        // overlap is needed. On equal overlaps the earlier monitor stays.
        if (area > most || (most == 0 && area == 0 && distance < nearest))
        {
            found = (int) i;
            most = area;
            nearest = distance;
        }
    }
    return found;
}

namespace
{
    juce::Rectangle<int> reservedRectangle (const Strut& s, juce::Rectangle<int> screen)
    {
        // Both ends are included, so 0 to 1919 is 1920 long. A reversed range has no length and so
        // overlaps no monitor.
        const int length = juce::jmax (0, s.end - s.start + 1);
        switch (s.edge)
        {
            case Strut::left:   return { screen.getX(), screen.getY() + s.start, s.width, length };
            case Strut::right:  return { screen.getRight() - s.width, screen.getY() + s.start, s.width, length };
            case Strut::top:    return { screen.getX() + s.start, screen.getY(), length, s.width };
            case Strut::bottom: return { screen.getX() + s.start, screen.getBottom() - s.width, length, s.width };
        }
        return {};
    }

    // `area` with its `edge` side moved in to `to`, where that lies inside.
    juce::Rectangle<int> cut (juce::Rectangle<int> area, Strut::Edge edge, int to)
    {
        // The new side is held between the area's own two sides, so a cut never enlarges it: for
        // an area from 0 to 1920, a left cut at -10 changes nothing and one at 2000 leaves it
        // empty.
        switch (edge)
        {
            case Strut::left:   return area.withLeft (juce::jmin (juce::jmax (area.getX(), to), area.getRight()));
            case Strut::right:  return area.withRight (juce::jmax (juce::jmin (area.getRight(), to), area.getX()));
            case Strut::top:    return area.withTop (juce::jmin (juce::jmax (area.getY(), to), area.getBottom()));
            case Strut::bottom: return area.withBottom (juce::jmax (juce::jmin (area.getBottom(), to), area.getY()));
        }
        return area;
    }

    // Where a rectangle's side at `edge` lies.
    int side (juce::Rectangle<int> r, Strut::Edge edge)
    {
        switch (edge)
        {
            case Strut::left:   return r.getX();
            case Strut::right:  return r.getRight();
            case Strut::top:    return r.getY();
            case Strut::bottom: return r.getBottom();
        }
        return 0;
    }

    Strut::Edge facing (Strut::Edge edge)
    {
        switch (edge)
        {
            case Strut::left:   return Strut::right;
            case Strut::right:  return Strut::left;
            case Strut::top:    return Strut::bottom;
            case Strut::bottom: return Strut::top;
        }
        return edge;
    }

    constexpr Strut::Edge kEdges[] { Strut::left, Strut::right, Strut::top, Strut::bottom };
}

std::vector<juce::Rectangle<int>> monitorWorkAreas (const std::vector<juce::Rectangle<int>>& monitors, int primary,
                                                    const Reserved& reserved)
{
    // The manager's own areas: each monitor's is the one lying most on it.
    if (! reserved.published.empty())
    {
        std::vector<juce::Rectangle<int>> areas;
        for (const auto& monitor : monitors)
        {
            juce::Rectangle<int> best;
            for (const auto& p : reserved.published)
                if (const auto on = p.getIntersection (monitor); on.getWidth() * on.getHeight() > best.getWidth() * best.getHeight())
                    best = on;
            // One monitor without a published area is enough to drop them all: the list stays
            // short, the size test below fails and the struts are used instead.
            if (best.isEmpty())
                break;
            areas.push_back (best);
        }
        if (areas.size() == monitors.size())
            return areas;
    }

    std::vector<juce::Rectangle<int>> areas;
    for (size_t i = 0; i < monitors.size(); ++i)
    {
        const auto monitor = monitors[i];
        auto area = monitor;
        for (const auto& s : reserved.struts)
        {
            // Up to the reserved rectangle's side that faces the middle of the screen.
            const auto r = reservedRectangle (s, reserved.screen);
            const int to = side (r, facing (s.edge));
            // Tested on the whole monitor, so the order of the struts doesn't matter. With
            // monitors at 0 to 1920 and 1920 to 3840, a left panel 60 wide on the second has a
            // strut 1980 wide. It would leave the first monitor nothing and is ignored there,
            // while the second starts at 1980.
            if (s.width > 0 && r.intersects (monitor) && ! cut (monitor, s.edge, to).isEmpty())
                area = cut (area, s.edge, to);
        }

        if (const auto& a = reserved.announced; a.has_value() && (monitors.size() == 1 || (int) i == primary))
        {
            for (const auto edge : kEdges)
            {
                // On one monitor the announced area bounds every edge; on the primary of several only
                // an edge it takes more off than the widest panel there, which the panels already tell.
                int widest = 0;
                for (const auto& s : reserved.struts)
                    if (s.edge == edge)
                        widest = juce::jmax (widest, s.width);
                // With the announced top at 30 and the widest top panel at 24, 30 is taken and the
                // primary's top moves to 30. With a panel of 30 the edge is left to the struts.
                const int taken = std::abs (side (reserved.screen, edge) - side (*a, edge));
                if (monitors.size() == 1 || taken > widest)
                    if (const auto bounded = cut (area, edge, side (*a, edge)); ! bounded.isEmpty())
                        area = bounded;
            }
        }
        // Cuts that each leave something can together leave nothing; the whole monitor then stands
        // in, so there is one entry for each monitor.
        areas.push_back (area.isEmpty() ? monitor : area);
    }
    return areas;
}

} // namespace nib::ui
