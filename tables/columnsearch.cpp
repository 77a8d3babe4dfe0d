/*
 * Searches a dataset's column by walking its records, either to find a value or to count its
 * occurrences. Both need an active source and a known field, move the dataset's own cursor, and
 * use a bookmark to put it back.
 */
#include "tables/columnsearch.h"

#include "core/base/text.h"
#include "tables/dataset.h"
#include "tables/field.h"

namespace sulka {

namespace {

// Turns a dataset's control updates off for the life of the object.
class ControlsOff {
 public:
  explicit ControlsOff(Dataset& d) : d_(d) { d_.DisableControls(); }
  ~ControlsOff() { d_.EnableControls(); }

 private:
  Dataset& d_;
};

}  // namespace

bool SequentialFind::Find(std::string_view text, bool exact) {
  if (!DataSource || DataField.empty() || !DataSource->Active()) return false;
  Field* field = DataSource->FindField(DataField);
  if (!field) return false;
  Dataset& d = *DataSource;
  Bookmark back;
  if (ToBack) back = d.GetBookmark();
  if (FindStyle == TFindStyle::FromTop) d.First();
  else if (FindStyle == TFindStyle::FromNext && !d.Bof()) d.Next();
  const std::string wanted = exact ? std::string(text) : UpperCase(text);
  ControlsOff off(d);
  // Without ToBack, a failed search returns to where the scan started, after the move above; a
  // match stays current.
  if (!ToBack) back = d.GetBookmark();
  while (!d.Eof()) {
    const std::string value = exact ? field->AsString() : UpperCase(field->AsString());
    if (value == wanted) {
      if (ToBack) d.GotoBookmark(back);
      return true;
    }
    d.Next();
  }
  if (!d.GotoBookmark(back)) d.Last();
  return false;
}

int SequentialFind::CountEqual(std::string_view text) {
  if (!DataSource || DataField.empty() || !DataSource->Active()) return 0;
  Field* field = DataSource->FindField(DataField);
  if (!field) return 0;
  Dataset& d = *DataSource;
  const Bookmark back = d.GetBookmark();
  const bool wasEof = d.Eof();
  d.First();
  ControlsOff off(d);
  int count = 0;
  for (; !d.Eof(); d.Next())
    if (field->AsString() == text) ++count;
  // When the bookmark can't be restored, the cursor goes to the last record if it was past the
  // end, otherwise to the first.
  if (!back.IsValid() || !d.GotoBookmark(back)) {
    if (wasEof) d.Last();
    else d.First();
  }
  return count;
}

}  // namespace sulka
