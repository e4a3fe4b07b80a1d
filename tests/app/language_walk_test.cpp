// Every text of the window in every language: the window, its menus and tooltips, and each
// dialog opened through its action, checked for Italian left where a translation exists.
// Also the texts built from templates after a live switch, and the cancel of the image
// export's progress.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/i18n/i18n.h"
#include "core/tools/pdf_tools.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "ui/dialogs/verification_dialog.h"
#include "ui/editor/editor.h"
#include "ui/organizer/organizer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// One text a user reads, with where it was found.
struct Shown {
  QString where;
  QString text;
};

// The texts under `root`: the text properties the live switch rewrites, plain and rich text
// of text views, combo box entries, list item texts and tooltips, tab titles.
QList<Shown> texts_under(QObject* root) {
  QList<Shown> out;
  QList<QObject*> objects{root};
  objects += root->findChildren<QObject*>();
  for (QObject* o : objects) {
    const QString where =
        QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') + o->objectName();
    for (const char* name :
         {"text", "toolTip", "iconText", "title", "windowTitle", "placeholderText", "plainText"}) {
      const int i = o->metaObject()->indexOfProperty(name);
      if (i < 0)
        continue;
      const QVariant v = o->metaObject()->property(i).read(o);
      if (v.typeId() == QMetaType::QString && !v.toString().trimmed().isEmpty())
        out.append({where + QLatin1Char('.') + QLatin1String(name), v.toString()});
    }
    if (auto* view = qobject_cast<QTextBrowser*>(o))
      out.append({where + QStringLiteral(".plainText"), view->toPlainText()});
    if (auto* combo = qobject_cast<QComboBox*>(o))
      for (int i = 0; i < combo->count(); ++i)
        out.append({where + QStringLiteral(".item"), combo->itemText(i)});
    if (auto* list = qobject_cast<QListWidget*>(o))
      for (int i = 0; i < list->count(); ++i)
        out.append({where + QStringLiteral(".item"), list->item(i)->text()}),
            out.append({where + QStringLiteral(".itemTip"), list->item(i)->toolTip()});
    if (auto* tabs = qobject_cast<QTabWidget*>(o))
      for (int i = 0; i < tabs->count(); ++i)
        out.append({where + QStringLiteral(".tab"), tabs->tabText(i)});
  }
  return out;
}

// Every text the catalogue gives in `code` (each plural form on its own).
const QSet<QString>& translations_in(const QString& code) {
  static QHash<QString, QSet<QString>> cache;
  auto it = cache.find(code);
  if (it == cache.end()) {
    QSet<QString> all;
    for (const QString& key : CATALOGUE_KEYS()) {
      const QString text = translate_key(key, code);
      if (is_plural_key(key))
        for (qint64 n : {0, 1, 2, 5})
          all.insert(translate_key(key, code, {}, n));
      else
        all.insert(text);
    }
    it = cache.insert(code, all);
  }
  return *it;
}

// Why `text`, shown while the language is `code`, is still Italian where a translation
// exists; empty when it is not.
QString italian_leftover(const QString& text, const QString& code) {
  if (text.trimmed().isEmpty() || translations_in(code).contains(text))
    return {};
  for (const QString& key : CATALOGUE_KEYS()) {
    if (is_plural_key(key))
      continue;
    const QString italian = key_text(key);
    const QString translated = translate_key(key, code);
    if (italian == translated)
      continue;
    if (text == italian)
      return QStringLiteral("Italian catalogue text");
    // Long texts are built from several keys (the licences text): an Italian sentence in
    // them is as wrong as a whole one.
    if (italian.size() >= 30 && text.contains(italian) && !text.contains(translated))
      return QStringLiteral("contains ") + italian;
  }
  if (const auto found = match_template(text, QStringLiteral("it")))
    if (!match_template(text, code) && translate_key(found->key, code, found->values, 2) != text)
      return QStringLiteral("Italian template ") + found->key;
  return {};
}

// The Italian texts left under `root` in `code`, one line each.
QStringList leftovers_under(QObject* root, const QString& code) {
  QStringList out;
  for (const Shown& s : texts_under(root)) {
    const QString why = italian_leftover(s.text, code);
    if (!why.isEmpty())
      out.append(s.where + QStringLiteral(": \"") + s.text + QStringLiteral("\" (") + why +
                 QLatin1Char(')'));
  }
  return out;
}

