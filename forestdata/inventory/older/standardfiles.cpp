#include "forestdata/inventory/older/standardfiles.h"

#include <cerrno>
#include <cstring>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/classinfo.h"
#include "core/elements/valueelements.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/util/routines.h"
#include "platform/ui.h"

namespace sulka {

const std::string_view kStandardFields[kStandardFieldCount] = {
    "LHC_KOD",    "LHC_NAZ",   "LHP_OD",    "LHP_DO",     "ETAT_TV",  "ETAT_TO",   "ETAT",       "ODD",
    "DIL",        "POR",       "SDR_POR",   "MAJ_KOD",    "MAJ_NAZ",  "MAJ_DRUH",  "ORG_UROVEN", "KATEGORIE",
    "KAT_SPEC",   "PAS_OHR",   "LES_OBL",   "ZVL_STATUT", "OLH",      "POR_TEXT",  "PSK",        "PSK_P0",
    "PSK_V",      "PSK_P",     "KVAL_P",    "KU_KOD",     "KU_NAZ",   "LES_URAD",  "SLT",        "LT",
    "TER_TYP",    "PRIB_VZD",  "HOSP_ZP",   "DAN",        "PSK_TEXT", "ETAZ",      "ETAZ_PS",    "ETAZ_PP",
    "HS",         "OBMYTI",    "OBN_DOBA",  "POC_OBNOVY", "MZD",      "VEK",       "ZAKM",       "M_Z_ZASOBY",
    "HOSP_TV",    "PRO_P",     "PRO_NAL",   "PRO_POC",    "TV_P",     "TV_NAL",    "TV_POC",     "TO_P",
    "TO_NAL",     "TO_DUVOD",  "ZAL_DRUH",  "ZAL_P",      "ZAL_DR",   "ZAL_DR_P",  "DR_ZKR",     "DR_KOD",
    "DR_PUVOD",   "ZAST",      "VYSKA",     "TLOUSTKA",   "BON_A",    "BON_R",     "GEN_KLAS",   "VYB_STR",
    "DR_ZAS_HA",  "DR_ZAS_CEL", "DR_KVAL",  "IMISE",      "HMOT",     "DR_TV",     "DR_TO",      "POSKOZ_D",
    "POSKOZ_R",   "PROC_SOUS", "BZL",       "BZL_P0",     "BZL_V",    "BZL_P",     "BZL_VYUZ",   "JP",
    "JP_PUPFL",   "JP_P0",     "JP_V",      "JP_P",       "DRUH_POZ", "JP_VYUZ",   "JP_DRUH",    "BZL_DRUH",
    "DR_TVYB",    "TO_ZPUSOB", "TVYB_P",    "TVYB_NAL",   "ETAT_TVYB", "LHP_Z_OD", "LHP_Z_DO",   "LHP_Z_TAX",
    "LHP_TAX",    "TEZ_PROC",  "NOR_PAS",   "LHC_PN_PRO", "LHC_IND",  "LHC_MAX",   "KAT_PAR_KOD", "PROC_HS",
    "LHC_LIC",    "LHP_Z_LIC", "M_TEZ_PROC", "ODVOZ_TEZ", "OLH_LIC",  "MVYCH_DO40",
};

namespace {

// Field names are compared in upper case whatever case the file uses.
std::string UpperName(std::string_view raw) { return AsciiUpperCase(TrimSpaces(Cp852ToCp1250(raw))); }

// Most values are plain ASCII: they need no conversion.
std::string FromFile(std::string_view raw) {
  for (char c : raw)
    if (static_cast<unsigned char>(c) >= 0x80) return Cp852ToCp1250(raw);
  return std::string(raw);
}

std::string Quoted(std::string_view text) {
  std::string s = "\"";
  s += text;
  s += '"';
  return s;
}

}  // namespace

// --- common -----------------------------------------------------------------------

TPrenasecZeStandarduBase::~TPrenasecZeStandarduBase() {
  if (file_) std::fclose(file_);
}

void TPrenasecZeStandarduBase::Destroying() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  TOwnerEntity::Destroying();
}

