/*
 * Locates a Tesseract executable, runs it as a child process, and prepares the language data it
 * needs. run_tesseract is the one place that starts a process; the language queries go through it,
 * and callers use it for recognition too, handing its output to tsv_words to get boxes in points.
 * ensure_languages ties the rest together: it tries the data folders from cheapest to dearest and
 * downloads only what is still absent afterwards. No state is kept in memory between calls; what
 * persists is the user data folder on disk and the settings entry for the download address.
 */
#include "core/tools/tesseract.h"

#include "core/i18n/i18n.h"
#include "core/platform/http_get.h"
#include "core/platform/log.h"
#include "core/platform/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QtEndian>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// The bound is inclusive: tsv_words keeps a word at exactly 40 and drops one at 39.9.
constexpr double MIN_CONFIDENCE = 40.0;
constexpr int LIST_TIMEOUT_MS = 180000;
const QString DEFAULT_DATA_URL =
    QStringLiteral("https://github.com/tesseract-ocr/tessdata_fast/raw/main/");

QString traineddata(const QString& code) { return code + QStringLiteral(".traineddata"); }

// The own copy's folder: installed beside the program, or vendor/tesseract in the source tree
// when running from its build folder. A candidate counts only with the executable in it.
std::optional<QString> own_copy_dir() {
  // The folder beside the program is tried first, so an installed copy wins over the source tree.
  // cleanPath then folds the "..", turning "build/../vendor/tesseract" into "vendor/tesseract".
  const QDir app(app_dir());
  const QStringList candidates = {app.filePath(QStringLiteral("tesseract")),
                                  app.filePath(QStringLiteral("../vendor/tesseract"))};
  for (const QString& c : candidates)
    if (QFileInfo(QDir(c).filePath(tesseract_exe_name())).isFile())
      return QDir::cleanPath(c);
  return std::nullopt;
}

// Looks for the files on disk without starting Tesseract, which makes it the cheap test in
// ensure_languages. An empty list of codes counts as complete.
bool has_all(const QString& folder, const QStringList& codes) {
  for (const QString& c : codes)
    if (!QFileInfo(QDir(folder).filePath(traineddata(c))).isFile())
      return false;
  return true;
}

// Same question as has_all, but asked of the codes Tesseract itself reported. An empty `codes`
// gives true even when `have` is empty because the listing failed.
bool contains_all(const QStringList& have, const QStringList& codes) {
  for (const QString& c : codes)
    if (!have.contains(c))
      return false;
  return true;
}

// Copies the folder tree `from` to `to`; failures are ignored (the data is a convenience).
void copy_tree(const QString& from, const QString& to) {
  QDir().mkpath(to);
  QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString source = it.next();
    // The path below `from` is kept: with `from` "a/configs", the file "a/configs/x/y" lands in
    // "x/y" under `to`. Folders are created as they are met because QFile::copy does not create
    // the parent of its target.
    const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
    if (it.fileInfo().isDir())
      QDir().mkpath(target);
    else
      QFile::copy(source, target);
  }
}

// Seeds the user folder with the data beside the executable, so that a language that is
// downloaded can be used together with the ones the system already has.
void seed_user_folder(const QString& exe, const QString& user) {
  // An executable without a "tessdata" folder next to it leaves nothing to seed here;
  // ensure_languages then copies from the folder Tesseract names itself.
  const QDir own(QFileInfo(exe).absoluteDir().filePath(QStringLiteral("tessdata")));
  if (!own.exists())
    return;
  for (const QFileInfo& f : own.entryInfoList({QStringLiteral("*.traineddata")}, QDir::Files)) {
    // Files already in the user folder are kept, so data downloaded earlier is not replaced by the
    // executable's own.
    const QString target = QDir(user).filePath(f.fileName());
    if (!QFileInfo::exists(target))
      QFile::copy(f.absoluteFilePath(), target);
  }
  // Tesseract looks for its config files under the data folder it is given, so these folders have
  // to travel with the language files. One that already exists is skipped whole, not merged.
  for (const char* sub : {"configs", "tessconfigs", "script"}) {
    const QString name = QString::fromLatin1(sub);
    if (own.exists(name) && !QDir(user).exists(name))
      copy_tree(own.filePath(name), QDir(user).filePath(name));
  }
}

} // namespace

QString tesseract_exe_name() {
#ifdef Q_OS_WIN
  return QStringLiteral("tesseract.exe");
#else
  return QStringLiteral("tesseract");
#endif
}

