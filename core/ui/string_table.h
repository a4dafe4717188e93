#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/engine_string.h"
#include "core/base/format_values.h"

namespace RE50 {

// The engine's table of labelled texts: every text the player reads is named
// by a label and looked up here. It is filled from strings files, each a
// spreadsheet saved as XML (optionally "ZXML"-compressed) whose rows hold a
// label cell and a text cell. The files are scanned as bytes rather than
// parsed, because the spreadsheet's XML is large and only two cells per row
// matter. One language per file; later files replace earlier texts.
class TStringTable {
 public:
  // Strings files larger than this are refused before they are read.
  static constexpr int32_t kMaxFileBytes = 64 << 20;
  // The text that stands for a missing or unresolvable one.
  static constexpr const char* kMissingText = "#####";

  TStringTable() = default;
  TStringTable(const TStringTable&) = delete;
  TStringTable& operator=(const TStringTable&) = delete;

  // Adds the file's rows to the table, replacing the texts of labels already
  // present. False when the file cannot be opened or is refused (too large,
  // or a compressed body that does not inflate, which is logged); the table
  // is then unchanged.
  bool Load(const TString& path);
  // Empties the table, then Load.
  bool LoadReplacing(const TString& path);
  // Adds the rows found in the bytes of a plain strings file.
  void AddRows(const char* text, size_t length);
  void Clear() { entries_.clear(); }

  // The label's text with its escapes expanded against count arguments:
  // "%%" is "%", "%n%" argument n (1-based), "%label%" another label's raw
  // text. A missing label or an escape that cannot be resolved gives
  // "#####" and a log line. With the setting "stringtest" on, every
  // character but spaces comes back as "x".
  TString GetString(const TString& label, int32_t count, const TString* arguments) const;
  // GetString with exactly five arguments; the one callers use.
  TString Format(const TString& label, const TString& a1 = TString(), const TString& a2 = TString(),
                 const TString& a3 = TString(), const TString& a4 = TString(),
                 const TString& a5 = TString()) const;
  // Appends the labels meant for a Flash movie: those beginning "FLASH_",
  // or, when there are none, those of the form "flash01_02".
  void GetFlashStrings(std::vector<TString>& list) const;

  bool Has(const TString& label) const { return entries_.count(label) != 0; }
  // The stored text without expansion (empty for a missing label).
  TString RawText(const TString& label) const;
  size_t Size() const { return entries_.size(); }

 private:
  // Labels order as the engine string orders them (bytes as unsigned
  // values, case-sensitive), which is also the order of their byte views;
  // the views let an escape name be looked up without making a string.
  struct TLabelLess {
    using is_transparent = void;
    static std::string_view View(const TString& text) {
      return std::string_view(text.CStr(), static_cast<size_t>(text.ByteLength()));
    }
    static std::string_view View(std::string_view text) { return text; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return View(a) < View(b);
    }
  };

  // Appends the expansion of one escape name to result; false on failure.
  bool ExpandEscape(std::string_view name, int32_t count, const TString* arguments,
                    std::string& result) const;
  // Appends the stored text of a label; false when there is none.
  bool AppendLabel(std::string_view label, std::string& result) const;

  std::map<TString, TString, TLabelLess> entries_;
};

// Reads the first data cell ("<Data ...>text<") at or after start, within
// [start, end) of a strings file: its decoded text goes to out and the answer
// is the position just after the "<" that ends the text. Null, with out
// empty, when the cell begins at or after rowEnd (null: no limit) or there
// is no further cell.
const char* ReadDataCell(const char* rowEnd, const char* start, const char* end, TString& out);

// The engine's format template applied to two strings: the spec numbered 2
// takes the second, every other spec the first.
inline TString FormatTwoStrings(const TString& format, const TString& first, const TString& second) {
  return FormatValues(format, first, second);
}

}  // namespace RE50
