// Every command that writes a PDF keeps the protection of a protected input (same method,
// same permission bits, the same password to open it), or refuses and writes nothing. Checked
// with qpdf's own view of the encryption (--show-encryption) and its structural check.
#include "support/cli_run.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h"

#include "../core/content/image_fixtures.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::run_cli;
using fixtures::run_program;

namespace {

// Two pages: a line of text, a small picture and a text field on the first.
QByteArray base_pdf() {
  // Both marks are drawn in PDF coordinates, measured from the bottom of a 400 point page, while
  // the commands' --at points count from the top. The text baseline at y 350 is 50 from the top,
  // so 60,46 lands on the words. The picture fills y 20 to 60, that is 340 to 380 from the top, so
  // 30,370 lands in it. Moving either means changing those points too.
  const QString content =
      QStringLiteral("BT /F1 12 Tf 50 350 Td (Old words) Tj ET\nq 40 0 0 40 20 20 cm /Im1 Do Q\n");
  // Four RGB pixels of three bytes each make 24 hex digits. The closing > is the filter's end mark
  // and is counted in /Length.
  const QString picture = QStringLiteral("FF000000FF000000FFFFFF00>");
  // The references inside the objects count on their place in this list: the catalogue is 1, the
  // first page 3, the second page 8. A new object belongs at the end, or the references after it
  // point at the wrong things.
  return fixtures::pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] /DA (/Helv 12 Tf 0 g) "
      "/DR << /Font << /Helv 5 0 R >> >> >> >>",
      "<< /Type /Pages /Kids [3 0 R 8 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R /Resources "
      "<< /Font << /F1 5 0 R >> /XObject << /Im1 7 0 R >> >> /Annots [6 0 R] >>",
      QStringLiteral("<< /Length %1 >>\nstream\n%2\nendstream").arg(content.size()).arg(content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [100 200 250 220] /P 3 0 R "
      "/DA (/Helv 12 Tf 0 g) >>",
      QStringLiteral("<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace "
                     "/DeviceRGB /BitsPerComponent 8 /Filter /ASCIIHexDecode /Length %1 >>\n"
                     "stream\n%2\nendstream")
          .arg(picture.size())
          .arg(picture),
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>",
  });
}

// qpdf's account of the encryption, without the lines about which password was supplied.
QString encryption_of(const QString& path, const QString& password) {
  QByteArray out;
  // The password is joined to its option with =, so an empty one still reaches qpdf as an explicit
  // value.
  const int code = run_program("qpdf", {"--password=" + password, "--show-encryption", path}, &out);
  // A failure here is recorded but does not stop the caller, which goes on with whatever text was
  // printed.
  EXPECT_EQ(code, 0) << path.toStdString();
  QStringList kept;
  // What stays, such as the P and R values, the methods and the list of permissions, does not
  // depend on the password used, so the accounts of two files can be compared as plain strings.
  for (const QString& line : QString::fromUtf8(out).split('\n'))
    if (!line.contains("password", Qt::CaseInsensitive))
      kept << line;
  return kept.join('\n');
}

// One way of protecting the plain file. The password is always the user's one, never the owner's,
// and opens_without_password is true just where that password is empty.
struct ProtectedInput {
  const char* name;
  QStringList encrypt; // qpdf's --encrypt arguments
  QString password;    // what the commands are given to open it
  bool opens_without_password;
};

// One command line to try. An entry that leaves out the last two fields gets false and an empty
// pattern, which means the command must succeed. OUT2 and PWFILE are placeholders as well, for a
// second output and for the file with the identity's password.
struct WriteCommand {
  const char* name;
  QStringList args; // IN and OUT stand for the input and the output
  bool refuses;     // the protection cannot be kept: the command must refuse
  QString refusal;  // a pattern of the refusal's line
};

} // namespace

