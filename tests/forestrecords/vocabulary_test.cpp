#include <gtest/gtest.h>

#include "forestdata/records/model/records.h"
#include "forestdata/records/vocabulary/vocabulary.h"
#include "tables/table.h"
#include "unitfixture.h"

namespace sulka::testing {
namespace {

class VocabularyTest : public UnitTest {
 protected:
  // Stand group 1 of stand "a" with storey 1 holding a spruce row.
  void SetUp() override {
    UnitTest::SetUp();
    group = AddGroup(por, "1", 2.0);
    group->GetEtazMN()->SetNovyPrvek("1");
    storey = group->GetEtaz();
    storey->SetETAZ("1");
    storey->ZAKM = 8;
    storey->GetDrevinaMN()->SetNovyPrvek("SM");
    species = storey->GetDrevina();
    species->SetDR_ZKR("SM");
  }

  TPorostniSkupina* group = nullptr;
  TEtaz* storey = nullptr;
  TDrevina* species = nullptr;
};

TEST_F(VocabularyTest, AConditionReadsTheCurrentRecords) {
  EXPECT_TRUE(EvaluateOnUnit("DR_ZKR = 'SM' AND ZAKM > 5", *lhc));
  EXPECT_FALSE(EvaluateOnUnit("DR_ZKR = 'BK' AND ZAKM > 5", *lhc));
  EXPECT_FALSE(EvaluateOnUnit("DR_ZKR = 'SM' AND ZAKM > 8", *lhc));
}

}  // namespace
}  // namespace sulka::testing
