// A document opened from a protected file without its owner password: the window neither
// protects it anew (that would lift the owner's restrictions) nor signs it (the signed copy
// would be written without the protection); both say why and ask nothing.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ProtectedSource, OwnerOnlyFileIsNeitherProtectedAnewNorSigned) {
  QTemporaryDir dir;
  const QString plain = dir.filePath("plain.pdf");
  fixtures::write_file(plain, fixtures::blank_pdf());
  const QString locked = dir.filePath("riservato.pdf");
  ASSERT_EQ(fixtures::run_program("qpdf", {"--encrypt", "", "proprietario", "256", "--print=none",
                                           "--modify=none", "--", plain, locked}),
            0);
  auto w = mwtest::make_window();
  mwtest::controller<LifecycleController>(*w).open_path(locked); // opens with no password
  ASSERT_TRUE(peek(*w).document().is_open());
  ASSERT_TRUE(peek(*w).document().source_encrypted());
  EXPECT_FALSE(peek(*w).document().source_owner_matched());

  bool asked = false;
  mwtest::controller<FileToolsController>(*w).dialogs().protect = [&](QWidget*) {
    asked = true;
    return std::optional<FileToolsDialogs::Protection>();
  };
  guitest::seen_box() = {};
  guitest::answer_next_modal(guitest::close_message_box);
  mwtest::controller<FileToolsController>(*w).action_protect();
  EXPECT_FALSE(asked);
  EXPECT_EQ(guitest::seen_box().title, "Password del proprietario richiesta");
  EXPECT_TRUE(guitest::seen_box().text.contains("senza la password del proprietario"))
      << guitest::seen_box().text.toStdString();

  mwtest::controller<SigningController>(*w).dialogs().digital_sign = [&](QWidget*) {
    asked = true;
    return std::optional<SigningDialogs::Signing>();
  };
  guitest::seen_box() = {};
  guitest::answer_next_modal(guitest::close_message_box);
  mwtest::controller<SigningController>(*w).action_digital_sign();
  EXPECT_FALSE(asked);
  EXPECT_EQ(guitest::seen_box().title, "Firma digitale");
  EXPECT_TRUE(guitest::seen_box().text.contains("cifrato"))
      << guitest::seen_box().text.toStdString();
}