// Runs each command on each protected input. The expected encryption is read from the input with
// qpdf beforehand, so no permission value is written by hand and a new input needs just a row in
// the table.
TEST(CliProtection, EveryWriteCommandKeepsTheProtectionOrRefuses) {
  QTemporaryDir dir;
  const QString plain = dir.filePath("plain.pdf");
  fixtures::write_file(plain, base_pdf());
  // The unprotected base must pass first, or a later --check failure could come from the fixture
  // and not from the command.
  ASSERT_EQ(run_program("qpdf", {"--check", plain}), 0);
  const QString png = dir.filePath("p.png");
  fixtures::write_file(png, fixtures::png_bytes(8, 8, 0x00C800));
  const QString overlays = dir.filePath("overlays.json");
  fixtures::write_file(overlays, R"({"1": [{"type": "text", "x": 10, "y": 10, "w": 100, )"
                                 R"("h": 20, "text": "Hi"}]})");
  const QString block = dir.filePath("block.txt");
  fixtures::write_file(block, "New paragraph");
  const QString bookmarks = dir.filePath("outline.json");
  fixtures::write_file(bookmarks, R"([{"title": "Two", "dest": {"page": 2, "kind": "Fit"}}])");
  const fixtures::TestIdentity identity = fixtures::self_signed_identity(dir.path());

  // The encrypt lists start with user password, owner password and key length, in the order qpdf
  // wants them. With 128 and no --use-aes qpdf uses RC4.
  const QList<ProtectedInput> inputs = {
      {"user password (AES-128)", {"user1", "owner1", "128", "--use-aes=y"}, "user1", false},
      {"owner only, restricted (RC4)",
       {"", "owner2", "128", "--print=none", "--modify=none", "--extract=n"},
       "",
       true},
      {"AES-256", {"u256", "o256", "256", "--print=low"}, "u256", false},
  };
  // Either an English or an Italian wording of the refusal is accepted.
  const QString owner = QStringLiteral("owner password|proprietario");
  // Placeholders stand where a path differs from run to run or is not known yet. Files that stay
  // the same for all runs, such as the overlays or the picture, are put in directly.
  const QList<WriteCommand> commands = {
      {"rotate", {"rotate", "IN", "--pages", "1", "--degrees", "90", "-o", "OUT"}},
      {"extract", {"extract", "IN", "--pages", "2,1", "-o", "OUT"}},
      {"compress", {"compress", "IN", "-o", "OUT"}},
      {"fill", {"fill", "IN", "--set", "name=abc", "-o", "OUT"}},
      {"flatten", {"flatten", "IN", "-o", "OUT"}},
      {"decorate", {"decorate", "IN", "--numbers", "{n}", "--watermark", "W", "-o", "OUT"}},
      {"stamp", {"stamp", "IN", "--overlays", overlays, "-o", "OUT"}},
      {"replace-text",
       {"replace-text", "IN", "--page", "1", "--at", "60,46", "--text", "New", "-o", "OUT"}},
      {"rewrite-block",
       {"rewrite-block", "IN", "--page", "1", "--at", "60,46", "--text-file", block, "-o", "OUT"}},
      {"image", {"image", "IN", "--page", "1", "--at", "30,370", "--move", "10,0", "-o", "OUT"}},
      {"add-image",
       {"add-image", "IN", "--page", "1", "--image", png, "--box", "10,10,50,50", "-o", "OUT"}},
      {"insert-image", {"insert-image", "IN", png, "-o", "OUT"}},
      {"ocr", {"ocr", "IN", "--lang", "eng", "-o", "OUT"}},
      {"merge (protected first)", {"merge", "IN", plain, "-o", "OUT"}},
      {"split", {"split", "IN", "--before", "2", "-o", "OUT", "OUT2"}},
      // An unprotected first document takes the protection of the pages that join it.
      {"merge (protected second)", {"merge", plain, "IN", "-o", "OUT"}},
      {"set-outline", {"set-outline", "IN", "--outline", bookmarks, "-o", "OUT"}},
      {"merge (two protected)", {"merge", "IN", "IN", "-o", "OUT"}, true, owner},
      {"protect anew", {"protect", "IN", "--user-password", "new", "-o", "OUT"}, true, owner},
      {"sign",
       {"sign", "IN", "--p12", identity.p12, "--password-file", "PWFILE", "-o", "OUT"},
       true,
       QStringLiteral("encrypted|cifrato")},
  };
  const QString pw_file = dir.filePath("p12pw.txt");
  fixtures::write_file(pw_file, identity.password.toUtf8());

  for (const ProtectedInput& input : inputs) {
    // The index comes from the element's address, so the loop must go over the list by reference:
    // a copy would have an address outside the list. The files become in-0.pdf, in-1.pdf and
    // in-2.pdf.
    const QString in = dir.filePath(QStringLiteral("in-%1.pdf").arg(&input - inputs.data()));
    // Recent qpdf refuses to write RC4 without --allow-weak-crypto. It has to come before
    // --encrypt, because what follows that, up to the --, is read as encryption settings.
    QStringList encrypt = {"--allow-weak-crypto", "--encrypt"};
    encrypt << input.encrypt << "--" << plain << in;
    ASSERT_EQ(run_program("qpdf", encrypt), 0) << input.name;
    const QString expected = encryption_of(in, input.password);
    // An unencrypted input has no P line. Without this guard, an input that failed to be protected
    // would match an output that is not protected either.
    ASSERT_TRUE(expected.contains("P = ")) << expected.toStdString();
    for (const WriteCommand& command : commands) {
      const QString what = QStringLiteral("%1 × %2").arg(command.name, input.name);
      const QString out = dir.filePath("out.pdf"), out2 = dir.filePath("out2.pdf");
      // All runs share the same output paths. A file left by the previous command would make a
      // refusal look as if it had written something, or hide that a command wrote nothing.
      QFile::remove(out);
      QFile::remove(out2);
      QStringList args;
      // Only an argument that is exactly a placeholder is replaced; one such as name=abc passes
      // through as it is.
      for (const QString& a : command.args)
        args << (a == "IN"       ? in
                 : a == "OUT"    ? out
                 : a == "OUT2"   ? out2
                 : a == "PWFILE" ? pw_file
                                 : a);
      // The password opens every input; the second input of a merge is opened with it too.
      args << "--password" << input.password;
      // sign runs without the pair just added, since the password it is given is the identity's,
      // through --password-file. Both removals hang on the one if through the comma.
      if (command.args.first() == "sign")
        args.removeLast(), args.removeLast();
      const auto run = run_cli(args, 120000);
      if (command.refuses) {
        // Exit 1 marks a refused operation; a usage error would be 2, so a mistyped argument in
        // the table cannot pass for a refusal.
        EXPECT_EQ(run.code, 1) << what.toStdString() << ": " << run.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(run.err).contains(QRegularExpression(command.refusal)))
            << what.toStdString() << ": " << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << what.toStdString();
        // A refused run has no output to inspect.
        continue;
      }
      // This ends the whole test, not just this run: the checks below need the output file.
      ASSERT_EQ(run.code, 0) << what.toStdString() << ": " << run.err.toStdString();
      // split must protect both of its parts, so each is checked.
      for (const QString& written :
           command.args.contains("OUT2") ? QStringList{out, out2} : QStringList{out}) {
        EXPECT_EQ(encryption_of(written, input.password), expected) << what.toStdString();
        // qpdf exits 3 for mere warnings, so 0 also rules out a file it had to mend.
        EXPECT_EQ(run_program("qpdf", {"--password=" + input.password, "--check", written}), 0)
            << what.toStdString();
        // Without a password qpdf reads only what the input let it read.
        EXPECT_EQ(run_program("qpdf", {"--check", written}) == 0, input.opens_without_password)
            << what.toStdString();
      }
    }
  }
}
