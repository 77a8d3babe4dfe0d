#pragma once
// Checks of the code page a feature's text is written in: the bytes the
// text has in its file (the UTF-8 text converted back through the page the
// element keeps) are tested against the expected page, so a text stored in
// page 852 but expected in 1250 is found although both read the same here.
//
// Pages are numbered 0 plain ASCII ("[IBM]"), 1 Kamenický ("[Kam]"), 852,
// 1250; -1 undetermined.

#include <cstdint>
#include <string>
#include <string_view>

#include "checks/framework/checktool.h"

namespace sulka {

// The page number of a block text's stored page byte (0 plain, 1 page 852,
// 2 Kamenický, 3 page 1250), -1 for any other value.
int32_t TextCodePageNumber(uint8_t stored);
// Whether every byte fits the page: 0 none above 128, 1, 852 and 1250 every
// byte above 127 an accented Czech or Slovak letter of that page; any other
// page fits everything.
bool BytesFitCodePage(std::string_view bytes, int32_t page);
// "[IBM]", "[Kam]", "[852]", "[1250]"; empty for any other page.
std::string CodePageLabel(int32_t page);

class TCheckTextCodePage : public TCheckTool {
  SULKA_CLASS(TCheckTextCodePage, TCheckTool)
 public:
  TCheckTextCodePage() = default;
  int32_t CodePage = 0;
  int32_t ErrCodePage = 0;
  bool MultiCp = false;
  bool RealCPOnly = false;
  bool IgnoreGeometry = false;
  bool GetAutoCodePage() const { return autoCodePage_; }
  // Setting it also forgets the page seen so far.
  void SetAutoCodePage(bool v);

  std::string GetErrorMsg() override { return msg_; }
  bool Check() override;

 protected:
  // "cp " or "Má být [page] je ".
  std::string MessagePrefix() const;
  // The bytes of a text in the page the element keeps.
  static std::string FileBytes(TElement* element, const std::string& utf8);
  std::string msg_;

 private:
  bool autoCodePage_ = false;
};

class TCheckGeometryElementCodePage : public TCheckTextCodePage {
  SULKA_CLASS(TCheckGeometryElementCodePage, TCheckTextCodePage)
 public:
  TCheckGeometryElementCodePage() = default;
  std::string PropertyName;
  bool Check() override;
};

void RegisterCodePageChecksModule();

}  // namespace sulka
