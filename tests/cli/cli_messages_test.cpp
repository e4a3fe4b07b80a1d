// morvena-cli's failure lines: one line on stderr in the interface language (the stored
// "lingua", else the system's), 1-based page numbers, the file's own name, no library
// internals; Qt's image warnings go to the error log.
#include "core/tools/pdf_tools.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Collects what these tests judge, the exit code and stderr, from a CLI run in a private home
// folder. run_in writes the settings file, points the environment at that folder, starts the
// process and waits for it, so neither the tester's settings nor the language of the machine leak
// in. The tables pair each failing call with a fragment of the expected message in two languages.
// Later tests cover the fallback language, the error log and a PDF whose page tree loops.
struct CliResult {
  int code = -1;
  QString err;
};

// Runs the CLI with its own settings and data folders under `home`; `language` is stored as
// "lingua" unless empty, and `system` is the system's language list (LANGUAGE).
CliResult run_in(const QString& home, const QString& language, const QString& system,
                 const QStringList& args) {
  QDir(home).mkpath(QStringLiteral(".config/Morvena"));
  QFile conf(home + QStringLiteral("/.config/Morvena/Morvena.conf"));
  // Opening for writing empties the file, so a language stored by an earlier run in the same home
  // is gone. With no language the file stays empty, which leaves the choice to the system's list.
  if (conf.open(QIODevice::WriteOnly))
    conf.write(language.isEmpty() ? QByteArray() : "[General]\nlingua=" + language.toUtf8() + "\n");
  conf.close();
  // Starts from the current environment so that the child still finds its libraries, and overrides
  // just the three variables the tests depend on.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Must name the folder under which the settings file was just written, or the stored language
  // would not be seen.
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
  // The log test later looks for Morvena/error.log under this folder, so the two paths have to
  // change together.
  env.insert(QStringLiteral("APPDATA"), home + QStringLiteral("/data"));
  env.insert(QStringLiteral("LANGUAGE"), system);
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(MORVENA_CLI), args);
  p.waitForFinished(60000);
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

// A PNG whose text chunk has a wrong checksum: libpng warns through Qt and reads on.
QByteArray png_with_bad_ancillary_crc() {
  QImage image(8, 8, QImage::Format_RGB888);
  image.fill(Qt::red);
  QByteArray png;
  {
    // The inner scope ends the buffer's life before the byte array is changed below.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
  }
  QByteArray chunk;
  // The length is given because the text contains a zero byte, at which the array would otherwise
  // end: 7 for the keyword, 1 for the zero and 5 for the text make 13.
  const QByteArray data("Comment\0hello", 13);
  uchar length[4];
  // PNG stores chunk lengths with the high byte first and counts only the data, not the type or
  // the checksum.
  qToBigEndian<quint32>(quint32(data.size()), length);
  chunk.append(reinterpret_cast<const char*>(length), 4);
  // A fixed checksum stands where the one computed over type and data belongs, which is what makes
  // the decoder warn.
  chunk.append("tEXt").append(data).append("\xde\xad\xbe\xef", 4);
  // The signature takes 8 bytes and IHDR 25: 4 for its length, 4 for its type, 13 of data and 4 of
  // checksum. The new chunk therefore starts at offset 33, on a chunk boundary, and the image data
  // after it stays intact.
  png.insert(8 + 25, chunk); // after the signature and the IHDR chunk
  return png;
}

} // namespace