TStringListElement* TPrenasecZeStandarduBase::GetNosicHlavicka() {
  if (TStringListElement* list = nosic_.get()) return list;
  auto* list = new TStringListElement();
  list->SetName("NosicHlavicka");
  SetNextElement(list);
  nosic_ = list;
  return list;
}

void TPrenasecZeStandarduBase::SetFieldValue(int i, std::string_view utf8) {
  CtenyStr = std::string(utf8);
  GetNosicHlavicka()->SetValue(i, CtenyStr);
}

void TPrenasecZeStandarduBase::AddField(std::string_view name) { GetNosicHlavicka()->AddValue(name, ""); }

// --- data files ---------------------------------------------------------------------

Owned<TPrenasecZeStandarduData> TPrenasecZeStandarduData::Create(std::string_view fileName) {
  auto reader = MakeOwned<TPrenasecZeStandarduData>();
  reader->Open(fileName);
  return reader;
}

void TPrenasecZeStandarduData::Open(std::string_view fileName) {
  FileName = std::string(fileName);
  GetNosicHlavicka();
  PocetHodnotHlavicky = 0;
  PocetDatovychRadku = -1;
  file_ = std::fopen(FileName.c_str(), "rb");
  if (!file_) return;  // a missing file is an empty one: a unit need not have every kind
  PocetDatovychRadku = 0;  // the header is read before the count is known
  if (std::fseek(file_, 0, SEEK_END) == 0) {
    const long size = std::ftell(file_);
    fileSize_ = size < 0 ? 0 : size;
  }
  std::rewind(file_);
  FillBuffer();
  const std::string line1 = ReadLine();
  if (bufferLength_ <= 0 || line1.empty()) {
    PocetDatovychRadku = -1;
    Report("Soubor " + Quoted(FileName) + " nemá záhlaví výměnného souboru: chybí oddělovač hodnot.");
    return;
  }
  separator_ = line1[0];
  const std::string line2 = ReadLine();
  OddelovacMeziNasobnymiHodnotami = line2.empty() ? std::string() : std::string(1, line2[0]);
  const int32_t n = DigitsToInt(ReadLine());
  for (int i = 0; i < n; ++i) {
    // A count beyond the names the file holds is a damaged header, not a
    // reason to make millions of empty fields.
    if (AtDataEnd()) {
      PocetDatovychRadku = -1;
      Report("Soubor " + Quoted(FileName) + " má v záhlaví jen " + IntToStr(i) + " z " + IntToStr(n) +
             " názvů polí.");
      return;
    }
    AddField(UpperName(ReadLine()));
  }
  PocetHodnotHlavicky = n;
  PocetDatovychRadku = DigitsToInt(ReadLine());
  TStringListElement* header = GetNosicHlavicka();
  for (int k = 0; k < kStandardFieldCount; ++k) {
    for (int i = 0; i < PocetHodnotHlavicky; ++i)
      if (header->GetItemName(i) == kStandardFields[k]) {
        columns_[k] = i;
        break;
      }
  }
  oddItem_ = columns_[kStdODD];
}

void TPrenasecZeStandarduData::FillBuffer() {
  bufferStart_ = file_ ? std::ftell(file_) : 0;
  if (bufferStart_ < 0) bufferStart_ = 0;
  bufferLength_ = 0;
  readIndex_ = 0;
  if (!file_) return;
  const size_t n = std::fread(buffer_, 1, sizeof buffer_, file_);
  if (n < sizeof buffer_ && std::ferror(file_))
    throw Exception("Chyba čtení souboru " + Quoted(FileName) + ": " + std::strerror(errno));
  bufferLength_ = static_cast<int32_t>(n);
}

void TPrenasecZeStandarduData::SeekFile(int64_t position) {
  tellShort_ = false;
  if (file_ && std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0)
    throw Exception("Chyba čtení souboru " + Quoted(FileName) + ": nelze se přesunout na pozici " +
                    IntToStr(position) + ".");
}

