// Live language switch of built widgets: tree walk, Qt's own dialog buttons, the window filter.
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "ui/i18n/widget_translation.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

bool ha_catalogo_qt(const char* codice) {
  return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_" +
                           codice + ".qm");
}

qint64 log_size() { return QFileInfo(LOG_FILE()).size(); }

class I18nTree : public ::testing::Test {
protected:
  void TearDown() override {
    imposta_lingua("it");
    traduci_pulsanti_qt(QCoreApplication::instance());
  }
};

// A small window built the way the program builds its own: every text in Italian.
struct Finestra {
  std::unique_ptr<QWidget> root{new QWidget};
  QLabel* colore;
  QLabel* vuota;
  QLabel* ignota;
  QPushButton* salva;
  QLineEdit* nome;
  QGroupBox* gruppo;
  QMenu* file;
  QAction* apri;
  QAction* annulla;
  QTabWidget* schede;

  Finestra() {
    root->setWindowTitle(u("Campi del modulo"));
    auto* lay = new QVBoxLayout(root.get());
    auto* barra = new QMenuBar(root.get());
    lay->setMenuBar(barra);
    file = barra->addMenu(u("&File"));
    apri = file->addAction(u("Apri…"));
    apri->setToolTip(u("Apri…"));
    apri->setIconText(u("Apri"));
    annulla = barra->addMenu(u("&Modifica"))->addAction(u("Annulla"));
    colore = new QLabel(u("Colore:"));
    vuota = new QLabel(u("   "));
    ignota = new QLabel(u("Una scritta che nessun catalogo conosce"));
    salva = new QPushButton(u("Salva"));
    salva->setToolTip(u("Carattere"));
    nome = new QLineEdit;
    nome->setPlaceholderText(u("Es. Nora Valdi"));
    nome->setText(u("Firma")); // typed by the user: never rewritten
    gruppo = new QGroupBox(u("Identità digitale"));
    schede = new QTabWidget;
    schede->addTab(new QWidget, u("Pagine"));
    schede->addTab(new QWidget, u("Firme digitali"));
    schede->addTab(new QWidget, u("Nessuna traduzione"));
    for (QWidget* w :
         {static_cast<QWidget*>(colore), static_cast<QWidget*>(vuota),
          static_cast<QWidget*>(ignota), static_cast<QWidget*>(salva), static_cast<QWidget*>(nome),
          static_cast<QWidget*>(gruppo), static_cast<QWidget*>(schede)})
      lay->addWidget(w);
  }

  QStringList testi() const {
    return {root->windowTitle(), file->title(),   apri->text(),       apri->toolTip(),
            apri->iconText(),    annulla->text(), colore->text(),     vuota->text(),
            ignota->text(),      salva->text(),   salva->toolTip(),   nome->placeholderText(),
            nome->text(),        gruppo->title(), schede->tabText(0), schede->tabText(1),
            schede->tabText(2)};
  }
};

} // namespace

TEST_F(I18nTree, SwitchesEnglishToSpanishAndBackToItalian) {
  Finestra f;
  const QStringList italiano = f.testi();

  EXPECT_GT(traduci_albero(f.root.get(), "en"), 0);
  const QStringList inglese = {"Form fields",
                               "&File",
                               u("Open…"),
                               u("Open…"),
                               "Open",
                               "Undo",
                               "Colour:",
                               "   ",
                               "Una scritta che nessun catalogo conosce",
                               "Save",
                               "Font",
                               "E.g. Nora Valdi",
                               "Firma",
                               "Digital identity",
                               "Pages",
                               "Digital signatures",
                               "Nessuna traduzione"};
  EXPECT_EQ(f.testi(), inglese);

  // No English-Spanish table exists: the walk goes back to Italian and on to Spanish.
  traduci_albero(f.root.get(), "es");
  const QStringList spagnolo = {u("Campos del formulario"),
                                u("&Archivo"),
                                u("Abrir…"),
                                u("Abrir…"),
                                u("Abrir"),
                                u("Deshacer"),
                                u("Color:"),
                                u("   "),
                                u("Una scritta che nessun catalogo conosce"),
                                u("Guardar"),
                                u("Fuente"),
                                u("Ej.: Nora Valdi"),
                                u("Firma"),
                                u("Identidad digital"),
                                u("Páginas"),
                                u("Firmas digitales"),
                                u("Nessuna traduzione")};
  EXPECT_EQ(f.testi(), spagnolo);

  traduci_albero(f.root.get(), "it");
  EXPECT_EQ(f.testi(), italiano);
}

TEST_F(I18nTree, CountsOnlyTheTextsThatChanged) {
  Finestra f;
  const int prima = traduci_albero(f.root.get(), "de");
  EXPECT_GT(prima, 0);
  EXPECT_EQ(traduci_albero(f.root.get(), "de"), 0); // already German
  EXPECT_EQ(f.vuota->text(), "   ");
  EXPECT_EQ(f.ignota->text(), u("Una scritta che nessun catalogo conosce"));
  EXPECT_EQ(traduci_albero(nullptr, "de"), 0);

  QLabel sola(u("Una scritta che nessun catalogo conosce"));
  EXPECT_EQ(traduci_albero(&sola, "en"), 0);
}

