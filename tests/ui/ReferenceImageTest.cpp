// Both pages of the editor at 100 % with a busy factory preset, stopped and playing, compared with
// pictures checked in under tests/ui/reference. The playing state is written into the engine's
// display fields by hand, so each render is the same on every run.
//
// A deliberate change of the look regenerates the pictures (and is committed with them, saying why):
//   cd build/release && FRAYLOOM_UPDATE_REFERENCES=1 xvfb-run -a ./tests/frayloom_tests --gtest_filter='ReferenceImages.*'

#include "ui/Look.h"
#include "ui/UiKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

const char* const kPreset = "Everything At Once";

// Renders are the same to the bit from run to run and between the Release and the sanitizer build at
// -O1. The margin is for a rounding step in an anti-aliased edge where the maths library picks another
// code path on another processor: a channel may differ by this much ...
constexpr int kChannelTolerance = 3;
// ... and this many of the 1 024 000 pixels by more. A moved caption or a recoloured tag differs in
// hundreds of pixels, a track colour in thousands.
constexpr int kDifferingPixelBudget = 24;

juce::File referenceFolder()
{
    return juce::File (FRAYLOOM_UI_REFERENCE_DIR);
}

// Next to the test binary, in the build tree.
juce::File failureFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("ui-reference-failures");
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

// Pattern 7 of the preset: 23 SLICE cells on four tracks, one of them modulated; two long PAINT
// blocks on modulated lanes.
constexpr int kSlicePattern = 6, kPaintPattern = 6;

// A selection that fills the inspectors: the first modulated head cell (else the first cell), and
// the first block of the first modulated lane (else of the first painted lane).
void select (nib::ui::Ui& ui, const nib::Bank& bank)
{
    const auto& slice = bank.slice[(size_t) kSlicePattern];
    bool found = false;
    for (const bool modulated : { true, false })
        for (int t = 0; t < nib::kNumTracks && ! found; ++t)
            for (int s = 0; s < slice.steps && ! found; ++s)
            {
                const auto& c = slice.cell[(size_t) t][(size_t) s];
                const bool anyMod = std::any_of (std::begin (c.modSource), std::end (c.modSource), [] (auto m) { return m != 0; });
                if (c.type != 0 && c.type != nib::kTie && (anyMod || ! modulated))
                {
                    ui.selTrack = t;
                    ui.selStep = s;
                    found = true;
                }
            }

    const auto& paint = bank.paint[(size_t) kPaintPattern];
    found = false;
    for (const bool modulated : { true, false })
        for (int i = 0; i < nib::kNumLanes && ! found; ++i)
        {
            const auto& lane = paint.lane[(size_t) i];
            if (lane.on != 0 && (lane.mod[0].src != 0 || lane.mod[1].src != 0 || ! modulated))
            {
                ui.selLane = i;
                ui.selBlock = 0;
                while (((lane.on >> ui.selBlock) & 1u) == 0)
                    ++ui.selBlock;
                found = true;
            }
        }
}

// What the audio thread would publish while both machines play: steps, running tracks and lanes,
// modulated values, the input peaks of every step, the replay position and the output peaks.
void writePlaying (nib::Processor& p)
{
    uitest::DisplayState d;
    d.slicePattern = kSlicePattern;
    d.paintPattern = kPaintPattern;
    d.sliceStep = 5;
    d.paintStep = 9;
    d.sliceActive = 0x2d;
    d.paintActive = 0xb5a7;
    d.loopPos = 3.5f;
    uitest::writeDisplay (p, d);

    auto& slice = p.engine->slice;
    auto& paint = p.engine->paint;
    for (int s = 0; s < nib::kMaxSteps; ++s)
        for (int b = 0; b < 8; ++b)
            slice.stepPeaks[s][b] = 0.5f + 0.45f * (float) std::sin (0.7 * s + 0.9 * b) * (s % 4 == 0 ? 1.0f : 0.4f);
    for (int t = 0; t < nib::kNumTracks; ++t)
        for (int k = 0; k < 6; ++k)
            slice.liveValues[t][k] = 0.15f + 0.12f * (float) k;
    for (int i = 0; i < nib::kNumLanes; ++i)
        for (int k = 0; k < 6; ++k)
            paint.liveValues[i][k] = 0.2f + 0.1f * (float) k;
    p.outPeak[0] = 0.7f;
    p.outPeak[1] = 1.2f;
}

void writeStopped (nib::Processor& p)
{
    uitest::DisplayState d;
    d.slicePattern = kSlicePattern;
    d.paintPattern = kPaintPattern;
    uitest::writeDisplay (p, d);
}

