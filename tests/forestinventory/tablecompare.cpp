#include "tablecompare.h"

#include <filesystem>

#include <fmt/format.h>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "tables/tablefiles.h"

namespace sulka::testing {

namespace fs = std::filesystem;

std::string Exact(const TableValue& v) {
  if (IsNull(v)) return "<empty>";
  if (const auto* d = std::get_if<double>(&v)) return fmt::format("{}", *d);
  if (const auto* i = std::get_if<int64_t>(&v)) return fmt::format("{}", *i);
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (const auto* t = std::get_if<TableText>(&v)) return "\"" + t->str() + "\"";
  if (const auto* d = std::get_if<TableDate>(&v)) return fmt::format("{}.{}.{}", d->Day, d->Month, d->Year);
  return "<datetime>";
}

KeyedTable ReadKeyed(const std::string& path) {
  const TableFileContent content = ReadTableFile(path);
  KeyedTable out;
  for (const FieldDef& d : content.Defs) out.Columns.push_back(AsciiUpperCase(d.Name));
  const size_t keyFields = content.KeyFields > 0 ? size_t(content.KeyFields) : content.Defs.size();
  for (const auto& row : content.Rows) {
    std::string key;
    std::map<std::string, std::string> values;
    for (size_t i = 0; i < content.Defs.size(); ++i) {
      const std::string value = Exact(row[i]);
      if (i < keyFields) key += (key.empty() ? "" : ", ") + out.Columns[i] + "=" + value;
      values[out.Columns[i]] = value;
    }
    out.Rows.emplace(key, std::move(values));
  }
  return out;
}

std::string Differences(const std::string& before, const std::string& after, const std::set<std::string>& except) {
  std::string out;
  for (const auto& entry : fs::directory_iterator(before)) {
    const std::string file = entry.path().filename().string();
    if (AsciiUpperCase(entry.path().extension().string()) != ".DB") continue;
    if (!fs::exists(fs::path(after) / file)) {
      out += file + ": missing\n";
      continue;
    }
    const KeyedTable a = ReadKeyed(entry.path().string());
    const KeyedTable b = ReadKeyed((fs::path(after) / file).string());
    if (a.Columns != b.Columns) out += file + ": columns differ\n";
    if (a.Rows.size() != b.Rows.size())
      out += fmt::format("{}: {} rows before, {} after\n", file, a.Rows.size(), b.Rows.size());
    std::map<std::string, int> shown;  // per column (or "row"): lines given
    std::map<std::string, int> more;
    auto tell = [&](const std::string& what, const std::string& line) {
      if (shown[what]++ < 3) out += line;
      else ++more[what];
    };
    for (auto it = a.Rows.begin(); it != a.Rows.end(); it = a.Rows.upper_bound(it->first)) {
      auto [ab, ae] = a.Rows.equal_range(it->first);
      auto [bb, be] = b.Rows.equal_range(it->first);
      if (bb == be) {
        tell("row", fmt::format("{} [{}]: row gone\n", file, it->first));
        continue;
      }
      for (; ab != ae && bb != be; ++ab, ++bb)
        for (const auto& [column, value] : ab->second) {
          auto found = bb->second.find(column);
          const std::string now = found == bb->second.end() ? "<no column>" : found->second;
          if (now != value && !except.count(file + " " + column))
            tell(column, fmt::format("{} [{}] {}: {} -> {}\n", file, it->first, column, value, now));
        }
    }
    for (auto it = b.Rows.begin(); it != b.Rows.end(); it = b.Rows.upper_bound(it->first))
      if (!a.Rows.count(it->first)) tell("row", fmt::format("{} [{}]: row added\n", file, it->first));
    for (const auto& [what, n] : more) out += fmt::format("{} {}: {} more\n", file, what, n);
  }
  return out;
}

}  // namespace sulka::testing
