// The lines a command prints for inputs and outputs that are not what it needs: what the input
// is instead of a regular file, a file name past what file systems take, a full disk (the
// system's own reason), a damaged input (one line naming it, none of qpdf's), a protected file
// given to sign, and warnings wholly in the interface language.
#include "support/cli_run.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/test_identities.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a finished command left behind. The output stays as bytes for the JSON parser, while stderr
// is decoded from UTF-8 so it can be matched against accented messages.
struct Outcome {
  int code = -1;
  QByteArray out;
  QString err;
};

// morvena-cli through bash (for pipes into stdin), with its own settings, in `language`.
Outcome run_shell(const QString& home, const QString& language, const QString& script,
                  const QStringList& args) {
  // Starting from the system environment keeps PATH and the rest. The settings folders are then
  // pointed below the test's own directory, so the user's settings are neither read nor changed.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", home + "/config");
  env.insert("APPDATA", home + "/data");
  env.insert("LANGUAGE", language);
  QProcess p;
  p.setProcessEnvironment(env);
  // After -c and the script, bash takes the next argument as $0 and the rest as $@. The script
  // therefore reaches the program as "$0", and paths with spaces need no quoting of their own.
  p.start("bash", QStringList{"-c", script, MORVENA_CLI} + args);
  // The limit matters for inputs such as a pipe without a writer or /dev/zero, where a command
  // that tried to read would block or go on without end.
  p.waitForFinished(60000);
  return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
}

// Here exec replaces bash with the program, so the exit code and stderr are the program's own.
// Italian is the default because most expected messages below are written in it.
Outcome run(const QString& home, const QStringList& args, const QString& language = "it") {
  return run_shell(home, language, "exec \"$0\" \"$@\"", args);
}

// Two pages, sound.
QByteArray sound_pdf() { return fixtures::blank_pdf(300, 400, 2); }

// The sound file with a cross-reference table whose first entry points a few bytes off:
// qpdf rebuilds the table (and warns).
QByteArray damaged_pdf() {
  QByteArray pdf = fixtures::make_pdf({{300, 400, "0 0 1 rg 10 10 100 100 re f"}});
  // The line breaks around the keyword keep the search from stopping at "startxref".
  const qsizetype xref = pdf.indexOf("\nxref\n");
  // Entries in use end in "n". The free entry for object 0 ends in "f", so this finds the first
  // real object.
  const qsizetype entry = pdf.indexOf(" 00000 n ", xref);
  // Changes only the last digit of the offset: 0000000015 becomes 0000000016, and 0000000019
  // becomes 0000000010. The file keeps its length, so everything after the digit stays where it
  // was and only this entry is wrong.
  pdf[entry - 1] = pdf.at(entry - 1) == '9' ? '0' : char(pdf.at(entry - 1) + 1);
  return pdf;
}

} // namespace

TEST(CliInputMessages, AnInputThatIsNoRegularFileSaysWhatItIs) {
  REQUIRE_PROGRAM("bash");
  QTemporaryDir dir;
  const QString fifo = dir.filePath("pipe.pdf");
  // Nothing opens this pipe for writing, so a plain open for reading would wait. The command has
  // to look at the kind of file first.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString folder = dir.filePath("folder.pdf");
  ASSERT_TRUE(QDir().mkpath(folder));
  // 300 letters and the extension make 304 bytes, past the limit of 255. No such file can be
  // created, so only the name is passed.
  const QString long_name = dir.filePath(QString(300, 'a') + ".pdf");
  struct Case {
    QString input;
    const char* says;
  };
  const QList<Case> cases = {
      {fifo, "è una pipe (FIFO), non un file: serve un file normale"},
      {"/dev/zero", "è un dispositivo, non un file: serve un file normale"},
      {folder, "è una cartella, non un file: serve un file normale"},
      {long_name, "nome del file troppo lungo (al massimo 255 byte)"},
  };
  const QString out = dir.filePath("out.pdf");
  for (const Case& c : cases) {
    // Commands that only read and commands that write are both tried, since the refusal must be
    // the same whichever one meets the input.
    for (const QStringList& args : QList<QStringList>{
             {"info", c.input},
             {"text", c.input},
             {"compress", c.input, "-o", out},
             {"rotate", c.input, "--pages", "1", "--degrees", "90", "-o", out},
             {"fill", c.input, "--set", "a=b", "-o", out},
         }) {
      SCOPED_TRACE((args.first() + " " + c.says).toStdString());
      const Outcome r = run(dir.path(), args);
      EXPECT_EQ(r.code, 1) << r.err.toStdString();
      EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
      // The message must name the input. Only the first 40 characters are compared, so the very
      // long name need not be repeated whole; a short one such as /dev/zero is compared in full.
      EXPECT_TRUE(r.err.contains(c.input.left(40))) << r.err.toStdString();
      // Exactly one line break means the whole message is a single line.
      EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
      EXPECT_FALSE(QFile::exists(out));
    }
  }
  // /dev/stdin fed by a pipe is a pipe too.
  const Outcome piped =
      run_shell(dir.path(), "it", "echo x | \"$0\" info /dev/stdin", QStringList{});
  // The exit status of a shell pipeline is that of its last command, so this is the program's code
  // and not echo's.
  EXPECT_EQ(piped.code, 1);
  EXPECT_TRUE(piped.err.contains("/dev/stdin: è una pipe (FIFO)")) << piped.err.toStdString();
}

