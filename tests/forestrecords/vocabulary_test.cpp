#include <gtest/gtest.h>

#include "forestdata/records/model/records.h"
#include "core/elements/classinfo.h"
#include "forestdata/records/vocabulary/fieldtable.h"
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

// Every row of the forwarding table names a published record property of
// its level, of the access the row asks for.
TEST(VocabularyFields, EveryRowForwardsToARecordProperty) {
  const ElementClass& cls = TLHCPrezCele::StaticClass();
  for (const VocabularyField& f : VocabularyFields()) {
    SCOPED_TRACE(f.name);
    const PropInfo* target = VocabularyLevelClass(f.level).FindProp(f.RecordName());
    EXPECT_NE(target, nullptr) << "no record property " << f.RecordName();
    const PropInfo* p = cls.FindProp(f.name);
    if (!target || !p) continue;
    EXPECT_EQ(p->Kind, target->Kind);
    EXPECT_TRUE(p->CanRead());
    EXPECT_EQ(p->CanWrite(), f.writable);
  }
}

}  // namespace
}  // namespace sulka::testing