TEST(CliMessages, OneLineInTheInterfaceLanguage) {
  QTemporaryDir dir;
  const QString three = dir.filePath("three.pdf");
  // Three pages, so that 0, 9 and the end of 2-4 fall outside and the messages have a plural count
  // to show.
  fixtures::write_file(three, fixtures::blank_pdf(612, 792, 3));
  const QString locked = dir.filePath("locked.pdf");
  fixtures::write_file(locked, encrypt_pdf(fixtures::blank_pdf(), QStringLiteral("Segreto1")));
  const QString garbage = dir.filePath("garbage.pdf");
  fixtures::write_file(garbage, "this is no PDF at all\n");
  const QString broken_project = dir.filePath("broken.morvena");
  fixtures::write_file(broken_project, "PK not a zip");
  const QString out = dir.filePath("out.pdf");
  const QString missing = dir.filePath("missing.pdf");

  // Each text is a fragment that must occur in the line. For the file that is no PDF only the name
  // and colon are fixed, and the reason after them is left open.
  const struct {
    const char* name;
    QStringList args;
    const char* italian;
    const char* german;
  } cases[] = {
      {"missing input",
       {"info", missing},
       "missing.pdf: file inesistente",
       "missing.pdf: Datei nicht vorhanden"},
      {"page 0",
       {"render", three, "--page", "0", "-o", dir.filePath("p.png")},
       "pagina 0 fuori intervallo (il documento ha 3 pagine)",
       "Seite 0 außerhalb des Bereichs (das Dokument hat 3 Seiten)"},
      {"page after the last",
       {"render", three, "--page", "9", "-o", dir.filePath("p.png")},
       "pagina 9 fuori intervallo (il documento ha 3 pagine)",
       "Seite 9 außerhalb des Bereichs (das Dokument hat 3 Seiten)"},
      {"page list",
       {"extract", three, "--pages", "1,x", "-o", out},
       "elenco di pagine non valido «1,x»",
       "ungültige Seitenliste „1,x“"},
      {"page list beyond the end",
       {"extract", three, "--pages", "2-4", "-o", out},
       "pagina 4 fuori intervallo (il documento ha 3 pagine)",
       "Seite 4 außerhalb des Bereichs (das Dokument hat 3 Seiten)"},
      {"password needed",
       {"render", locked, "--page", "1", "-o", dir.filePath("p.png")},
       "locked.pdf: il file richiede una password",
       "locked.pdf: Die Datei benötigt ein Kennwort"},
      {"wrong password",
       {"info", locked, "--password", "nope"},
       "locked.pdf: password errata",
       "locked.pdf: falsches Kennwort"},
      {"not a PDF", {"info", garbage}, "garbage.pdf: ", "garbage.pdf: "},
      {"not a project",
       {"project-info", broken_project},
       "il file non è un archivio ZIP valido",
       "die Datei ist kein gültiges ZIP-Archiv"},
  };
  for (const auto& c : cases) {
    for (const auto& [language, expected] :
         {std::pair{"it", c.italian}, std::pair{"de", c.german}}) {
      // A new home for each run keeps settings and logs of one language from reaching the next.
      QTemporaryDir home;
      // The system language is English, which is neither of those expected, so a match proves that
      // the stored one was used.
      const CliResult r =
          run_in(home.path(), QString::fromLatin1(language), QStringLiteral("en"), c.args);
      const std::string what = std::string(c.name) + " (" + language + "): " + r.err.toStdString();
      EXPECT_EQ(r.code, 1) << what;
      // The untrimmed text must have exactly one newline, the one that ends the message.
      EXPECT_EQ(r.err.count('\n'), 1) << what;
      EXPECT_TRUE(r.err.contains(QString::fromUtf8(expected))) << what;
      // Phrases that would show a library's own wording or a missing reason. The colon after
      // documento matters: the Italian messages rightly contain that word, as in "il documento ha
      // 3 pagine".
      for (const char* never : {"no error", "Unknown error", "unknown error", "bad_alloc",
                                "documento:", "errore sconosciuto"})
        EXPECT_FALSE(r.err.contains(QLatin1String(never))) << what;
    }
  }
  // Checked once after the loop, as no case in either language may create it.
  EXPECT_FALSE(QFile::exists(out));
}

