#include "ui/theme/theme.h"

#include <QAction>
#include <QMetaProperty>
#include <QSet>
#include <QVariant>
#include <QWidget>

namespace theme {

namespace {

// Sets the icon through the object's "icon" property: actions and buttons have one; an object
// without it cannot take an icon and is skipped.
bool put_icon(QObject* obj, const QIcon& ic) {
  const QMetaObject* mo = obj->metaObject();
  const int idx = mo->indexOfProperty("icon");
  if (idx < 0 || !mo->property(idx).isWritable())
    return false;
  return obj->setProperty("icon", QVariant::fromValue(ic));
}

bool repaint_one(QObject* obj) {
  const QVariant kind = obj->property(MARK_KIND);
  if (!kind.isValid() || kind.toString().isEmpty())
    return false;
  bool ok = false;
  int px = obj->property(MARK_PX).toInt(&ok);
  if (!ok || px <= 0)
    px = 24;
  return put_icon(obj, icon(kind.toString(), QColor(), px));
}

} // namespace

void mark_icon(QObject* obj, const QString& kind, int size) {
  if (!obj)
    return;
  obj->setProperty(MARK_KIND, kind);
  obj->setProperty(MARK_PX, size);
  put_icon(obj, icon(kind, QColor(), size));
}

int recolor_icons(QObject* root) {
  if (!root)
    return 0;
  QList<QObject*> targets{root};
  for (QWidget* w : root->findChildren<QWidget*>()) {
    // Qt's own overflow button of a toolbar carries the style's dark arrow, invisible on the
    // dark theme's toolbar: mark it with our chevron the first time it is seen.
    if (w->objectName() == QLatin1String("qt_toolbar_ext_button") &&
        !w->property(MARK_KIND).isValid()) {
      w->setProperty(MARK_KIND, QStringLiteral("next"));
      w->setProperty(MARK_PX, 16);
    }
    targets << w;
  }
  for (QAction* a : root->findChildren<QAction*>())
    targets << a;
  QSet<QObject*> seen;
  int count = 0;
  for (QObject* o : targets) {
    if (seen.contains(o))
      continue;
    seen.insert(o);
    if (repaint_one(o))
      ++count;
  }
  return count;
}

} // namespace theme
