#include "exchange/export/mavelexport.h"

#include "core/elements/classbuilder.h"
#include "exchange/block/blockwriter.h"
#include "geometry/spatial/qtree.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_ExportMavel";
}  // namespace

SULKA_DEFINE_CLASS(TPrepareExportLinesToMavel, kUnit) {}
SULKA_DEFINE_CLASS(TExportLinesToMavel, kUnit) {}
SULKA_DEFINE_CLASS(TPrepareExportAreasToMavel, kUnit) {
  using C = TPrepareExportAreasToMavel;
  b.Object<TElement, &C::GetLines, &C::SetLines>("Lines");
  b.Integer<&C::Druh, &C::Druh>("Druh");
}
SULKA_DEFINE_CLASS(TExportAreasToMavel, kUnit) {
  using C = TExportAreasToMavel;
  b.Object<TElement, &C::GetLines, &C::SetLines>("Lines");
  b.Integer<&C::DruhLinii, &C::DruhLinii>("DruhLinii", OrdType::SWord);
  b.Boolean<&C::DBFLinii, &C::DBFLinii>("DBFLinii");
  b.Integer<&C::DruhPloch, &C::DruhPloch>("DruhPloch", OrdType::SWord);
  b.String<&C::AreaExportComment, &C::AreaExportComment>("AreaExportComment");
  b.String<&C::LinesExportComment, &C::LinesExportComment>("LinesExportComment");
}
SULKA_DEFINE_CLASS(TExportAreasToMavelPropsFromAreaQTree, kUnit) {
  using C = TExportAreasToMavelPropsFromAreaQTree;
  b.Object<TRectEntityQTree, &C::GetAreaQTree, &C::SetAreaQTree>("AreaQTree");
}
SULKA_DEFINE_CLASS(TExportPointsToMavel, kUnit) {}
SULKA_DEFINE_CLASS(TExtractAnyLines, kUnit) {
  using C = TExtractAnyLines;
  b.Object<TElement, &C::GetLines, &C::SetLines>("Lines");
}
SULKA_DEFINE_CLASS(TExtractAnyLinesForArea, kUnit) {}
SULKA_DEFINE_CLASS(TExtractBoundaryLinesForArea, kUnit) {}
SULKA_DEFINE_CLASS(TExtractLinesForAreas, kUnit) {}

void TPrepareExportLinesToMavel::DoIt() {}
void TExportLinesToMavel::DoIt() {}
TElement* TPrepareExportAreasToMavel::GetLines() { return lines_.get(); }
void TPrepareExportAreasToMavel::SetLines(TElement* lines) { lines_ = lines; }
TElement* TPrepareExportAreasToMavel::ReleaseLines() { linesMade_ = false; return lines_.get(); }
void TPrepareExportAreasToMavel::DoIt() {}
void TPrepareExportAreasToMavel::Destroying() { TTool::Destroying(); }
void TPrepareExportAreasToMavel::NumberArea(TMavelAreaElement*) {}
void TExportAreasToMavel::DoIt() {}
void TExportAreasToMavel::ExportLines() {}
void TExportAreasToMavel::ExportAreas() {}
int32_t TExportAreasToMavel::AreaNumberOnSide(const TMavelLineElement*, int) const { return -1; }
bool TExportAreasToMavel::Alive() const { return true; }
void TExportAreasToMavelPropsFromAreaQTree::ExportObject(TElement*) {}
void TExportAreasToMavelPropsFromAreaQTree::CollectAreaProps(int32_t, TMavelAreaElement*) {}
void TExportPointsToMavel::DoIt() {}
void TExportPointsToMavel::ExportPoints() {}
TElement* TExtractAnyLines::GetLines() { return lines_.get(); }
void TExtractAnyLines::SetLines(TElement* lines) { lines_ = lines; }
void TExtractAnyLines::AddLine(TElement*) {}
void TExtractAnyLines::Destroying() { TTool::Destroying(); }
void TExtractBoundaryLinesForArea::DoIt() {}
void TExtractLinesForAreas::DoIt() {}
void TExtractLinesForAreas::ExtractForArea(TElement*) {}

}  // namespace sulka
