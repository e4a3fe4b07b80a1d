/*
 * Connects the page editor with a bar of tools and a bar of properties. A chosen tool goes from
 * its action through choose_tool() to the editor, and a changed property goes from its widget
 * through apply_style(). In the other direction, the editor's signals check the action of the
 * current tool and load the style of the selected item into the property widgets. Signatures and
 * pictures are asked for here and then handed to the editor or to ContentImages.
 */
#include "app/features/editing/editing_controller.h"

#include "app/user_message.h"
#include "core/document/document.h"
#include "core/fonts/font_catalogue.h"
#include "core/i18n/i18n.h"
#include "core/project/signature_library.h"
#include "core/signing/signature_verify.h"
#include "ui/dialogs/signature_dialog.h"
#include "ui/editor/content_images.h"
#include "ui/editor/editor.h"
#include "ui/editor/inline_text_edit.h"
#include "ui/organizer/organizer.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QToolBar>

EditingController::EditingController(DocumentHost& host, QObject* parent)
    : Controller(host, parent) {
  EditorWidget& editor = host.editor();
  new InlineTextEdit(&editor, &host.document()); // owned by the editor; edits the page's text
  // Owned by the editor; sets its content-image hooks. Its picture question is this feature's.
  content_images_ = new ContentImages(&editor, &host.document());
  // Captures the controller rather than a copy of the question, so open_file is looked up at each
  // call and a test can replace it after construction.
  content_images_->choose_file = [this](QWidget* parent, const QString& title,
                                        const QString& filter) {
    return dialogs_.open_file(parent, title, QString(), filter);
  };
  actions_.image_into_page = command(
      "Aggiungi immagine nella pagina…", {}, {}, {}, [this] { action_image_in_page(); }, true);
  // The order matters: the toolbars read the actions and tool_names_ filled by the first call, and
  // the editor's signals act on both the actions and the property widgets.
  build_tool_actions();
  build_toolbars();
  connect_editor();
}

QList<MenuEntry> EditingController::menu_entries() const {
  return {{MenuId::Tools, 30, 0, actions_.image_into_page}};
}

void EditingController::build_tool_actions() {
  struct Tool {
    const char* name;
    const char* kind;
    const char* text;
    const char* label;
  };
  // The row order is the toolbar order. "campo_text" has to stay the first of the form field rows,
  // because build_toolbars() puts the group label in front of it. The prefix "campo_" is also a
  // rule: it is what makes choose_tool() ask about signatures. The name identifies the tool to the
  // editor and in actions_.tools, and may differ from the kind, as in "select" and "cursor".
  static const Tool tools[] = {
      {"select", "cursor", "Seleziona (Esc)", "Seleziona"},
      {"textsel", "textsel", "Seleziona il testo del PDF (trascina, poi Ctrl+C)", "Sel. testo"},
      {"textedit", "textedit", "Modifica il testo esistente del PDF (stesso font)", "Mod. testo"},
      {"text", "text", "Casella di testo", "Testo"},
      {"comb", "comb", "Testo a caselle (per CF, IBAN…)", "Caselle"},
      {"check", "check", "Spunta ✓", "Spunta"},
      {"cross", "cross", "Croce ✗", "Croce"},
      {"dot", "dot", "Pallino ●", "Pallino"},
      {"highlight", "highlight", "Evidenziatore", "Evidenzia"},
      {"pen", "pen", "Penna a mano libera", "Penna"},
      {"sign", "signature", "Firma", "Firma"},
      {"campo_text", "campo_text", "Campo modulo: testo (trascina per dare la misura)", "Testo"},
      {"campo_check", "campo_check", "Campo modulo: casella di spunta", "Spunta"},
      {"campo_radio", "campo_radio", "Campo modulo: scelta singola (più scelte = un gruppo)",
       "Scelta"},
      {"campo_choice", "campo_choice", "Campo modulo: elenco a tendina", "Elenco"},
      {"campo_button", "campo_button", "Campo modulo: pulsante (azzera o stampa)", "Pulsante"},
  };
  actions_.tool_group = new QActionGroup(this);
  actions_.tool_group->setExclusive(true);
  for (const Tool& t : tools) {
    const QString name = QString::fromLatin1(t.name);
    // The name is captured by copy, since the loop's own string is gone by the time the action
    // runs.
    QAction* a = command(
        QString::fromUtf8(t.text), QString::fromLatin1(t.kind), {}, QString::fromUtf8(t.label),
        [this, name] { choose_tool(name); }, false, true);
    a->setToolTip(a->text());
    feature_actions::set_tool(a, name);
    actions_.tool_group->addAction(a);
    actions_.tools.insert(name, a);
    tool_names_ << name;
  }
  // An exclusive group starts with nothing checked, so the initial tool is checked by hand.
  actions_.tools.value(QStringLiteral("select"))->setChecked(true);
}

