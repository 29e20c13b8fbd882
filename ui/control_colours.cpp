/*
 * Decides how one control is painted by checking its id against each of the dialog's id lists. A
 * list with a null pointer never matches, so a missing list simply leaves its part of the paint
 * unset.
 */
#include "ui/control_colours.h"

namespace ui {

bool IdList::Contains(int id) const {
    if (ids == nullptr) return false;
    for (int i = 0; i < count; ++i)
        if (ids[i] == id) return true;
    return false;
}

ControlPaint ResolveControlPaint(int id, const ColourLists& lists) {
    ControlPaint paint;
    paint.transparent = lists.transparent.Contains(id);
    const struct {
        const IdList& list;
        uint32_t colour;
    } textRules[] = {{lists.green, kGreenText},
                     {lists.blue, kBlueText},
                     {lists.white, kWhiteText},
                     {lists.cream, kCreamText}};
    // Every text list is checked with no early exit, so an id found in several lists ends with the
    // colour of the last one: green plus cream gives cream.
    for (const auto& rule : textRules) {
        if (rule.list.Contains(id)) {
            paint.hasTextColour = true;
            paint.textColour = rule.colour;
        }
    }
    paint.black = lists.black.Contains(id);
    return paint;
}

}  // namespace ui
