/*
 * Publishes five members of the test element by name, passing each member twice so that it serves
 * both reading and writing.
 */
#include "zoftestelement.h"
#include "core/elements/classbuilder.h"

namespace sulka {

SULKA_DEFINE_CLASS(TZofTestElement, "ZofTests") {
  b.Integer<&TZofTestElement::I, &TZofTestElement::I>("I");
  b.Float<&TZofTestElement::F, &TZofTestElement::F>("F");
  b.String<&TZofTestElement::S, &TZofTestElement::S>("S");
  b.Boolean<&TZofTestElement::B, &TZofTestElement::B>("B");
  b.Object<TZofTestElement, &TZofTestElement::Link, &TZofTestElement::Link>("Link");
}

}  // namespace sulka
