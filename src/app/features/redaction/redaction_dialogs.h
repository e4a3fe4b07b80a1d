// The questions of the redaction, replaceable by tests.
#pragma once

#include "core/redaction/redact.h"
#include "core/redaction/search_marks.h"

#include <QList>
#include <functional>
#include <optional>

class QWidget;

// What to do with marks not yet applied when the work is about to leave the program.
enum class UnappliedMarks { Apply, OutputWithout, Cancel };

struct RedactionDialogs {
  // The system's dialogs.
  RedactionDialogs();

  // "Segna da una ricerca": what to look for (a term, an expression or a ready pattern), or
  // nothing when the user cancels.
  std::function<std::optional<QList<redaction::SearchRule>>(QWidget*)> search;
  // "Applica la redazione": the marks listed page by page, with the warning that the removal
  // cannot be taken back once the document is exported; the options chosen, or nothing when
  // the user cancels.
  std::function<std::optional<redaction::Options>(QWidget*, const QList<redaction::Mark>& marks)>
      confirm_apply;
  // Before an export or a print while `marks` areas are marked but not applied: says that such
  // a mark hides nothing (what lies under it stays in the file) and asks whether to apply the
  // redaction first, to go on without it, or to stop.
  std::function<UnappliedMarks(QWidget*, int marks)> before_output;
};
