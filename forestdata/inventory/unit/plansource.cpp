#include "forestdata/inventory/unit/plansource.h"

#include <map>
#include <utility>

#include "core/elements/element.h"
#include "core/elements/message.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

namespace {

std::map<uint8_t, PlanDataSourceFactory>& Factories() {
  static std::map<uint8_t, PlanDataSourceFactory> f;
  return f;
}

}  // namespace

EUnitClosedWhileReading::EUnitClosedWhileReading()
    : Exception("Lesní celek byl zavřen během načítání; načítání skončilo.") {}

PlanProgressWindow::PlanProgressWindow(TElement* owner, std::string_view caption, int32_t max)
    : owner_(HandleOf(owner)), shown_(IsMainThread()) {
  if (!shown_) return;
  sender_ = MakeOwned<TNameElement>();
  auto* m = new TProgressMessage(MessageCode::ProgressStart, sender_.get());
  m->ProcessName = std::string(caption);
  m->MinProgress = 0;
  m->MaxProgress = max;
  m->Post();
  RunMessages();
}

PlanProgressWindow::~PlanProgressWindow() { End(); }

void PlanProgressWindow::End() {
  // Posted only: the window closes when the queue runs next, and no
  // handler runs inside a destructor.
  if (!shown_) return;
  shown_ = false;
  (new TFenraMessage(MessageCode::ProgressEnd, sender_.get(), nullptr, nullptr))->Post();
}

void PlanProgressWindow::Position(int32_t position) {
  if (!shown_) return;
  auto* m = new TProgressMessage(MessageCode::ProgressPosition, sender_.get());
  m->Progress = position;
  m->Post();
  RunMessages();
}

void PlanProgressWindow::RunMessages() {
  MessagePump().ProcessMessages();
  if (!owner_ || ElementByHandle(owner_)) return;
  End();
  throw EUnitClosedWhileReading();
}

void RegisterPlanDataSource(uint8_t kind, PlanDataSourceFactory factory) { Factories()[kind] = std::move(factory); }

bool HasPlanDataSource(uint8_t kind) { return Factories().count(kind) > 0; }

std::unique_ptr<TPlanDataSource> MakePlanDataSource(uint8_t kind, TLesniCelek& unit) {
  auto it = Factories().find(kind);
  return it == Factories().end() || !it->second ? nullptr : it->second(unit);
}

std::vector<std::string> ColumnWithProgress(TElement* owner, std::string_view caption, Table& t,
                                            std::string_view column) {
  if (!t.Active()) t.Open();
  std::vector<std::string> values;
  PlanProgressWindow progress(owner, caption, t.RecordCount());
  int32_t rows = 0;
  Field& f = t.FieldByName(column);
  for (t.First(); !t.Eof(); t.Next()) {
    values.push_back(f.AsString());
    if (++rows % 10 == 0) progress.Position(rows);
  }
  t.First();
  return values;
}

}  // namespace sulka
