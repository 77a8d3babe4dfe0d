#pragma once

namespace sulka {

// Registers the classes of the forest and parcel models, owners,
// taxators and the forest-map features; call after the data-exchange
// classes.
void RegisterForestModelClasses();

}  // namespace sulka