// Failures raised deep in the core (reading, writing, signing, splitting) reach the line in
// the interface language too: none of the Italian they are keyed by is left in English or
// German.
TEST(CliMessages, CoreFailuresLeaveNoItalian) {
  QTemporaryDir dir;
  const QString one = dir.filePath("one.pdf");
  fixtures::write_file(one, fixtures::blank_pdf());
  const QString empty = dir.filePath("empty.pdf");
  // A PDF with no pages at all, to reach the refusal to sign an empty document.
  fixtures::write_file(empty, fixtures::blank_pdf(612, 792, 0));
  const QString locked = dir.filePath("locked.pdf");
  fixtures::write_file(locked, encrypt_pdf(fixtures::blank_pdf(), QStringLiteral("Segreto1")));
  const QString bad_overlays = dir.filePath("bad.json");
  // Valid JSON of the wrong shape, an array where an object is expected, so the failure comes
  // after parsing.
  fixtures::write_file(bad_overlays, "[1]");
  // A working identity with its right password, so that the signing cases fail because of the
  // document or the page and not the key.
  const fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  const QString out = dir.filePath("out.pdf");
  const QString p12 = id.p12, pw = id.password;

  // The fragments avoid the parts that vary, such as the folder before a file name. German puts
  // the path first in "kann nicht gelesen werden", so only the end of that sentence is compared.
  const struct {
    const char* name;
    QStringList args;
    const char* english;
    const char* german;
  } cases[] = {
      {"missing identity file",
       {"sign", one, "--p12", dir.filePath("nothere.p12"), "--password", pw, "-o", out},
       "cannot read ",
       "kann nicht gelesen werden"},
      {"missing image",
       {"insert-image", one, dir.filePath("nothere.png"), "-o", out},
       "nothere.png: no such file",
       "nothere.png: Datei nicht vorhanden"},
      {"document without pages",
       {"sign", empty, "--p12", p12, "--password", pw, "-o", out},
       "the document has no pages",
       "das Dokument hat keine Seiten"},
      {"encrypted document to sign",
       {"sign", locked, "--p12", p12, "--password", pw, "-o", out},
       "an encrypted document cannot be signed",
       "ein verschlüsseltes Dokument kann nicht signiert werden"},
      {"visible signature after the last page",
       {"sign", one, "--p12", p12, "--password", pw, "--visible-page", "3", "-o", out},
       "page 3 out of range (the document has 1 page)",
       "Seite 3 außerhalb des Bereichs (das Dokument hat 1 Seite)"},
      {"one page to split",
       {"split", one, "--before", "2", "-o", out, dir.filePath("b.pdf")},
       "a document of 1 page cannot be split",
       "ein Dokument mit 1 Seite kann nicht geteilt werden"},
      {"output is a folder",
       {"rotate", one, "--pages", "1", "--degrees", "90", "-o", dir.path()},
       "it is a folder",
       "es ist ein Ordner"},
      {"overlays not keyed by page",
       {"stamp", one, "--overlays", bad_overlays, "-o", out},
       "bad.json: expected an object of page numbers",
       "bad.json: erwartet wird ein Objekt mit Seitennummern"},
  };
  for (const auto& c : cases) {
    for (const auto& [language, expected] :
         {std::pair{"en", c.english}, std::pair{"de", c.german}}) {
      QTemporaryDir home;
      // Italian is the system language here, so falling back to it, or leaving a message
      // untranslated, would show up as Italian words.
      const CliResult r =
          run_in(home.path(), QString::fromLatin1(language), QStringLiteral("it"), c.args);
      const std::string what = std::string(c.name) + " (" + language + "): " + r.err.toStdString();
      EXPECT_EQ(r.code, 1) << what;
      EXPECT_EQ(r.err.count('\n'), 1) << what;
      EXPECT_TRUE(r.err.contains(QString::fromUtf8(expected))) << what;
      // Short words have spaces around them so that they match only as whole words, not as letters
      // inside an English or German one. Here documento is listed without a colon, since any
      // Italian is wrong in these runs.
      for (const char* italian : {"impossibile", "pagina", "pagine", "documento", "firma",
                                  "cartella", "inesistente", " non ", " è ", " di ", " il "})
        EXPECT_FALSE(r.err.contains(QString::fromUtf8(italian))) << what;
    }
  }
  EXPECT_FALSE(QFile::exists(out));
}