bool TPrenasecZeStandarduData::AtDataEnd() {
  if (readIndex_ < bufferLength_) return false;
  if (bufferLength_ == kStandardBufferSize) FillBuffer();
  return readIndex_ >= bufferLength_;
}

char TPrenasecZeStandarduData::ReadChar() {
  if (AtDataEnd()) {
    ++readIndex_;
    lastChar_ = ' ';
  } else {
    lastChar_ = buffer_[readIndex_++];
  }
  return lastChar_;
}

bool TPrenasecZeStandarduData::GetKonec() const {
  // The read position passes the file's size only when a row was due after
  // its last byte, so the count alone never reads rows the file lacks.
  return PocetDatovychRadku < CisloNactenehoRadku || ReadPosition() > fileSize_;
}

void TPrenasecZeStandarduData::SkipLine() {
  // As ReadLine, without keeping the text: the compartment index skips most
  // of every row this way.
  if (GetKonec()) return;
  while (readIndex_ < bufferLength_ || !AtDataEnd()) {
    const char c = buffer_[readIndex_++];
    if (c == '\n') break;
    if (c == '\r') {
      SkipLfAfterCr();
      break;
    }
  }
}

void TPrenasecZeStandarduData::SkipLfAfterCr() {
  if (!AtDataEnd() && buffer_[readIndex_] == '\n') ReadChar();
}

std::string TPrenasecZeStandarduData::ReadLine() {
  std::string raw;
  if (GetKonec()) {
    CtenyStr.clear();
    return {};
  }
  while (!AtDataEnd()) {
    const char c = ReadChar();
    // Files written on other systems end their lines with LF or CR alone.
    if (c == '\n') break;
    if (c == '\r') {
      SkipLfAfterCr();
      break;
    }
    raw += c;
  }
  CtenyStr = FromFile(raw);
  return CtenyStr;
}

void TPrenasecZeStandarduData::NextRecord() {
  SeekRadku = static_cast<int32_t>(ReadPosition());
  ++CisloNactenehoRadku;
  cutAfter_ = -1;
  if (GetKonec()) return;
  // A row that would start after the last byte is the end, even when the
  // end is decided by the row count: the character read there moves the
  // position past the file's size. A header promising more rows than the
  // file holds is told once, when read from the start (a reader put at the
  // file's end on purpose has nothing to tell).
  if (AtDataEnd()) {
    if (tellShort_ && PocetDatovychRadku >= CisloNactenehoRadku) {
      tellShort_ = false;
      readShort_ = true;
      Report("Soubor " + Quoted(FileName) + " je kratší, než uvádí jeho záhlaví: má jen " +
             IntToStr(CisloNactenehoRadku - 1) + " z " + IntToStr(PocetDatovychRadku) + " řádků dat.");
    }
    ReadChar();
    return;
  }
  TStringListElement* header = GetNosicHlavicka();
  const int n = PocetHodnotHlavicky;
  if (n == 0) {
    // A row without fields still takes its line, so rows end with the file.
    ReadLine();
    return;
  }
  std::string raw;
  bool reportedLong = false;
  for (int i = 0; i < n; ++i) {
    raw.clear();
    bool endedByCr = false;
    bool ended = false;
    // The file's end ends the value too, so that a last row without CR LF
    // is read whole and kept.
    while (static_cast<int>(raw.size()) < kMaxStandardValue && (readIndex_ < bufferLength_ || !AtDataEnd())) {
      const char c = buffer_[readIndex_++];
      if (c == separator_) {
        ended = true;
        break;
      }
      if (c == '\r') {
        if (i == n - 1) {
          endedByCr = ended = true;
          break;
        }
        continue;
      }
      // The last value ends at an LF alone too (files with LF line ends).
      if (c == '\n') {
        if (i == n - 1) {
          ended = true;
          break;
        }
        continue;
      }
      raw += c;
    }
    // A value before the last that the file's end ends: the file was cut
    // inside the row. (A last value so ended may be whole.)
    if (!ended && i < n - 1 && cutAfter_ < 0 && static_cast<int>(raw.size()) < kMaxStandardValue) cutAfter_ = i;
    if (static_cast<int>(raw.size()) >= kMaxStandardValue && !reportedLong) {
      reportedLong = true;
      Report("Soubor " + Quoted(FileName) + ", řádek dat " + IntToStr(CisloNactenehoRadku) + ": hodnota pole " +
             Quoted(header->GetItemName(i)) + " je delší než " + IntToStr(kMaxStandardValue) +
             " znaků; zbytek se čte jako další hodnota.");
    }
    CtenyStr = FromFile(raw);
    header->SetValue(i, CtenyStr);
    if (cistJenPoODD && i == oddItem_) {
      SkipLine();
      return;
    }
    if (endedByCr) SkipLfAfterCr();
  }
}

