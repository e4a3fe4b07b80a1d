#include "core/forms/form_font.h"

#include "core/fonts/font_catalogue.h"

#include <QRegularExpression>

namespace forms {
namespace {

struct Face {
  QString family; // catalogue family key: "Arial", "Times New Roman", "Courier New"
  bool bold = false, italic = false;
};

// The standard resource names of form fonts (the abbreviations readers give the base 14).
bool standard_face(const QString& resource, Face& face) {
  static const struct {
    const char* name;
    const char* family;
    bool bold, italic;
  } NAMES[] = {
      {"Helv", "Arial", false, false},
      {"HeBo", "Arial", true, false},
      {"HeOb", "Arial", false, true},
      {"HeBO", "Arial", true, true},
      {"TiRo", "Times New Roman", false, false},
      {"TiBo", "Times New Roman", true, false},
      {"TiIt", "Times New Roman", false, true},
      {"TiBI", "Times New Roman", true, true},
      {"Cour", "Courier New", false, false},
      {"CoBo", "Courier New", true, false},
      {"CoOb", "Courier New", false, true},
      {"CoBO", "Courier New", true, true},
  };
  for (const auto& n : NAMES)
    if (resource == QLatin1String(n.name)) {
      face = {QString::fromLatin1(n.family), n.bold, n.italic};
      return true;
    }
  return false;
}

} // namespace

QString catalogue_key_of_form_font(const QString& resource, const QString& base_font) {
  Face face;
  // A subset's tag ("ABCDEF+") says nothing of the face.
  QString name = base_font;
  name.remove(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")));
  // The font dictionary's own name says most; without one, the standard abbreviations.
  if (!name.isEmpty() || !standard_face(resource, face)) {
    const QString n = (name.isEmpty() ? resource : name).toLower();
    if (n.contains(QLatin1String("symbol")) || n.contains(QLatin1String("dingbat")) ||
        n == QLatin1String("zadb") || n == QLatin1String("symb"))
      return {};
    if (n.contains(QLatin1String("cour")) || n.contains(QLatin1String("mono")))
      face.family = QStringLiteral("Courier New");
    else if (n.contains(QLatin1String("times")) || n.startsWith(QLatin1String("ti")) ||
             (n.contains(QLatin1String("serif")) && !n.contains(QLatin1String("sans"))))
      face.family = QStringLiteral("Times New Roman");
    else if (n.contains(QLatin1String("helv")) || n.contains(QLatin1String("arial")) ||
             n.contains(QLatin1String("sans")))
      face.family = QStringLiteral("Arial");
    else
      return {}; // "F2", "MyriadPro": the form's default is as good a guess as any
    static const QRegularExpression bold(
        QStringLiteral("bold|black|heavy|demi|semibold|(^|[-_,])bd($|[-_,])|-bd"));
    static const QRegularExpression italic(QStringLiteral("italic|oblique|(^|[-_,])it($|[-_,])"));
    face.bold = n.contains(bold);
    face.italic = n.contains(italic);
  }
  if (face.family == QLatin1String("Arial") && !face.bold && !face.italic)
    return {};
  // The face the catalogue has, dropping the slant, then the weight, where it lacks one.
  const QString bold = face.bold ? QStringLiteral(" Grassetto") : QString();
  const QString italic = face.italic ? QStringLiteral(" Corsivo") : QString();
  for (const QString& key : {face.family + bold + italic, face.family + bold, face.family})
    if (FONTS().find(key))
      return key == QLatin1String("Arial") ? QString() : key;
  return {};
}

} // namespace forms
