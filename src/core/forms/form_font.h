// The catalogue font that stands for the font a form's default appearance (/DA) names, so
// that a field set in Courier or Times is drawn in Courier New or Times New Roman (metric
// compatible, embedded) and not in Helvetica. Pure computation; any thread.
#pragma once

#include <QString>

namespace forms {

// The catalogue key for the /DA font resource `resource` (without the slash: "Cour", "TiBo",
// "F2") whose font dictionary has the /BaseFont `base_font` (empty when unknown: the name of
// the resource is used). Empty for a regular Helvetica or Arial, which the form's own /Helv
// draws, for the symbol fonts, and for names that say nothing of their family; otherwise one
// of the Arial, Times New Roman and Courier New keys with the weight and slant the name
// gives (bold or italic dropped where the catalogue lacks that face).
QString catalogue_key_of_form_font(const QString& resource, const QString& base_font);

} // namespace forms
