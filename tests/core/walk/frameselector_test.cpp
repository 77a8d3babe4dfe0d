#include <gtest/gtest.h>

#include "core/elements/element.h"
#include "core/elements/owned.h"
#include "core/walk/frameselector.h"

namespace sulka {
namespace {

TEST(FrameSelectorTest, TheBaseFindsNothingAndLeavesTheOutput) {
  Owned<TFrameSelector> s(new TFrameSelector());
  Owned<TOwnerEntity> frame(new TOwnerEntity());
  s->SetOutput(frame.get());
  s->X = 10;
  s->Y = 20;
  s->DoIt();
  EXPECT_EQ(s->GetOutput(), frame.get());
  EXPECT_EQ(s->GetPropertyText("X"), "10");
  EXPECT_EQ(s->LiveOutput(), frame.get());
}

// A frame freed by an edit is never handed out again as a dead pointer.
TEST(FrameSelectorTest, AFreedFrameReadsNil) {
  Owned<TFrameSelector> s(new TFrameSelector());
  auto* frame = new TOwnerEntity();
  s->SetOutput(frame);
  frame->Free();
  EXPECT_EQ(s->LiveOutput(), nullptr);
  EXPECT_EQ(s->GetOutput(), nullptr);
}

}  // namespace
}  // namespace sulka
