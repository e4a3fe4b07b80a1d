/*
 * Turns the zoom and page commands into calls on the view in front: the thumbnail grid when the
 * organizer shows, the editor's page otherwise. The constructor creates the actions first, because
 * the bar's buttons are built from them, then restores the continuous setting and connects the
 * page field. Page numbers travel both ways between editor and field, and the field's signals are
 * blocked on the way back so that the two don't drive each other.
 */
#include "app/features/navigation/navigation_controller.h"

#include "ui/editor/editor.h"
#include "ui/i18n/widget_translation.h"
#include "ui/organizer/organizer.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

NavigationController::NavigationController(DocumentHost& host, QObject* parent)
    : Controller(host, parent) {
  using K = QKeySequence;
  // The lambdas below refer to the editor itself and not to this local name, so they stay valid
  // after the constructor as long as the editor lives.
  EditorWidget& editor = host.editor();
  actions_.zoom_in = command(
      "Ingrandisci (anche Ctrl+rotellina)", "zoom_in", K("Ctrl+="), "Zoom +",
      [this] { zoom_step(+1); }, false);
  actions_.zoom_out = command(
      "Riduci (anche Ctrl+rotellina)", "zoom_out", K("Ctrl+-"), "Zoom −", [this] { zoom_step(-1); },
      false);
  // Ctrl+1, the usual key for the actual size, shows the organizer here: Ctrl+Shift+1 keeps
  // the digit, and avoids Ctrl+Alt (AltGr on many keyboards) and Ctrl+Shift+0 (taken by
  // Windows' input-language switch).
  actions_.zoom_actual = command(
      "Zoom 100% (dimensioni reali)", {}, K("Ctrl+Shift+1"), {}, [this] { zoom_actual_size(); },
      false);
  actions_.zoom_fit = command(
      "Adatta alla finestra / zoom normale", "fit", K("Ctrl+0"), "Adatta", [this] { zoom_fit(); },
      false);
  actions_.previous_page = command(
      "Pagina precedente (PgSu o freccia ←)", "prev", K(Qt::Key_PageUp), "Indietro",
      [&editor] { editor.goto_relative(-1); }, true);
  actions_.next_page = command(
      "Pagina successiva (PgGiù o freccia →)", "next", K(Qt::Key_PageDown), "Avanti",
      [&editor] { editor.goto_relative(+1); }, true);
  actions_.zoom_fit_width = command(
      "Adatta alla larghezza", {}, K("Ctrl+Shift+2"), {}, [this] { zoom_fit_width(); }, false);
  actions_.continuous = command(
      "Scorrimento continuo delle pagine", {}, {}, {},
      [this] { set_continuous(actions_.continuous->isChecked()); }, false, true);
  // Needs the actions above, and must come before the connection to page_spin, which is null until
  // the bar is built.
  build_bar();
  // Continuous scrolling is on until the user has chosen otherwise. The check mark and the editor
  // are set here directly, since set_continuous would also write the setting.
  const bool continuous = host.settings().value(QLatin1String(kContinuousSetting), true).toBool();
  actions_.continuous->setChecked(continuous);
  editor.set_continuous(continuous);
  connect(&editor, &EditorWidget::pageChanged, this, &NavigationController::on_page_changed);
  // The field counts from 1 and goto_page from 0: typing 3 calls goto_page(2). The focus then goes
  // back to the editor, so the next keys act on the page and not on the number.
  connect(bar_.page_spin, &QSpinBox::valueChanged, this, [&editor](int value) {
    editor.goto_page(value - 1);
    editor.setFocus();
  });
}

QList<MenuEntry> NavigationController::menu_entries() const {
  const auto& a = actions_;
  return {{MenuId::View, 10, 0, a.zoom_in},        {MenuId::View, 10, 1, a.zoom_out},
          {MenuId::View, 10, 2, a.zoom_fit},       {MenuId::View, 10, 3, a.zoom_actual},
          {MenuId::View, 20, 0, a.previous_page},  {MenuId::View, 20, 1, a.next_page},
          {MenuId::View, 10, 4, a.zoom_fit_width}, {MenuId::View, 20, 2, a.continuous}};
}