std::string TPrenasecZeStandarduData::FieldValue(int k) const {
  const int column = Column(k);
  if (column < 0) return {};
  TStringListElement* header = nosic_.get();
  return header && column < header->GetCount() ? header->GetValue(column) : std::string();
}

int TPrenasecZeStandarduData::Column(int k) const {
  return k >= 0 && k < kStandardFieldCount ? columns_[k] : -1;
}

int32_t TPrenasecZeStandarduData::GetCisloOddeleni() const {
  if (GetKonec()) return kStandardEndOddeleni;
  return StrToIntDef(TrimSpaces(FieldValue(kStdODD)), 0);
}

// --- code lists ----------------------------------------------------------------------

Owned<TPrenasecZeStandarduCiselnik> TPrenasecZeStandarduCiselnik::Create(std::string_view fileName) {
  auto reader = MakeOwned<TPrenasecZeStandarduCiselnik>();
  reader->Open(fileName);
  return reader;
}

int TPrenasecZeStandarduCiselnik::ReadChar() {
  const int c = file_ ? std::fgetc(file_) : EOF;
  if (c == EOF) {
    if (file_ && std::ferror(file_))
      throw Exception("Chyba čtení souboru " + Quoted(FileName) + ": " + std::strerror(errno));
    return -1;
  }
  lastChar_ = static_cast<char>(c);
  return c;
}

bool TPrenasecZeStandarduCiselnik::ReadTextLine(std::string& line) {
  line.clear();
  int c = ReadChar();
  if (c < 0) return false;
  while (c >= 0 && c != '\n') {
    if (c == '\r') {
      SkipLfAfterCr();
      break;
    }
    line += static_cast<char>(c);
    c = ReadChar();
  }
  return true;
}

void TPrenasecZeStandarduCiselnik::SkipLfAfterCr() {
  if (!file_) return;
  const int next = std::fgetc(file_);
  if (next != '\n' && next != EOF) std::ungetc(next, file_);
}

void TPrenasecZeStandarduCiselnik::Open(std::string_view fileName) {
  FileName = std::string(fileName);
  GetNosicHlavicka();
  PocetHodnotHlavicky = 0;
  PocetDatovychRadku = -1;
  file_ = std::fopen(FileName.c_str(), "rb");
  std::string line;
  if (!file_ || !ReadTextLine(line)) return;
  JmenoCiselniku = Cp852ToCp1250(line);
  const auto count = [&](const char* what, bool fields) {
    ReadTextLine(line);
    int32_t value = 0;
    if (!TryStrToInt(TrimSpaces(line), value) || (value < 0 && fields))
      throw EConvertError("Číselník " + Quoted(FileName) + ": " + what + " " + Quoted(Cp852ToCp1250(line)) +
                          " není celé číslo.");
    return value;
  };
  const int32_t n = count("počet polí", true);
  for (int i = 0; i < n; ++i) {
    if (!ReadTextLine(line)) {
      Report("Číselník " + Quoted(FileName) + " má v záhlaví jen " + IntToStr(i) + " z " + IntToStr(n) +
             " názvů polí.");
      return;
    }
    AddField(UpperName(line));
  }
  PocetHodnotHlavicky = n;
  ReadTextLine(line);
  separator_ = line.empty() ? '\0' : line[0];
  PocetDatovychRadku = count("počet řádků", false);
}

