// The question of printing, replaceable by tests: the system's print dialog on `printer`
// (printer, copies, range) for a document of `page_count` pages, offering the selected pages
// when `has_selection`. Answers whether to print (the printer then holds the choices).
#pragma once

#include <functional>

class QPrinter;
class QWidget;

struct PrintingDialogs {
  // The system's dialog.
  PrintingDialogs();

  std::function<bool(QWidget*, QPrinter& printer, int page_count, bool has_selection)> print;
};
