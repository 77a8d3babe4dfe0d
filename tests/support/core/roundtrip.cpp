/*
 * Passes a tree through TSave and TLoad, which share nothing but one temporary file, so the save
 * must be finished before the load starts.
 */
#include "support/core/roundtrip.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "core/elements/element.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"

namespace sulka::testing {

TElement* RoundTrip(TElement* root) {
  // One name per process and call: shards of several programs run at once.
  static std::atomic<int> counter{0};
  const auto path = std::filesystem::temp_directory_path() /
                    ("sulka_roundtrip_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".fnr");
  auto* save = new TSave();
  save->SetPropertyText("FileName", path.string());
  save->SetInput(root);
  save->DoIt();
  save->Free();
  auto* load = new TLoad();
  load->SetPropertyText("FileName", path.string());
  load->DoIt();
  // Fetched before the loader is freed; the loaded tree outlives it and goes to the caller.
  TElement* loaded = load->GetOutput();
  load->Free();
  // Removing a file that was never written is no error.
  std::filesystem::remove(path);
  return loaded;
}

}  // namespace sulka::testing
