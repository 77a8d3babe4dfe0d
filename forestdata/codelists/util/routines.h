#pragma once
// Small free-standing routines the forest-data code calls everywhere: the
// clean-up of codes and designations as they come from inventory tables and
// exchange files, number and date conversions for SQL, rounding, the
// conversion of Czech letters read from older code pages, an alarm message,
// the status line, the computer's name and INI values.
//
// Texts are UTF-8; positions and lengths count characters. "Blank" is the
// character 32 only, "digit" is 0 to 9, letters are ASCII letters unless a
// routine says otherwise. None of them keeps state.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sulka {

// --- Text clean-up --------------------------------------------------------------
std::string RemoveBlanks(std::string_view text);
// RemoveBlanks, or "0" when nothing is left.
std::string RemoveBlanksOrZero(std::string_view text);
std::string RemoveChar(std::string_view text, char32_t c);
// The digits in order; "0" when there are none.
std::string KeepDigitsOrZero(std::string_view text);
// The trimmed text with only the digits 1 to 9 kept (0 is dropped too).
std::string KeepDigits1To9(std::string_view text);
// Only the ASCII letters.
std::string KeepLettersOnly(std::string_view text);
// Without the last character when it is the given one (once, or repeatedly).
std::string RemoveTrailingChar(std::string_view text, char32_t c);
std::string RemoveTrailingChars(std::string_view text, char32_t c);
// The character added on the left (right) until the text is n characters
// long; a longer text is returned as it is.
std::string PadLeft(std::string_view text, int n, char32_t c);
std::string PadRight(std::string_view text, int n, char32_t c);
// Every apostrophe doubled, for an SQL string literal. A text holding a NUL
// character cannot be such a literal: EConvertError.
std::string DoubleApostrophes(std::string_view text);
std::string CommaToDot(std::string_view text);
// "null" for an empty (or blank) text, else the number with "." as decimal
// point. A text that is no decimal number raises EConvertError, so nothing
// but a number or null reaches a statement.
std::string DecimalTextForSql(std::string_view text);
// The 38 accented Czech and Slovak letters of the code page 1250 table
// replaced by their plain letters.
std::string RemoveDiacritics(std::string_view text);
// Raw bytes of the national-standard exchange files (code page 852) and of
// owner names in older dBASE tables (the third table): the 38 letters of the
// table become their letters; every other byte is taken as code page 1250.
// The result is UTF-8.
std::string Cp852ToCp1250(std::string_view bytes);
std::string CodeTable3ToCp1250(std::string_view bytes);

// --- Text tests ---------------------------------------------------------------------
bool IsLettersBlanksDashes(std::string_view text);
bool IsDigitsOnly(std::string_view text);
bool IsDigitsAndSlashes(std::string_view text);
// A forest-type code: without blanks digit, capital A-Z, digit.
bool IsLesTypCode(std::string_view text);
// A stand-group or storey designation: blank or digit, digit, blank or a-z.
bool IsOznaceni3(std::string_view text);
// Designations separated by "/" (one "/" at the end ignored).
bool IsOznaceniList(std::string_view text);

// --- Splitting and joining ---------------------------------------------------------
// Before and after the first occurrence of the separator; without it the
// whole text and an empty text.
std::pair<std::string, std::string> SplitAtFirst(std::string_view text, std::string_view separator);
std::string InsertBeforeFirst(std::string_view text, std::string_view separator, std::string_view insert);
// Puts a suffix before a file extension: the insert goes before the last
// occurrence of the character, or at the end without one.
std::string InsertBeforeLastChar(std::string_view text, char32_t c, std::string_view insert);
std::string BeforeFirstChar(std::string_view text, char32_t c);
std::string AfterFirstChar(std::string_view text, char32_t c);
std::string BeforeLastChar(std::string_view text, char32_t c);
std::string AfterLastChar(std::string_view text, char32_t c);
// The parts of a text field whose lines are separated by "@$&".
void SplitMultiValue(std::vector<std::string>& list, std::string_view text);
// The parts separated by c, without blanks, empty ones and repeats, joined by c.
std::string DistinctListItems(char32_t c, std::string_view text);
// The insert before the note's "NMD:" part, else before its "DTO:" part, else at its end.
std::string InsertBeforeNmdDto(std::string_view note, std::string_view insert);

// --- Codes and designations ----------------------------------------------------------
void NormalizeOznaceni(std::string& text);
std::string NormalizeOznaceniCopy(std::string_view text);
std::string NormalizeOznaceniNoZero(std::string_view text);
std::string NormalizeOznaceniList(std::string_view text);
void NormalizeShortCode(std::string& text);
void NormalizeShortCode3(std::string& text);
void NormalizeDrevinaCode(std::string& text);

// --- Numbers and dates -------------------------------------------------------------------
// Never raise: 0 for a text that gives no number.
int32_t DigitsToInt(std::string_view text);
double StrToFloatOrZero(std::string_view text);
bool SameValueToDecimals(int n, double a, double b);
inline int32_t MaxInt2(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t MinInt2(int32_t a, int32_t b) { return a < b ? a : b; }
// The base must be above 0.
double PowerFast(double base, double exponent);
double RoundTo6Decimals(double x);
double RoundToPowerOf10(int exponent, double x);
// "d.m.yyyy" as an Oracle date literal with the Czech month abbreviation:
// '05-BŘE-2005'. "null" without two dots or for a month outside 1 to 12; a
// day, month or year that is no number raises EConvertError.
std::string DateToOracleText(std::string_view date);

// --- Messages, system and INI values -------------------------------------------------------
// The system beep 32 times.
void BeepAlarm();
void BeepAndShowMessage(std::string_view text);
// Shows the text in the control when one is given (its setter) and has the
// windows repaint, so the status shows during long work. No message runs:
// the caller's unit, records and windows stay as they were.
void ShowStatusText(std::string_view text, const std::function<void(std::string_view)>& control = {});
// The computer's name (at most 256 characters).
std::string GetComputerNameText();
// Tests that play several computers set the name; empty returns to the system's.
void SetComputerNameText(std::string_view name);
// A name without a folder is the Windows folder's file, as the profile
// functions take it.
void WriteIniString(std::string_view fileName, std::string_view section, std::string_view key,
                    std::string_view value);
std::string ReadIniString(std::string_view fileName, std::string_view section, std::string_view key,
                          std::string_view def);

}  // namespace sulka
