// How a skinned dialog paints one control: transparency, text colour and a black background, each
// chosen by lists of control ids that the derived dialog supplies.
#pragma once

#include <cstdint>

namespace ui {

// Control ids, not owned. A list with a null pointer is absent; a non-null list may be empty.
struct IdList {
    const int* ids = nullptr;
    int count = 0;

    IdList() = default;
    IdList(const int* first, int n) : ids(first), count(n) {}
    template <int N>
    IdList(const int (&array)[N]) : ids(array), count(N) {}

    bool IsSet() const { return ids != nullptr; }
    bool Contains(int id) const;
};

// Colours as the platform stores them: 0x00BBGGRR.
constexpr uint32_t Rgb(int r, int g, int b) {
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b) << 16;
}
constexpr uint32_t kGreenText = Rgb(0, 255, 0);
constexpr uint32_t kBlueText = Rgb(0, 0, 255);
constexpr uint32_t kWhiteText = Rgb(255, 255, 255);
constexpr uint32_t kCreamText = Rgb(243, 226, 165);

struct ColourLists {
    IdList transparent;
    IdList green;
    IdList blue;
    IdList white;
    IdList cream;
    IdList black;
};

// What to do for one control, applied in this order: transparency, text colour, black.
struct ControlPaint {
    bool transparent = false;
    bool hasTextColour = false;
    uint32_t textColour = 0;
    bool black = false;  // black background and the black stock brush, returned at once
};

// The text lists are checked green, blue, white, cream: a later match overrides an earlier one.
ControlPaint ResolveControlPaint(int id, const ColourLists& lists);

}  // namespace ui
