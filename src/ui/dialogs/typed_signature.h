// A signature typed as a name and drawn in a script font.
//
// GUI thread (fonts and painting need the Qt application).
#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// Script families in order of preference.
const QStringList& SCRIPT_FONTS();

// The script families installed on this system, in that order; "Segoe Script" alone when
// none is (Qt then draws with whatever family it substitutes).
QStringList available_script_fonts();

// The ink colours offered for a typed signature: "Blu inchiostro" (the default) and "Nero".
// The names are the Italian keys; show them through tr.
const QList<std::pair<QString, QColor>>& SIGNATURE_INKS();

// The typed signature's PNG: see SignatureDialog::typed_png.
QByteArray typed_signature_png(const QString& name, const QString& family, const QColor& ink);