std::optional<QString> find_tesseract() {
  // The variable is an override and is tested for existence alone; when it names nothing that
  // exists, the search goes on as if it were unset.
  const QString env = qEnvironmentVariable("MORVENA_TESSERACT");
  if (!env.isEmpty() && QFileInfo::exists(env))
    return env;
  if (const auto own = own_copy_dir())
    return QDir(*own).filePath(tesseract_exe_name());
  const QString on_path = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
  if (!on_path.isEmpty())
    return on_path;
  // An installation in the usual folders need not be on the search path, so these are tried by
  // full path. LOCALAPPDATA is added only when set, since an empty root would make the candidate
  // relative to the current folder.
  QStringList roots = {qEnvironmentVariable("ProgramFiles", QStringLiteral("C:\\Program Files"))};
  if (qEnvironmentVariableIsSet("LOCALAPPDATA"))
    roots << qEnvironmentVariable("LOCALAPPDATA");
  for (const QString& root : roots) {
    const QString exe = QDir(root).filePath(QStringLiteral("Tesseract-OCR/tesseract.exe"));
    if (QFileInfo(exe).isFile())
      return exe;
  }
  return std::nullopt;
}

std::optional<QString> bundled_tessdata() {
  if (const auto own = own_copy_dir()) {
    const QString data = QDir(*own).filePath(QStringLiteral("tessdata"));
    if (QFileInfo(data).isDir())
      return data;
  }
  return std::nullopt;
}

// Starts the process, then polls it in 50 ms steps so that cancellation and the time limit are
// both noticed while it runs. Output is read only after the process has ended, and standard error
// is used only to build the failure message.
QString run_tesseract(const QString& exe, const QStringList& arguments,
                      const std::atomic<bool>* cancel, int timeout_ms) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
  process.setProcessEnvironment(env);
#ifdef Q_OS_WIN
  // Tesseract is a console program; without this flag a windowed parent would make a console
  // window appear for each run.
  process.setCreateProcessArgumentsModifier(
      [](QProcess::CreateProcessArguments* args) { args->flags |= CREATE_NO_WINDOW; });
#endif
  process.start(exe, arguments);
  // Starting has its own limit of 30 s, which is not counted in `timeout_ms`.
  if (!process.waitForStarted(30000))
    throw MorvenaError(process.errorString());
  int waited = 0;
  while (!process.waitForFinished(50)) {
    // waitForFinished also answers false for a process that has already ended, so the state is
    // checked to leave the loop instead of counting on to the time limit.
    if (process.state() == QProcess::NotRunning)
      break;
    waited += 50;
    // Cancellation is tested before the time limit, so when both hold in the same step the caller
    // gets TesseractCancelled.
    if (cancel && cancel->load()) {
      process.kill();
      // kill does not wait for the end; this gives the process up to 5 s to go before the
      // exception destroys the QProcess.
      process.waitForFinished(5000);
      throw TesseractCancelled();
    }
    // `waited` counts polls rather than reading a clock: the default of 180000 ms is reached after
    // 3600 steps of 50.
    if (waited >= timeout_ms) {
      process.kill();
      process.waitForFinished(5000);
      throw MorvenaError(fill(tr("tempo scaduto dopo {} s"), {QString::number(timeout_ms / 1000)}));
    }
  }
  const QString out = QString::fromUtf8(process.readAllStandardOutput());
  // The exit code means something only after a normal exit, so a crash is tested for separately.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    const QString err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    throw MorvenaError(
        err.isEmpty() ? fill(tr("terminato con codice {}"), {QString::number(process.exitCode())})
                      : err);
  }
  return out;
}

namespace {

// The codes --list-langs reports and the folder its header names ("List of available
// languages in "/usr/share/tesseract-ocr/5/tessdata/" (3):"). Empty on any failure.
QStringList list_languages(const QString& exe, const std::optional<QString>& data_dir,
                           QString* folder = nullptr) {
  QStringList args = {QStringLiteral("--list-langs")};
  if (data_dir)
    args << QStringLiteral("--tessdata-dir") << *data_dir;
  try {
    // Splitting on runs of line breaks treats "\r\n" as one separator, so Windows output gives the
    // same lines as any other.
    const QStringList lines = run_tesseract(exe, args, nullptr, LIST_TIMEOUT_MS)
                                  .split(QRegularExpression(QStringLiteral("[\r\n]+")));
    // `folder` is written only when the header holds a quoted path; otherwise it keeps the
    // caller's value, which ensure_languages takes as unknown when empty.
    if (folder && !lines.isEmpty()) {
      static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
      const QRegularExpressionMatch m = quoted.match(lines[0]);
      if (m.hasMatch())
        *folder = m.captured(1);
    }
    QStringList codes;
    for (qsizetype i = 1; i < lines.size(); ++i)
      if (!lines[i].trimmed().isEmpty())
        codes << lines[i].trimmed();
    return codes;
  } catch (const std::exception&) {
    return {};
  }
}

} // namespace

QStringList available_languages(const QString& exe, const std::optional<QString>& data_dir) {
  return list_languages(exe, data_dir);
}

// Order and repeats are kept: "ita++eng" gives "ita", "eng". One bad code rejects the whole
// string.
QStringList language_codes(const QString& languages) {
  static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_]+$"));
  QStringList codes;
  for (const QString& part : languages.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
    if (!valid.match(part).hasMatch())
      throw ArgumentError(fill(tr("codice di lingua non valido: '{}'"), {part}));
    codes << part;
  }
  return codes;
}

QString user_tessdata() { return QDir(data_folder()).filePath(QStringLiteral("tessdata")); }

