// The test support's check of the programs and Python modules the suite uses: an absent one
// is a failure that names its Debian package, and every package it can name is in
// tools/deps.txt.
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// Sets an environment variable for one scope and puts the old value back, also when an
// assertion leaves the test early.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const QByteArray& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, value);
  }
  ~ScopedEnv() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

// A folder of Python packages that fail to import, to put in front of the real ones.
void write_broken_module(const QTemporaryDir& dir, const QString& module) {
  ASSERT_TRUE(QDir(dir.path()).mkpath(module));
  fixtures::write_file(dir.filePath(module + "/__init__.py"),
                       "raise ImportError('hidden by the test')\n");
}

void needs_pypdf() { REQUIRE_PYTHON_MODULE("pypdf"); }
void needs_pypdf_aes() { REQUIRE_PYPDF_AES(); }
void needs_pdftoppm() { REQUIRE_PROGRAM("pdftoppm"); }

} // namespace

TEST(RequiredTools, AProgramMissingFromPathIsAFailureNamingItsPackage) {
  EXPECT_EQ(fixtures::missing_program("pdftotext"), QString());
  {
    QTemporaryDir empty;
    ScopedEnv path("PATH", empty.path().toUtf8());
    struct Case {
      const char* program;
      const char* message;
    } cases[] = {
        {"pdftotext", "pdftotext is missing: install poppler-utils (tools/deps.txt)"},
        {"pdftoppm", "pdftoppm is missing: install poppler-utils (tools/deps.txt)"},
        {"pdfsig", "pdfsig is missing: install poppler-utils (tools/deps.txt)"},
        {"qpdf", "qpdf is missing: install qpdf (tools/deps.txt)"},
        {"openssl", "openssl is missing: install openssl (tools/deps.txt)"},
        {"tesseract", "tesseract is missing: install tesseract-ocr (tools/deps.txt)"},
        {"compare", "compare is missing: install imagemagick (tools/deps.txt)"},
    };
    for (const Case& c : cases)
      EXPECT_EQ(fixtures::missing_program(c.program), QString::fromUtf8(c.message));
    EXPECT_EQ(fixtures::missing_programs({"qpdf", "pdfinfo"}),
              "qpdf is missing: install qpdf (tools/deps.txt)");
    EXPECT_EQ(fixtures::missing_tesseract_language("ita"),
              "tesseract is missing: install tesseract-ocr (tools/deps.txt)");
    // The macro a test uses turns the answer into a failure of that test, with the message.
    EXPECT_FATAL_FAILURE(needs_pdftoppm(), "pdftoppm is missing: install poppler-utils");
  }
  // PATH is back: the same question has the other answer.
  EXPECT_EQ(fixtures::missing_program("pdftotext"), QString());
  EXPECT_EQ(fixtures::missing_tesseract_language("ita"), QString());
}

TEST(RequiredTools, AProgramThatIsNotExecutableOrUnknownSaysWhatToDo) {
  QTemporaryDir dir;
  fixtures::write_file(dir.filePath("pdfinfo"), "not a program");
  ScopedEnv path("PATH", dir.path().toUtf8());
  EXPECT_EQ(fixtures::missing_program("pdfinfo"),
            "pdfinfo is missing: install poppler-utils (tools/deps.txt)");
  EXPECT_TRUE(fixtures::missing_program("morvena-no-such-tool")
                  .startsWith("morvena-no-such-tool is missing: (no Debian package known"));
  EXPECT_EQ(fixtures::missing_program(dir.filePath("nothing-here")).left(40),
            (dir.filePath("nothing-here") + " is missing: ").left(40));
}