TEST(CliInputMessages, OutputNamesNearAndPastTheLimit) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(in, sound_pdf());
  // 250 bytes is a legal name, though its temporary beside it would not be.
  const QString near = dir.filePath(QString(246, 'b') + ".pdf");
  Outcome r = run(dir.path(), {"rotate", in, "--pages", "1", "--degrees", "90", "-o", near});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(QFile::exists(near));
  const QString past = dir.filePath(QString(300, 'c') + ".pdf");
  for (const QStringList& args :
       QList<QStringList>{{"rotate", in, "--pages", "1", "--degrees", "90", "-o", past},
                          {"compress", in, "-o", past},
                          {"flatten", in, "-o", past}}) {
    SCOPED_TRACE(args.first().toStdString());
    r = run(dir.path(), args);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    // This is Qt's text for a file object without a name, which would hide the real reason from
    // the user.
    EXPECT_FALSE(r.err.contains("No file name specified")) << r.err.toStdString();
    // The reason is the system's own text, which is translated only where the locale for it is
    // installed, so either language is accepted.
    EXPECT_TRUE(r.err.contains("File name too long") ||
                r.err.contains("Nome del file troppo lungo"))
        << r.err.toStdString();
  }
  // Just in.pdf and the output with the 250-byte name may remain. Hidden files are counted too, so
  // a temporary left by any of the runs would show up.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A full disk: a small tmpfs filled to the last block where this test may mount one (as root),
