// Names and lists the document lifecycle derives from paths: window title, recent files,
// proposed file names, the second file of a split. Pure functions, any thread.
#pragma once

#include <QString>
#include <QStringList>

inline constexpr int MAX_RECENT = 10;

// "name •  — Morvena" rules: with a name, the name, " •" while dirty, then " — Morvena";
// without a name, "Morvena".
QString window_title(const QString& name, bool dirty);

// `recent` with `path` moved (or put) first, at most MAX_RECENT entries.
QStringList push_recent(QStringList recent, const QString& path);

// The second file of a split: the first file's name with every `first_stem` (the proposed
// first name without extension, "parte1" in Italian, "part1" in English) replaced by the same
// stem ending in 2 instead of 1, in the same folder; when that changes nothing, name + "_2" +
// extension.
QString split_second_path(const QString& first_path,
                          const QString& first_stem = QStringLiteral("parte1"));

// `path` without its last extension (".pdf" of "a/b.pdf"); the folder stays.
QString strip_extension(const QString& path);

// The words of the proposed file names; the window passes them in the interface language,
// the command line keeps these Italian defaults.
struct FileNameWords {
  QString project = QStringLiteral("progetto.morvena"); // a project without a source
  QString document = QStringLiteral("documento");       // a base name without a source
  QString filled = QStringLiteral("_compilato.pdf");    // the suffix of an export
  QString page = QStringLiteral("_pagina_");            // before the number of a page image
};

// The name proposed by "Salva progetto con nome…": source without extension + ".morvena",
// or words.project without a source.
QString project_name_proposal(const QString& source_name, const FileNameWords& words = {});

// The name proposed by "Esporta PDF…": source without extension (and without a further
// ".morvena"), or words.document, followed by words.filled.
QString export_name_proposal(const QString& source_name, const FileNameWords& words = {});

// The base name used for exported page images: file name without folder and extension of
// the project path, else of the source, else words.document.
QString image_base_name(const QString& project_path, const QString& source_name,
                        const FileNameWords& words = {});

// "<base><words.page><NNN>.<ext>" with at least three digits.
QString page_image_name(const QString& base, int number, const QString& ext,
                        const FileNameWords& words = {});
