#include "ui/theme/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

namespace theme {

namespace {

// A filled triangle pointing up or down, 7 x 4 pixels, centred on `r`, in the theme's dim ink.
// Its size does not follow `r`: under the style sheet's padding a spin box leaves its buttons
// only a few pixels wide.
void draw_arrow(QPainter* p, const QRect& r, bool up, bool enabled) {
  const qreal w = 7.0, h = 4.0;
  const QPointF c = QRectF(r).center();
  const qreal top = c.y() - h / 2, bottom = c.y() + h / 2;
  const QPointF pts[3] = {up ? QPointF(c.x() - w / 2, bottom) : QPointF(c.x() - w / 2, top),
                          up ? QPointF(c.x() + w / 2, bottom) : QPointF(c.x() + w / 2, top),
                          up ? QPointF(c.x(), top) : QPointF(c.x(), bottom)};
  p->save();
  p->setRenderHint(QPainter::Antialiasing, true);
  p->setPen(Qt::NoPen);
  p->setBrush(
      QColor(role_color(enabled ? QStringLiteral("fg_dim") : QStringLiteral("fg_disabled"))));
  p->drawPolygon(pts, 3);
  p->restore();
}

// A check box's square or a radio button's circle in the theme: the field colour with a
// border, or, when on, the accent with a white tick (or dot); keyboard focus draws the border
// in the accent. The sheet leaves these indicators to the style so that the tick is drawn.
void draw_indicator(QPainter* p, const QStyleOption* option, bool radio) {
  const bool enabled = option->state & QStyle::State_Enabled;
  const bool on = option->state & QStyle::State_On;
  const bool partial = option->state & QStyle::State_NoChange;
  const bool focus = option->state & QStyle::State_HasFocus;
  const QColor accent(role_color(QStringLiteral("accent")));
  QColor fill = on || partial ? accent : QColor(role_color(QStringLiteral("field")));
  QColor edge = on || partial || focus ? accent : QColor(role_color(QStringLiteral("border")));
  if (!enabled) {
    fill = QColor(role_color(QStringLiteral("bg_raised")));
    edge = QColor(role_color(QStringLiteral("border")));
  }
  const qreal side = std::min(option->rect.width(), option->rect.height());
  const QRectF box(option->rect.x() + (option->rect.width() - side) / 2.0,
                   option->rect.y() + (option->rect.height() - side) / 2.0, side, side);
  p->save();
  p->setRenderHint(QPainter::Antialiasing, true);
  p->setPen(QPen(edge, focus && enabled ? 2.0 : 1.0));
  p->setBrush(fill);
  const QRectF frame = box.adjusted(0.5, 0.5, -0.5, -0.5);
  if (radio)
    p->drawEllipse(frame);
  else
    p->drawRoundedRect(frame, 3.5, 3.5);
  const QColor ink =
      enabled ? QColor(Qt::white) : QColor(role_color(QStringLiteral("fg_disabled")));
  if (radio && on) {
    p->setPen(Qt::NoPen);
    p->setBrush(ink);
    p->drawEllipse(box.center(), side * 0.2, side * 0.2);
  } else if (!radio && on) {
    p->setPen(QPen(ink, std::max(1.6, side / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    const QPointF tick[3] = {{box.left() + side * 0.24, box.top() + side * 0.52},
                             {box.left() + side * 0.43, box.top() + side * 0.71},
                             {box.left() + side * 0.77, box.top() + side * 0.31}};
    p->drawPolyline(tick, 3);
  } else if (!radio && partial) {
    p->setPen(QPen(ink, std::max(1.6, side / 8.0), Qt::SolidLine, Qt::RoundCap));
    p->drawLine(QPointF(box.left() + side * 0.28, box.center().y()),
                QPointF(box.right() - side * 0.28, box.center().y()));
  }
  p->restore();
}

// The message boxes' icon in the theme instead of Qt's stock pictures: a disc (the accent
// for information and questions, amber for warnings, red for errors) with a white sign.
QIcon message_icon(QStyle::StandardPixmap which) {
  QColor disc(role_color(QStringLiteral("accent")));
  QString sign = QStringLiteral("i");
  if (which == QStyle::SP_MessageBoxQuestion)
    sign = QStringLiteral("?");
  else if (which == QStyle::SP_MessageBoxWarning) {
    disc = QColor(0xe0, 0x9b, 0x1a);
    sign = QStringLiteral("!");
  } else if (which == QStyle::SP_MessageBoxCritical) {
    disc = QColor(0xe5, 0x48, 0x4d);
    sign = QStringLiteral("!");
  }
  QIcon icon;
  for (int px : {32, 64}) {
    QPixmap pm(px, px);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QRectF(1, 1, px - 2, px - 2));
    QFont f(ui_font_family());
    f.setBold(true);
    f.setPixelSize(px * 5 / 8);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, px, px), Qt::AlignCenter, sign);
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

// Fusion everywhere, with these changes: menus and buttons never underline their mnemonic
// letter (the mnemonics themselves keep working); dialog buttons carry no stock icons and
// message boxes show the theme's (message_icon); check
// boxes and radio buttons are drawn in the theme (draw_indicator); the arrows of spin boxes,
// combo boxes and menu buttons are drawn in the theme's ink (under the style sheet, which
// styles those controls' frames, Fusion's own came out blank); a toolbar's overflow button is
// wider.
class NoMnemonicStyle : public QProxyStyle {
public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == SH_UnderlineShortcut || hint == SH_DialogButtonBox_ButtonsHaveIcons)
      return 0;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                     const QWidget* widget) const override {
    switch (which) {
    case SP_MessageBoxInformation:
    case SP_MessageBoxQuestion:
    case SP_MessageBoxWarning:
    case SP_MessageBoxCritical:
      return message_icon(which);
    default:
      return QProxyStyle::standardIcon(which, option, widget);
    }
  }
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    // Room for the chevron of a toolbar's overflow button (Fusion's 12 pixels leave none
    // inside the sheet's button border).
    if (metric == PM_ToolBarExtensionExtent)
      return 22;
    if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight ||
        metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight)
      return 16;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
  void drawPrimitive(PrimitiveElement pe, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    switch (pe) {
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck:
      draw_indicator(painter, option, false);
      return;
    case PE_IndicatorRadioButton:
      draw_indicator(painter, option, true);
      return;
    case PE_IndicatorSpinUp:
    case PE_IndicatorSpinPlus:
    case PE_IndicatorArrowUp:
      draw_arrow(painter, option->rect, true, option->state & State_Enabled);
      return;
    case PE_IndicatorSpinDown:
    case PE_IndicatorSpinMinus:
    case PE_IndicatorArrowDown:
      draw_arrow(painter, option->rect, false, option->state & State_Enabled);
      return;
    default:
      QProxyStyle::drawPrimitive(pe, option, painter, widget);
    }
  }
};

constexpr const char* STYLED_MARK = "morvena_styled";

// The style-sheet template: {role} is replaced by the role's colour, {font} by the family.
// The toolbars are one pixel tighter than a round 3 px spacing and 5 px padding would make
// them, so that the editing toolbar's sixteen labelled tools fit in the window's 1280 pixels.
// Check boxes and radio buttons are left to the style (NoMnemonicStyle draws them with a
// tick); a sheet rule for their indicators would paint a bare square instead.
// The rules after QSplitter::handle finish what a sheet takes over from Fusion once it
// styles a control: the look of disabled controls, the combo box's arrow (a drop-down with a
// border of its own would leave it to the sheet, which has no image for it), the overflow
// button's chevron and the arrow of the language selector, beside its text rather than under
// its corner.
constexpr const char* QSS_TEMPLATE = R"QSS(
* { outline: none; }
QMainWindow, QDialog, QWidget {
  background: {bg};
  color: {fg};
  font-family: "{font}";
  font-size: 10pt;
}
QToolBar { background: {bg_alt}; border: none; padding: 4px; spacing: 2px; }
QToolBar::separator { background: {border}; width: 1px; margin: 5px 6px; }
QToolBar QLabel, QStatusBar QLabel, QStatusBar QWidget { background: transparent; }
QToolButton {
  background: transparent;
  border: 1px solid transparent;
  border-radius: 6px;
  padding: 5px 4px;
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
  color: {fg};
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
QListWidget#licenceComponents { background: {field}; border: 1px solid {border}; border-radius: 5px; }
QListWidget#licenceComponents::item {
  background: transparent;
  border: none;
  border-radius: 4px;
  margin: 1px 2px;
  padding: 5px 8px;
  color: {fg};
}
QListWidget#licenceComponents::item:selected { background: {select}; }
QListWidget#licenceComponents::item:hover { background: {bg_hover}; }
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
QPushButton:focus { border: 2px solid {accent}; padding: 5px 15px; }
QPushButton:default:focus { border: 2px solid {fg}; }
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
QPlainTextEdit, QTextEdit {
  background: {field};
  border: 1px solid {border};
  border-radius: 5px;
  color: {fg};
}
QPlainTextEdit:focus, QTextEdit:focus { border-color: {border_focus}; }
QLabel#hint { color: {fg_dim}; font-size: 12pt; }
QGroupBox { border: 1px solid {border}; border-radius: 6px; margin-top: 12px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; color: {fg_dim}; }
QToolTip { background: {bg_alt}; color: {fg}; border: 1px solid {border}; padding: 4px; }
QSplitter::handle { background: {border}; }
QWidget:disabled, QToolButton:disabled, QMenu::item:disabled, QMenuBar::item:disabled {
  color: {fg_disabled};
}
QComboBox::drop-down { border-style: native; border-width: 0; }
QToolButton#qt_toolbar_ext_button { padding: 0; }
QToolButton#languageSelector { padding-right: 16px; }
QToolButton#languageSelector::menu-indicator {
  subcontrol-origin: padding;
  subcontrol-position: center right;
  width: 9px;
  right: 4px;
}
)QSS";

} // namespace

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
  return fallback;
}