QString language_data_url() {
  QSettings settings(QStringLiteral("Morvena"), QStringLiteral("Morvena"));
  QString url = settings.value(QStringLiteral("ocr_data_url")).toString().trimmed();
  if (url.isEmpty())
    url = DEFAULT_DATA_URL;
  // The slash is needed because ensure_languages appends the file name directly, as in base +
  // "ita.traineddata".
  if (!url.endsWith(QLatin1Char('/')))
    url += QLatin1Char('/');
  return url;
}

// Reads only the count and the offset table, not the data behind them. ensure_languages passes it
// to download_to_file, so that a body of another kind, such as an error page, can be told from
// language data.
bool looks_like_traineddata(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return false;
  const qint64 size = f.size();
  const QByteArray head = f.read(4);
  if (head.size() != 4)
    return false;
  const qint32 count = qFromLittleEndian<qint32>(head.constData());
  // The limit also bounds the next read to 8000 bytes, whatever the first four bytes hold.
  if (count < 1 || count > 1000)
    return false;
  // With 24 entries the table ends at 4 + 8 * 24 = 196, so an offset of 195 would point into the
  // table itself and is refused below.
  const qint64 table_end = 4 + 8LL * count;
  const QByteArray table = f.read(8LL * count);
  if (table.size() != 8LL * count || table_end > size)
    return false;
  bool any = false;
  for (qint32 i = 0; i < count; ++i) {
    const qint64 offset = qFromLittleEndian<qint64>(table.constData() + 8 * i);
    if (offset == -1)
      continue;
    if (offset < table_end || offset >= size)
      return false;
    any = true;
  }
  // A table whose entries are all absent is refused, since it describes no data.
  return any;
}

std::optional<QString> ensure_languages(const QString& exe, const QString& languages,
                                        const QString& base_url, int timeout_ms) {
  // Codes are checked first because they become file names and part of an address further down.
  const QStringList codes = language_codes(languages);
  if (const auto own = bundled_tessdata(); own && has_all(*own, codes))
    return own;
  QString default_folder;
  // A failed listing gives no codes, so it leads on to the user folder instead of ending the call.
  if (contains_all(list_languages(exe, std::nullopt, &default_folder), codes))
    return std::nullopt;

  const QString user = user_tessdata();
  QDir().mkpath(user);
  seed_user_folder(exe, user);
  // A system installation keeps its data away from the executable (Debian: /usr/share): the
  // needed languages it has are copied too, so that only the missing ones are downloaded.
  if (!default_folder.isEmpty())
    for (const QString& code : codes) {
      // A failed copy is not an error here: the language is then absent from the listing below and
      // gets downloaded.
      const QString target = QDir(user).filePath(traineddata(code));
      if (!QFileInfo::exists(target))
        QFile::copy(QDir(default_folder).filePath(traineddata(code)), target);
    }
  // Asked only after the copying, so that languages just seeded are not downloaded.
  const QStringList have = available_languages(exe, user);
  const QString base =
      base_url.isEmpty()
          ? language_data_url()
          : (base_url.endsWith(QLatin1Char('/')) ? base_url : base_url + QLatin1Char('/'));
  for (const QString& code : codes) {
    if (have.contains(code))
      continue;
    // Any failure is rethrown with the language code in it. Files fetched earlier in the loop
    // stay, so a later call need not fetch them again.
    try {
      DownloadLimits limits;
      limits.timeout_ms = timeout_ms;
      download_to_file(QUrl(base + traineddata(code)), QDir(user).filePath(traineddata(code)),
                       limits, &looks_like_traineddata);
    } catch (const std::exception& e) {
      throw LanguageDataError(
          fill(tr("download dati lingua '{}' fallito: {}"), {code, QString::fromUtf8(e.what())}));
    }
  }
  return user;
}

QList<OcrWord> tsv_words(const QString& tsv, double dpi) {
  // Tesseract gives pixels, and a point is 1/72 inch: at 300 dpi, a left edge of 600 becomes 600 *
  // 72 / 300 = 144 points. `dpi` must not be zero.
  const double k = 72.0 / dpi;
  QList<OcrWord> words;
  const QStringList lines = tsv.split(QLatin1Char('\n'));
  // Starts at 1 to skip the row of column names.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    QString line = lines[i];
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    const QStringList cols = line.split(QLatin1Char('\t'));
    if (cols.size() < 12 || cols[0] != QLatin1String("5"))
      continue;
    bool ok = false;
    const double confidence = cols[10].toDouble(&ok);
    const QString text = cols[11].trimmed();
    // A row whose confidence is not a number is dropped, not taken as 0 or as certain.
    if (!ok || confidence < MIN_CONFIDENCE || text.isEmpty())
      continue;
    bool l = false, t = false, w = false, h = false;
    const double left = cols[6].toDouble(&l), top = cols[7].toDouble(&t);
    const double width = cols[8].toDouble(&w), height = cols[9].toDouble(&h);
    if (!l || !t || !w || !h)
      continue;
    words.append({left * k, top * k, width * k, height * k, text});
  }
  return words;
}
