// The questions of the redaction, replaceable by tests.
#pragma once

#include "core/redaction/redact.h"
#include "core/redaction/search_marks.h"

#include <QList>
#include <functional>
#include <optional>

class QWidget;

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
};