bool TPrenasecZeStandarduCiselnik::GetKonec() const { return PocetDatovychRadku < CisloNactenehoRadku || ended_; }

void TPrenasecZeStandarduCiselnik::NextRow() {
  ++CisloNactenehoRadku;
  if (GetKonec()) return;
  // Peek for the file's end: rows the count promises but the file lacks
  // are the end, not empty rows.
  const int first = file_ ? std::fgetc(file_) : EOF;
  if (first == EOF) {
    ended_ = true;
    return;
  }
  std::ungetc(first, file_);
  const int n = PocetHodnotHlavicky;
  if (n == 0) {
    // A row without fields still takes its line, so rows end with the file.
    std::string line;
    ReadTextLine(line);
    return;
  }
  std::string raw;
  bool lineEnded = false;
  bool shortRow = false;
  int last = -2;
  for (int i = 0; i < n; ++i) {
    raw.clear();
    if (lineEnded) {
      // A row with too few values: the missing ones are empty.
      shortRow = true;
      GetNosicHlavicka()->SetValue(i, "");
      continue;
    }
    for (;;) {
      last = ReadChar();
      if (last < 0 || last == separator_ || last == '\r' || last == '\n') break;
      raw += static_cast<char>(last);
    }
    SetFieldValue(i, Cp852ToCp1250(raw));
    if (last == '\r') SkipLfAfterCr();
    if (last == '\r' || last == '\n' || last < 0) lineEnded = true;
  }
  if (shortRow || !lineEnded) {
    Report("Chybná délka řádku " + Quoted(CtenyStr));
    // The rest of an overlong row is passed over: the next row starts on
    // its own line.
    while (!lineEnded) {
      const int c = ReadChar();
      if (c == '\r') SkipLfAfterCr();
      lineEnded = c < 0 || c == '\n' || c == '\r';
    }
  }
}

// --- loaders -------------------------------------------------------------------------

namespace {

// Sets a property from a file's value. A number property given a text that
// is no number would silently take 0: that is reported (without the value
// when it is personal data), and the row's other fields go on.
void SetFromFile(TElement& e, const std::string& property, const std::string& value, std::string_view fileName,
                 int row) {
  const PropInfo* p = e.ClassType().FindProp(property);
  const std::string trimmed = TrimSpaces(value);
  int32_t number = 0;
  const bool refused = p && !trimmed.empty() &&
                       ((p->Kind == tkInteger && !TryStrToInt(trimmed, number)) ||
                        (p->Kind == tkFloat && !IsFloatStr(trimmed)));
  if (!refused) {
    e.SetPropertyText(property, p && (p->Kind == tkInteger || p->Kind == tkFloat) ? trimmed : value);
    return;
  }
  const auto* record = e.As<TObecnyLesniPrvek>();
  const bool personal = record && record->IsPersonalData(property);
  std::string text = "Soubor " + Quoted(fileName);
  text += ", řádek " + IntToStr(row);
  text += ": do vlastnosti " + Quoted(property);
  text += " nejde načíst hodnota";
  if (!personal) text += " " + Quoted(value);
  text += ", není to číslo.";
  Report(text);
}

}  // namespace

void LoadCodeListFST(std::string_view fileName, TLesniMnozina& collection) {
  Owned<TPrenasecZeStandarduCiselnik> reader = TPrenasecZeStandarduCiselnik::Create(fileName);
  TStringListElement* header = reader->GetNosicHlavicka();
  while (!reader->GetKonec()) {
    reader->NextRow();
    if (reader->GetKonec()) break;
    collection.SetNovyPrvekVzdy(IntToStr(reader->CisloNactenehoRadku));
    TElement* e = collection.GetAktualniPrvek();
    if (!e) continue;
    for (int i = 0; i < reader->PocetHodnotHlavicky; ++i) {
      const std::string name = header->GetItemName(i);
      if (e->HasProperty(name)) SetFromFile(*e, name, header->GetValue(i), fileName, reader->CisloNactenehoRadku);
    }
  }
}