// The language is process-wide: every test leaves Italian behind.
class LanguageSwitch : public ::testing::Test {
protected:
  void TearDown() override {
    // The switch is stored as well: a window built later without resetting the settings
    // would start in the last language.
    mwtest::reset_settings();
    set_language(QStringLiteral("it"));
    translate_qt_buttons(QCoreApplication::instance());
  }
};

class LanguageWalk : public LanguageSwitch, public ::testing::WithParamInterface<const char*> {};

// A window on a two-page document, the editor on its first page, switched live from Italian.
struct SwitchedWindow {
  QTemporaryDir dir;
  std::unique_ptr<MainWindow> w = mwtest::make_window();
  explicit SwitchedWindow(const QString& code, int pages = 3) {
    mwtest::open_blank(*w, dir, QStringLiteral("doc.pdf"), pages);
    w->show();
    w->show_view(1);
    mwtest::controller<NavigationController>(*w).zoom_step(
        1); // a status message built from a template
    w->show_view(0);
    w->switch_language(code);
  }
};

} // namespace

TEST_P(LanguageWalk, NoItalianTextIsLeftInTheWindowOrItsDialogs) {
  const QString code = QString::fromLatin1(GetParam());
  SwitchedWindow s(code);
  MainWindow& w = *s.w;
  QStringList found = leftovers_under(&w, code);
  const QString status = w.statusBar()->currentMessage();
  if (const QString why = italian_leftover(status, code); !why.isEmpty())
    found.append(QStringLiteral("status bar: ") + status);

  // Each dialog through its action; the answer reads its texts and closes it.
  const QList<QPair<const char*, QAction*>> commands = {
      {"open", mwtest::controller<LifecycleController>(w).actions().open},
      {"save as", mwtest::controller<LifecycleController>(w).actions().save_as},
      {"export", mwtest::controller<LifecycleController>(w).actions().export_pdf},
      {"export images", mwtest::controller<LifecycleController>(w).actions().export_images},
      {"merge", mwtest::controller<PagesController>(w).actions().merge},
      {"insert image", mwtest::controller<PagesController>(w).actions().insert_image},
      {"extract", mwtest::controller<PagesController>(w).actions().extract},
      {"split", mwtest::controller<PagesController>(w).actions().split},
      {"compress", mwtest::controller<FileToolsController>(w).actions().compress},
      {"protect", mwtest::controller<FileToolsController>(w).actions().protect},
      {"unprotect", mwtest::controller<FileToolsController>(w).actions().unprotect},
      {"page numbers", mwtest::controller<DecorationsController>(w).actions().page_numbers},
      {"bates", mwtest::controller<DecorationsController>(w).actions().bates},
      {"header and footer", mwtest::controller<DecorationsController>(w).actions().header_footer},
      {"watermark", mwtest::controller<DecorationsController>(w).actions().watermark},
      {"digital signature", mwtest::controller<SigningController>(w).actions().digital_sign},
      {"verify signatures", mwtest::controller<SigningController>(w).actions().verify_signatures},
      {"fill form", mwtest::controller<FormsController>(w).actions().fill_form},
      {"ocr", mwtest::controller<OcrController>(w).actions().ocr},
      {"compare", mwtest::controller<CompareController>(w).actions().compare},
      {"about", mwtest::controller<HelpController>(w).actions().about},
      {"licences", mwtest::controller<HelpController>(w).actions().licenses},
      {"eula", mwtest::controller<HelpController>(w).actions().eula},
  };
  for (const auto& [name, action] : commands) {
    ASSERT_TRUE(action) << name;
    if (!action->isEnabled())
      continue; // a feature not built in this configuration
    bool answered = false;
    guitest::answer_next_modal(
        [&, name = name](QWidget* dialog) {
          answered = true;
          for (const QString& line : leftovers_under(dialog, code))
            found.append(QString::fromLatin1(name) + QStringLiteral(" → ") + line);
          if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
        },
        5000);
    action->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(answered, 6000);
    // A command may ask a second question after a rejected dialog (none should): close it.
    QApplication::processEvents();
    if (auto* extra = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
      extra->reject();
  }
  // The organizer's context menu.
  std::unique_ptr<QMenu> grid_menu(
      mwtest::controller<PagesController>(w).build_grid_menu(w.document().page(0).id));
  ASSERT_TRUE(grid_menu);
  for (const QString& line : leftovers_under(grid_menu.get(), code))
    found.append(QStringLiteral("grid menu → ") + line);

  // Dialogs that the editor and the opening of a protected file bring up.
  const QString locked = s.dir.filePath(QStringLiteral("locked.pdf"));
  fixtures::write_file(locked, encrypt_pdf(fixtures::blank_pdf(), QStringLiteral("Segreto1")));
  w.show_view(1);
  const QList<QPair<const char*, std::function<void()>>> openers = {
      {"signature", [&] { emit peek(w).editor()->signatureRequested(QPointF(50, 50)); }},
      {"image in page",
       [&] { mwtest::controller<EditingController>(w).actions().image_into_page->trigger(); }},
      {"password", [&] { mwtest::controller<LifecycleController>(w).open_path(locked); }},
      {"signature verdicts",
       [&] {
         VerificationDialog d({{QStringLiteral("• A"), true, true, {}}}, &w);
         d.exec();
       }},
      {"trust anchors",
       [&] {
         TrustAnchorsDialog d({}, &w);
         d.exec();
       }},
      {"signed revision",
       [&] {
         SignedRevisionDialog d(QStringLiteral("A"), {}, &w);
         d.exec();
       }},
  };
  for (const auto& [name, open] : openers) {
    bool answered = false;
    guitest::answer_next_modal(
        [&, name = name](QWidget* dialog) {
          answered = true;
          for (const QString& line : leftovers_under(dialog, code))
            found.append(QString::fromLatin1(name) + QStringLiteral(" → ") + line);
          if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
        },
        5000);
    open();
    QTRY_VERIFY_WITH_TIMEOUT(answered, 6000);
  }

  EXPECT_TRUE(found.isEmpty()) << code.toStdString() << ":\n"
                               << found.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, LanguageWalk,
                         ::testing::Values("en", "es", "fr", "de", "pt", "nl", "pl"));

TEST_F(LanguageSwitch, TemplateTextsFollowALiveSwitch) {
  SwitchedWindow s(QStringLiteral("pl"), 55);
  MainWindow& w = *s.w;
  w.show_view(1);
  EXPECT_EQ(mwtest::controller<NavigationController>(w).bar().page_total->text(), u(" z 55 "));
  w.switch_language(QStringLiteral("de"));
  EXPECT_EQ(mwtest::controller<NavigationController>(w).bar().page_total->text(), u(" von 55 "));
  mwtest::controller<NavigationController>(w).zoom_step(1);
  const QString zoom = w.statusBar()->currentMessage();
  ASSERT_TRUE(zoom.startsWith(u("Zoom "))) << zoom.toStdString();
  w.switch_language(QStringLiteral("pl"));
  const QString percent = zoom.mid(5).remove(QLatin1Char(' ')); // "95%": German writes "95 %"
  EXPECT_EQ(w.statusBar()->currentMessage(), u("Powiększenie ") + percent);
  w.switch_language(QStringLiteral("de"));
  EXPECT_EQ(w.statusBar()->currentMessage(), zoom);
  w.show_view(0);
  // The organizer's count, in Polish with its plural form for 55 ("stron"), then German.
  w.switch_language(QStringLiteral("pl"));
  EXPECT_EQ(w.statusBar()->currentMessage(), u("55 stron"));
  w.switch_language(QStringLiteral("de"));
  EXPECT_EQ(w.statusBar()->currentMessage(), u("55 Seiten"));
  const auto* cards = peek(w).organizer()->findChild<QListWidget*>();
  ASSERT_TRUE(cards && cards->count() == 55);
  EXPECT_TRUE(cards->item(2)->toolTip().startsWith(u("Seite 3 von 55\n")))
      << cards->item(2)->toolTip().toStdString();
  w.switch_language(QStringLiteral("it"));
  EXPECT_EQ(w.statusBar()->currentMessage(), u("55 pagine"));
  EXPECT_EQ(mwtest::controller<NavigationController>(w).bar().page_total->text(), u(" di 55 "));
  EXPECT_TRUE(cards->item(2)->toolTip().startsWith(u("Pagina 3 di 55\n")));
}

TEST_F(LanguageSwitch, ImageExportProgressOffersCancelNotUndo) {
  const struct {
    const char* code;
    const char* cancel;
  } rows[] = {{"en", "Cancel"}, {"de", "Abbrechen"}, {"pl", "Anuluj"}, {"it", "Annulla"}};
  for (const auto& r : rows) {
    SwitchedWindow s(QString::fromLatin1(r.code));
    MainWindow& w = *s.w;
    QTemporaryDir out;
    mwtest::controller<LifecycleController>(w).dialogs().image_options = [](QWidget*) {
      return std::optional<std::pair<QString, int>>({QStringLiteral("PNG"), 10});
    };
    mwtest::controller<LifecycleController>(w).dialogs().folder = [&](QWidget*, const QString&) {
      return out.path();
    };
    // The progress dialog's buttons as they read when it closes, every translation done.
    QStringList buttons;
    struct Watch : QObject {
      QStringList* seen;
      bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Hide)
          if (auto* p = qobject_cast<QProgressDialog*>(o))
            for (auto* b : p->findChildren<QPushButton*>())
              seen->append(b->text());
        return false;
      }
    } watch;
    watch.seen = &buttons;
    qApp->installEventFilter(&watch);
    mwtest::controller<LifecycleController>(w).actions().export_images->trigger();
    qApp->removeEventFilter(&watch);
    ASSERT_FALSE(buttons.isEmpty()) << r.code;
    EXPECT_EQ(buttons.first(), u(r.cancel)) << r.code;
    // The proposed names follow the language too: "page" in English.
    if (QLatin1String(r.code) == QLatin1String("en"))
      EXPECT_TRUE(QFileInfo::exists(out.filePath(QStringLiteral("doc_page_001.png"))));
  }
}