void EditingController::build_toolbars() {
  // Gives both bars the same look and fixed place. The object name is the key by which Qt's saved
  // window states and style sheets find a toolbar.
  auto make_bar = [this](const QString& title, const QString& name, Qt::ToolButtonStyle style) {
    auto* bar = new QToolBar(title, host().window_widget());
    bar->setObjectName(name);
    bar->setMovable(false);
    bar->setIconSize(QSize(TOOLBAR_ICON_PX, TOOLBAR_ICON_PX));
    bar->setToolButtonStyle(style);
    return bar;
  };
  bars_.editor = make_bar("Strumenti di modifica", "editor_tb", Qt::ToolButtonTextUnderIcon);
  for (const QString& name : tool_names_) {
    if (name == QLatin1String("campo_text")) {
      // The form field tools carry the plain names of their kinds after this group label
      // (their tooltips say the whole), rather than abbreviations.
      bars_.editor->addSeparator();
      auto* group = new QLabel("Campo modulo:", bars_.editor);
      group->setObjectName(QStringLiteral("fieldGroupLabel"));
      group->setContentsMargins(6, 0, 2, 0);
      bars_.editor->addWidget(group);
    }
    bars_.editor->addAction(actions_.tools.value(name));
  }
  bars_.properties =
      make_bar("Proprietà dello strumento", "props_tb", Qt::ToolButtonTextBesideIcon);
  build_props_bar();
}

// Creates the property widgets with their starting values and connects them only at the end, so
// that filling them does not send styles to the editor.
void EditingController::build_props_bar() {
  bars_.font = new QComboBox(bars_.properties);
  for (const auto& [key, entry] : FONTS().rows())
    bars_.font->addItem(key);
  // With an empty catalogue the box would have no text to offer as a font key, so one name is
  // added.
  if (bars_.font->count() == 0)
    bars_.font->addItem(QStringLiteral("Helvetica"));
  // findText() answers -1 for a default font that is not listed; the first font then stays
  // current.
  const int def = bars_.font->findText(DEFAULT_FONT());
  if (def >= 0)
    bars_.font->setCurrentIndex(def);
  bars_.font->setToolTip("Carattere");
  bars_.font->setMaximumWidth(140);
  bars_.properties->addWidget(bars_.font);

  // The range is set before the value because a spin box clamps a value to the range in force at
  // that moment.
  auto spin = [this](double lo, double hi, double value, const QString& tip) {
    auto* s = new QDoubleSpinBox(bars_.properties);
    s->setRange(lo, hi);
    s->setDecimals(1);
    s->setValue(value);
    s->setSuffix(QStringLiteral(" pt"));
    s->setToolTip(tip);
    return s;
  };
  bars_.size = spin(4, 96, 12, "Dimensione testo");
  bars_.properties->addWidget(bars_.size);

  bars_.color = new QAction("Colore", this);
  // Must follow the creation of the action, because it sets the icon on bars_.color.
  set_swatch_color(Qt::black);
  connect(bars_.color, &QAction::triggered, this, &EditingController::choose_color);
  bars_.properties->addAction(bars_.color);

  bars_.properties->addSeparator();
  bars_.properties->addWidget(new QLabel(" Passo: ", bars_.properties));
  bars_.pitch = spin(4, 60, 14,
                     "Passo caselle: larghezza di ogni casella\ndello strumento «Caselle» "
                     "(codice fiscale)");
  bars_.properties->addWidget(bars_.pitch);
  bars_.properties->addWidget(new QLabel(" Tratto: ", bars_.properties));
  bars_.width = spin(0.3, 12, 1.6, "Spessore del tratto di penna e spunte");
  bars_.properties->addWidget(bars_.width);

  // Each widget sends only its own property, under the name that apply_style() tests for.
  connect(bars_.font, &QComboBox::currentTextChanged, this,
          [this](const QString& key) { apply_style(QStringLiteral("font"), key); });
  connect(bars_.size, &QDoubleSpinBox::valueChanged, this,
          [this](double v) { apply_style(QStringLiteral("size"), v); });
  connect(bars_.pitch, &QDoubleSpinBox::valueChanged, this,
          [this](double v) { apply_style(QStringLiteral("pitch"), v); });
  connect(bars_.width, &QDoubleSpinBox::valueChanged, this,
          [this](double v) { apply_style(QStringLiteral("width"), v); });
}

