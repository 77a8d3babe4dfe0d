#pragma once
// What the readers of outside files (blocks, their attribute tables,
// shapefiles) tell of the damaged records they skip. Each record goes to the
// protocol window as it is met; a run of reading (one file, one kind of a
// block's features) ends with one report through the report channel naming
// the source and the count, so that a file with ten thousand bad records shows
// one box and not ten thousand.

#include <cstddef>
#include <string>
#include <vector>

namespace sulka {

class TElement;

class ReaderDiagnostics {
 public:
  // How many record texts a reader keeps for its callers over its life.
  static constexpr size_t kKept = 1000;
  // How many of a run's texts its report lists under the count.
  static constexpr size_t kListed = 10;

  // `from` posts the protocol texts (the reader element; nil posts none).
  explicit ReaderDiagnostics(TElement* from = nullptr, size_t kept = kKept) : from_(from), kept_(kept) {}
  void SetSender(TElement* from) { from_ = from; }

  // Starts a run over `source` (what the report names): its count starts at
  // zero. Runs nest: a read that calls another read is one run, the outer.
  void Begin(std::string source);
  // One damaged record or failure: to the protocol, kept, counted.
  void Damaged(const std::string& text);
  // Ends the run: when it met anything, one report (a warning) with the
  // source, the count and the first texts. An End without a Begin does nothing.
  void End();

  // Damaged records of the current (or last) run.
  size_t RunCount() const { return runCount_; }
  // The first texts of the reader's life, every run together.
  const std::vector<std::string>& Kept() const { return keptTexts_; }
  size_t Total() const { return total_; }

  // The text of a run's report.
  static std::string RunReportText(const std::string& source, size_t count, const std::vector<std::string>& first);

 private:
  TElement* from_;
  size_t kept_;
  std::vector<std::string> keptTexts_;
  std::vector<std::string> runFirst_;
  std::string source_;
  size_t runCount_ = 0;
  size_t total_ = 0;
  int depth_ = 0;
};

// A run for the lifetime of the object; its report comes at the end, also
// when the read ends by an exception.
class ReaderRun {
 public:
  ReaderRun(ReaderDiagnostics& diagnostics, std::string source) : d_(diagnostics) { d_.Begin(std::move(source)); }
  ~ReaderRun();
  ReaderRun(const ReaderRun&) = delete;
  ReaderRun& operator=(const ReaderRun&) = delete;

 private:
  ReaderDiagnostics& d_;
};

}  // namespace sulka
