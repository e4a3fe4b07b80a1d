// The programs and Python modules the tests check our output with. A test that needs one
// FAILS when it is absent, naming the Debian package to install (the packages are listed in
// tools/deps.txt), so a machine that skipped an install step can never report green.
#pragma once

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace fixtures {

// The Debian package that provides `program` (a name looked up on PATH, or an absolute path
// such as /usr/bin/python3), a Python module, or a Tesseract language ("tesseract:ita");
// empty for a name the table does not know.
QString debian_package_for(const QString& name);

// Every package named by the table above (for the check that tools/deps.txt lists them).
QStringList known_test_packages();

// Empty when `program` is found on PATH (or at its absolute path) and starts; otherwise one
// line such as "pdftotext is missing: install poppler-utils (tools/deps.txt)". Runs the
// program once with a harmless argument; the answer is remembered per program and PATH.
QString missing_program(const QString& program);

// Empty when /usr/bin/python3 imports `module` (PYTHONPATH honoured); otherwise one line
// naming the module and its package.
QString missing_python_module(const QString& module);

// Empty when pypdf can open AES-protected files (it needs PyCryptodome for AES).
QString missing_pypdf_aes();

// Empty when tesseract runs and has the language's data ("ita", "eng").
QString missing_tesseract_language(const QString& language);

// The interpreter of the test-only Python environment that tools/setup_test_python.sh makes
// (.cache/test-venv of the source tree; MORVENA_TEST_VENV names another one). It may not exist:
// ask missing_test_python_module first.
QString test_venv_python();

// Empty when the test-only environment imports `module` (e.g. "pyhanko"); otherwise one line
// saying that the environment or the module is missing and that tools/setup_test_python.sh
// (run by tools/dev.sh test) installs it.
QString missing_test_python_module(const QString& module);

// The one-line message for something a package provides that is absent, e.g. ("the font
// Arial", "fonts-liberation2"): "the font Arial is missing: install fonts-liberation2
// (tools/deps.txt)".
QString missing_message(const QString& what, const QString& package);

// For helpers that return a value (where FAIL() cannot be used): adds a failure naming the
// package to the running test when `program` is missing; true when it is there.
bool expect_program(const QString& program);

// The first non-empty answer of the checks of all `programs`.
QString missing_programs(const QStringList& programs);

} // namespace fixtures

// Fails the current test (and returns from it) when the check's answer is non-empty. Only
// in functions returning void, like gtest's ASSERT_*.
#define REQUIRE_INSTALLED(check)                                                                   \
  do {                                                                                             \
    const QString morvena_missing_ = (check);                                                      \
    if (!morvena_missing_.isEmpty())                                                               \
      FAIL() << morvena_missing_.toStdString();                                                    \
  } while (0)

#define REQUIRE_PROGRAM(program) REQUIRE_INSTALLED(fixtures::missing_program(program))
#define REQUIRE_PYTHON_MODULE(module) REQUIRE_INSTALLED(fixtures::missing_python_module(module))
#define REQUIRE_TEST_PYTHON_MODULE(module)                                                         \
  REQUIRE_INSTALLED(fixtures::missing_test_python_module(module))
#define REQUIRE_PYPDF_AES() REQUIRE_INSTALLED(fixtures::missing_pypdf_aes())