void NavigationController::build_bar() {
  auto* holder = new QWidget(host().window_widget());
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  // The default action gives each button its icon, tooltip and enabled state, so the bar follows
  // the actions without code of its own.
  auto icon_button = [holder](QAction* a) {
    auto* b = new QToolButton(holder);
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    return b;
  };
  row->addWidget(icon_button(actions_.zoom_out));
  row->addWidget(icon_button(actions_.zoom_in));
  row->addWidget(icon_button(actions_.zoom_fit));

  bar_.page_nav = new QWidget(holder);
  auto* nav = new QHBoxLayout(bar_.page_nav);
  nav->setContentsMargins(12, 0, 0, 0);
  nav->setSpacing(4);
  nav->addWidget(icon_button(actions_.previous_page));
  nav->addWidget(new QLabel("Pagina", bar_.page_nav));
  bar_.page_spin = new QSpinBox(bar_.page_nav);
  // Holds only page 1 until on_page_changed brings the real total.
  bar_.page_spin->setRange(1, 1);
  bar_.page_spin->setToolTip("Scrivi il numero di pagina e premi Invio");
  bar_.page_spin->setKeyboardTracking(false); // commit on Enter or on leaving the field
  nav->addWidget(bar_.page_spin);
  bar_.page_total = new QLabel("di –", bar_.page_nav);
  nav->addWidget(bar_.page_total);
  nav->addWidget(icon_button(actions_.next_page));
  row->addWidget(bar_.page_nav);
  bar_.zoom_and_pages = holder;
}

// Only the page field hides: the zoom buttons beside it act in both views.
void NavigationController::view_shown(int index) {
  bar_.page_nav->setVisible(index == DocumentHost::kEditor);
}

// The factors are reciprocal (1.25 × 0.8 = 1), so one step in and one step out give back the same
// zoom.
void NavigationController::zoom_step(int step) {
  if (host().current_view() == DocumentHost::kOrganizer)
    host().organizer().zoom_thumbs(step);
  else
    host().editor().zoom_by(step > 0 ? 1.25 : 0.8);
}

// Thumbnails have no page to fit, so in the organizer this, the actual size and the fit to width
// all reset the card size.
void NavigationController::zoom_fit() {
  if (host().current_view() == DocumentHost::kOrganizer)
    host().organizer().reset_zoom();
  else
    host().editor().fit_page();
}

void NavigationController::zoom_actual_size() {
  if (host().current_view() == DocumentHost::kOrganizer)
    host().organizer().reset_zoom();
  else
    host().editor().zoom_to(1.0);
}

void NavigationController::on_page_changed(int current, int total) {
  {
    // Without the block, setting the value would emit valueChanged, which calls goto_page and
    // takes the focus from wherever the user is.
    const QSignalBlocker block(bar_.page_spin);
    // The maximum goes first because the spin box clamps its value: with the old maximum at 3,
    // page 7 of 10 would show as 3. A total of 0 still leaves the valid range 1–1.
    bar_.page_spin->setMaximum(qMax(total, 1));
    bar_.page_spin->setValue(current);
  }
  set_keyed_text(bar_.page_total, "text", QStringLiteral(" di {} "), {QString::number(total)});
}

void NavigationController::zoom_fit_width() {
  if (host().current_view() == DocumentHost::kOrganizer)
    host().organizer().reset_zoom();
  else
    host().editor().fit_width();
}

void NavigationController::set_continuous(bool on) {
  host().settings().setValue(QLatin1String(kContinuousSetting), on);
  // Differs only when the call doesn't come from the action itself; the menu's check mark then has
  // to be brought into line.
  if (actions_.continuous->isChecked() != on)
    actions_.continuous->setChecked(on);
  host().editor().set_continuous(on);
}
