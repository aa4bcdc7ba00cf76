#pragma once

// The editor's colours as its look defines them, typed in by hand. Pixel checks compare with these
// and never with the code's own constants (nib::ui::col), so a colour changed in the code by mistake
// fails a test instead of moving its expectation along with it.

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace palette
{

inline const juce::Colour background  { 0xff0a0c11 };
inline const juce::Colour panel       { 0xff13161e };
inline const juce::Colour panelDeep   { 0xff0d1016 };
inline const juce::Colour cell        { 0xff181c26 };
inline const juce::Colour cellAlt     { 0xff1d222d };
inline const juce::Colour border      { 0xff232937 };
inline const juce::Colour borderLight { 0xff343d50 };
inline const juce::Colour text        { 0xffeceff5 };
inline const juce::Colour label       { 0xff8f99ab };
inline const juce::Colour dim         { 0xff586276 };
inline const juce::Colour slice       { 0xffff6f61 };
inline const juce::Colour paint       { 0xff45d0ff };
inline const juce::Colour master      { 0xffd6dbe6 };
inline const juce::Colour macro       { 0xffffc857 };
inline const juce::Colour good        { 0xff3ddc97 };
inline const juce::Colour warn        { 0xffff5566 };

// SLICE tracks ORDER, LOOP, SHAPE, FILTER, FX A, FX B.
inline constexpr std::array<juce::uint32, 6> kTracks { 0xffffc857, 0xffff6f61, 0xffb7e36a,
                                                       0xff3fdcc0, 0xff55a8ff, 0xffab8cff };

// PAINT lanes STUTTER .. SPACE, red through violet.
inline constexpr std::array<juce::uint32, 16> kLanes {
    0xffff6f61, 0xffff8a5c, 0xffffa552, 0xffffbf55, 0xfff2d65c, 0xffcfe066, 0xffa6e06e, 0xff76dd86,
    0xff4fd9a6, 0xff3fd6c4, 0xff3fcadf, 0xff4db6f5, 0xff66a0ff, 0xff8590ff, 0xffa586fb, 0xffc37ff0
};

inline juce::Colour track (int t) { return juce::Colour (kTracks.at ((size_t) t)); }
inline juce::Colour lane (int i) { return juce::Colour (kLanes.at ((size_t) i)); }

// The one gradient that is not drawn from the palette: the knob's face, top to bottom.
inline const juce::Colour knobFaceTop    { 0xff2b3242 };
inline const juce::Colour knobFaceBottom { 0xff171b24 };

// Brightened by a: each channel v becomes 255 - (255 - v) / (1 + a); darkened: v / (1 + a); both
// truncated, alpha kept.
inline juce::Colour brightened (juce::Colour c, double a)
{
    const auto ch = [a] (juce::uint8 v) { return (juce::uint8) (255.0 - (255.0 - v) / (1.0 + a)); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

inline juce::Colour darkened (juce::Colour c, double a)
{
    const auto ch = [a] (juce::uint8 v) { return (juce::uint8) (v / (1.0 + a)); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

// The fixed variants, worked out by hand from the rule above (a float rendering of the same rule may
// land one step lower where the exact result is whole: compare them with a tolerance).
inline const juce::Colour panelTop       { 0xff191c24 };  // panel brightened by 0.03: panels' top edge
inline const juce::Colour panelBottom    { 0xff10131a };  // panel darkened by 0.12: panels' bottom edge
inline const juce::Colour tabSelected    { 0xff1e2128 };  // panel brightened by 0.05
inline const juce::Colour chipHot        { 0xff2d323c };  // cellAlt brightened by 0.08: unlit chip under the mouse
inline const juce::Colour knobOutlineHot { 0xff5c6373 };  // borderLight brightened by 0.25
inline const juce::Colour knobValueText  { 0xffa5adbb };  // label brightened by 0.25
inline const juce::Colour trackSelected  { 0xff232630 };  // cell brightened by 0.05: selected SLICE track header
inline const juce::Colour laneSelected   { 0xff252832 };  // cell brightened by 0.06: selected PAINT lane header
inline const juce::Colour stageDropAt    { 0xff313640 };  // cellAlt brightened by 0.1: stage box under a drag

} // namespace palette
