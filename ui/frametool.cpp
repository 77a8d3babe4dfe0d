#include "ui/frametool.h"

#include "core/elements/classbuilder.h"

namespace sulka {

// An abstract base: its module registers no class.
SULKA_DEFINE_CLASS(TFrameTool, "t_FrameSelect") {
  b.Object<TFrameSelector, &TFrameTool::GetFrameSelector, &TFrameTool::SetFrameSelector>("FrameSelector");
  b.String<&TFrameTool::FrameName, &TFrameTool::FrameName>("FrameName");
}

}  // namespace sulka
