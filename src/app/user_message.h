// The text of a failure as the user reads it in a message box: a file that qpdf cannot read
// gets a plain sentence in the interface language with the library's own detail below it
// (without the internal name under which the bytes were handed to qpdf); other failures keep
// their message.
//
// Any thread (only reads the catalogue). Never throws.
#pragma once

#include <QString>
#include <exception>

QString user_message(std::exception_ptr e) noexcept;

// qpdf's text without the leading name of the in-memory source ("documento: ...",
// "documento (offset 12): ..."): what is left is the library's description of the fault.
QString technical_detail(const QString& qpdf_text);