void LoadOwnersFST(std::string_view fileName, TmajetkyMN& owners) {
  Owned<TPrenasecZeStandarduData> reader = TPrenasecZeStandarduData::Create(fileName);
  TStringListElement* header = reader->GetNosicHlavicka();
  while (!reader->GetKonec()) {
    reader->NextRecord();
    if (reader->GetKonec()) break;
    // The file ends inside this row: its missing values would load as
    // empty ones, so the owner is left out.
    if (reader->CutAfter() >= 0) {
      Report("Soubor " + Quoted(fileName) + " končí uprostřed řádku dat, který začíná na bajtu " +
             IntToStr(reader->SeekRadku) + ": řádek má celých jen " + IntToStr(reader->CutAfter()) + " z " +
             IntToStr(reader->PocetHodnotHlavicky) + " hodnot; majitel z něj se nenačítá.");
      break;
    }
    owners.SetNovyPrvekVzdy(IntToStr(reader->CisloNactenehoRadku));
    TElement* e = owners.GetAktualniPrvek();
    if (!e) continue;
    for (int i = 0; i < reader->PocetHodnotHlavicky; ++i) {
      const std::string name = header->GetItemName(i) + "_C";
      if (e->HasProperty(name)) SetFromFile(*e, name, header->GetValue(i), fileName, reader->CisloNactenehoRadku);
    }
  }
}

// --- classes -------------------------------------------------------------------------

SULKA_DEFINE_CLASS(TPrenasecZeStandarduBase, "PrenasecZeStandardu") {
  using C = TPrenasecZeStandarduBase;
  b.String<&C::GetOddelovacPropert, &C::SetOddelovacPropert>("OddelovacPropert");
  b.Integer<&C::PocetHodnotHlavicky, &C::PocetHodnotHlavicky>("PocetHodnotHlavicky");
  b.Integer<&C::PocetDatovychRadku, &C::PocetDatovychRadku>("PocetDatovychRadku");
  b.Integer<&C::CisloNactenehoRadku, &C::CisloNactenehoRadku>("CisloNactenehoRadku");
  b.Object<TStringListElement, &C::GetNosicHlavicka>("NosicHlavicka").Never();
  b.String<&C::CtenyStr, &C::CtenyStr>("CtenyStr");
}

SULKA_DEFINE_CLASS(TPrenasecZeStandarduData, "PrenasecZeStandardu") {
  using C = TPrenasecZeStandarduData;
  b.String<&C::OddelovacMeziNasobnymiHodnotami, &C::OddelovacMeziNasobnymiHodnotami>(
      "OddelovacMeziNasobnymiHodnotami");
  b.Integer<&C::SeekRadku, &C::SeekRadku>("SeekRadku");
  b.Boolean<&C::cistJenPoODD, &C::cistJenPoODD>("cistJenPoODD");
  b.Boolean<&C::konecJenDleRadku, &C::konecJenDleRadku>("konecJenDleRadku");
  b.Boolean<&C::GetKonec>("Konec").Never();
  b.Integer<&C::GetCisloOddeleni>("CisloOddeleni").Never();
}

SULKA_DEFINE_CLASS(TPrenasecZeStandarduCiselnik, "PrenasecZeStandardu") {
  using C = TPrenasecZeStandarduCiselnik;
  b.String<&C::JmenoCiselniku, &C::JmenoCiselniku>("JmenoCiselniku");
  b.Char<&C::GetCtenyChar>("CtenyChar").Never();
  b.Boolean<&C::GetKonec>("Konec").Never();
}

void RegisterStandardFilesModule() {
  for (const ElementClass* c : {&TPrenasecZeStandarduBase::StaticClass(), &TPrenasecZeStandarduData::StaticClass(),
                                &TPrenasecZeStandarduCiselnik::StaticClass()})
    if (!FindElementClass(c->Name)) RegisterElementClass(*c);
}

}  // namespace sulka
