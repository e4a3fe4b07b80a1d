/*
 * Gives the application its look in two parts: a one-time setup of style and default font, and a
 * style sheet built from a template on each call. apply_style installs a Fusion-based proxy style
 * on the application, while qss only returns text and leaves installing it to the caller. Both
 * take the family from ui_font_family, so the default font and the sheet name the same one. The
 * sheet is not cached, so a change of colours shows up only in text fetched by a new call to qss.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyleFactory>

namespace theme {

namespace {

// Fusion everywhere, with one change: menus and buttons never underline their mnemonic
// letter (the mnemonics themselves keep working).
class NoMnemonicStyle : public QProxyStyle {
public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    // Zero means "do not underline"; other hints keep the base style's answer.
    if (hint == SH_UnderlineShortcut)
      return 0;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

// Dynamic property set on the application object by apply_style. The record lives and dies with
// that object, so a newly created application starts unmarked.
constexpr const char* STYLED_MARK = "morvena_styled";

// The style-sheet template: {role} is replaced by the role's colour, {font} by the family.
constexpr const char* QSS_TEMPLATE = R"QSS(
* { outline: none; }
QMainWindow, QDialog, QWidget {
  background: {bg};
  color: {fg};
  font-family: "{font}";
  font-size: 10pt;
}
QToolBar { background: {bg_alt}; border: none; padding: 4px; spacing: 3px; }
QToolBar::separator { background: {border}; width: 1px; margin: 5px 6px; }
QToolBar QLabel, QStatusBar QLabel, QStatusBar QWidget { background: transparent; }
QToolButton {
  background: transparent;
  border: 1px solid transparent;
  border-radius: 6px;
  padding: 5px;
  color: {fg};
}
QToolButton:hover { background: {bg_raised}; }
QToolButton:pressed, QToolButton:checked { background: {select}; border-color: {border_check}; }
QMenuBar { background: {bg_alt}; }
QMenuBar::item { padding: 5px 10px; background: transparent; }
QMenuBar::item:selected { background: {bg_raised}; border-radius: 4px; }
QMenu { background: {bg_alt}; border: 1px solid {border}; padding: 4px; }
QMenu::item { padding: 6px 28px 6px 16px; border-radius: 4px; }
QMenu::item:selected { background: {select}; }
QMenu::separator { height: 1px; background: {border}; margin: 4px 8px; }
QStatusBar { background: {bg_alt}; color: {fg_dim}; }
QListWidget { background: {bg}; border: none; }
QListWidget::item {
  background: {bg_alt};
  border: 1px solid {border};
  border-radius: 8px;
  margin: 6px;
  padding: 6px;
  color: {fg_dim};
}
QListWidget::item:selected { background: {select}; border-color: {border_focus}; color: {fg}; }
QListWidget::item:hover { border-color: {item_hover}; }
QListWidget#pageGrid::item, QListWidget#pageGrid::item:selected,
QListWidget#pageGrid::item:hover {
  background: transparent;
  border: none;
  margin: 0;
  padding: 0;
}
QGraphicsView { background: {canvas}; border: none; }
QScrollBar:vertical { background: {bg}; width: 12px; }
QScrollBar::handle:vertical {
  background: {bg_raised};
  border-radius: 5px;
  min-height: 30px;
  margin: 2px;
}
QScrollBar::handle:vertical:hover { background: {scroll_hover}; }
QScrollBar:horizontal { background: {bg}; height: 12px; }
QScrollBar::handle:horizontal {
  background: {bg_raised};
  border-radius: 5px;
  min-width: 30px;
  margin: 2px;
}
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QPushButton {
  background: {bg_raised};
  border: 1px solid {border};
  border-radius: 6px;
  padding: 6px 16px;
}
QPushButton:hover { background: {bg_hover}; }
QPushButton:default { background: {accent}; border-color: {accent}; color: white; }
QPushButton:default:hover { background: {accent_hover}; }
QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox {
  background: {field};
  border: 1px solid {border};
  border-radius: 5px;
  padding: 4px 8px;
  color: {fg};
}
QLineEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus {
  border-color: {border_focus};
}
QComboBox::drop-down { border: none; width: 22px; }
QComboBox QAbstractItemView {
  background: {bg_alt};
  border: 1px solid {border};
  selection-background-color: {select};
}
QLabel#hint { color: {fg_dim}; font-size: 12pt; }
QCheckBox::indicator {
  width: 16px;
  height: 16px;
  border: 1px solid {border};
  border-radius: 4px;
  background: {field};
}
QCheckBox::indicator:checked { background: {accent}; border-color: {accent}; }
QRadioButton::indicator {
  width: 14px;
  height: 14px;
  border: 1px solid {border};
  border-radius: 8px;
  background: {field};
}
QRadioButton::indicator:checked { background: {accent}; border-color: {accent}; }
QGroupBox { border: 1px solid {border}; border-radius: 6px; margin-top: 12px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; color: {fg_dim}; }
QToolTip { background: {bg_alt}; color: {fg}; border: 1px solid {border}; padding: 4px; }
QSplitter::handle { background: {border}; }
)QSS";

} // namespace

// The order of the list is the ranking: the platform's own families come first, then the common
// ones. The match ignores case but returns the list's spelling, so on Linux an installed set of
// "Arial" and "ubuntu" gives "Ubuntu".
QString ui_font_family_among(const QStringList& installed, const QString& fallback) {
  QStringList preferred;
#if defined(Q_OS_WIN)
  preferred << QStringLiteral("Segoe UI");
#elif defined(Q_OS_MACOS)
  preferred << QStringLiteral("SF Pro Text") << QStringLiteral("Helvetica Neue");
#endif
  preferred << QStringLiteral("Inter") << QStringLiteral("Noto Sans") << QStringLiteral("Ubuntu")
            << QStringLiteral("Cantarell") << QStringLiteral("DejaVu Sans")
            << QStringLiteral("Liberation Sans") << QStringLiteral("Arial");
  for (const QString& family : preferred)
    if (installed.contains(family, Qt::CaseInsensitive))
      return family;
  // Reached also when the installed list is empty; the fallback is returned without checking that
  // it is installed.
  return fallback;
}

// Needs a running GUI application, because the font database is queried on each call.
QString ui_font_family() {
  return ui_font_family_among(QFontDatabase::families(),
                              QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

// A null application is ignored, and repeated calls stop at the mark, so the style and font are
// set once per application object.
void apply_style(QApplication* app) {
  if (!app || app->property(STYLED_MARK).toBool())
    return;
  // The proxy takes ownership of the base style; QApplication takes ownership of the proxy.
  QStyle* base = QStyleFactory::create(QStringLiteral("Fusion"));
  // Without a base, the proxy wraps the platform's default style, and the mnemonic rule still
  // holds.
  QApplication::setStyle(base ? new NoMnemonicStyle(base) : new NoMnemonicStyle());
  app->setProperty(STYLED_MARK, true);
  // The same 10 points as in the style sheet; change both together.
  QFont font(ui_font_family());
  font.setPointSizeF(10.0);
  QApplication::setFont(font);
}

QString qss() {
  QString sheet = QString::fromUtf8(QSS_TEMPLATE);
  // This must come before the loop: "{font}" also fits the role pattern and would be looked up as
  // a colour.
  sheet.replace(QStringLiteral("{font}"), ui_font_family());
  // Only lower-case letters and underscores directly between braces match, so ordinary rule
  // blocks, which hold spaces and colons, are left alone.
  static const QRegularExpression role(QStringLiteral("\\{([a-z_]+)\\}"));
  QString out;
  out.reserve(sheet.size());
  // End of the last placeholder handled. In "color: {fg};" the match spans 7 to 11: "color: " is
  // copied, then the colour, and copying resumes at 11 with ";".
  qsizetype last = 0;
  // Building a second string keeps the match offsets into the sheet valid, and inserted values are
  // not scanned again.
  for (auto it = role.globalMatch(sheet); it.hasNext();) {
    const auto m = it.next();
    out += sheet.mid(last, m.capturedStart() - last);
    const QString value = colore(m.captured(1));
    // A name without a colour keeps its placeholder, braces included, in the result.
    out += value.isEmpty() ? m.captured(0) : value;
    last = m.capturedEnd();
  }
  // Copies the text after the last placeholder, or the whole sheet if none matched.
  out += sheet.mid(last);
  return out;
}

} // namespace theme
