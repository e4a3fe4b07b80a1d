// Engine selection: which document backend (and page renderer) the program uses, chosen at
// run time by the environment variable MORVENA_ENGINE.
#pragma once

#include "core/document/doc_backend.h"

#include <QByteArray>
#include <QString>
#include <memory>

// MORVENA_ENGINE trimmed and lower-cased; "pdfium" when it is not set (or blank).
QString engine_name();

// Opens a backend from bytes with an optional password (empty = none).
using DocFactory = std::unique_ptr<DocBackend> (*)(const QByteArray& data, const QString& password);

// The backend factory of the selected engine. Throws MorvenaError naming the engine when
// no backend exists for it, so that opening a document under an unknown engine fails.
DocFactory get_doc_class();

// A working copy of the file at `path` whose backend reads it in place
// (PermissiveDoc::open_in_place) rather than from memory: for a process that writes its
// output and ends. Engines without such a backend read the file into memory.
std::unique_ptr<DocBackend> open_backend_in_place(const QString& path, const QString& password);

// get_doc_class() applied to the bytes: the usual way to open a working copy.
std::unique_ptr<DocBackend> open_backend(const QByteArray& data, const QString& password = {});
