// PAdES signing: a signed copy of a PDF, written as one incremental revision after the
// untouched input (earlier signatures stay valid). Any thread; the PKCS#12 bytes and the
// password are used in memory only and never logged.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <optional>

// The PAdES baseline levels: B-B (the signature alone), B-T (with a timestamp of the
// signature), B-LT (and the validation data of its certificates in /DSS), B-LTA (and a
// document timestamp over all of it).
enum class PadesLevel { B_B, B_T, B_LT, B_LTA };

struct SignOptions {
  QString field_name = QStringLiteral("Firma");
  QString reason;   // left out of the signature when empty
  QString location; // left out of the signature when empty
  // Visible box: both given, the rectangle in points of the page as it is shown (its crop
  // box, turned by its /Rotate) with the origin at the shown page's top-left corner; the part
  // inside the crop box is kept. Otherwise the signature is invisible (on the first page).
  std::optional<int> visible_page;
  std::optional<QRectF> visible_rect;
  QDateTime when;     // the signing time written to /M; invalid = now
  QByteArray picture; // a handwritten signature (PNG, JPEG) drawn beside the text; optional
  PadesLevel level = PadesLevel::B_B;
  QUrl tsa_url;    // the timestamp authority, needed from B-T up
  int certify = 0; // 0: an approval signature; 1, 2, 3: a certification with that level
};

// The signed document. The document's empty signature field of the given name is the one
// signed (its own box is kept); otherwise a new field takes the name, or the name followed
// by "_2", "_3"… when the document already has a field of that name. From B-T up the
// timestamp authority is asked (blocking: any thread with a QCoreApplication); B-LT then
// appends the validation data (validation_data.h) and B-LTA a document timestamp, each as a
// revision of its own.
// Throws IdentityError ("certificato o password non validi"…) when the identity cannot be
// loaded; ArgumentError for a page out of range or a box outside it, an encrypted input or
// one that cannot be extended, a certification of a document already signed, a signature of
// one certified without changes, B-T without an authority; MorvenaError when the authority
// fails, a certificate has no revocation data (B-LT, B-LTA) or OpenSSL fails; QpdfError when
// the input cannot be read.
QByteArray sign_pdf(const QByteArray& pdf, const QByteArray& pkcs12, const QString& password,
                    const SignOptions& options = {});

// The PDF box (x0, y0, x1, y1, origin bottom-left) of a rectangle given with the origin at
// the top-left of a page whose MediaBox is `media` (x0, y0, x1, y1).
QRectF pdf_box_of(const QRectF& top_left_rect, const QRectF& media);
