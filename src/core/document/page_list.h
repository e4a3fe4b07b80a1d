// Page lists as users write them: "4,1,2-3" (1-based, in the order given, ranges with a dash,
// blanks around the numbers allowed). Pure functions, any thread.
#pragma once

#include <QList>
#include <QString>

// The list as 0-based indices in the given order. Throws MorvenaError (a message meant for the
// user, in the interface language) when it is malformed or a page lies outside 1 … page_count.
QList<int> parse_page_list(const QString& text, int page_count);

// "pagina {} fuori intervallo (il documento ha {} pagine)" for a 1-based page outside the
// document, in the interface language.
QString page_out_of_range(int page, int page_count);
