// Small PDFs built in the test itself, with qpdf.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace fixtures {

struct PageSpec {
  double width = 612;
  double height = 792;
  QString content;       // content stream; empty draws nothing
  QString extra_entries; // raw dictionary entries added to the page, e.g. "/Rotate 90"
};

// A PDF whose pages follow the specs, written by qpdf.
QByteArray make_pdf(const QList<PageSpec>& pages);
// A one-page blank PDF of w x h points.
QByteArray blank_pdf(double w = 612, double h = 792, int pages = 1);

// The shared third-party corpus, or an empty string when it is not present.
QString corpus_dir();

QByteArray read_file(const QString& path);
void write_file(const QString& path, const QByteArray& data);

} // namespace fixtures
