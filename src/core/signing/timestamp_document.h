// Document timestamps: a timestamp authority's token over the whole file as it is, added as
// its own incremental revision (an invisible signature field whose value is a
// /DocTimeStamp dictionary, sub-filter ETSI.RFC3161). Earlier signatures stay valid; the
// last one of a B-LTA file keeps the validation data it follows provable.
//
// Blocking (the authority is asked); any thread with a QCoreApplication in the process.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The timestamped document. The field is named `field_name` (or that name followed by "_2",
// "_3"… when taken; an empty signature field of that name is the one used). Throws
// ArgumentError for an encrypted document or one that cannot be extended, QpdfError when the
// input cannot be read, MorvenaError when the authority cannot be reached or answers badly.
QByteArray timestamp_pdf(const QByteArray& pdf, const QUrl& tsa,
                         const QString& field_name = QStringLiteral("MarcaTemporale"));
