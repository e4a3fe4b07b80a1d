// The window's commands: enabling with and without a document, tooltips and labels, the
// exclusive tool and view groups, the order of the menus and the toolbars.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "ui/editor/editor.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {

// Commands that need an open document. The enabling test expects them all disabled in a fresh
// window and, once a document is open, enabled unless they are pending. A new command of this kind
// is covered only if it is added here.
QList<QAction*> doc_actions(MainWindow& w) {
  return {mwtest::controller<LifecycleController>(w).actions().save,
          mwtest::controller<LifecycleController>(w).actions().save_as,
          mwtest::controller<LifecycleController>(w).actions().export_pdf,
          peek(w).actions().view_organizer,
          peek(w).actions().view_editor,
          mwtest::controller<PagesController>(w).actions().rotate_left,
          mwtest::controller<PagesController>(w).actions().rotate_right,
          mwtest::controller<PagesController>(w).actions().delete_pages,
          mwtest::controller<PagesController>(w).actions().move_up,
          mwtest::controller<PagesController>(w).actions().move_down,
          mwtest::controller<PagesController>(w).actions().move_to_start,
          mwtest::controller<PagesController>(w).actions().move_to_end,
          mwtest::controller<PagesController>(w).actions().extract,
          mwtest::controller<PagesController>(w).actions().split,
          mwtest::controller<PagesController>(w).actions().merge,
          mwtest::controller<PagesController>(w).actions().insert_image,
          mwtest::controller<NavigationController>(w).actions().previous_page,
          mwtest::controller<NavigationController>(w).actions().next_page,
          mwtest::controller<FileToolsController>(w).actions().compress,
          mwtest::controller<FileToolsController>(w).actions().protect,
          mwtest::controller<EditingController>(w).actions().image_into_page,
          mwtest::controller<SearchController>(w).actions().find,
          mwtest::controller<FormsController>(w).actions().fill_form,
          mwtest::controller<OcrController>(w).actions().ocr,
          mwtest::controller<SigningController>(w).actions().digital_sign,
          mwtest::controller<SigningController>(w).actions().verify_signatures,
          mwtest::controller<CompareController>(w).actions().compare,
          mwtest::controller<DecorationsController>(w).actions().page_numbers,
          mwtest::controller<DecorationsController>(w).actions().watermark,
          mwtest::controller<DecorationsController>(w).actions().header_footer,
          mwtest::controller<DecorationsController>(w).actions().bates,
          mwtest::controller<LifecycleController>(w).actions().export_images,
          mwtest::controller<PrintingController>(w).actions().print};
}

// Commands that do not wait for a document. Undo and redo are listed too, but they depend on the
// undo stack, so the enabling test skips them in its loop and checks them separately.
QList<QAction*> always_actions(MainWindow& w) {
  QList<QAction*> out = {mwtest::controller<LifecycleController>(w).actions().open,
                         peek(w).actions().undo,
                         peek(w).actions().redo,
                         mwtest::controller<NavigationController>(w).actions().zoom_in,
                         mwtest::controller<NavigationController>(w).actions().zoom_out,
                         mwtest::controller<NavigationController>(w).actions().zoom_fit,
                         mwtest::controller<FileToolsController>(w).actions().unprotect,
                         peek(w).actions().quit,
                         mwtest::controller<HelpController>(w).actions().about,
                         mwtest::controller<HelpController>(w).actions().licenses,
                         mwtest::controller<HelpController>(w).actions().eula};
  // The tools are taken from the controller's map, so a new tool joins the list without a change
  // here.
  out += mwtest::controller<EditingController>(w).actions().tools.values();
  return out;
}

} // namespace

