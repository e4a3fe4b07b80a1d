// Tesseract OCR, the outside program that reads page images: finding it, asking it for its
// languages, making sure of its language data, running it and reading its TSV output.
//
// Tesseract always runs as a child process with an argument list (never through a shell),
// with OMP_THREAD_LIMIT=1 so that parallel runs do not oversubscribe the cores, and with a
// time limit. Every function may be called from any thread; the download in
// ensure_languages needs a thread with a Qt event dispatcher (see http_get.h).
#pragma once

#include "core/platform/errors.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

// "tesseract.exe" on Windows, "tesseract" elsewhere.
QString tesseract_exe_name();

// The executable: MORVENA_TESSERACT when it names an existing path, then the program's own
// copy ("tesseract" beside the program, or "vendor/tesseract" in the source tree the build
// folder lives in), then the search path, then the usual Windows folders. None when absent.
std::optional<QString> find_tesseract();

// The own copy's "tessdata" folder when it exists.
std::optional<QString> bundled_tessdata();

// The language codes Tesseract reports (with `data_dir` as its data folder when given);
// empty on any failure. Blocks for at most the Tesseract time limit.
QStringList available_languages(const QString& exe, const std::optional<QString>& data_dir = {});

// The codes of a "+"-joined language string, empty parts dropped. Throws ArgumentError for
// a code that is not made of letters, digits and "_" (codes name files and addresses).
QStringList language_codes(const QString& languages);

// The folder language data is downloaded into: "tessdata" in the data folder.
QString user_tessdata();

// The address language data is fetched from, ending in "/": the setting "ocr_data_url"
// when it holds one, else the public repository of Tesseract's fast models (https).
QString language_data_url();

// A language-data download failed: "download dati lingua '{code}' fallito: {cause}".
class LanguageDataError : public MorvenaError {
public:
  using MorvenaError::MorvenaError;
};

// Whether the file looks like a Tesseract data file: a table of contents (entry count,
// then one 64-bit offset per entry, -1 for an absent entry) whose offsets lie inside it.
bool looks_like_traineddata(const QString& path);

// The data folder to pass to Tesseract for `languages`, or none when Tesseract's own data
// serves: the own copy's data when complete, else Tesseract's defaults when complete, else
// the user folder, filled with the own folder's data and downloads of what is missing from
// `base_url` (language_data_url() when empty) within `timeout_ms` per file. Throws
// LanguageDataError when a download fails (no partial file stays), ArgumentError for a bad
// language string.
std::optional<QString> ensure_languages(const QString& exe, const QString& languages,
                                        const QString& base_url = {}, int timeout_ms = 60000);

// One word Tesseract found: its box in points from the page's top-left corner.
struct OcrWord {
  double x = 0, y = 0, width = 0, height = 0;
  QString text;
};

// Words of Tesseract's TSV output at `dpi`: word lines (level 5) with at least 12 columns,
// a numeric confidence of at least 40 and text that is not blank.
QList<OcrWord> tsv_words(const QString& tsv, double dpi);

// A Tesseract run stopped by the caller's cancel flag.
class TesseractCancelled : public MorvenaError {
public:
  TesseractCancelled() : MorvenaError(QStringLiteral("annullato")) {}
};

// Runs `exe` with `arguments` and returns its standard output (UTF-8, bad bytes replaced).
// Throws MorvenaError with Tesseract's error output (or "exit N") for a non-zero status or
// one that cannot start or outlives `timeout_ms` (then it is killed), TesseractCancelled
// when `cancel` becomes true meanwhile (checked every 50 ms; the process is killed).
QString run_tesseract(const QString& exe, const QStringList& arguments,
                      const std::atomic<bool>* cancel = nullptr, int timeout_ms = 180000);
