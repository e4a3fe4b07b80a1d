// Failure kinds shared by the core. Every failure is an exception; user actions catch them
// at their top and show the message (what()) in a box.
#pragma once

#include <QString>
#include <stdexcept>

// Base of the program's own failures; the message is UTF-8.
class MorvenaError : public std::runtime_error {
public:
  explicit MorvenaError(const QString& message)
      : std::runtime_error(message.toUtf8().toStdString()) {}
  QString message() const { return QString::fromUtf8(what()); }
};

// A document needs a password that was not given, or the given one is wrong. The text is
// "password"; callers recognise the kind and ask the user.
class PasswordError : public MorvenaError {
public:
  PasswordError() : MorvenaError(QStringLiteral("password")) {}
};

// A failure reported by PDFium.
class PdfiumError : public MorvenaError {
public:
  using MorvenaError::MorvenaError;
};

// A failure reported by qpdf, with qpdf's own message.
class QpdfError : public MorvenaError {
public:
  using MorvenaError::MorvenaError;
};

// A caller passed something out of range (a page index, a list that is not a permutation).
class ArgumentError : public MorvenaError {
public:
  using MorvenaError::MorvenaError;
};