// Checks the same window in two states, first without a document and then with a blank one. Most
// expectations are compared with command_pending instead of a fixed value, so they hold whichever
// features the build has.
TEST(MainWindowActions, EnablingFollowsTheDocumentAndTheBuiltFeatures) {
  auto w = make_window();
  for (QAction* a : doc_actions(*w))
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  // "Always" actions are usable unless their feature is not in the build yet (opening and
  // removing a password belong to features still to come).
  for (QAction* a : always_actions(*w))
    if (a != peek(*w).actions().undo && a != peek(*w).actions().redo)
      EXPECT_EQ(a->isEnabled(), !w->command_pending(a)) << a->text().toStdString();
  // These must be enabled outright. The comparison above would also accept one of them being
  // disabled, as long as it was reported as pending.
  for (QAction* a :
       {mwtest::controller<NavigationController>(*w).actions().zoom_in,
        mwtest::controller<NavigationController>(*w).actions().zoom_out,
        mwtest::controller<NavigationController>(*w).actions().zoom_fit, peek(*w).actions().quit,
        mwtest::controller<HelpController>(*w).actions().about,
        mwtest::controller<HelpController>(*w).actions().licenses,
        mwtest::controller<HelpController>(*w).actions().eula})
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  // Nothing to undo or redo yet.
  EXPECT_FALSE(peek(*w).actions().undo->isEnabled());
  // Undo and redo were left out of the loop above because with an empty stack they are disabled
  // without being pending.
  EXPECT_FALSE(peek(*w).actions().redo->isEnabled());
  // A tool is usable once the editor has the feature behind it.
  for (auto it = mwtest::controller<EditingController>(*w).actions().tools.cbegin();
       it != mwtest::controller<EditingController>(*w).actions().tools.cend(); ++it)
    EXPECT_EQ(it.value()->isEnabled(), peek(*w).editor()->tool_available(it.key()))
        << it.key().toStdString();
  // Themes and languages are in neither list, so they get their own check while no document is
  // open.
  for (QAction* a : peek(*w).actions().themes)
    EXPECT_TRUE(a->isEnabled());
  for (QAction* a : peek(*w).actions().languages)
    EXPECT_TRUE(a->isEnabled());

  QTemporaryDir dir;
  open_blank(*w, dir);
  // With a document open, being pending is the only reason left for one of these to be disabled.
  for (QAction* a : doc_actions(*w))
    EXPECT_EQ(a->isEnabled(), !w->command_pending(a)) << a->text().toStdString();
  // A fixed core that must work whatever command_pending says, for the same reason as the outright
  // check before the document was opened. It includes previous_page right after opening.
  for (QAction* a : {peek(*w).actions().view_organizer, peek(*w).actions().view_editor,
                     mwtest::controller<PagesController>(*w).actions().rotate_left,
                     mwtest::controller<PagesController>(*w).actions().move_to_start,
                     mwtest::controller<SearchController>(*w).actions().find,
                     mwtest::controller<NavigationController>(*w).actions().previous_page})
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

// The tooltip format is the command's text, two spaces and the shortcut in parentheses: "Apri…"
// with Ctrl+O gives "Apri…  (Ctrl+O)". Without a shortcut the text stands alone.
TEST(MainWindowActions, TooltipsLabelsAndShortcuts) {
  auto w = make_window();
  // One command with its full tooltip and the short label shown on its button. An empty label
  // means that the label is not checked.
  struct Case {
    QAction* a;
    const char* tip;
    const char* label;
  };
  // Undo reads plain "Annulla" here because the stack is empty; with a step to undo, its text
  // would name that step too.
  const Case cases[] = {
      {mwtest::controller<LifecycleController>(*w).actions().open, "Apri…  (Ctrl+O)", "Apri"},
      {mwtest::controller<LifecycleController>(*w).actions().save_as,
       "Salva progetto con nome…  (Ctrl+Shift+S)", ""},
      {peek(*w).actions().undo, "Annulla  (Ctrl+Z)", "Annulla"},
      {peek(*w).actions().view_editor, "Modifica e compila  (Ctrl+2)", "Compila"},
      {mwtest::controller<NavigationController>(*w).actions().zoom_out,
       "Riduci (anche Ctrl+rotellina)  (Ctrl+-)", "Zoom −"},
      {mwtest::controller<SearchController>(*w).actions().find, "Trova nel documento…  (Ctrl+F)",
       ""},
      {mwtest::controller<PrintingController>(*w).actions().print, "Stampa…  (Ctrl+P)", ""},
  };
  for (const Case& c : cases) {
    // Both sides are compared as UTF-8 bytes, which matters for characters such as "…" and "−".
    EXPECT_EQ(c.a->toolTip().toStdString(), c.tip);
    if (*c.label)
      EXPECT_EQ(c.a->iconText(), QString::fromUtf8(c.label));
  }
  // Key names are written in the platform's native notation, in the interface language.
  for (QAction* a : {mwtest::controller<PagesController>(*w).actions().move_down,
                     mwtest::controller<NavigationController>(*w).actions().previous_page,
                     mwtest::controller<NavigationController>(*w).actions().next_page})
    EXPECT_EQ(a->toolTip(),
              a->text() + "  (" + a->shortcut().toString(QKeySequence::NativeText) + ")");
  // Without a shortcut the tooltip is the text; the builder's icon is theme-following.
  EXPECT_EQ(mwtest::controller<PagesController>(*w).actions().merge->toolTip(), "Unisci PDF…");
  // The property holds the kind of icon as text, so the right icon can be checked without
  // comparing pixels.
  EXPECT_EQ(mwtest::controller<PagesController>(*w)
                .actions()
                .merge->property(theme::MARK_KIND)
                .toString(),
            "merge");
  // A shortcut works only while its action belongs to a widget. Find and print must therefore be
  // among the window's own actions, not just inside a menu.
  EXPECT_TRUE(w->actions().contains(mwtest::controller<SearchController>(*w).actions().find));
  EXPECT_TRUE(w->actions().contains(mwtest::controller<PrintingController>(*w).actions().print));
}

TEST(MainWindowActions, ToolAndViewGroupsAreExclusive) {
  auto w = make_window();
  // Adding or removing a tool changes this number and also the toolbar count in
  // ToolbarsAndPropertyBar, where the 16 tools share the bar with a separator and a label.
  ASSERT_EQ(mwtest::controller<EditingController>(*w).actions().tools.size(), 16);
  EXPECT_TRUE(mwtest::controller<EditingController>(*w).actions().tool_group->isExclusive());
  EXPECT_TRUE(
      mwtest::controller<EditingController>(*w).actions().tools.value("select")->isChecked());
  for (QAction* a : mwtest::controller<EditingController>(*w).actions().tools) {
    // An exclusive group says nothing about a tool left outside it, so the membership of each one
    // is checked.
    EXPECT_EQ(a->actionGroup(), mwtest::controller<EditingController>(*w).actions().tool_group);
    // Pending tools are skipped because the tooltip of an unavailable tool says so instead of
    // repeating its text. The others show the bare text, with no shortcut added.
    if (!w->command_pending(a))
      EXPECT_EQ(a->toolTip(), a->text());
  }
  EXPECT_EQ(mwtest::controller<EditingController>(*w).actions().tools.value("comb")->iconText(),
            "Caselle");
  // A tool's key and its icon kind may differ: the tool "sign" carries the "signature" icon.
  EXPECT_EQ(mwtest::controller<EditingController>(*w)
                .actions()
                .tools.value("sign")
                ->property(theme::MARK_KIND)
                .toString(),
            "signature");
  // Triggering acts like a click: the pen is checked, and the exclusive group must uncheck
  // "select", which was the initial choice.
  mwtest::controller<EditingController>(*w).actions().tools.value("pen")->trigger();
  EXPECT_TRUE(mwtest::controller<EditingController>(*w).actions().tools.value("pen")->isChecked());
  EXPECT_FALSE(
      mwtest::controller<EditingController>(*w).actions().tools.value("select")->isChecked());
  // No document is open in this test, so the view and the two view check marks must follow the
  // tool even then.
  EXPECT_EQ(w->current_view(), 1); // choosing a tool shows the editor
  EXPECT_TRUE(peek(*w).actions().view_editor->isChecked());
  EXPECT_FALSE(peek(*w).actions().view_organizer->isChecked());
}

// Each menu is compared as a whole list, so an entry that is added, renamed or moved fails the
// test, and so does a misplaced separator.
TEST(MainWindowActions, MenusInOrderWithSeparators) {
  auto w = make_window();
  const QString s = QStringLiteral("—");
  // The dash stands for a separator and the "[sub]" prefix for an entry that opens a submenu. The
  // "&" in a title marks its keyboard mnemonic and is part of the text looked up.
  const QList<QPair<QString, QStringList>> expected = {
      {"&File",
       {"Apri…", "[sub]Apri recenti", s, "Salva progetto", "Salva progetto con nome…", s,
        "Esporta PDF…", "Esporta pagine come immagini…", s, "Stampa…", s, "Esci"}},
      {"&Modifica", {"Annulla", "Ripristina"}},
      {"&Visualizza",
       {"Organizza pagine", "Modifica e compila", s, "Ingrandisci (anche Ctrl+rotellina)",
        "Riduci (anche Ctrl+rotellina)", "Adatta alla finestra / zoom normale",
        "Zoom 100% (dimensioni reali)", "Adatta alla larghezza", s,
        "Pagina precedente (PgSu o freccia ←)", "Pagina successiva (PgGiù o freccia →)",
        "Scorrimento continuo delle pagine", s, "Pannello laterale (pagine e segnalibri)",
        "Aggiungi segnalibro"}},
      {"&Pagine",
       {"Ruota a sinistra", "Ruota a destra", "Elimina pagine", s, "Sposta pagine su",
        "Sposta pagine giù", "Sposta pagine all'inizio", "Sposta pagine alla fine", s,
        "Unisci PDF…", "Inserisci immagine…", "Estrai pagine…", "Dividi documento…"}},
      {"&Strumenti",
       {"Trova nel documento…",
        s,
        "Compila modulo (AcroForm)",
        "Riconosci testo (OCR)…",
        s,
        "Firma digitale (PAdES)…",
        "Verifica firme digitali…",
        "Confronta con un altro PDF…",
        "Differenza successiva del confronto",
        "Rimuovi i riquadri del confronto",
        s,
        "Aggiungi immagine nella pagina…",
        s,
        "Numeri di pagina…",
        "Filigrana…",
        "Intestazione e piè di pagina…",
        "Numerazione Bates…",
        s,
        "Redazione",
        "Segna da una ricerca…",
        "Togli i segni di redazione",
        "Applica la redazione…",
        s,
        "Comprimi PDF…",
        "Proteggi con password…",
        "Rimuovi password da un PDF…"}},
      {"&?",
       {"[sub]Lingua", "[sub]Tema", s, "Informazioni su Morvena", "Licenze open source…",
        "Contratto di licenza (EULA)…"}},
  };
  for (const auto& [title, items] : expected) {
    QMenu* m = menu_titled(*w, title);
    // Stops here with the title in the message if the menu is missing, before its entries are
    // read.
    ASSERT_NE(m, nullptr) << title.toStdString();
    EXPECT_EQ(entries(m), items) << title.toStdString();
  }
  QMenu* help = menu_titled(*w, "&?");
  // Positions 0 and 1 rely on the order just checked, where the language and theme submenus come
  // first.
  QMenu* language = help->actions().at(0)->menu();
  // Each language is named in itself and not in the interface language, so users can find their
  // own. The theme names below are in the interface language.
  EXPECT_EQ(entries(language), (QStringList{"Italiano", "English", "Español", "Français", "Deutsch",
                                            "Português", "Nederlands", "Polski"}));
  QMenu* current_theme = help->actions().at(1)->menu();
  EXPECT_EQ(entries(current_theme), (QStringList{"Scuro", "Chiaro"}));
}

// Positions in the bars are checked by index, so inserting an action shifts the numbers used
// further down.
TEST(MainWindowActions, ToolbarsAndPropertyBar) {
  auto w = make_window();
  for (QToolBar* tb : {peek(*w).main_bar(), mwtest::controller<EditingController>(*w).bars().editor,
                       mwtest::controller<EditingController>(*w).bars().properties}) {
    EXPECT_FALSE(tb->isMovable());
    EXPECT_EQ(tb->iconSize(), QSize(22, 22));
  }
  EXPECT_EQ(peek(*w).main_bar()->windowTitle(), "Principale");
  EXPECT_EQ(peek(*w).main_bar()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  EXPECT_EQ(mwtest::controller<EditingController>(*w).bars().properties->toolButtonStyle(),
            Qt::ToolButtonTextBesideIcon);
  // A break before a bar puts it on a new row. The editor bar and the property bar therefore each
  // start a row of their own.
  EXPECT_TRUE(w->toolBarBreak(mwtest::controller<EditingController>(*w).bars().editor));
  EXPECT_TRUE(w->toolBarBreak(mwtest::controller<EditingController>(*w).bars().properties));
  const QList<QAction*> main = peek(*w).main_bar()->actions();
  // The sum is 19, kept in parts to mirror the groups of the bar. The assertion must pass first,
  // because the checks below index into the list.
  ASSERT_EQ(main.size(), 3 + 1 + 2 + 1 + 2 + 1 + 9);
  EXPECT_EQ(main.at(0), mwtest::controller<LifecycleController>(*w).actions().open);
  // With 19 actions this takes indexes 10 to 18 and compares them, order included, with the
  // organizer's list.
  EXPECT_EQ(main.mid(main.size() - 9), mwtest::controller<PagesController>(*w).actions().organizer);
  QToolBar* editor = mwtest::controller<EditingController>(*w).bars().editor;
  QList<QAction*> tools = editor->actions();
  // The 18 entries are 11 tools at indexes 0 to 10, a separator at 11, the group label at 12 and
  // five form field tools at 13 to 17.
  EXPECT_EQ(tools.size(), 18);
  EXPECT_TRUE(tools.at(11)->isSeparator());
  // The form field tools follow their group's label and carry the plain names of their kinds.
  auto* group = qobject_cast<QLabel*>(editor->widgetForAction(tools.at(12)));
  // A widget placed in a toolbar is represented there by an action, and the label is reached
  // through it. The cast gives null if that place holds another kind of widget.
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->text(), "Campo modulo:");
  EXPECT_EQ(tools.at(13),
            mwtest::controller<EditingController>(*w).actions().tools.value("campo_text"));
  // The label on the button is compared, not the tooltip: indexes 13 to 17 give the five names in
  // order.
  QStringList labels;
  for (QAction* a : tools.mid(13))
    labels << a->iconText();
  EXPECT_EQ(labels, QStringList({"Testo", "Spunta", "Scelta", "Elenco", "Pulsante"}));
}

// Switches there and back on a live window, so that tooltips are shown to be rebuilt from the
// translated text and still end with the shortcut.
TEST(MainWindowActions, LanguageSwitchKeepsTheTooltipFormat) {
  auto w = make_window();
  ASSERT_TRUE(peek(*w).actions().languages.value("it")->isChecked());
  // Goes through the menu action as a user would, whereas the way back calls switch_language
  // directly.
  peek(*w).actions().languages.value("en")->trigger();
  EXPECT_TRUE(peek(*w).actions().languages.value("en")->isChecked());
  EXPECT_EQ(mwtest::controller<LifecycleController>(*w).actions().open->text(), "Open…");
  EXPECT_EQ(mwtest::controller<LifecycleController>(*w).actions().open->toolTip().toStdString(),
            "Open…  (Ctrl+O)");
  // The choice is stored at once, while the window is still open.
  EXPECT_EQ(QSettings("Morvena", "Morvena").value("lingua").toString(), "en");
  // The language is shared by the whole process, so Italian is restored for the tests that follow.
  // The two checks below cover a command with a shortcut and a tool without one.
  w->switch_language("it");
  EXPECT_EQ(mwtest::controller<LifecycleController>(*w).actions().open->toolTip().toStdString(),
            "Apri…  (Ctrl+O)");
  EXPECT_EQ(mwtest::controller<EditingController>(*w).actions().tools.value("text")->toolTip(),
            "Casella di testo");
}

// The language in the settings must already be in force when the window has been built, without
// any switch by the user. The menu, the status bar and the selector are all checked.
TEST(MainWindowActions, StoredLanguageIsAppliedAtStart) {
  {
    // The inner block destroys this window before the second one is built.
    auto w = make_window({{"lingua", "en"}});
    EXPECT_TRUE(peek(*w).actions().languages.value("en")->isChecked());
    EXPECT_EQ(w->statusBar()->currentMessage(), "Ready — open a PDF or drag it into the window");
    // The selector shows the language's own name, as the menu does.
    EXPECT_EQ(peek(*w).language_selector()->text(), "English");
    // Returns the process to Italian before the window goes away.
    w->switch_language("it");
  }
  auto w = make_window({{"lingua", "xx"}}); // unknown: Italian
  // An unknown code must still leave one valid choice checked, with the selector and the ready
  // message agreeing with it.
  EXPECT_TRUE(peek(*w).actions().languages.value("it")->isChecked());
  EXPECT_EQ(peek(*w).language_selector()->text(), "Italiano");
  EXPECT_EQ(w->statusBar()->currentMessage(), "Pronto — apri un PDF o trascinalo nella finestra");
}
