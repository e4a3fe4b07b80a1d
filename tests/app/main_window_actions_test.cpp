// The window's commands: enabling with and without a document, tooltips and labels, the
// exclusive tool and view groups, the order of the menus and the toolbars.
#include "app/main_window_fixture.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {

QList<QAction*> doc_actions(MainWindow& w) {
  return {w.a_save,          w.a_save_as,     w.a_export,    w.a_view_org,  w.a_view_edit,
          w.a_rot_l,         w.a_rot_r,       w.a_del_pages, w.a_mv_up,     w.a_mv_down,
          w.a_mv_top,        w.a_mv_bottom,   w.a_extract,   w.a_split,     w.a_merge,
          w.a_add_img,       w.a_prev,        w.a_next,      w.a_compress,  w.a_protect,
          w.a_image_into_page, w.a_find,        w.a_form,      w.a_ocr,       w.a_dsign,
          w.a_verify,        w.a_compare,     w.a_numbers,   w.a_watermark, w.a_headfoot,
          w.a_bates,         w.a_export_imgs, w.a_print};
}

QList<QAction*> always_actions(MainWindow& w) {
  QList<QAction*> out = {w.a_open,     w.a_undo,     w.a_redo,      w.a_zoom_in,
                         w.a_zoom_out, w.a_zoom_fit, w.a_unprotect, w.a_quit,
                         w.a_about,    w.a_licenses, w.a_eula};
  out += w.tool_actions.values();
  return out;
}

} // namespace