TEST_F(LanguageSwitch, ProposedFileNamesFollowTheLanguage) {
  const struct {
    const char* code;
    const char* exported;
    const char* compressed;
    const char* protected_name;
  } rows[] = {{"it", "doc_compilato.pdf", "compresso.pdf", "protetto.pdf"},
              {"en", "doc_filled.pdf", "compressed.pdf", "protected.pdf"},
              {"de", "doc_ausgefuellt.pdf", nullptr, nullptr},
              {"pl", "doc_wypelniony.pdf", nullptr, nullptr}};
  for (const auto& r : rows) {
    SwitchedWindow s(QString::fromLatin1(r.code));
    MainWindow& w = *s.w;
    QStringList proposals;
    const auto ask = [&](QWidget*, const QString&, const QString& proposal, const QString&) {
      proposals.append(QFileInfo(proposal).fileName());
      return QString(); // cancelled: nothing is written
    };
    mwtest::controller<LifecycleController>(w).dialogs().save_file = ask;
    mwtest::controller<FileToolsController>(w).dialogs().save_file = ask;
    mwtest::controller<FileToolsController>(w).dialogs().compress = [](QWidget*) {
      return std::optional<QString>(u("Equilibrata"));
    };
    mwtest::controller<FileToolsController>(w).dialogs().protect = [](QWidget*) {
      return std::optional<FileToolsDialogs::Protection>({u("Segreto1"), true, true});
    };
    mwtest::controller<LifecycleController>(w).actions().export_pdf->trigger();
    mwtest::controller<FileToolsController>(w).actions().compress->trigger();
    mwtest::controller<FileToolsController>(w).actions().protect->trigger();
    ASSERT_EQ(proposals.size(), 3) << r.code;
    EXPECT_EQ(proposals.at(0), u(r.exported)) << r.code;
    if (r.compressed) {
      EXPECT_EQ(proposals.at(1), u(r.compressed)) << r.code;
      EXPECT_EQ(proposals.at(2), u(r.protected_name)) << r.code;
    } else {
      // Every language proposes its own name, never the Italian one.
      EXPECT_NE(proposals.at(1), u("compresso.pdf")) << r.code;
      EXPECT_NE(proposals.at(2), u("protetto.pdf")) << r.code;
    }
  }
}