// else /dev/full, which refuses every write the same way.
TEST(CliInputMessages, AFullDiskGivesTheSystemsReason) {
  REQUIRE_PROGRAM("bash");
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(in, sound_pdf());
  const QString form = dir.filePath("form.pdf");
  fixtures::write_file(form, fixtures::sample_form());
  const QString overlays = dir.filePath("overlays.json");
  fixtures::write_file(overlays, R"({"1": [{"type": "highlight", "rect": [10, 10, 50, 50]}]})");
  const fixtures::TestIdentity identity = fixtures::self_signed_identity(dir.path());
  const QString locked = dir.filePath("locked.pdf");
  // The user password is "u" and the owner password "o"; the unprotect case below opens the file
  // with the latter.
  ASSERT_EQ(QProcess::execute("qpdf", {"--encrypt", "u", "o", "256", "--", in, locked}), 0);

  const QString small = dir.filePath("small");
  QDir().mkpath(small);
  bool mounted = false;
  // Mounting needs root and may still be refused, for instance in a container, so the flag is set
  // only when the mount succeeded.
  if (::geteuid() == 0 &&
      QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", small}) == 0) {
    mounted = true;
    // Filled to the last block: even a few bytes no longer fit.
    QProcess::execute("bash", {"-c", "cat /dev/zero > \"$0\"/fill 2>/dev/null; true", small});
  }
  // /dev/full can be opened like a file, but each write to it fails for lack of space, which gives
  // the same system message without a mount.
  const QString out = mounted ? small + "/out.pdf" : QStringLiteral("/dev/full");
  const QString png = mounted ? small + "/out.png" : QStringLiteral("/dev/full");
  // The inputs were all prepared outside the small disk, so what runs out of space is the writing
  // of the output.
  const QList<QStringList> writers = {
      {"rotate", in, "--pages", "1", "--degrees", "90", "-o", out},
      {"extract", in, "--pages", "2,1", "-o", out},
      {"merge", in, in, "-o", out},
      {"compress", in, "-o", out},
      {"protect", in, "--user-password", "x", "-o", out},
      {"unprotect", locked, "--password", "o", "-o", out},
      {"decorate", in, "--numbers", "{n}", "-o", out},
      {"stamp", in, "--overlays", overlays, "-o", out},
      {"flatten", form, "-o", out},
      {"fill", form, "--set", "name=Eva", "-o", out},
      {"sign", in, "--p12", identity.p12, "--password", identity.password, "-o", out},
      {"render", in, "--page", "1", "-o", png},
  };
  for (const QStringList& args : writers) {
    SCOPED_TRACE(args.first().toStdString());
    const Outcome r = run(dir.path(), args);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    // This text would mean that the system's reason was lost on its way to the message.
    EXPECT_FALSE(r.err.contains("Unknown error")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("No space left on device") ||
                r.err.contains("Spazio esaurito sul device"))
        << r.err.toStdString();
    // The file the user named, not a temporary one.
    EXPECT_FALSE(r.err.contains(".tmp")) << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
  }
  if (mounted) {
    // The filler must be the only file left: neither a partial output nor a temporary may stay on
    // the full disk.
    EXPECT_EQ(QDir(small).entryList(QDir::Files | QDir::Hidden), QStringList{"fill"});
    // Unmounted before the temporary directory is destroyed, since a mount point in use cannot be
    // removed. The loop above uses EXPECT, which carries on after a failure, so a failed case does
    // not skip this step.
    QProcess::execute("umount", {small});
  }
}

namespace {

// An 8 x 8 red PNG written in `dir` for add-image; its path, empty when it could not be saved.
QString red_png(const QTemporaryDir& dir) {
  QImage red(8, 8, QImage::Format_RGB32);
  red.fill(Qt::red);
  const QString png = dir.filePath("red.png");
  // Callers assert that the path is not empty, so a failed save stops the test before any command
  // runs.
  return red.save(png) ? png : QString();
}

} // namespace

TEST(CliInputMessages, ADamagedInputIsToldInOneLineNamingIt) {
  QTemporaryDir dir;
  const QString in = dir.filePath("damaged.pdf");
  fixtures::write_file(in, damaged_pdf());
  const QString png = red_png(dir);
  ASSERT_FALSE(png.isEmpty());
  const QString out = dir.filePath("out.pdf");
  for (const QStringList& args : QList<QStringList>{
           {"add-image", in, "--page", "1", "--image", png, "--box", "10,10,50,50", "-o", out},
           {"images", in},
           {"extract", in, "--pages", "1", "-o", out},
           {"rotate", in, "--pages", "1", "--degrees", "90", "-o", out},
       }) {
    SCOPED_TRACE(args.first().toStdString());
    const Outcome r = run(dir.path(), args);
    // The damage can be repaired, so the command succeeds and only adds a warning.
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The whole of stderr is compared, not a part of it, so one extra line from the library is
    // enough to fail.
    EXPECT_EQ(r.err, in + ": il file è danneggiato ed è stato letto come riparato: controlla il "
                          "risultato\n");
  }
}

