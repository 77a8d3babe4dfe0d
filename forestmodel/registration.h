#pragma once

namespace sulka {

// Registers the classes of the forest and parcel models, owners and
// taxators; call after the data-exchange classes.
void RegisterForestModelClasses();

}  // namespace sulka
