// The controller of one feature of the window: one document capability (opening and saving, the
// page commands, a tool, signing …) with its actions, its handlers, its questions and its state. It
// declares where its actions go; the window assembles the menus, toolbars and status bar from what
// every feature declares, and tells the features what happens to the document, the views and the
// window through the hooks below.
//
// A controller is a child of the window, created after the views and destroyed before them.
// GUI thread only. Handlers catch their own failures and tell the user; nothing escapes a hook.
#pragma once

#include "app/shell/document_host.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;

class QToolBar;
class QWidget;

// The menus of the menu bar, in their order.
enum class MenuId { File, Edit, View, Pages, Tools, Help };

// Where an action (or a submenu) goes in a menu: menus are sorted by section, then by order;
// a separator comes between two sections.
struct MenuEntry {
  MenuId menu;
  int section;
  int order;
  QAction* action = nullptr;
  QMenu* submenu = nullptr; // instead of an action
};

// Where an action goes on the main toolbar, sorted the same way. `own_separator`: the
// separator before the section belongs to its actions and shows only while one of them does.
struct ToolbarEntry {
  int section;
  int order;
  QAction* action = nullptr;
  bool own_separator = false;
};

// The icon size of the window's toolbars, in pixels.
inline constexpr int TOOLBAR_ICON_PX = 22;

class FeatureController : public QObject {
  Q_OBJECT
public:
  explicit FeatureController(DocumentHost& host, QObject* parent);

  // What the feature puts into the menus, on the main toolbar, as toolbars of its own (each
  // on a row of its own, after the main one) and into the status bar (permanent widgets).
  // Asked once, when the window is assembled; the feature keeps owning them.
  virtual QList<MenuEntry> menu_entries() const { return {}; }
  virtual QList<ToolbarEntry> toolbar_entries() const { return {}; }
  virtual QList<QToolBar*> toolbars() const { return {}; }
  virtual QList<QWidget*> status_widgets() const { return {}; }

  // Hooks, called by the window in the order of its feature list.
  // The model holds another document now (after it was adopted, before it is announced).
  virtual void document_replaced() {}
  // A document was opened by the user (after the open's messages, before its warnings).
  virtual void document_opened() {}
  // The shown view changed to `index` (DocumentHost::kOrganizer or kEditor).
  virtual void view_shown(int index) {}
  // The work changed (an undo step done, undone or redone; a change without a step).
  virtual void work_changed() {}
  // The work is as saved (or knowingly discarded).
  virtual void work_clean() {}
  // Local files dropped on the window or handed over to it, in order.
  virtual void files_dropped(const QStringList& paths) {}
  // The language or the theme was switched: texts and colours that are no widget property.
  virtual void retranslated() {}
  virtual void theme_applied() {}
  // Before the window closes: false keeps it open (the feature told the user why).
  virtual bool may_close() { return true; }
  // Before the work leaves the program (an export, pages as images, a print), after the
  // editor has written back: false stops the output (the feature told the user why). A
  // feature may change the document here (as an undo step); the output then takes that.
  virtual bool may_output() { return true; }

protected:
  DocumentHost& host() const { return host_; }

  // A command: an action owned by this feature with the icon `kind` ("" for none), its key
  // (the tooltip then names it), its short toolbar label, and whether it needs an open
  // document. A null handler marks a command whose feature is not in the build yet: it stays
  // disabled and says so.
  QAction* command(const QString& text, const QString& kind, const QKeySequence& key,
                   const QString& label, std::function<void()> handler, bool needs_doc,
                   bool checkable = false);

private:
  DocumentHost& host_;
};

// A feature that asks nothing.
struct NoDialogs {};

// A controller whose commands are the members of `Actions` (a struct of QAction pointers its
// constructor fills) and whose questions are `Dialogs` (a struct of replaceable functions, the
// system's dialogs by default; tests answer them through dialogs()).
template <class Actions, class Dialogs = NoDialogs> class Controller : public FeatureController {
public:
  using FeatureController::FeatureController;
  const Actions& actions() const { return actions_; }
  Dialogs& dialogs() { return dialogs_; }

protected:
  Actions actions_;
  Dialogs dialogs_;
};

namespace feature_actions {

// A command owned by `owner` (see FeatureController::command).
QAction* make(QObject* owner, const QString& text, const QString& kind, const QKeySequence& key,
              const QString& label, std::function<void()> handler, bool needs_doc,
              bool checkable = false);

// Whether the action's feature is not in the build yet (it then stays disabled).
bool pending(const QAction* a);
// Whether the action is enabled only with an open document; false for entries that are no
// command (menus' own actions, recent files, theme and language entries).
bool is_command(const QAction* a);
bool needs_doc(const QAction* a);
// The tool an action chooses in the editor ("" for other actions).
QString tool_of(const QAction* a);
void set_tool(QAction* a, const QString& tool);
// Sets the enabling and the tooltip of a command: a pending one says it is not available yet.
void apply_enabled(QAction* a, bool enabled, bool is_pending);
// "Text  (shortcut)", and whether the tooltip of `a` is made that way.
QString tip_with_key(const QString& text, const QKeySequence& key);
bool tip_has_key(const QAction* a);
// Gives `a` its shortcut and the tooltip naming it (nothing for an empty key).
void set_shortcut_and_tip(QAction* a, const QString& text, const QKeySequence& key);

} // namespace feature_actions
