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

namespace {

// The text properties rewritten, in this order.
const char* const PROPRIETA[] = {"text",  "toolTip",     "iconText",
                                 "title", "windowTitle", "placeholderText"};

template <typename Tabs> int traduci_schede(Tabs* tabs, const QString& target) {
  int cambiati = 0;
  for (int i = 0; i < tabs->count(); ++i) {
    const QString testo = tabs->tabText(i);
    if (testo.trimmed().isEmpty())
      continue;
    const QString nuovo = traduci(testo, target);
    if (nuovo != testo) {
      tabs->setTabText(i, nuovo);
      ++cambiati;
    }
  }
  return cambiati;
}

int traduci_oggetto(QObject* obj, const QString& target) {
  int cambiati = 0;
  if (auto* tw = qobject_cast<QTabWidget*>(obj))
    cambiati += traduci_schede(tw, target);
  else if (auto* tb = qobject_cast<QTabBar*>(obj))
    cambiati += traduci_schede(tb, target);

  const QMetaObject* mo = obj->metaObject();
  for (const char* nome : PROPRIETA) {
    // A line edit's text is what the user typed (a name, a password): never rewritten.
    if (qstrcmp(nome, "text") == 0 && qobject_cast<QLineEdit*>(obj))
      continue;
    const int indice = mo->indexOfProperty(nome);
    if (indice < 0)
      continue;
    const QMetaProperty prop = mo->property(indice);
    if (!prop.isReadable() || !prop.isWritable())
      continue;
    const QVariant valore = prop.read(obj);
    if (valore.typeId() != QMetaType::QString)
      continue;
    const QString testo = valore.toString();
    if (testo.trimmed().isEmpty() || testo_di_qt(obj, testo))
      continue;
    const QString nuovo = traduci(testo, target);
    if (nuovo != testo && prop.write(obj, nuovo))
      ++cambiati;
  }
  return cambiati;
}

class FiltroFinestre : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* obj, QEvent* event) override {
    if (event->type() == QEvent::Show && obj->isWidgetType() &&
        static_cast<QWidget*>(obj)->isWindow() && lingua() != QLatin1String("it")) {
      try {
        traduci_albero(obj, lingua());
      } catch (...) {
        // A window that cannot be translated is shown as it is.
      }
    }
    return false;
  }
};

QPointer<FiltroFinestre> g_filtro;

} // namespace

bool testo_di_qt(const QObject* obj, const QString& text) {
  if (!testi_pulsanti_qt().contains(QString(text).remove(QLatin1Char('&'))))
    return false;
  for (const QObject* p = obj ? obj->parent() : nullptr; p; p = p->parent())
    if (qobject_cast<const QDialogButtonBox*>(p))
      return true;
  return false;
}

int traduci_albero(QObject* root, const QString& target) {
  if (!root)
    return 0;
  QList<QPointer<QObject>> oggetti{root};
  for (QObject* o : root->findChildren<QObject*>())
    oggetti.append(o);
  QSet<QObject*> visti;
  int cambiati = 0;
  for (const QPointer<QObject>& o : oggetti) {
    if (!o || visti.contains(o.data()))
      continue;
    visti.insert(o.data());
    try {
      cambiati += traduci_oggetto(o.data(), target);
    } catch (...) {
      // A text that cannot be read or written stays as it is.
    }
  }
  return cambiati;
}

void segui_le_finestre(QApplication* app) {
  if (g_filtro || !app)
    return;
  g_filtro = new FiltroFinestre(app);
  app->installEventFilter(g_filtro);
}

EsitoLingua applica_lingua(QWidget* finestra, const QString& codice) {
  EsitoLingua esito;
  imposta_lingua(codice);
  esito.codice = lingua();
  esito.nome = nome_lingua(esito.codice);
  // Qt's catalogue first: it rewrites the standard buttons, and the walk must read the final
  // texts (a Cancel button still reading "Annulla" would otherwise become "Undo").
  esito.pulsanti_qt = traduci_pulsanti_qt(QCoreApplication::instance());
  esito.cambiati += traduci_albero(finestra, esito.codice);
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  segui_le_finestre(app);
  if (app) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != finestra)
        esito.cambiati += traduci_albero(w, esito.codice);
  }
  return esito;
}

QActionGroup* crea_azioni_lingue(QObject* parent) {
  auto* gruppo = new QActionGroup(parent);
  gruppo->setExclusive(true);
  for (const auto& [codice, nome] : LINGUE) {
    QAction* a = gruppo->addAction(nome);
    a->setCheckable(true);
    a->setData(codice);
  }
  return gruppo;
}

void spunta_lingua(const QList<QAction*>& azioni, const QString& codice) {
  for (QAction* a : azioni)
    if (a)
      a->setChecked(a->data().toString() == codice);
}
