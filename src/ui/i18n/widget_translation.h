// ui/i18n/ switches the language of widgets that already exist.
//
// Live language switch of widgets that are already built.
//
// Widgets are created with their Italian texts; these functions rewrite those texts in place,
// at a language switch and whenever a new window appears. Everything here runs on the GUI
// thread and throws nothing.
#pragma once

#include "core/i18n/i18n.h"

#include <QList>
#include <QString>

class QAction;
class QActionGroup;
class QApplication;
class QObject;
class QWidget;

// Rewrites into `target` every text under `root` (root included): tab titles of tab widgets
// and tab bars, then the properties text, toolTip, iconText, title, windowTitle and
// placeholderText that an object offers. Blank texts, texts found in no catalogue and Qt's
// own dialog buttons (a standard button text inside a QDialogButtonBox, message boxes
// included) are left alone, and so is what the user typed into a line edit. Returns how many
// texts changed.
int translate_tree(QObject* root, const QString& target = language());

// Sets the text property `property` of `obj` ("text", "toolTip", "windowTitle", …) to `key` in
// the current language, filled with `values` (a plural key takes the form of `count`), and
// keeps key, values and count on the object: translate_tree then rebuilds the text from them
// as long as the property still shows that text in some language. For texts whose Italian is
// ambiguous (a key with a context) and texts built from templates.
void set_keyed_text(QObject* obj, const char* property, const QString& key,
                    const QStringList& values = {}, qint64 count = 1);

// True when `text` on `obj` is a button text drawn by Qt itself, which Qt's own catalogue
// translates: `text` without "&" is a standard button text of any language and `obj` lies
// inside a QDialogButtonBox.
bool is_qt_button_text(const QObject* obj, const QString& text);

// Installs, once per process, the application-wide filter that translates every window into
// the current language just before it is shown (nothing while the language is Italian).
void follow_new_windows(QApplication* app);

// What a language switch did, for the caller to finish its own part.
struct LanguageSwitch {
  QString code;            // the language now in use ("it" for an unknown code)
  QString name;            // its name in LANGUAGES, for the language selector
  bool qt_buttons = false; // a Qt catalogue now translates Qt's standard buttons
  int changed = 0;         // texts rewritten in all windows
};

// The window-independent steps of a language switch, in the order that keeps Qt's buttons
// right: set_language(code); translate_qt_buttons; translate_tree on `window`;
// follow_new_windows; translate_tree on every other top-level widget. The caller still checks
// its language action (check_language_action), shows LanguageSwitch::name in its selector and
// stores the code under the setting "lingua". `window` may be null.
LanguageSwitch apply_language(QWidget* window, const QString& code);

// One checkable action per language of LANGUAGES, in its order, labelled with the language's
// name and carrying its code as data(), in an exclusive group owned by `parent`. The caller
// connects them (for example QActionGroup::triggered → apply_language(data())).
QActionGroup* make_language_actions(QObject* parent);

// Checks the action whose data() is `code` and unchecks the others.
void check_language_action(const QList<QAction*>& actions, const QString& code);
