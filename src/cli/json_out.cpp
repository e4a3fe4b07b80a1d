/*
 * Formats JSON pieces into byte arrays and routes finished bytes to stdout or to a temporary file.
 * The static slot behind staging() is the switch: the StagedStdout constructor fills it,
 * write_stdout looks there on each call, commit() empties it while copying to stdout, and the
 * destructor discards what was not committed.
 */
#include "cli/json_out.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QDir>
#include <QTemporaryFile>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

namespace cli {

namespace {
// The file of the StagedStdout alive, if any.
std::unique_ptr<QTemporaryFile>& staging() {
  static std::unique_ptr<QTemporaryFile> file;
  return file;
}
} // namespace

void append_json_number(QByteArray& out, double value) {
  if (!std::isfinite(value))
    value = 0;
  // to_chars, not printf: the process runs in the user's locale, which may write "1,5".
  char buf[400];
  // The largest double has 309 digits before the point, so sign, point and three decimals still
  // fit in 400 bytes.
  const std::to_chars_result r =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 3);
  if (r.ec != std::errc()) {
    out.append('0');
    return;
  }
  // 1.500 is cut to 1.5; 2.000 loses its zeros and then its point. The point stops the loop, so
  // 100.000 keeps the zeros of 100.
  int n = static_cast<int>(r.ptr - buf);
  while (n > 0 && buf[n - 1] == '0')
    --n;
  if (n > 0 && buf[n - 1] == '.')
    --n;
  if (n == 2 && buf[0] == '-' && buf[1] == '0')
    n = 1, buf[0] = '0'; // -0.0001 rounds to "-0"
  out.append(buf, n);
}

void append_json_string(QByteArray& out, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  out.append('"');
  for (const char c : utf8) {
    // Bytes of multibyte characters are 0x80 or above; as signed char they would be negative and
    // fall into the control branch.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.append('\\');
      out.append(c);
    } else if (u < 0x20) {
      switch (c) {
      case '\n':
        out.append("\\n");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\r':
        out.append("\\r");
        break;
      default: {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\u%04x", u);
        out.append(esc, 6);
      }
      }
    } else {
      out.append(c);
    }
  }
  out.append('"');
}

void write_stdout(const QByteArray& bytes) {
  if (QTemporaryFile* file = staging().get()) {
    if (file->write(bytes) != bytes.size())
      throw MorvenaError(
          fill(::tr("impossibile scrivere {}: {}"), {file->fileName(), file->errorString()}));
    return;
  }
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

StagedStdout::StagedStdout() {
  auto file = std::make_unique<QTemporaryFile>(
      QDir::temp().filePath(QStringLiteral("morvena-cli-stdout-XXXXXX")));
  if (!file->open())
    throw MorvenaError(fill(::tr("impossibile creare {}"), {file->fileTemplate()}));
  staging() = std::move(file);
}

StagedStdout::~StagedStdout() { staging().reset(); }

void StagedStdout::commit() {
  // Emptying the slot first sends later writes straight to stdout, makes a second commit() do
  // nothing and removes the temporary file on return or throw.
  std::unique_ptr<QTemporaryFile> file = std::move(staging());
  if (!file)
    return;
  if (!file->flush() || !file->seek(0))
    throw MorvenaError(
        fill(::tr("impossibile scrivere {}: {}"), {file->fileName(), file->errorString()}));
  for (;;) {
    const QByteArray chunk = file->read(1 << 20);
    if (chunk.isEmpty())
      break;
    std::fwrite(chunk.constData(), 1, static_cast<size_t>(chunk.size()), stdout);
  }
}

} // namespace cli
