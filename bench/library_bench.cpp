// Script library figures, each beside the peer program doing the same:
// translating 1 MB of text by 200 case-insensitive items (GNU sed with the
// same 200 substitutions in order), summing a property over 100,000
// children, copying a 512 MB file (cp) and a tree of 10,000 files in 500
// folders (cp -r).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "benchfolder.h"
#include "core/elements/valueelements.h"
#include "core/registration.h"
#include "script/library/filetools.h"
#include "script/library/numbertools.h"
#include "script/library/stringtools.h"
#include "support/platform/headlessservices.h"

// POSIX leaves it to the program to declare environ; RunPeer hands it on so that the peer runs in
// the same environment.
extern char** environ;

namespace sulka {
namespace {

namespace fs = std::filesystem;

// Runs the peer and waits for it; false when it failed.
bool RunPeer(const std::vector<std::string>& argv) {
  // posix_spawnp takes pointers to non-const characters, so the arguments are copied. The copies
  // must outlive the call, since raw only points into them.
  std::vector<std::string> args = argv;
  std::vector<char*> raw;
  for (std::string& a : args) raw.push_back(a.data());
  // The argument array has to end with a null pointer. The first entry is the program name, looked
  // up on PATH, so argv must not be empty.
  raw.push_back(nullptr);
  // What the peer writes to standard output is not kept.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only descriptor 1 is redirected; standard error is inherited, so the peer's error messages
  // still show.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // The result is an error number, zero for success, and not -1 with errno.
  const int started = posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  // Waiting here makes the caller's timing cover the peer's whole run and also reaps the child.
  waitpid(pid, &status, 0);
  // A peer ended by a signal counts as failed too, not only one with a non-zero exit code.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// 1 MB of words and the 200 items "slovoN" -> "sN".
struct TranslateData {
  std::string text;
  std::vector<std::pair<std::string, std::string>> items;
  TranslateData() {
    // Numbers run through 0 to 399 while the items cover 0 to 199, so about half of the words are
    // replaced. The text has a capital S and the items a small one, so matching must ignore case.
    for (int i = 0; text.size() < (1u << 20); ++i) text += fmt::format("Slovo{} a Žluťoučký kůň {} ", i % 400, i);
    // Item 0 turns "slovo199 " into "s0 ". The trailing space keeps "slovo1 " from matching inside
    // "Slovo15 ".
    for (int i = 0; i < 200; ++i) items.emplace_back(fmt::format("slovo{} ", 199 - i), fmt::format("s{} ", i));
  }
};

const TranslateData& Translate() {
  // Built on the first call and then shared, so both translation benchmarks work on identical text
  // and items. Both call it before their loops, which keeps the building out of the time.
  static const TranslateData data;
  return data;
}

void BM_LibraryTranslate(benchmark::State& state) {
  RegisterCoreClasses();
  ScopedHeadlessServices services;
  TStringTranslate tool;
  for (const auto& [from, to] : Translate().items) tool.GetTranslateTable()->AddValue(from, to);
  tool.aString = Translate().text;
  for (auto _ : state) {
    tool.DoIt();
    benchmark::DoNotOptimize(tool.Result);
  }
}
BENCHMARK(BM_LibraryTranslate)->Unit(benchmark::kMillisecond);

// The time here includes starting sed and reading both files, whereas BM_LibraryTranslate works on
// text already in memory.
void BM_LibraryTranslatePeerSed(benchmark::State& state) {
  const std::string folder = BenchFolder("translate");
  const std::string input = folder + "/text.txt";
  const std::string script = folder + "/items.sed";
  std::ofstream(input) << Translate().text;
  {
    // The inner block closes the stream, so the script is fully written before sed reads it.
    std::ofstream s(script);
    // The first line written is "s/slovo199 /s0 /gI": g replaces all matches on a line and I, a
    // GNU extension, ignores case. The items hold no slash or pattern characters, so nothing needs
    // escaping.
    for (const auto& [from, to] : Translate().items) s << "s/" << from << "/" << to << "/gI\n";
  }
  for (auto _ : state)
    if (!RunPeer({"sed", "-f", script, input}))
      state.SkipWithError("sed failed");
  fs::remove_all(folder);
}
BENCHMARK(BM_LibraryTranslatePeerSed)->Unit(benchmark::kMillisecond);

void BM_LibrarySumProperty(benchmark::State& state) {
  RegisterCoreClasses();
  ScopedHeadlessServices services;
  auto* list = new TOwnerEntity();
  // The values are 0, 0.5, 1 and so on up to 49999.5, which add up to 2,499,975,000.
  for (int i = 0; i < 100000; ++i) list->SetNextElement(TFloatElement::CreateNamed("v", i * 0.5));
  TSumProperty tool;
  tool.SetInput(list);
  tool.PropertyToSum = "Value";
  for (auto _ : state) {
    tool.DoIt();
    benchmark::DoNotOptimize(tool.Result);
  }
  list->Free();
}
BENCHMARK(BM_LibrarySumProperty)->Unit(benchmark::kMillisecond);

std::string BigFile() {
  // The file is written once per process, and the stream is closed when the lambda returns, before
  // anyone copies it.
  static const std::string path = [] {
    const std::string p = BenchFolder("copyfile") + "/big.bin";
    std::ofstream out(p, std::ios::binary);
    std::string block(1 << 20, '\0');
    // Fills the block with a pattern that repeats every 256 bytes, so the file is not one long run
    // of zeros. The block is written 512 times.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131);
    for (int i = 0; i < 512; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
    return p;
  }();
  return path;
}

// Our copy and cp's on the same terms: each round both copy onto a fresh
// target (the old copies removed outside the time, and their blocks given
// back to the file system first), in alternating order, so that neither
// pays for freeing the other's file nor meets a warmer cache.
void BM_LibraryCopyFileBesideCp(benchmark::State& state) {
  RegisterCoreClasses();
  ScopedHeadlessServices services;
  const std::string source = BigFile();
  const std::string ours = source + ".copy", theirs = source + ".cp";
  TCopyFile tool;
  tool.FileName = source;
  tool.FileName1 = ours;
  double oursSeconds = 0, cpSeconds = 0;
  int round = 0;
  const auto timed = [](const auto& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    state.PauseTiming();
    // Removing a file that does not exist is no error, so the first round needs no special case.
    fs::remove(ours);
    fs::remove(theirs);
    ::sync();
    state.ResumeTiming();
    const auto runOurs = [&] {
      tool.DoIt();
      // This tool reports success with an empty Result, while TCopyDirectory below reports it with
      // "0".
      if (!tool.Result.empty()) state.SkipWithError("copy failed");
    };
    const auto runCp = [&] {
      if (!RunPeer({"cp", source, theirs})) state.SkipWithError("cp failed");
    };
    // With six iterations each side goes first three times.
    if (round++ % 2 == 0) {
      oursSeconds += timed(runOurs);
      cpSeconds += timed(runCp);
    } else {
      cpSeconds += timed(runCp);
      oursSeconds += timed(runOurs);
    }
  }
  fs::remove(ours);
  fs::remove(theirs);
  double load[3] = {0, 0, 0};
  ::getloadavg(load, 3);
  // The benchmark's own time covers both copies together, so the average for each side is given as
  // a counter. A ratio below 1 means our copy was the faster one.
  state.counters["ours_ms"] = 1000 * oursSeconds / round;
  state.counters["cp_ms"] = 1000 * cpSeconds / round;
  state.counters["ratio"] = cpSeconds > 0 ? oursSeconds / cpSeconds : 0;
  // Only the first of the three averages, the one over the last minute, is reported; it helps to
  // judge whether a busy machine disturbed the run.
  state.counters["load"] = load[0];
}
BENCHMARK(BM_LibraryCopyFileBesideCp)->Unit(benchmark::kMillisecond)->Iterations(6);

std::string Tree() {
  static const std::string path = [] {
    const std::string root = BenchFolder("copydir") + "/strom";
    for (int d = 0; d < 500; ++d) {
      const std::string folder = fmt::format("{}/slozka{}", root, d);
      fs::create_directories(folder);
      // Each stream is a temporary that closes at once, so few files are open at a time. In all
      // 500 x 20 files of 2000 bytes are written, 20 MB.
      for (int f = 0; f < 20; ++f) std::ofstream(fmt::format("{}/soubor{}.txt", folder, f)) << std::string(2000, 'x');
    }
    return root;
  }();
  return path;
}

void BM_LibraryCopyDirectory(benchmark::State& state) {
  RegisterCoreClasses();
  ScopedHeadlessServices services;
  // The target lies beside the source tree and not inside it, so a copy never meets its own
  // output.
  const std::string into = fs::path(Tree()).parent_path().string() + "/cil";
  TCopyDirectory tool;
  tool.Directory = Tree();
  tool.Directory1 = into;
  for (auto _ : state) {
    state.PauseTiming();
    // Clearing the target while the clock is stopped makes each round create all files anew
    // instead of overwriting those of the round before.
    fs::remove_all(into);
    fs::create_directories(into);
    state.ResumeTiming();
    tool.DoIt();
    if (tool.Result != "0") state.SkipWithError("copy failed");
  }
  fs::remove_all(into);
}
BENCHMARK(BM_LibraryCopyDirectory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LibraryCopyDirectoryPeerCp(benchmark::State& state) {
  const std::string into = fs::path(Tree()).parent_path().string() + "/cilcp";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(into);
    // The target has to exist: cp -r then puts the tree under it as cilcp/strom, whereas without
    // it the folders would land directly in cilcp.
    fs::create_directories(into);
    state.ResumeTiming();
    if (!RunPeer({"cp", "-r", Tree(), into})) state.SkipWithError("cp failed");
  }
  fs::remove_all(into);
}
BENCHMARK(BM_LibraryCopyDirectoryPeerCp)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace sulka