TEST(MainWindowActions, EnablingFollowsTheDocumentAndTheBuiltFeatures) {
  auto w = make_window();
  for (QAction* a : doc_actions(*w))
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  // "Always" actions are usable unless their feature is not in the build yet (opening and
  // removing a password belong to features still to come).
  for (QAction* a : always_actions(*w))
    EXPECT_EQ(a->isEnabled(), !MainWindow::feature_pending(a)) << a->text().toStdString();
  for (QAction* a : {w->a_undo, w->a_redo, w->a_zoom_in, w->a_zoom_out, w->a_zoom_fit, w->a_quit,
                     w->a_about, w->a_licenses, w->a_eula})
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  for (QAction* a : w->tool_actions)
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  for (QAction* a : w->theme_actions)
    EXPECT_TRUE(a->isEnabled());
  for (QAction* a : w->lang_actions)
    EXPECT_TRUE(a->isEnabled());

  QTemporaryDir dir;
  open_blank(*w, dir);
  for (QAction* a : doc_actions(*w))
    EXPECT_EQ(a->isEnabled(), !MainWindow::feature_pending(a)) << a->text().toStdString();
  for (QAction* a : {w->a_view_org, w->a_view_edit, w->a_rot_l, w->a_mv_top, w->a_find, w->a_prev})
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

TEST(MainWindowActions, TooltipsLabelsAndShortcuts) {
  auto w = make_window();
  struct Case {
    QAction* a;
    const char* tip;
    const char* label;
  };
  const Case cases[] = {
      {w->a_open, "Apri…  (Ctrl+O)", "Apri"},
      {w->a_save_as, "Salva progetto con nome…  (Ctrl+Shift+S)", ""},
      {w->a_undo, "Annulla  (Ctrl+Z)", "Annulla"},
      {w->a_view_edit, "Modifica e compila  (Ctrl+2)", "Compila"},
      {w->a_zoom_out, "Riduci (anche Ctrl+rotellina)  (Ctrl+-)", "Zoom −"},
      {w->a_find, "Trova nel documento…  (Ctrl+F)", ""},
      {w->a_print, "Stampa…  (Ctrl+P)", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a->toolTip().toStdString(), c.tip);
    if (*c.label)
      EXPECT_EQ(c.a->iconText(), QString::fromUtf8(c.label));
  }
  // Key names are written in the platform's native notation, in the interface language.
  for (QAction* a : {w->a_mv_down, w->a_prev, w->a_next})
    EXPECT_EQ(a->toolTip(),
              a->text() + "  (" + a->shortcut().toString(QKeySequence::NativeText) + ")");
  // Without a shortcut the tooltip is the text; the builder's icon is theme-following.
  EXPECT_EQ(w->a_merge->toolTip(), "Unisci PDF…");
  EXPECT_EQ(w->a_merge->property(theme::MARK_KIND).toString(), "merge");
  EXPECT_TRUE(w->actions().contains(w->a_find));
  EXPECT_TRUE(w->actions().contains(w->a_print));
}

TEST(MainWindowActions, ToolAndViewGroupsAreExclusive) {
  auto w = make_window();
  ASSERT_EQ(w->tool_actions.size(), 16);
  EXPECT_TRUE(w->tool_group->isExclusive());
  EXPECT_TRUE(w->tool_actions.value("select")->isChecked());
  for (QAction* a : w->tool_actions) {
    EXPECT_EQ(a->actionGroup(), w->tool_group);
    EXPECT_EQ(a->toolTip(), a->text());
  }
  EXPECT_EQ(w->tool_actions.value("comb")->iconText(), "Caselle");
  EXPECT_EQ(w->tool_actions.value("sign")->property(theme::MARK_KIND).toString(), "signature");
  w->tool_actions.value("pen")->trigger();
  EXPECT_TRUE(w->tool_actions.value("pen")->isChecked());
  EXPECT_FALSE(w->tool_actions.value("select")->isChecked());
  EXPECT_EQ(w->current_view(), 1); // choosing a tool shows the editor
  EXPECT_TRUE(w->a_view_edit->isChecked());
  EXPECT_FALSE(w->a_view_org->isChecked());
}

TEST(MainWindowActions, MenusInOrderWithSeparators) {
  auto w = make_window();
  const QString s = QStringLiteral("—");
  const QList<QPair<QString, QStringList>> expected = {
      {"&File",
       {"Apri…", "[sub]Apri recenti", s, "Salva progetto", "Salva progetto con nome…", s,
        "Esporta PDF…", "Esporta pagine come immagini…", s, "Stampa…", s, "Esci"}},
      {"&Modifica", {"Annulla", "Ripristina"}},
      {"&Visualizza",
       {"Organizza pagine", "Modifica e compila", s, "Ingrandisci (anche Ctrl+rotellina)",
        "Riduci (anche Ctrl+rotellina)", "Adatta alla finestra / zoom normale", s,
        "Pagina precedente (PgSu o freccia ←)", "Pagina successiva (PgGiù o freccia →)"}},
      {"&Pagine",
       {"Ruota a sinistra", "Ruota a destra", "Elimina pagine", s, "Sposta pagine su",
        "Sposta pagine giù", "Sposta pagine all'inizio", "Sposta pagine alla fine", s,
        "Unisci PDF…", "Inserisci immagine…", "Estrai pagine…", "Dividi documento…"}},
      {"&Strumenti",
       {"Trova nel documento…", s, "Compila modulo (AcroForm)", "Riconosci testo (OCR)…", s,
        "Firma digitale (PAdES)…", "Verifica firme digitali…", "Confronta con un altro PDF…", s,
        "Aggiungi immagine nella pagina…", s, "Numeri di pagina…", "Filigrana…",
        "Intestazione e piè di pagina…", "Numerazione Bates…", s, "Comprimi PDF…",
        "Proteggi con password…", "Rimuovi password da un PDF…"}},
      {"&?",
       {"[sub]Lingua", "[sub]Tema", s, "Informazioni su Morvena", "Licenze open source…",
        "Contratto di licenza (EULA)…"}},
  };
  for (const auto& [title, items] : expected) {
    QMenu* m = menu_titled(*w, title);
    ASSERT_NE(m, nullptr) << title.toStdString();
    EXPECT_EQ(entries(m), items) << title.toStdString();
  }
  QMenu* help = menu_titled(*w, "&?");
  QMenu* language = help->actions().at(0)->menu();
  EXPECT_EQ(entries(language), (QStringList{"Italiano", "English", "Español", "Français", "Deutsch",
                                          "Português", "Nederlands", "Polski"}));
  QMenu* current_theme = help->actions().at(1)->menu();
  EXPECT_EQ(entries(current_theme), (QStringList{"Scuro", "Chiaro"}));
}

TEST(MainWindowActions, ToolbarsAndPropertyBar) {
  auto w = make_window();
  for (QToolBar* tb : {w->main_tb, w->editor_tb, w->props_tb}) {
    EXPECT_FALSE(tb->isMovable());
    EXPECT_EQ(tb->iconSize(), QSize(22, 22));
  }
  EXPECT_EQ(w->main_tb->windowTitle(), "Principale");
  EXPECT_EQ(w->main_tb->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  EXPECT_EQ(w->props_tb->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  EXPECT_TRUE(w->toolBarBreak(w->editor_tb));
  EXPECT_TRUE(w->toolBarBreak(w->props_tb));
  const QList<QAction*> main = w->main_tb->actions();
  ASSERT_EQ(main.size(), 3 + 1 + 2 + 1 + 2 + 1 + 9);
  EXPECT_EQ(main.at(0), w->a_open);
  EXPECT_EQ(main.mid(main.size() - 9), w->org_actions);
  QList<QAction*> tools = w->editor_tb->actions();
  EXPECT_EQ(tools.size(), 17);
  EXPECT_TRUE(tools.at(11)->isSeparator());
  EXPECT_EQ(tools.at(12), w->tool_actions.value("campo_text"));
}

TEST(MainWindowActions, LanguageSwitchKeepsTheTooltipFormat) {
  auto w = make_window();
  ASSERT_TRUE(w->lang_actions.value("it")->isChecked());
  w->lang_actions.value("en")->trigger();
  EXPECT_TRUE(w->lang_actions.value("en")->isChecked());
  EXPECT_EQ(w->a_open->text(), "Open…");
  EXPECT_EQ(w->a_open->toolTip().toStdString(), "Open…  (Ctrl+O)");
  EXPECT_EQ(QSettings("Morvena", "Morvena").value("lingua").toString(), "en");
  w->switch_language("it");
  EXPECT_EQ(w->a_open->toolTip().toStdString(), "Apri…  (Ctrl+O)");
  EXPECT_EQ(w->tool_actions.value("text")->toolTip(), "Casella di testo");
}

TEST(MainWindowActions, StoredLanguageIsAppliedAtStart) {
  {
    auto w = make_window({{"lingua", "en"}});
    EXPECT_TRUE(w->lang_actions.value("en")->isChecked());
    EXPECT_EQ(w->statusBar()->currentMessage(), "Ready — open a PDF or drag it into the window");
    EXPECT_EQ(w->lang_btn->text(), "English");
    w->switch_language("it");
  }
  auto w = make_window({{"lingua", "xx"}}); // unknown: Italian
  EXPECT_TRUE(w->lang_actions.value("it")->isChecked());
  EXPECT_EQ(w->lang_btn->text(), "Italiano");
  EXPECT_EQ(w->statusBar()->currentMessage(), "Pronto — apri un PDF o trascinalo nella finestra");
}