void EditingController::connect_editor() {
  EditorWidget& editor = host().editor();
  connect(&editor, &EditorWidget::signatureRequested, this,
          &EditingController::on_signature_request);
  // An edit of the page's own text changes what its thumbnail shows.
  connect(&editor, &EditorWidget::baseTextEdited, this, [this](const QString& page_id) {
    // A negative index means that the page is not in the document, so there is no thumbnail to
    // mark.
    const int i = host().document().index_of(page_id);
    if (i >= 0)
      host().organizer().mark_stale({i});
  });
  connect(&editor, &EditorWidget::selectionStyleChanged, this,
          [this](QGraphicsObject* item) { sync_props_from_item(item_style(item)); });
  // Escape and a placed signature change the tool inside the editor: the toolbar follows.
  connect(&editor, &EditorWidget::toolChanged, this, [this](const QString& name) {
    // A tool name without an action gives a null pointer from the map and is ignored. Checking one
    // action unchecks the previous one, as the group is exclusive.
    if (QAction* a = actions_.tools.value(name))
      a->setChecked(true);
  });
}

void EditingController::view_shown(int index) {
  const bool in_editor = index == DocumentHost::kEditor;
  bars_.editor->setVisible(in_editor);
  bars_.properties->setVisible(in_editor);
}

void EditingController::choose_tool(const QString& name) {
  EditorWidget& editor = host().editor();
  // When the user refuses, the action and the editor are both set to "select", so that the toolbar
  // and the editor agree. The tool used before is not restored: from "pen", a refused field tool
  // ends in "select".
  if (name.startsWith(QLatin1String("campo_")) && !confirm_fields_on_signed()) {
    actions_.tools.value(QStringLiteral("select"))->setChecked(true);
    editor.set_tool(QStringLiteral("select"));
    return;
  }
  editor.set_tool(name);
  // A tool chosen from another view brings the editor forward, with the tool already set.
  if (host().current_view() != DocumentHost::kEditor)
    host().show_view(DocumentHost::kEditor);
}

bool EditingController::confirm_fields_on_signed() {
  // Only a Yes sets the flag, and document_replaced() clears it. After a No the next field tool
  // asks again, and while no signature is found the document is counted again at each choice.
  if (signed_warning_shown_ || !host().document().is_open())
    return true;
  int n = 0;
  try {
    n = count_signatures();
  } catch (...) {
    return true; // a listing that fails does not stop the work
  }
  if (n <= 0)
    return true;
  // The text holds two forms separated by "|", the first for one signature and the second for
  // more. With n = 2 the second is used and its {} becomes "2".
  QMessageBox box(QMessageBox::Question, ::tr("Documento firmato"),
                  fill(::tr_n("Questo documento ha {} firma digitale.\n\nAggiungere campi di "
                              "modulo lo modifica, e la firma già presente risulterà NON valida a "
                              "chi lo riceve.\n\nVuoi procedere lo stesso?|Questo documento ha {} "
                              "firme digitali.\n\nAggiungere campi di modulo lo modifica, e le "
                              "firme già presenti risulteranno NON valide a chi lo riceve.\n\n"
                              "Vuoi procedere lo stesso?",
                              n),
                       {QString::number(n)}),
                  QMessageBox::Yes | QMessageBox::No, host().window_widget());
  // Enter alone must not accept a change that invalidates signatures. Any result other than Yes,
  // including a closed box, counts as a refusal.
  box.setDefaultButton(QMessageBox::No);
  if (box.exec() != QMessageBox::Yes)
    return false;
  signed_warning_shown_ = true;
  return true;
}

int EditingController::count_signatures() {
  // The signatures the document came with (the working copy's rewrite keeps their fields but
  // not their bytes); a document with no source file is listed from its working copy.
  const PdfDocument& doc = host().document();
  // The working copy is serialised only when there are no source bytes. Errors are left to the
  // caller; confirm_fields_on_signed() takes them as permission to go on.
  const QByteArray bytes = doc.source_bytes().isEmpty() ? doc.tobytes() : doc.source_bytes();
  return int(list_signatures(bytes).size());
}

// The colour is stored as well as drawn, because theme_applied() passes it here again to redraw
// the icon after a theme change.
void EditingController::set_swatch_color(const QColor& c) {
  // The swatch shows data (the overlay colour), not interface ink: it is not marked, and only
  // its ring follows the theme.
  swatch_color_ = c;
  bars_.color->setIcon(theme::swatch_icon(c));
}

