// Where the main window opens: a size that fits the screen it opens on, and a stored
// geometry brought back onto a screen that still exists. Pure functions over rectangles, so
// that any arrangement of screens can be checked without them.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

// The window's size when nothing is stored.
inline constexpr QSize PREFERRED_WINDOW_SIZE(1280, 860);
// Room kept for the window manager's frame and title bar around the client area, which is
// not known before the window is first shown.
inline constexpr QMargins WINDOW_FRAME_ALLOWANCE(8, 32, 8, 8);

// The first start's client geometry: PREFERRED_WINDOW_SIZE, shrunk so that it and the frame
// allowance fit `available` (a screen's available geometry), centred in it.
QRect first_start_geometry(const QRect& available);

// A stored client geometry brought onto a visible screen: the screen among `screens`
// (available geometries) that holds most of it, or `primary` when none does, at least a
// part of it. It is shrunk to fit that screen with the frame allowance and moved inside it;
// a geometry that already fits stays as it is. An empty list of screens leaves it alone.
QRect clamp_to_screens(const QRect& stored, const QList<QRect>& screens, const QRect& primary);
