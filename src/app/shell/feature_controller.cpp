/*
 * Builds the actions of the features and keeps what the window must know about each as dynamic
 * properties on the QAction itself. A command is made once, with its properties, shortcut and
 * tooltip; the query functions later read those properties back, and apply_enabled uses them to
 * switch the tooltip when a command's availability changes. No separate table exists, so an action
 * made elsewhere simply reads as no command.
 */
#include "app/shell/feature_controller.h"

#include "core/i18n/i18n.h"
#include "ui/theme/theme.h"

#include <QAction>

namespace {

// Dynamic properties on every command: whether it needs an open document, whether its feature
// is still missing from the build, how its tooltip is made, and the editor tool it chooses.
constexpr const char* NEEDS_DOC = "morvena_doc";
constexpr const char* PENDING = "morvena_pending";
constexpr const char* TIP_WITH_KEY = "morvena_tip_with_key";
// Set while the action's tooltip says that its feature is not available yet.
constexpr const char* PENDING_TIP = "morvena_pending_tip";
constexpr const char* TOOL = "morvena_tool";

} // namespace

FeatureController::FeatureController(DocumentHost& host, QObject* parent)
    : QObject(parent), host_(host) {}

QAction* FeatureController::command(const QString& text, const QString& kind,
                                    const QKeySequence& key, const QString& label,
                                    std::function<void()> handler, bool needs_doc, bool checkable) {
  return feature_actions::make(this, text, kind, key, label, std::move(handler), needs_doc,
                               checkable);
}

namespace feature_actions {

QAction* make(QObject* owner, const QString& text, const QString& kind, const QKeySequence& key,
              const QString& label, std::function<void()> handler, bool needs_doc, bool checkable) {
  auto* a = new QAction(text, owner);
  // Icon and label are skipped when empty, so QAction's own defaults stay; iconText() then derives
  // from the text.
  if (!kind.isEmpty())
    theme::mark_icon(a, kind);
  set_shortcut_and_tip(a, text, key);
  a->setCheckable(checkable);
  if (!label.isEmpty())
    a->setIconText(label);
  a->setProperty(NEEDS_DOC, needs_doc);
  a->setProperty(PENDING, !handler);
  // `owner` is the connection's context: the handler is never called after the owner is destroyed.
  if (handler)
    QObject::connect(a, &QAction::triggered, owner, [handler] { handler(); });
  return a;
}

bool pending(const QAction* a) { return a && a->property(PENDING).toBool(); }

// Tests that the property exists, not its value: a command made with needs_doc false still counts
// as one.
bool is_command(const QAction* a) { return a && a->property(NEEDS_DOC).isValid(); }

bool needs_doc(const QAction* a) { return a && a->property(NEEDS_DOC).toBool(); }

QString tool_of(const QAction* a) { return a ? a->property(TOOL).toString() : QString(); }

void set_tool(QAction* a, const QString& tool) { a->setProperty(TOOL, tool); }

// `enabled` is applied as given even to a pending command, so the caller must pass false for it.
void apply_enabled(QAction* a, bool enabled, bool is_pending) {
  a->setEnabled(enabled);
  if (is_pending) {
    a->setToolTip(fill(::tr("{} — non ancora disponibile"), {a->iconText()}));
    a->setProperty(PENDING_TIP, true);
  } else if (a->property(PENDING_TIP).toBool()) {
    // Rebuilt from the current text and shortcut, and only after a pending tip, so other tooltips
    // are left alone.
    a->setToolTip(tip_has_key(a) ? tip_with_key(a->text(), a->shortcut()) : a->text());
    a->setProperty(PENDING_TIP, false);
  }
}

QString tip_with_key(const QString& text, const QKeySequence& key) {
  return text + QStringLiteral("  (") + key.toString(QKeySequence::NativeText) +
         QStringLiteral(")");
}

bool tip_has_key(const QAction* a) { return a->property(TIP_WITH_KEY).toBool(); }

void set_shortcut_and_tip(QAction* a, const QString& text, const QKeySequence& key) {
  // An earlier shortcut and its tooltip therefore survive a call with an empty key.
  if (key.isEmpty())
    return;
  a->setShortcut(key);
  a->setToolTip(tip_with_key(text, key));
  a->setProperty(TIP_WITH_KEY, true);
}

} // namespace feature_actions