QString ui_font_family() {
  return ui_font_family_among(QFontDatabase::families(),
                              QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

void apply_style(QApplication* app) {
  if (!app || app->property(STYLED_MARK).toBool())
    return;
  // The proxy takes ownership of the base style; QApplication takes ownership of the proxy.
  QStyle* base = QStyleFactory::create(QStringLiteral("Fusion"));
  QApplication::setStyle(base ? new NoMnemonicStyle(base) : new NoMnemonicStyle());
  app->setProperty(STYLED_MARK, true);
  QFont font(ui_font_family());
  font.setPointSizeF(10.0);
  QApplication::setFont(font);
}

QString qss() {
  QString sheet = QString::fromUtf8(QSS_TEMPLATE);
  sheet.replace(QStringLiteral("{font}"), ui_font_family());
  static const QRegularExpression role(QStringLiteral("\\{([a-z_]+)\\}"));
  QString out;
  out.reserve(sheet.size());
  qsizetype last = 0;
  for (auto it = role.globalMatch(sheet); it.hasNext();) {
    const auto m = it.next();
    out += sheet.mid(last, m.capturedStart() - last);
    const QString value = role_color(m.captured(1));
    out += value.isEmpty() ? m.captured(0) : value;
    last = m.capturedEnd();
  }
  out += sheet.mid(last);
  return out;
}

} // namespace theme
