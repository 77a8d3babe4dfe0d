// Runs a harness's entry point without libFuzzer (any compiler): over every
// file of a seed folder, then over simple mutations of them (bytes of the
// header and the first blocks changed, the file cut short) until the time
// given in seconds has passed. The mutations follow a fixed sequence, so a
// failure repeats; each input is written to the file named by
// SULKA_FUZZ_LAST before it runs, to be kept as a seed.
//   fuzz_tables_seeds <seed folder> <seconds>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Run(const std::string& input) {
  if (const char* last = std::getenv("SULKA_FUZZ_LAST"))
    std::ofstream(last, std::ios::binary).write(input.data(), std::streamsize(input.size()));
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <seed folder> <seconds>\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  std::vector<std::string> seeds;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(argv[1]))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::printf("seed %s\n", file.filename().string().c_str());
    std::fflush(stdout);
    Run(seeds.back());
  }
  if (seeds.empty()) {
    std::fprintf(stderr, "no seeds in %s\n", argv[1]);
    return 1;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
  std::mt19937 random(61);
  size_t runs = 0;
  while (std::chrono::steady_clock::now() < end) {
    std::string input = seeds[random() % seeds.size()];
    if (input.empty()) continue;
    // Most damage that matters is in the header and the block heads: the
    // first 8 kB take most of the changes.
    const size_t reach = std::min<size_t>(input.size(), random() % 4 ? 8192 : input.size());
    switch (random() % 4) {
      case 0:
        input.resize(random() % input.size());
        break;
      default:
        for (int n = 1 + int(random() % 4); n > 0; --n) {
          const size_t at = random() % reach;
          input[at] = static_cast<char>(random() % 3 ? random() % 256 : input[at] ^ (1 << (random() % 8)));
        }
    }
    Run(input);
    ++runs;
  }
  std::printf("%zu seeds, %zu mutations\n", seeds.size(), runs);
  return 0;
}
