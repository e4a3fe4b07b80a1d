// Colours of the organizer's cards and thumbnail placeholders, by theme role ("card",
// "card_hover", "card_sel", "card_border", "card_border_hover", "card_border_sel", "card_num",
// "card_num_sel", "thumb_bg", "thumb_border").
//
// GUI thread only. The painting code reads a colour each time it paints, so a theme switch
// shows at the next repaint. By default the colours are the current theme's (theme::role_color);
// a different lookup can be installed (tests, previews).
#pragma once

#include <QColor>
#include <QString>
#include <functional>

namespace organizer_colours {

// role -> colour text ("#rrggbb"); an unknown role may return an empty string.
using Lookup = std::function<QString(const QString& role)>;

// Installs a lookup; an empty function goes back to the current theme's colours.
void set_lookup(Lookup lookup);

// The colour of `role` now. Never throws; an unknown or invalid colour gives mid grey.
QColor colour(const QString& role);

} // namespace organizer_colours