juce::Image render (int page, bool playing)
{
    uitest::EditorFixture f;
    auto& pm = f.p().presetManager;
    int index = -1;
    for (int i = 0; i < (int) pm.presets.size(); ++i)
        if (pm.presets[(size_t) i].name == kPreset)
            index = i;
    if (index < 0 || ! pm.load (index))
        return {};

    auto& editor = f.open();
    f.content().setPage (page);
    playing ? writePlaying (f.p()) : writeStopped (f.p());
    f.content().refresh();
    select (f.content().ui, f.p().store.bank);
    f.content().refresh();
    return uitest::snapshot (editor);
}

struct Comparison
{
    int differing = 0;
    int largest = 0;    // the largest channel difference
    juce::Image diff;   // the reference dimmed, differing pixels in red
};

Comparison compare (const juce::Image& rendered, const juce::Image& reference)
{
    Comparison c;
    c.diff = juce::Image (juce::Image::RGB, reference.getWidth(), reference.getHeight(), true);
    for (int y = 0; y < reference.getHeight(); ++y)
        for (int x = 0; x < reference.getWidth(); ++x)
        {
            const auto a = rendered.getPixelAt (x, y), b = reference.getPixelAt (x, y);
            const int d = std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                                      std::abs ((int) a.getBlue() - (int) b.getBlue()), std::abs ((int) a.getAlpha() - (int) b.getAlpha()) });
            c.largest = std::max (c.largest, d);
            const bool differs = d > kChannelTolerance;
            c.differing += differs ? 1 : 0;
            const auto grey = (juce::uint8) (b.getPerceivedBrightness() * 80.0f);
            c.diff.setPixelAt (x, y, differs ? juce::Colour ((juce::uint8) 255, (juce::uint8) std::min (255, d), (juce::uint8) 0)
                                             : juce::Colour (grey, grey, grey));
        }
    return c;
}

void checkAgainstReference (int page, bool playing)
{
    if (nib::ui::usesSystemTypeface())
        GTEST_SKIP() << "the references are drawn with the embedded typeface; this system has its own";

    const juce::String name = juce::String ("editor-") + (page == 0 ? "slice" : "paint") + (playing ? "-playing" : "-stopped");
    const auto image = render (page, playing);
    ASSERT_TRUE (image.isValid()) << "no factory preset \"" << kPreset << "\"";
    ASSERT_EQ (image.getWidth(), 1280);
    ASSERT_EQ (image.getHeight(), 800);

    const auto referenceFile = referenceFolder().getChildFile (name + ".png");
    if (juce::SystemStats::getEnvironmentVariable ("FRAYLOOM_UPDATE_REFERENCES", {}).isNotEmpty())
    {
        ASSERT_TRUE (writePng (image, referenceFile)) << "cannot write " << referenceFile.getFullPathName();
        std::printf ("wrote %s\n", referenceFile.getFullPathName().toRawUTF8());
        return;
    }

    const auto reference = juce::ImageFileFormat::loadFrom (referenceFile);
    ASSERT_TRUE (reference.isValid()) << "no reference " << referenceFile.getFullPathName()
                                      << " (FRAYLOOM_UPDATE_REFERENCES=1 writes it)";
    ASSERT_EQ (reference.getBounds(), image.getBounds());

    // Pictures of an earlier failure would mislead once the check passes.
    const auto renderFile = failureFolder().getChildFile (name + "-render.png");
    const auto diffFile = failureFolder().getChildFile (name + "-diff.png");
    renderFile.deleteFile();
    diffFile.deleteFile();

    const auto c = compare (image, reference);
    if (c.differing > kDifferingPixelBudget)
    {
        writePng (image, renderFile);
        writePng (c.diff, diffFile);
        ADD_FAILURE() << c.differing << " pixels differ from " << referenceFile.getFullPathName() << " by more than "
                      << kChannelTolerance << " (budget " << kDifferingPixelBudget << "; largest difference " << c.largest
                      << ").\n  render: " << renderFile.getFullPathName() << "\n  difference (red): " << diffFile.getFullPathName()
                      << "\n  A deliberate change of the look: FRAYLOOM_UPDATE_REFERENCES=1 regenerates the references.";
    }
}

} // namespace

TEST (ReferenceImages, SliceStopped) { checkAgainstReference (0, false); }
TEST (ReferenceImages, SlicePlaying) { checkAgainstReference (0, true); }
TEST (ReferenceImages, PaintStopped) { checkAgainstReference (1, false); }
TEST (ReferenceImages, PaintPlaying) { checkAgainstReference (1, true); }
