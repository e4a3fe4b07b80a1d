// PAdES signing: a signed copy of a PDF, written as one incremental revision after the
// untouched input (earlier signatures stay valid). Any thread; the PKCS#12 bytes and the
// password are used in memory only and never logged.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QRectF>
#include <QString>
#include <optional>

struct SignOptions {
  QString field_name = QStringLiteral("Firma");
  QString reason;   // left out of the signature when empty
  QString location; // left out of the signature when empty
  // Visible box: both given, the rectangle in page points with the origin at the page's
  // top-left corner; otherwise the signature is invisible (on the first page).
  std::optional<int> visible_page;
  std::optional<QRectF> visible_rect;
  QDateTime when; // the signing time written to /M; invalid = now
};

// The signed document. The field takes the given name, or the name followed by "_2", "_3"…
// when the document already has a field of that name. Throws IdentityError ("certificato o
// password non validi"…) when the identity cannot be loaded, ArgumentError for a page out of
// range, an encrypted input or one that cannot be extended, QpdfError when the input cannot
// be read, MorvenaError when OpenSSL fails.
QByteArray sign_pdf(const QByteArray& pdf, const QByteArray& pkcs12, const QString& password,
                    const SignOptions& options = {});

// The PDF box (x0, y0, x1, y1, origin bottom-left) of a rectangle given with the origin at
// the top-left of a page whose MediaBox is `media` (x0, y0, x1, y1).
QRectF pdf_box_of(const QRectF& top_left_rect, const QRectF& media);
