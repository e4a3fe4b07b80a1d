/*
 * Finds out whether the programs, Python modules and language data the tests rely on are usable,
 * and words the message that names the Debian package to install. The checks share one convention:
 * an empty string means present, anything else is the message to show. Each probe goes through
 * remembered(), which keeps its answer for the life of the process, and the Python and Tesseract
 * checks first make sure that their program itself starts. The package names come from kKnown, so
 * a new tool needs a row there to get a useful hint.
 */
#include "support/required_tools.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <functional>
#include <optional>

namespace fixtures {
namespace {

// One row of the table. The probe argument is null for modules and languages, which are checked by
// an import or by tesseract's own list instead of being started.
struct Known {
  const char* name;
  const char* package;
  const char* probe_argument; // a harmless argument for the start check
};

// Programs (by file name), Python modules ("py:" prefix) and Tesseract languages.
constexpr Known kKnown[] = {
    {"pdftoppm", "poppler-utils", "-v"},
    {"pdftotext", "poppler-utils", "-v"},
    {"pdffonts", "poppler-utils", "-v"},
    {"pdfsig", "poppler-utils", "-v"},
    {"pdfinfo", "poppler-utils", "-v"},
    {"pdfimages", "poppler-utils", "-v"},
    {"qpdf", "qpdf", "--version"},
    {"openssl", "openssl", "version"},
    {"tesseract", "tesseract-ocr", "--version"},
    {"convert", "imagemagick", "-version"},
    {"compare", "imagemagick", "-version"},
    {"identify", "imagemagick", "-version"},
    {"python3", "python3", "--version"},
    {"readelf", "binutils", "--version"},
    {"rsvg-convert", "librsvg2-bin", "--version"},
    {"py:pypdf", "python3-pypdf", nullptr},
    {"py:Cryptodome", "python3-pycryptodome", nullptr},
    {"py:Crypto", "python3-pycryptodome", nullptr},
    {"tesseract:ita", "tesseract-ocr-ita", nullptr},
    {"tesseract:eng", "tesseract-ocr-eng", nullptr},
    {"mutool", "mupdf-tools", "-v"},
};

// The key must carry its prefix, as in "py:pypdf"; the result points into the static table, or is
// null for an unknown key.
const Known* find_known(const QString& key) {
  for (const Known& k : kKnown)
    if (key == QLatin1String(k.name))
      return &k;
  return nullptr;
}

QString install_hint(const QString& key) {
  const Known* k = find_known(key);
  if (!k)
    return QStringLiteral("(no Debian package known for it: add one to tools/deps.txt and to "
                          "tests/support/required_tools.cpp)");
  return QStringLiteral("install %1 (tools/deps.txt)").arg(QLatin1String(k->package));
}

// Remembered answers: every test asks again, a program is started once per PATH.
QString remembered(const QString& key, const std::function<QString()>& check) {
  static QMutex mutex;
  static QHash<QString, QString> answers;
  // PATH and PYTHONPATH are part of the key, so a test that changes either gets a fresh check
  // instead of an answer found under the old environment.
  const QString full = key + QLatin1Char('\n') + qEnvironmentVariable("PATH") + QLatin1Char('\n') +
                       qEnvironmentVariable("PYTHONPATH");
  {
    // The lock is held for the lookup only and released before check() runs, because a probe can
    // take many seconds. Two threads may therefore probe the same key at once; the later insert
    // replaces the earlier one.
    QMutexLocker lock(&mutex);
    auto it = answers.constFind(full);
    if (it != answers.constEnd())
      return *it;
  }
  const QString answer = check();
  QMutexLocker lock(&mutex);
  // Failures are kept as well, so a tool installed while the tests are running is not noticed
  // until the next run.
  answers.insert(full, answer);
  return answer;
}

// Runs `program` with `args`; the standard output when it exits normally within the time.
std::optional<QByteArray> run(const QString& program, const QStringList& args, int& exit_code) {
  // Gives no value when the program does not start, does not finish in 30 seconds or crashes, and
  // exit_code is then left as the caller set it. A non-zero exit code still returns the output, so
  // callers that care must test the code themselves.
  QProcess p;
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(program, args);
  if (!p.waitForStarted(10000))
    return std::nullopt;
  if (!p.waitForFinished(30000)) {
    // Kills the stuck program and waits for its end, so that it is not still running when the
    // QProcess is destroyed.
    p.kill();
    p.waitForFinished(5000);
    return std::nullopt;
  }
  if (p.exitStatus() != QProcess::NormalExit)
    return std::nullopt;
  exit_code = p.exitCode();
  // Standard error is appended after standard output, so a caller finds the text whichever of the
  // two the program writes to.
  return p.readAllStandardOutput() + p.readAllStandardError();
}

// An absolute path, so the module checks use this interpreter even when PATH has another python3
// first.
const QString kPython = QStringLiteral("/usr/bin/python3");

} // namespace

// Tries the name as a program first, then as a Python module, then as a language:
// "/usr/bin/python3" is cut to "python3", "pypdf" is found as "py:pypdf" and "ita" as
// "tesseract:ita".
QString debian_package_for(const QString& name) {
  const QString base = name.contains(QLatin1Char('/')) ? QFileInfo(name).fileName() : name;
  if (const Known* k = find_known(base))
    return QLatin1String(k->package);
  if (const Known* k = find_known(QStringLiteral("py:") + name))
    return QLatin1String(k->package);
  if (const Known* k = find_known(QStringLiteral("tesseract:") + name))
    return QLatin1String(k->package);
  return {};
}

// Packages keep the table's order and appear once, however many rows name them: the six poppler
// programs give one "poppler-utils".
QStringList known_test_packages() {
  QStringList out;
  for (const Known& k : kKnown)
    if (!out.contains(QLatin1String(k.package)))
      out.append(QLatin1String(k.package));
  return out;
}

QString missing_program(const QString& program) {
  return remembered(QStringLiteral("program:") + program, [&]() -> QString {
    const QString base = QFileInfo(program).fileName();
    const QString hint = install_hint(base);
    // A name with a slash is tested as a file and is not searched for on PATH.
    const QString exe = program.contains(QLatin1Char('/'))
                            ? (QFileInfo(program).isExecutable() ? program : QString())
                            : QStandardPaths::findExecutable(program);
    if (exe.isEmpty())
      return QStringLiteral("%1 is missing: %2").arg(program, hint);
    // A program outside the table is probed with "--version". Starting and ending without a crash
    // is enough; the exit code is ignored, since some programs return non-zero after printing
    // their version.
    const Known* k = find_known(base);
    int code = 0;
    if (!run(exe, {QLatin1String(k && k->probe_argument ? k->probe_argument : "--version")}, code))
      return QStringLiteral("%1 (%2) does not start: %3").arg(program, exe, hint);
    return {};
  });
}

QString missing_python_module(const QString& module) {
  // Checked first, so that a missing interpreter is reported as such and not as a missing module.
  if (const QString python = missing_program(kPython); !python.isEmpty())
    return python;
  return remembered(QStringLiteral("python:") + module, [&]() -> QString {
    int code = -1;
    const auto out = run(kPython, {QStringLiteral("-c"), QStringLiteral("import ") + module}, code);
    if (out && code == 0)
      return {};
    return QStringLiteral("the Python module %1 is missing: %2")
        .arg(module, install_hint(QStringLiteral("py:") + module));
  });
}

QString missing_pypdf_aes() {
  if (const QString pypdf = missing_python_module(QStringLiteral("pypdf")); !pypdf.isEmpty())
    return pypdf;
  // The script exits with 0 only if one of the two imports works and a 16-byte block can be
  // decrypted; a failed import or assertion ends Python with a non-zero code.
  return remembered(QStringLiteral("pypdf-aes"), []() -> QString {
    // pypdf reaches AES through PyCryptodome, packaged by Debian as Cryptodome (upstream as
    // Crypto); a cipher is built and used, as pypdf does to open an AES-protected file.
    const QString script = QStringLiteral(
        "try:\n"
        "    from Cryptodome.Cipher import AES\n"
        "except ImportError:\n"
        "    from Crypto.Cipher import AES\n"
        "assert len(AES.new(b'k' * 16, AES.MODE_CBC, b'i' * 16).decrypt(b'x' * 16)) == 16\n");
    int code = -1;
    const auto out = run(kPython, {QStringLiteral("-c"), script}, code);
    if (out && code == 0)
      return {};
    return QStringLiteral("pypdf cannot open AES-protected files, the Python module Cryptodome "
                          "is missing: %1")
        .arg(install_hint(QStringLiteral("py:Cryptodome")));
  });
}

QString missing_tesseract_language(const QString& language) {
  if (const QString tesseract = missing_program(QStringLiteral("tesseract")); !tesseract.isEmpty())
    return tesseract;
  return remembered(QStringLiteral("tesseract:") + language, [&]() -> QString {
    int code = -1;
    const auto out = run(QStringLiteral("tesseract"), {QStringLiteral("--list-langs")}, code);
    // Whole lines are compared, so "ita" is not satisfied by a longer name such as "ita_old".
    if (out && code == 0 && QString::fromUtf8(*out).split(QLatin1Char('\n')).contains(language))
      return {};
    return QStringLiteral("tesseract has no %1 language data: %2")
        .arg(language, install_hint(QStringLiteral("tesseract:") + language));
  });
}

// For things that have no row in the table, such as fonts; the caller supplies the package.
QString missing_message(const QString& what, const QString& package) {
  return QStringLiteral("%1 is missing: install %2 (tools/deps.txt)").arg(what, package);
}

// ADD_FAILURE does not end the test, so the caller has to stop by itself when this returns false.
bool expect_program(const QString& program) {
  const QString missing = missing_program(program);
  if (missing.isEmpty())
    return true;
  ADD_FAILURE() << missing.toStdString();
  return false;
}

// Stops at the first missing program, so the later ones are not probed; an empty list gives an
// empty answer.
QString missing_programs(const QStringList& programs) {
  for (const QString& p : programs)
    if (const QString m = missing_program(p); !m.isEmpty())
      return m;
  return {};
}

} // namespace fixtures
