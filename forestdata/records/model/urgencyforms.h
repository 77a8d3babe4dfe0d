#pragma once
// The two forms a storey writes of an urgency code for the plan exchange,
// and the way back from them: both ways read one table, so a reader never
// drifts from what the storey writes.

#include <optional>
#include <string>
#include <string_view>

namespace sulka {

// The exchange form of an urgency code ("0" to "5"); empty for any other.
std::string UrgencyXml(const std::string& code);
// The management form of an urgency code; empty for any other.
std::string UrgencyHosp(const std::string& code);
// The code the two forms (exchange, management) stand for; none when the
// pair is no code's. A stored 0 writes the forms of 3 and reads back as 3:
// the forms cannot tell them apart.
std::optional<std::string> UrgencyOfForms(std::string_view exchange, std::string_view management);

}  // namespace sulka
