#pragma once

// PAINT lanes written and read as pictures, one character per step from step 0: '.' unpainted,
// '#' painted with a start bit, '=' painted without one.

#include "model/Records.h"

#include <string>

namespace kit
{

inline nib::Lane lane (const std::string& picture)
{
    nib::Lane l;
    for (size_t s = 0; s < picture.size() && s < 32; ++s)
    {
        if (picture[s] != '.')
            l.on |= 1u << s;
        if (picture[s] == '#')
            l.start |= 1u << s;
    }
    return l;
}

// The picture of the first n steps of a lane.
inline std::string picture (const nib::Lane& l, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += ((l.on >> i) & 1u) == 0 ? '.' : ((l.start >> i) & 1u) != 0 ? '#' : '=';
    return s;
}

} // namespace kit