// qpdf's own warnings about a stream that does not decode never reach stderr.
TEST(CliInputMessages, AStreamThatDoesNotDecodePrintsNoLibraryWarnings) {
  QTemporaryDir dir;
  QByteArray hex = QByteArray("0 0 1 rg 20 20 100 100 re f").toHex();
  // The drawing commands are 27 bytes, 54 hex digits. The two letters go in after the 20th digit,
  // so the first 10 bytes still decode and the filter then meets characters that are not hex.
  hex.insert(20, "zz");
  // The closing mark brings the data to 57 characters. /Length is taken from the finished text, so
  // the stream's extent is right and only its content is bad.
  hex += '>';
  const QString in = dir.filePath("hex.pdf");
  fixtures::write_file(
      in, fixtures::pdf_from_objects(
              {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
               QStringLiteral("<< /Length %1 /Filter /ASCIIHexDecode >>\nstream\n%2\nendstream")
                   .arg(hex.size())
                   .arg(QString::fromLatin1(hex))}));
  const QString png = red_png(dir);
  ASSERT_FALSE(png.isEmpty());
  const QString out = dir.filePath("out.pdf");
  for (const QStringList& args : QList<QStringList>{
           {"add-image", in, "--page", "1", "--image", png, "--box", "10,10,50,50", "-o", out},
           {"image", in, "--page", "1", "--at", "30,170", "--move", "10,0", "-o", out},
           {"images", in},
           {"extract", in, "--pages", "1", "-o", out},
       }) {
    SCOPED_TRACE(args.first().toStdString());
    const Outcome r = run(dir.path(), args);
    // The exit code is not checked here: a command may succeed or refuse this page, but what it
    // prints must be its own words and at most one line.
    EXPECT_FALSE(r.err.contains("WARNING")) << r.err.toStdString();
    EXPECT_LE(r.err.count('\n'), 1) << r.err.toStdString();
  }
}

TEST(CliInputMessages, SignRefusesAProtectedFileSayingItIsEncrypted) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(in, sound_pdf());
  const QString locked = dir.filePath("locked.pdf");
  ASSERT_EQ(QProcess::execute("qpdf", {"--encrypt", "u", "o", "256", "--", in, locked}), 0);
  const fixtures::TestIdentity identity = fixtures::self_signed_identity(dir.path());
  const QString out = dir.filePath("signed.pdf");
  // Signing is tried both without and with a visible signature page, and both must refuse the file
  // with the same message.
  for (const QStringList& extra : QList<QStringList>{{}, {"--visible-page", "1"}}) {
    const Outcome r = run(dir.path(), QStringList{"sign", locked, "--p12", identity.p12,
                                                  "--password", identity.password, "-o", out} +
                                          extra);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    // The --password option is given the identity's password, and nothing here supplies the one
    // for the PDF. The message therefore has to name the PDF as the protected file.
    EXPECT_TRUE(r.err.contains(locked + ": il file è protetto da password")) << r.err.toStdString();
    // These words could be taken to mean that the password of the identity was wrong, though it is
    // the right one.
    EXPECT_FALSE(r.err.contains("invalid password")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
  }
}

TEST(CliInputMessages, ExportWarningsReadWhollyInTheInterfaceLanguage) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(in, sound_pdf());
  const QString overlays = dir.filePath("overlays.json");
  // Two items that cannot be exported: a field whose colour has two components instead of three,
  // and an item of a type that does not exist.
  fixtures::write_file(overlays, R"({"1": [
      {"type": "field", "ft": "text", "name": "c2", "rect": [10, 10, 150, 32], "color": [1, 0]},
      {"type": "bogus", "rect": [10, 40, 50, 60]}]})");
  const QString out = dir.filePath("out.pdf");
  // Run in English, unlike the other tests, so an untranslated Italian part inside a warning would
  // break the exact match below.
  const Outcome r = run(dir.path(), {"stamp", in, "--overlays", overlays, "-o", out}, "en");
  // Items that are left out do not make the command fail; they are reported on standard output as
  // a JSON array of strings.
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QJsonArray warnings = QJsonDocument::fromJson(r.out).array();
  ASSERT_EQ(warnings.size(), 2) << r.out.toStdString();
  QStringList texts;
  for (const QJsonValue& w : warnings)
    texts << w.toString();
  // On a list of strings, contains looks for an entry equal to the whole text, so each warning
  // must match from start to end, in either order.
  EXPECT_TRUE(texts.contains("Page 1: field 'c2' not created (the colour 'color' must have three "
                             "components)"))
      << texts.join('\n').toStdString();
  EXPECT_TRUE(texts.contains("Page 1: item 'bogus' not exported (unknown item type)"))
      << texts.join('\n').toStdString();
}
