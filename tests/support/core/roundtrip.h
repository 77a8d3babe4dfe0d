#pragma once
// Saves a tree to an object file in the temporary folder and reads it back,
// as a user's save and open would; the caller owns the result (nil when the
// file could not be read).

namespace sulka {
class TElement;
}

namespace sulka::testing {

TElement* RoundTrip(TElement* root);

}  // namespace sulka::testing
