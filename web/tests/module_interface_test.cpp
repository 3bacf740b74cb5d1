// The caption of the page's reports, from the path of its module as a
// server names it.
#include <gtest/gtest.h>

#include <string>

#include "module_interface.h"

namespace {

TEST(ReportCaptionTest, IsTheModulesNameAsTheWindowsTitleRuleMakesIt) {
  EXPECT_EQ(quirkrank::web::ReportCaption("quirkRank.wasm"), "quirkrank");
  EXPECT_EQ(quirkrank::web::ReportCaption("/apps/100%/quirkRank.wasm"), "quirkrank");
  EXPECT_EQ(quirkrank::web::ReportCaption("/apps/quirk rank/QuirkRank.wasm"), "Quirkrank");
}

TEST(ReportCaptionTest, LowerCasesAsTheBrowserDoesAlsoWhereThatLengthensTheText) {
  // U+0130 (2 bytes) lower-cases to "i" and U+0307 (3 bytes).
  EXPECT_EQ(quirkrank::web::ReportCaption("/x/Q\xC4\xB0\xC4\xB0.wasm"), "Qi\xCC\x87i\xCC\x87");
}

}  // namespace