TEST_F(I18nTree, QtDialogButtonsAreLeftToQtButOwnButtonsAreTranslated) {
  QDialog dialogo;
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialogo);
  QPushButton* propria = box->addButton(u("Usa firma selezionata"), QDialogButtonBox::AcceptRole);
  auto* fuori = new QPushButton(u("Annulla"), &dialogo); // not in a button box: the command
  QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
  cancel->setText(u("Annulla")); // what Qt's Italian catalogue writes on it

  EXPECT_TRUE(testo_di_qt(cancel, u("Annulla")) || !testi_pulsanti_qt().contains("Annulla"));
  traduci_albero(&dialogo, "en");
  if (testi_pulsanti_qt().contains("Annulla"))
    EXPECT_EQ(cancel->text(), u("Annulla"));
  EXPECT_NE(cancel->text(), "Undo");
  EXPECT_EQ(propria->text(), "Use selected signature");
  EXPECT_EQ(fuori->text(), "Undo");
  EXPECT_FALSE(testo_di_qt(fuori, "Cancel"));
  EXPECT_TRUE(testo_di_qt(cancel, "&Yes"));
}

TEST_F(I18nTree, MessageBoxCancelNeverBecomesUndo) {
  auto* app = QCoreApplication::instance();
  imposta_lingua("it");
  traduci_pulsanti_qt(app);
  QMessageBox box(QMessageBox::Question, u("Modifiche non salvate"),
                  u("Ci sono modifiche non salvate. Vuoi salvare il progetto?"),
                  QMessageBox::Save | QMessageBox::Cancel);
  QAbstractButton* cancel = box.button(QMessageBox::Cancel);
  if (ha_catalogo_qt("it"))
    EXPECT_EQ(cancel->text(), "Annulla");

  const struct {
    const char* codice;
    const char* cancel; // Qt's own word, or empty when Qt's catalogue is absent
    const char* titolo;
  } passi[] = {{"en", "Cancel", "Unsaved changes"},
               {"es", "Cancelar", "Cambios sin guardar"},
               {"en", "Cancel", "Unsaved changes"},
               {"it", "Annulla", "Modifiche non salvate"}};
  for (const auto& p : passi) {
    const EsitoLingua esito = applica_lingua(nullptr, p.codice);
    EXPECT_EQ(esito.codice, p.codice);
    EXPECT_NE(cancel->text(), "Undo") << p.codice;
    EXPECT_NE(cancel->text(), "Deshacer") << p.codice;
    if (QString(p.codice) == "en" || ha_catalogo_qt(p.codice))
      EXPECT_EQ(cancel->text(), u(p.cancel)) << p.codice;
    EXPECT_EQ(box.windowTitle(), u(p.titolo)) << p.codice;
  }
}

TEST_F(I18nTree, ApplyingEnglishThenItalianLogsNothing) {
  const qint64 prima = log_size();
  Finestra f;
  EsitoLingua esito = applica_lingua(f.root.get(), "en");
  EXPECT_EQ(esito.codice, "en");
  EXPECT_EQ(esito.nome, "English");
  EXPECT_FALSE(esito.pulsanti_qt);
  EXPECT_GT(esito.cambiati, 0);
  EXPECT_EQ(f.annulla->text(), "Undo");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");

  esito = applica_lingua(f.root.get(), "it");
  EXPECT_EQ(esito.nome, "Italiano");
  EXPECT_EQ(esito.pulsanti_qt, ha_catalogo_qt("it"));
  EXPECT_EQ(f.annulla->text(), "Annulla");
  EXPECT_EQ(log_size(), prima);
}

TEST_F(I18nTree, UnknownCodeAppliesItalian) {
  Finestra f;
  applica_lingua(f.root.get(), "fr");
  EXPECT_EQ(f.annulla->text(), "Annuler");
  const EsitoLingua esito = applica_lingua(f.root.get(), "xx");
  EXPECT_EQ(esito.codice, "it");
  EXPECT_EQ(esito.nome, "Italiano");
  EXPECT_EQ(f.annulla->text(), "Annulla");
}

TEST_F(I18nTree, NewWindowsFollowTheLanguageWhenShown) {
  segui_le_finestre(qApp);
  segui_le_finestre(qApp); // installed once: a second filter would walk every window twice
  imposta_lingua("nl");
  QDialog dialogo;
  dialogo.setWindowTitle(u("Proprietà del campo"));
  auto* etichetta = new QLabel(u("Valore iniziale:"), &dialogo);
  dialogo.show();
  EXPECT_EQ(dialogo.windowTitle(), "Veldeigenschappen");
  EXPECT_EQ(etichetta->text(), "Beginwaarde:");
  dialogo.hide();

  imposta_lingua("it"); // Italian: the filter leaves new windows as they are built
  QDialog altro;
  altro.setWindowTitle(u("Veldeigenschappen"));
  altro.show();
  EXPECT_EQ(altro.windowTitle(), "Veldeigenschappen");
  altro.hide();
}

TEST_F(I18nTree, LanguageActionsFollowTheTableAndTheCheck) {
  QWidget w;
  QActionGroup* gruppo = crea_azioni_lingue(&w);
  const QList<QAction*> azioni = gruppo->actions();
  ASSERT_EQ(azioni.size(), LINGUE.size());
  for (int i = 0; i < azioni.size(); ++i) {
    EXPECT_EQ(azioni[i]->text(), LINGUE[i].second);
    EXPECT_EQ(azioni[i]->data().toString(), LINGUE[i].first);
    EXPECT_TRUE(azioni[i]->isCheckable());
  }
  spunta_lingua(azioni, "de");
  for (QAction* a : azioni)
    EXPECT_EQ(a->isChecked(), a->data().toString() == "de");
  // The language names are no catalogue keys: a walk leaves them alone.
  EXPECT_EQ(traduci_albero(&w, "en"), 0);
}
