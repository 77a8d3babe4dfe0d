#pragma once
// The one error the table engine raises: every failing call of a database,
// table, query or field throws it with the engine's own message (naming the
// table or file where there is one), so callers either let it pass or catch
// it where they expect a failure.

#include <string>

#include "core/base/exceptions.h"

namespace sulka {

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// A value that does not fit its field (a text longer than the field, a
// number outside a small integer, a text that is no number or date).
class EFieldValueError : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

}  // namespace sulka
