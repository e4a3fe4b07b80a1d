/*
 * Rewrites the texts of live widgets by walking the object tree and replacing tab titles and text
 * properties one object at a time. A text whose key was kept on its object is rebuilt from that
 * key; other texts are looked up by what they currently show. A language switch walks the existing
 * windows, while an event filter on the application handles windows as they are shown. Both go by
 * the language set in the i18n core, so it has to be set before either runs.
 */
#include "ui/i18n/widget_translation.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPointer>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>

#include <optional>

namespace {

// The text properties rewritten, in this order.
const char* const TEXT_PROPERTIES[] = {"text",  "toolTip",     "iconText",
                                       "title", "windowTitle", "placeholderText"};

template <typename Tabs> int translate_tabs(Tabs* tabs, const QString& target) {
  int changed = 0;
  for (int i = 0; i < tabs->count(); ++i) {
    const QString text = tabs->tabText(i);
    if (text.trimmed().isEmpty())
      continue;
    const QString fresh = translate_text(text, target);
    if (fresh != text) {
      tabs->setTabText(i, fresh);
      ++changed;
    }
  }
  return changed;
}

// The dynamic property that keeps the source of a keyed text property.
QByteArray key_property(const char* property) { return QByteArray("i18nKey_") + property; }

// The text of a keyed property in `target`, or nothing when `text` is not what the kept
// source gives in any language (the program has replaced the text since).
std::optional<QString> keyed_text(const QObject* obj, const char* property, const QString& text,
                                  const QString& target) {
  // Each property has its own entry: the source of "toolTip" is kept under "i18nKey_toolTip", so
  // one object can hold several keyed texts.
  const QVariantMap source = obj->property(key_property(property)).toMap();
  if (source.isEmpty())
    return std::nullopt;
  const QString key = source.value(QStringLiteral("key")).toString();
  const QStringList values = source.value(QStringLiteral("values")).toStringList();
  const qint64 count = source.value(QStringLiteral("count")).toLongLong();
  auto in = [&](const QString& code) { return translate_key(key, code, values, count); };
  // Italian is tried apart from the catalogues, so that a text still in its source language also
  // counts as shown.
  bool shown = in(QStringLiteral("it")) == text;
  for (const auto& [code, cat] : CATALOGUES())
    shown = shown || in(code) == text;
  // The kept key is stale here; with no result, the caller falls back to looking up the text
  // itself.
  if (!shown)
    return std::nullopt;
  return in(target);
}

int translate_object(QObject* obj, const QString& target) {
  int changed = 0;
  if (auto* tw = qobject_cast<QTabWidget*>(obj))
    changed += translate_tabs(tw, target);
  else if (auto* tb = qobject_cast<QTabBar*>(obj))
    changed += translate_tabs(tb, target);

  const QMetaObject* mo = obj->metaObject();
  for (const char* name : TEXT_PROPERTIES) {
    // A line edit's text is what the user typed (a name, a password): never rewritten.
    if (qstrcmp(name, "text") == 0 && qobject_cast<QLineEdit*>(obj))
      continue;
    const int index = mo->indexOfProperty(name);
    if (index < 0)
      continue;
    const QMetaProperty prop = mo->property(index);
    if (!prop.isReadable() || !prop.isWritable())
      continue;
    const QVariant value = prop.read(obj);
    if (value.typeId() != QMetaType::QString)
      continue;
    // Read only now, after the earlier properties were written: a QAction without its own tooltip
    // derives it from its text, so it can already show the new language.
    const QString text = value.toString();
    if (text.trimmed().isEmpty() || is_qt_button_text(obj, text))
      continue;
    const QString fresh =
        keyed_text(obj, name, text, target).value_or(translate_filled_text(text, target));
    // Equal texts are not written, which spares needless change signals, and a refused write is
    // not counted.
    if (fresh != text && prop.write(obj, fresh))
      ++changed;
  }
  return changed;
}

class NewWindowFilter : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* obj, QEvent* event) override {
    if (event->type() == QEvent::Show && obj->isWidgetType() &&
        static_cast<QWidget*>(obj)->isWindow() && language() != QLatin1String("it")) {
      try {
        translate_tree(obj, language());
      } catch (...) {
        // A window that cannot be translated is shown as it is.
      }
    }
    // False lets the show event go on to the window.
    return false;
  }
};

// Owned by the application; the pointer turns null when the filter is destroyed with it, so a
// later application can get a new one.
QPointer<NewWindowFilter> g_filtro;

} // namespace

void set_keyed_text(QObject* obj, const char* property, const QString& key,
                    const QStringList& values, qint64 count) {
  if (!obj)
    return;
  obj->setProperty(key_property(property), QVariantMap{{QStringLiteral("key"), key},
                                                       {QStringLiteral("values"), values},
                                                       {QStringLiteral("count"), count}});
  obj->setProperty(property, translate_key(key, language(), values, count));
}

bool is_qt_button_text(const QObject* obj, const QString& text) {
  // The mnemonic mark is dropped before the lookup: "&Cancel" is searched as "Cancel".
  if (!qt_button_texts().contains(QString(text).remove(QLatin1Char('&'))))
    return false;
  for (const QObject* p = obj ? obj->parent() : nullptr; p; p = p->parent())
    if (qobject_cast<const QDialogButtonBox*>(p))
      return true;
  return false;
}

int translate_tree(QObject* root, const QString& target) {
  if (!root)
    return 0;
  // Guarded pointers, because writing a text can run code that deletes other objects of the list;
  // those then read as null and are skipped. The root is added by hand, as findChildren returns
  // only descendants.
  QList<QPointer<QObject>> objects{root};
  for (QObject* o : root->findChildren<QObject*>())
    objects.append(o);
  QSet<QObject*> visited;
  int changed = 0;
  for (const QPointer<QObject>& o : objects) {
    if (!o || visited.contains(o.data()))
      continue;
    visited.insert(o.data());
    // Caught per object, so that one failure does not end the walk.
    try {
      changed += translate_object(o.data(), target);
    } catch (...) {
      // A text that cannot be read or written stays as it is.
    }
  }
  return changed;
}

void follow_new_windows(QApplication* app) {
  if (g_filtro || !app)
    return;
  g_filtro = new NewWindowFilter(app);
  app->installEventFilter(g_filtro);
}

LanguageSwitch apply_language(QWidget* window, const QString& code) {
  LanguageSwitch outcome;
  set_language(code);
  // Read back rather than taken from the argument, since an unknown code ends up as another
  // language; the steps below must use the one in force.
  outcome.code = language();
  outcome.name = language_name(outcome.code);
  // Qt's catalogue first: it rewrites the standard buttons, and the walk must read the final
  // texts (a Cancel button still reading "Annulla" would otherwise become "Undo").
  outcome.qt_buttons = translate_qt_buttons(QCoreApplication::instance());
  outcome.changed += translate_tree(window, outcome.code);
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  follow_new_windows(app);
  if (app) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != window)
        outcome.changed += translate_tree(w, outcome.code);
  }
  return outcome;
}

QActionGroup* make_language_actions(QObject* parent) {
  auto* group = new QActionGroup(parent);
  group->setExclusive(true);
  for (const auto& [code, name] : LANGUAGES) {
    QAction* a = group->addAction(name);
    a->setCheckable(true);
    a->setData(code);
  }
  return group;
}

// setChecked does not emit triggered, so a switch connected to that signal is not started again
// from here. A code that no action carries leaves them all unchecked.
void check_language_action(const QList<QAction*>& actions, const QString& code) {
  for (QAction* a : actions)
    if (a)
      a->setChecked(a->data().toString() == code);
}