TEST(CliMessages, WithoutAStoredLanguageTheSystemsIsUsed) {
  QTemporaryDir dir, home;
  const QString missing = dir.filePath("missing.pdf");
  // The first entry of the list decides and its region is ignored: pl_PL:en gives Polish.
  EXPECT_TRUE(run_in(home.path(), {}, QStringLiteral("pl_PL:en"), {"info", missing})
                  .err.contains(QString::fromUtf8("missing.pdf: plik nie istnieje")));
  // There is no Swedish wording to expect, so the message comes in English. The home is shared by
  // these runs, which works because run_in rewrites the settings each time.
  EXPECT_TRUE(run_in(home.path(), {}, QStringLiteral("sv_SE"), {"info", missing})
                  .err.contains(QString::fromUtf8("missing.pdf: no such file")));
  // A stored language wins over the system's.
  EXPECT_TRUE(run_in(home.path(), QStringLiteral("it"), QStringLiteral("pl"), {"info", missing})
                  .err.contains(QString::fromUtf8("missing.pdf: file inesistente")));
}

TEST(CliMessages, QtImageWarningsGoToTheLogNotToStderr) {
  QTemporaryDir dir, home;
  const QString in = dir.filePath("in.pdf"), image = dir.filePath("warned.png");
  fixtures::write_file(in, fixtures::blank_pdf());
  fixtures::write_file(image, png_with_bad_ancillary_crc());
  const QString out = dir.filePath("out.pdf");
  const CliResult r = run_in(home.path(), QStringLiteral("it"), QStringLiteral("it"),
                             {"insert-image", in, image, "-o", out});
  // The damaged chunk holds only a comment, so the image is still usable and the command must
  // succeed.
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_FALSE(r.err.contains(QLatin1String("libpng"))) << r.err.toStdString();
  EXPECT_TRUE(QFile::exists(out));
  // The file lies under the data folder that run_in passes to the child.
  QFile log(home.path() + QStringLiteral("/data/Morvena/error.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("libpng")) << "the warning was not logged";
}

// A page tree qpdf cannot walk: every command names the file and says why, never with
// qpdf's name for the bytes it was given ("documento (object 2 0): …").
TEST(CliMessages, QpdfsNameForTheBytesNeverShows) {
  QTemporaryDir home;
  const QString in = home.filePath(QStringLiteral("loop.pdf"));
  // The root's only kid is the root itself.
  QByteArray pdf = "%PDF-1.4\n";
  // Byte positions are recorded while the file is built, because the cross-reference table must
  // give the exact start of each object.
  QList<qsizetype> offsets;
  const QList<QByteArray> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [2 0 R] /Count 1 >>",
  };
  for (qsizetype i = 0; i < objects.size(); ++i) {
    offsets.append(pdf.size());
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  // The table covers objects 0 to 2; number 0 is the head of the free list and has no body, so
  // three entries serve two objects.
  pdf += "xref\n0 3\n0000000000 65535 f \n";
  // Each entry must be exactly 20 bytes: ten digits, a space, five digits, a space, the letter, a
  // space and the newline. Hence the zero padding and the space before the line end.
  for (qsizetype o : offsets)
    pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  // The offsets and the trailer are correct, so the loop in the page tree is what stops the
  // commands, not a damaged file structure.
  fixtures::write_file(in, pdf);
  const QString out = home.filePath(QStringLiteral("out.pdf"));
  // Two commands that only read and two that write, so the message is checked on both kinds of
  // path.
  for (const QStringList& args :
       {QStringList{"info", in}, QStringList{"text", in},
        QStringList{"rotate", in, "--pages", "1", "--degrees", "90", "-o", out},
        QStringList{"merge", "-o", out, in}}) {
    const CliResult r = run_in(home.path(), QStringLiteral("it"), QString(), args);
    EXPECT_EQ(r.code, 1) << args.first().toStdString();
    // The whole path is expected here, not just the file name.
    EXPECT_TRUE(r.err.contains(in)) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("documento"))) << r.err.toStdString();
    EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
  }
}
