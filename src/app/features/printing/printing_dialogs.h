// The question of printing, replaceable by tests: the system's print dialog on `printer`
// (printer, copies, range) for a document of `page_count` pages, offering the selected pages
// when `has_selection`, with the page scaling ("Adattamento alla pagina") on a tab of its own
// where the system's dialog takes one (Qt's own dialog; the native dialog of Windows shows no
// extra tab, and the default, shrinking oversized pages, applies). Answers the scaling to print
// with (the printer then holds the other choices), or nothing when cancelled.
#pragma once

#include "ui/print/print_pages.h"

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

struct PrintingDialogs {
  // The system's dialog.
  PrintingDialogs();

  std::function<std::optional<PrintScaling>(QWidget*, QPrinter& printer, int page_count,
                                            bool has_selection)>
      print;
};
