// One row of a dialog's control layout table, in client coordinates at design scale.
#pragma once

#include <cstdint>

struct ControlPlacement {
    int32_t id;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};
static_assert(sizeof(ControlPlacement) == 20, "five 32-bit integers, as the tables are written");
