#pragma once
// A digitiser tablet's configuration file and its records, apart from the
// serial line: the file read line by line into a TabletConfig, single
// records decoded, and the stream decoder that cuts received bytes into
// records and passes on the points that moved or changed their button.
//
// The configuration file (code page 1250), one item a line:
//   1 'port'   2 speed   3 'parity' (E even, O odd)   4 data bits
//   5 stop bits (1 or 2)   6 'init string'   7 record format
//   8 'second control string'   9.. up to six lines 'c' 'button text'
// Control strings: "!" is ESC, "\" CR, "#nnn" the byte nnn.
// Record format: a quoted text template ('XXXXX,YYYYY,B') or a binary
// description that starts with B (sections B, P, T, S, F, Z).

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sulka {

// A configuration file that cannot be used; the text names the line.
class TabletConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TabletConfig {
  std::string Port;
  uint32_t BaudRate = 9600;
  int Parity = -1;    // -1 unchanged, else the port's parity code
  uint8_t DataBits = 8;
  int StopBits = -1;  // -1 unchanged, else the port's stop-bit code
  std::string InitString;
  std::string ControlString;
  bool Binary = false;

  // Text records: runs as [from, to) columns of the template.
  std::string Template;
  size_t XFrom = 0, XTo = 0, YFrom = 0, YTo = 0, BFrom = 0, BTo = 0;
  bool OneCharButton = false;
  size_t RecordLength = 0;

  // Binary records: byte numbers count from 1, 0 for none.
  uint8_t SyncMask = 64;
  uint8_t ProximityMask = 0;
  int ButtonByte = 0;
  uint8_t ButtonMask = 0;
  int XStart = 0, YStart = 0, BytesPerCoordinate = 0, BitsPerByte = 0;
  bool MostSignificantLast = false;
  uint8_t FirstByteMask = 0, LastByteMask = 0;
  bool HasSign = false;
  int XSignByte = 0, YSignByte = 0;
  uint8_t XSignMask = 0, YSignMask = 0;
  bool SetSignNegative = false;
  std::string Rest;

  // Button code and text (UTF-8), at most six.
  std::vector<std::pair<char, std::string>> Buttons;
};

struct TabletPoint {
  int32_t Button = 0;
  double X = 0;
  double Y = 0;
};

// The longest line of a configuration file taken.
constexpr size_t kMaxTabletConfigLine = 4096;

// Reads a configuration file's text; throws TabletConfigError.
TabletConfig ParseTabletConfig(std::string_view text);
// Decodes "!", "\" and "#nnn"; empty when a "#" is not followed by three
// digits. Throws TabletConfigError for "#nnn" above 255.
std::string DecodeControlString(std::string_view raw);
// The record format line into the config (text or binary).
void ParseRecordFormat(std::string_view line, TabletConfig& config);

// One record; false when it gives no point.
bool DecodeTextRecord(const TabletConfig& config, std::string_view line, TabletPoint& point);
bool DecodeBinaryRecord(const TabletConfig& config, std::string_view record, TabletPoint& point);

// Cuts received bytes into records and delivers the points that moved
// beyond the tolerance or changed their button. A record cut by the end of
// a block of bytes is completed by the next block; what is kept waiting is
// bounded, so that noise never grows it.
class TabletDecoder {
 public:
  using Sink = std::function<void(const TabletPoint& point, bool changed)>;

  void SetConfig(const TabletConfig& config) { config_ = config; }
  const TabletConfig& Config() const { return config_; }
  void SetTolerance(int32_t tolerance) { tolerance_ = tolerance < 1 ? 1 : tolerance; }
  // Drops a half-received record.
  void ClearAccumulators();
  // After bytes that were dropped (a cluster with line errors): the record
  // they cut is lost whole, its start and its rest alike.
  void SkipDropped(std::string_view dropped);
  // Decodes the bytes; the sink gets each point that passes.
  void Feed(std::string_view bytes, const Sink& sink);

  const std::string& LastRecord() const { return lastRecord_; }
  const TabletPoint& Last() const { return last_; }
  size_t Pending() const { return config_.Binary ? binary_.size() : text_.size(); }

 private:
  void TextRecord(const Sink& sink);
  void BinaryRecord(const Sink& sink);
  void Deliver(const TabletPoint& p, const Sink& sink);
  size_t TextLimit() const;

  TabletConfig config_;
  int32_t tolerance_ = 1;
  std::string text_;
  bool discarding_ = false;  // a line too long: skipped to its end
  std::string binary_;
  std::string lastRecord_;
  TabletPoint last_;
};

}  // namespace sulka
