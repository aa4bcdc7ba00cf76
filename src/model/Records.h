#pragma once

// The pattern records: plain fixed-size data, copied and compared whole.
// Every stored parameter value is normalised 0..1; its meaning comes from the catalogue (Catalogue.h).

#include <array>
#include <cstddef>
#include <cstdint>

namespace nib
{

inline constexpr int kNumTracks = 6;       // SLICE tracks
inline constexpr int kNumStages = 5;       // SLICE stages
inline constexpr int kNumLanes = 16;       // PAINT lanes
inline constexpr int kMaxSteps = 32;
inline constexpr int kNumPatterns = 16;    // per machine
inline constexpr int kNumUserSteps = 4;    // per SLICE track
inline constexpr int kNumValues = 6;       // per cell and per lane
inline constexpr int kNumLaneMods = 2;

inline constexpr uint8_t kTie = 255;       // Cell::type of a step that continues the cell before

namespace detail
{
    template <typename T>
    constexpr std::array<T, 32> filled32 (T x) noexcept
    {
        std::array<T, 32> a {};
        for (auto& e : a)
            e = x;
        return a;
    }
}

//==============================================================================
// One SLICE step.
struct Cell
{
    uint8_t type = 0;        // 0 empty, 1..n-1 a cell type of the track, 255 tie
    uint8_t chance = 100;    // [per cent] 0..100
    uint8_t cond = 0;        // trig condition 0..11, conditionName
    std::array<float, 6> value { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f };  // [normalised]; the sixth is every type's Mix
    std::array<uint8_t, 6> modSource {};  // 0..26, cellModName
    std::array<float, 6> modDepth {};     // -1..1
};

// One SLICE pattern.
struct SlicePattern
{
    int32_t steps = 16;      // 1..32
    int32_t rate = 4;        // 0..6, rateName / rateBeats
    float swing = 0.0f;      // 0..1
    std::array<uint8_t, 5> order { 0, 1, 2, 3, 4 };  // stage numbers, first to last
    std::array<std::array<Cell, 32>, 6> cell {};     // cell[track][step]
};

// One modulator of a PAINT lane.
struct LaneMod
{
    static constexpr uint8_t retrigger = 1;  // flags bit 0: the cycle restarts with each block
    static constexpr uint8_t absolute = 2;   // flags bit 1: pull toward the source instead of adding

    uint8_t src = 0;         // 0..18, laneModName
    uint8_t dst = 0;         // lane value 0..5
    uint8_t rate = 4;        // 0..7, modRateName / modRateBeats
    uint8_t flags = 0;       // retrigger | absolute
    float depth = 0.5f;      // -1..1
    std::array<float, 32> v {};  // per-step values 0..1 (0.5 in a bank)
};

// One PAINT lane; lane i of a pattern always carries effect i of the lane catalogue.
struct Lane
{
    uint32_t on = 0;         // bit s: step s painted
    uint32_t start = 0;      // bit s: a block begins at s (subset of on)
    uint8_t steps = 0;       // own length 0..32; 0 follows the pattern
    std::array<uint8_t, 32> chance = detail::filled32<uint8_t> (100);  // counts at a block's first step only
    std::array<uint8_t, 32> cond {};                         // likewise
    std::array<float, 6> value {};                           // [normalised] (the catalogue defaults in a bank)
    std::array<LaneMod, 2> mod {};
};

// One PAINT pattern. Default construction gives the plain default (lane values 0, step values 0);
// every pattern in a bank is set by resetPattern instead.
struct PaintPattern
{
    int32_t steps = 16;
    int32_t rate = 4;
    float swing = 0.0f;
    std::array<uint8_t, 16> order { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };  // lane in each row
    std::array<Lane, 16> lane {};

    PaintPattern() = default;
};

// Overwrites every field with the bank default: catalogue defaults as lane values, step values 0.5.
void resetPattern (PaintPattern& p) noexcept;

// The whole pattern set; saved, loaded, undone and replaced as one value.
struct Bank
{
    std::array<SlicePattern, 16> slice {};
    std::array<PaintPattern, 16> paint {};
    std::array<std::array<Cell, 4>, 6> user {};  // user[track][slot]; never ties
    uint32_t sliceLock = 0;  // bit t: the whole-pattern dice leave SLICE track t alone
    uint32_t paintLock = 0;  // bit i: likewise PAINT lane i (by lane number)