void EditingController::choose_color() {
  // The dialog starts from the colour the editor uses now. Cancelling answers an invalid colour,
  // which leaves the swatch and the style alone.
  const QColor c = QColorDialog::getColor(host().editor().tool_style().color,
                                          host().window_widget(), ::tr("Colore"));
  if (!c.isValid())
    return;
  set_swatch_color(c);
  apply_style(QStringLiteral("color"), c);
}

// The editor takes the five properties by position (font, size, colour, pitch, width), so those
// before the changed one are filled with an empty string, 0 or nullopt. A width of 2.5 becomes
// apply_style({}, 0, nullopt, 0, 2.5). The spin boxes start at 4, 4 and 0.3, so a real value is
// never mistaken for the filler 0. An unknown name does nothing.
void EditingController::apply_style(const QString& what, const QVariant& value) {
  EditorWidget& editor = host().editor();
  if (what == QLatin1String("font"))
    editor.apply_style(value.toString());
  else if (what == QLatin1String("size"))
    editor.apply_style({}, value.toDouble());
  else if (what == QLatin1String("color"))
    editor.apply_style({}, 0, value.value<QColor>());
  else if (what == QLatin1String("pitch"))
    editor.apply_style({}, 0, std::nullopt, value.toDouble());
  else if (what == QLatin1String("width"))
    editor.apply_style({}, 0, std::nullopt, 0, value.toDouble());
}

void EditingController::sync_props_from_item(const QVariantMap& style) {
  if (style.isEmpty())
    return;
  // Without the blockers each change below would run apply_style() and write the shown values back
  // to the editor, though the user only selected an item.
  const QSignalBlocker b1(bars_.font), b2(bars_.size), b3(bars_.pitch), b4(bars_.width);
  if (style.contains(QStringLiteral("font_key"))) {
    const int i = bars_.font->findText(style.value(QStringLiteral("font_key")).toString());
    // A font that is not in the list leaves the box on its previous entry.
    if (i >= 0)
      bars_.font->setCurrentIndex(i);
  }
  // The box clamps what it shows: a size of 120 appears as 96, while the blocked signals keep that
  // 96 from reaching the item.
  if (style.contains(QStringLiteral("font_size")))
    bars_.size->setValue(style.value(QStringLiteral("font_size")).toDouble());
  if (style.contains(QStringLiteral("pitch")))
    bars_.pitch->setValue(style.value(QStringLiteral("pitch")).toDouble());
  if (style.contains(QStringLiteral("line_width")))
    bars_.width->setValue(style.value(QStringLiteral("line_width")).toDouble());
}

void EditingController::on_signature_request(const QPointF& pos) {
  SignatureDialog dlg(host().window_widget());
  // A dialog accepted without a picture is treated like a cancelled one: no asset is added and the
  // tool stays as it was.
  if (dlg.exec() != QDialog::Accepted || dlg.selected_bytes().isEmpty())
    return;
  const QByteArray png = dlg.selected_bytes();
  const QString name = new_signature_asset_name();
  // The asset is stored first because the next line reads it back by name, and the placed
  // signature refers to it by that same name.
  host().assets().insert(name, png);
  host().editor().place_signature(name, host().assets().value(name), pos);
  actions_.tools.value(QStringLiteral("select"))->setChecked(true);
}

void EditingController::action_image_in_page() {
  if (!host().require_doc())
    return;
  if (host().current_view() != DocumentHost::kEditor)
    host().show_view(DocumentHost::kEditor);
  QWidget* parent = host().window_widget();
  // Checked after the switch of view, so a page that the switch itself opens is accepted. The file
  // is asked for only when there is a page to receive it.
  if (host().editor().current_page_id().isEmpty()) {
    QMessageBox::information(parent, ::tr("Aggiungi immagine"),
                             ::tr("Apri prima una pagina nella vista Compila."));
    return;
  }
  const QString path =
      dialogs_.open_file(parent, ::tr("Immagine da aggiungere"), QString(), ::tr(IMAGE_FILTER));
  if (path.isEmpty())
    return;
  try {
    // A failure arrives as an exception and is caught here, since Qt does not support exceptions
    // that leave a slot.
    content_images_->add_image(path);
  } catch (...) {
    QMessageBox::warning(
        parent, ::tr("Aggiungi immagine"),
        fill(::tr("Immagine non aggiunta:\n{}"), {user_message(std::current_exception())}));
  }
}