TEST(RequiredTools, AMissingPythonModuleFailsTheTestNamingItsPackage) {
  ASSERT_EQ(fixtures::missing_python_module("pypdf"), QString());
  ASSERT_EQ(fixtures::missing_pypdf_aes(), QString());
  QTemporaryDir dir;
  write_broken_module(dir, "pypdf");
  write_broken_module(dir, "Cryptodome");
  write_broken_module(dir, "Crypto");
  {
    ScopedEnv python_path("PYTHONPATH", dir.path().toUtf8());
    EXPECT_EQ(fixtures::missing_python_module("pypdf"),
              "the Python module pypdf is missing: install python3-pypdf (tools/deps.txt)");
    EXPECT_EQ(fixtures::missing_python_module("Cryptodome"),
              "the Python module Cryptodome is missing: install python3-pycryptodome "
              "(tools/deps.txt)");
    EXPECT_FATAL_FAILURE(needs_pypdf(), "install python3-pypdf (tools/deps.txt)");
    EXPECT_FATAL_FAILURE(needs_pypdf_aes(), "install python3-pypdf (tools/deps.txt)");
  }
  {
    // pypdf present, PyCryptodome hidden: pypdf alone cannot open AES-protected files.
    QTemporaryDir crypto_only;
    write_broken_module(crypto_only, "Cryptodome");
    write_broken_module(crypto_only, "Crypto");
    ScopedEnv python_path("PYTHONPATH", crypto_only.path().toUtf8());
    EXPECT_EQ(fixtures::missing_python_module("pypdf"), QString());
    EXPECT_EQ(fixtures::missing_pypdf_aes(),
              "pypdf cannot open AES-protected files, the Python module Cryptodome is missing: "
              "install python3-pycryptodome (tools/deps.txt)");
    EXPECT_FATAL_FAILURE(needs_pypdf_aes(), "install python3-pycryptodome (tools/deps.txt)");
  }
  EXPECT_EQ(fixtures::missing_pypdf_aes(), QString());
}

TEST(RequiredTools, EveryPackageTheChecksNameIsInDepsTxt) {
  QFile deps(QStringLiteral(MORVENA_SOURCE_DIR "/tools/deps.txt"));
  ASSERT_TRUE(deps.open(QIODevice::ReadOnly | QIODevice::Text));
  QStringList listed;
  for (const QString& line : QString::fromUtf8(deps.readAll()).split('\n')) {
    const QString name = line.section('#', 0, 0).trimmed();
    if (!name.isEmpty())
      listed << name;
  }
  const QStringList named = fixtures::known_test_packages();
  ASSERT_GE(named.size(), 8);
  for (const QString& package : named)
    EXPECT_TRUE(listed.contains(package)) << package.toStdString() << " is not in tools/deps.txt";
  for (const char* name : {"pdftoppm", "pdffonts", "pdfinfo", "readelf", "pypdf", "Cryptodome"})
    EXPECT_TRUE(listed.contains(fixtures::debian_package_for(name))) << name;
}

// What a machine needs for the whole suite, checked in one place: on a machine that skipped
// an install step this test names every package still to install.
TEST(RequiredTools, EverythingTheSuiteUsesIsInstalled) {
  for (const char* program : {"pdftoppm", "pdftotext", "pdffonts", "pdfsig", "pdfinfo", "qpdf",
                              "openssl", "tesseract", "readelf", "mutool", "/usr/bin/python3"})
    EXPECT_EQ(fixtures::missing_program(program), QString());
  EXPECT_EQ(fixtures::missing_python_module("pypdf"), QString());
  EXPECT_EQ(fixtures::missing_pypdf_aes(), QString());
  for (const char* language : {"ita", "eng"})
    EXPECT_EQ(fixtures::missing_tesseract_language(language), QString());
  EXPECT_EQ(fixtures::missing_test_python_module("pyhanko.sign.validation"), QString());
}

TEST(RequiredTools, AMissingTestEnvironmentNamesTheSetupStep) {
  QTemporaryDir dir;
  ScopedEnv venv("MORVENA_TEST_VENV", dir.path().toUtf8() + "/absent");
  const QString message = fixtures::missing_test_python_module("pyhanko");
  EXPECT_TRUE(message.contains("tools/setup_test_python.sh")) << message.toStdString();
}