    Bank() noexcept;
    void clear() noexcept;
};

//==============================================================================
// Equality: every field, floats by bit pattern (0 and -0 differ, a NaN equals the same NaN).

bool operator== (const Cell&, const Cell&) noexcept;
bool operator== (const SlicePattern&, const SlicePattern&) noexcept;
bool operator== (const LaneMod&, const LaneMod&) noexcept;
bool operator== (const Lane&, const Lane&) noexcept;
bool operator== (const PaintPattern&, const PaintPattern&) noexcept;
bool operator== (const Bank&, const Bank&) noexcept;

inline bool operator!= (const Cell& a, const Cell& b) noexcept                 { return ! (a == b); }
inline bool operator!= (const SlicePattern& a, const SlicePattern& b) noexcept { return ! (a == b); }
inline bool operator!= (const LaneMod& a, const LaneMod& b) noexcept           { return ! (a == b); }
inline bool operator!= (const Lane& a, const Lane& b) noexcept                 { return ! (a == b); }
inline bool operator!= (const PaintPattern& a, const PaintPattern& b) noexcept { return ! (a == b); }
inline bool operator!= (const Bank& a, const Bank& b) noexcept                 { return ! (a == b); }

//==============================================================================
// Names and beats of the records' small enumerations. No index ever reads outside its table.

namespace detail
{
    inline constexpr std::array<const char*, 6> kTrackNames { "ORDER", "LOOP", "SHAPE", "FILTER", "FX A", "FX B" };
    inline constexpr std::array<const char*, 5> kStageNames { "TIME", "SHAPE", "FILTER", "FX A", "FX B" };
    inline constexpr std::array<const char*, 12> kConditionNames { "Always", "1:2", "2:2", "1:3", "2:3", "3:3",
                                                                   "1:4", "2:4", "3:4", "4:4", "First", "Not First" };
    inline constexpr std::array<const char*, 27> kCellModNames {
        "Off", "Up", "Down", "Tri", "Peak", "Slope Up", "Slope Down", "Short", "Arc", "Sine", "Sine x2", "Sine x4",
        "Square x2", "Square x4", "Saw x2", "Saw x4", "Stairs 2", "Stairs 3", "Stairs 4", "Triplet", "Random",
        "Random x4", "Follow", "Macro 1", "Macro 2", "Macro 3", "Macro 4" };
    inline constexpr std::array<const char*, 19> kLaneModNames {
        "Off", "Steps", "Smooth Steps", "Sine", "Tri", "Square", "Saw Up", "Saw Down", "Pulse Train", "Random",
        "Random Glide", "Follow", "Block Up", "Block Down", "Block Arc", "Macro 1", "Macro 2", "Macro 3", "Macro 4" };
    inline constexpr std::array<const char*, 7> kRateNames { "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32" };
    inline constexpr std::array<double, 7> kRateBeats { 1.0, 2.0 / 3.0, 1.0 / 2.0, 1.0 / 3.0, 1.0 / 4.0, 1.0 / 6.0, 1.0 / 8.0 };
    inline constexpr std::array<const char*, 8> kModRateNames { "1/16", "1/8", "1/4", "1/2", "1 Bar", "2 Bars", "4 Bars", "8 Bars" };
    inline constexpr std::array<double, 8> kModRateBeats { 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0 };

    template <typename T, std::size_t N>
    constexpr T orFirst (const std::array<T, N>& t, int i) noexcept { return t[(i >= 0 && (std::size_t) i < N) ? (std::size_t) i : 0]; }

    template <typename T, std::size_t N>
    constexpr T clamped (const std::array<T, N>& t, int i) noexcept { return t[i < 0 ? 0 : (std::size_t) i >= N ? N - 1 : (std::size_t) i]; }
}

// An index outside the table gives entry 0.
inline const char* sliceTrackName (int i) noexcept { return detail::orFirst (detail::kTrackNames, i); }
inline const char* sliceStageName (int i) noexcept { return detail::orFirst (detail::kStageNames, i); }
inline const char* conditionName (int i) noexcept  { return detail::orFirst (detail::kConditionNames, i); }
inline const char* cellModName (int i) noexcept    { return detail::orFirst (detail::kCellModNames, i); }
inline const char* laneModName (int i) noexcept    { return detail::orFirst (detail::kLaneModNames, i); }

// The index is clamped to the table.
inline const char* rateName (int i) noexcept    { return detail::clamped (detail::kRateNames, i); }
inline double rateBeats (int i) noexcept        { return detail::clamped (detail::kRateBeats, i); }      // [quarter notes per step]
inline const char* modRateName (int i) noexcept { return detail::clamped (detail::kModRateNames, i); }
inline double modRateBeats (int i) noexcept     { return detail::clamped (detail::kModRateBeats, i); }   // [quarter notes per cycle]

} // namespace nib
