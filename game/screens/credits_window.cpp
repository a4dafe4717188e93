/*
 * Builds and runs the scrolling credits window. Init reads the style, and ReadCredits splits the
 * file line by line into three column texts through BuildColumnText. Each column then gets a
 * window's height of blank lines and is doubled, and three TRichText objects are laid out from the
 * results. The animation task redraws every kFramePeriodMs. Draw fixes the start time at its first
 * call, and ScrollAt turns the time since then into a pixel offset that wraps every loopTime ms
 * over loopLength pixels, which is half the doubled text's height.
 */
#include "game/screens/credits_window.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/log/log.h"
#include "core/lua/window_style.h"
#include "core/render/renderer.h"
#include "core/services/engine_services.h"
#include "core/tasks/task.h"
#include "core/ui/rich_text.h"
#include "game/screens/screen_support.h"

using RE50::TString;

namespace {

// Only ASCII bytes count as white space, so the last byte of a multi-byte UTF-8 letter is never
// trimmed from a line's end.
bool IsTrailingSpace(unsigned char c) { return c < 0x80 && RE50::IsSpaceChar(c); }

// The whole credits file, or nothing when it cannot be read or is too large.
std::string ReadWholeFile(const TString& name) {
  if (name.IsEmpty()) {
    return std::string();
  }
  RE50::TFile file;
  if (!file.Open(name, RE50::kOpenRead)) {
    return std::string();
  }
  const int32_t size = file.Size();
  // A negative size or one above kMaxFileBytes gives no credits at all, rather than a cut-off
  // file.
  if (size < 0 || size > TCredits::kMaxFileBytes) {
    RE50::LogWrite(TString::Format("ERROR: Credits file %s is larger than %d bytes; nothing is shown", name.CStr(),
                                   TCredits::kMaxFileBytes));
    return std::string();
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  const int32_t read = size > 0 ? file.Read(bytes.data(), size) : 0;
  // A short read keeps just the bytes read; a failed (negative) read leaves the string empty.
  bytes.resize(static_cast<size_t>(read > 0 ? read : 0));
  return bytes;
}

void AppendLines(TString& text, int32_t count) {
  // A count of zero or below appends nothing. For example, a 480-pixel window with 16-pixel text
  // gets 30 line breaks.
  std::string lines(static_cast<size_t>(count > 0 ? count : 0), '\n');
  text += TString(lines.c_str());
}

}  // namespace

TCredits::TCredits() = default;

TCredits::~TCredits() = default;

TString TCredits::ColorText(const RE50::TColor& color) {
  // Each part is scaled to 0-255 and truncated, so 1.0 gives ff and 0.5 gives 7f; the mask keeps
  // every part at two hex digits.
  auto part = [](float value) { return static_cast<unsigned>(static_cast<int32_t>(value * 255.0f)) & 0xffu; };
  char text[9];
  std::snprintf(text, sizeof(text), "%02x%02x%02x%02x", part(color.r), part(color.g), part(color.b), part(color.a));
  return TString(text);
}

TString TCredits::BuildColumnText(const TString& text, const TString& header) {
  const std::string bytes = text.CStr();
  size_t begin = 0;
  while (begin < bytes.size() && (bytes[begin] == ' ' || bytes[begin] == '\t')) {
    ++begin;
  }
  size_t end = bytes.size();
  while (end > begin && IsTrailingSpace(static_cast<unsigned char>(bytes[end - 1]))) {
    --end;
  }
  // For example, " [Cast]  " with header ffffffff becomes <font color='ffffffff'>Cast</font>
  // followed by a line break.
  const std::string open = std::string("<font color='") + header.CStr() + "'>";
  std::string out;
  for (size_t at = begin; at < end; ++at) {
    // Brackets are not matched in pairs: each one is replaced on its own.
    if (bytes[at] == '[') {
      out += open;
    } else if (bytes[at] == ']') {
      out += "</font>";
    } else {
      out += bytes[at];
    }
  }
  out += '\n';
  return TString(out.c_str());
}

void TCredits::ReadCredits(std::array<TString, 3>& texts) const {
  const std::string bytes = ReadWholeFile(fileName);
  // Lines are built as bytes and turned into strings once: long files stay
  // linear.
  std::array<std::string, 3> columnsText;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t lineEnd = bytes.find('\n', at);
    // A last line without a line break is still read, and a final "\n" adds no empty line after
    // it.
    const size_t next = lineEnd == std::string::npos ? bytes.size() : lineEnd + 1;
    if (lineEnd == std::string::npos) {
      lineEnd = bytes.size();
    }
    // Only the line break goes: "\n" or "\r\n".
    size_t contentEnd = lineEnd;
    if (lineEnd < bytes.size() && contentEnd > at && bytes[contentEnd - 1] == '\r') {
      --contentEnd;
    }
    const std::string line = bytes.substr(at, contentEnd - at);
    const size_t bar = line.find('|');
    // Every file line adds exactly one line to each column, an empty one where that column has no
    // text, so the three columns keep their rows aligned. Only the first bar splits the line; any
    // later bars stay in the right part.
    if (bar != std::string::npos) {
      columnsText[kLeft] += BuildColumnText(line.substr(0, bar).c_str(), headerColor).CStr();
      columnsText[kRight] += BuildColumnText(line.substr(bar + 1).c_str(), headerColor).CStr();
      columnsText[kCentre] += '\n';
    } else {
      columnsText[kCentre] += BuildColumnText(line.c_str(), headerColor).CStr();
      columnsText[kLeft] += '\n';
      columnsText[kRight] += '\n';
    }
    at = next;
  }
  for (size_t column = 0; column < texts.size(); ++column) {
    texts[column] = TString(columnsText[column].c_str());
  }
}

void TCredits::Init(const RE50::TWindowStyle& style) {
  TWindow::Init(style);
  loopTime = static_cast<int32_t>(style.GetNumber("time", 0));
  introPause = static_cast<int32_t>(style.GetNumber("intropause", 0));
  columnGap = static_cast<int32_t>(style.GetNumber("columngap", 0));
  columnWidth = static_cast<int32_t>(style.GetNumber("columnwidth", 0));
  fontName = style.GetString("font", "");
  fontSize = static_cast<int32_t>(style.GetNumber("fontsize", kDefaultFontSize));
  if (fontSize <= 0) {
    // The padding and the scroll divide by it.
    fontSize = kDefaultFontSize;
  }
  const RE50::TColor white(1, 1, 1, 1);
  textColor = style.GetColor("fontcolor", white);
  headerColor = ColorText(style.GetColor("headercolor", white));
  fileName = style.GetString("file", "");

  // fileName and headerColor must be set above before this call, because ReadCredits uses both.
  std::array<TString, 3> texts;
  ReadCredits(texts);
  for (TString& text : texts) {
    AppendLines(text, GetHeight() / fontSize);
    text = text + text;
  }
  const int32_t height = GetHeight();
  columns[kLeft] = std::make_unique<RE50::TRichText>(texts[kLeft], columnWidth, height, RE50::TRichText::kCenter,
                                                     fontName, fontSize, textColor);
  columns[kRight] = std::make_unique<RE50::TRichText>(texts[kRight], columnWidth, height, RE50::TRichText::kCenter,
                                                      fontName, fontSize, textColor);
  columns[kCentre] = std::make_unique<RE50::TRichText>(texts[kCentre], GetWidth(), height, RE50::TRichText::kCenter,
                                                       fontName, fontSize, textColor);
  RE50::TRect bounds;
  columns[kLeft]->GetBounds(bounds, 1.0f);
  // The left column's laid-out height, halved, is one pass of credits plus blank lines. All three
  // columns have the same line count, so this one measure serves them all.
  loopLength = bounds.bottom / 2;
  // The clock starts at the first Draw, not here.
  started = false;
  startTime = 0;
  StartAnimation(kFramePeriodMs, RE50::TAnimTask::kPeriodRestart);
}

float TCredits::ScrollAt(uint32_t now) const {
  if (!started || loopTime <= 0) {
    // Without a loop time there is no pass to scroll through.
    return 0.0f;
  }
  // For example, with introPause 2000, loopTime 20000, loopLength 1000 and 7000 ms since the first
  // draw, the scroll is 5000 ms into the pass, giving 5000 * 1000 / 20000 = 250 pixels.
  const int64_t elapsed = static_cast<int64_t>(RE50::TimeDiff(now, startTime)) - introPause;
  if (elapsed <= 0) {
    return 0.0f;
  }
  return static_cast<float>(static_cast<double>(elapsed % loopTime) * loopLength / loopTime);
}

void TCredits::Draw() {
  // The columns exist only after Init.
  if (columns[kCentre] == nullptr) {
    return;
  }
  const uint32_t now = RE50::GetTimer();
  if (!started) {
    started = true;
    startTime = now;
  }
  // The pixel offset becomes a fractional line index, for example 250 / 16 = 15.625.
  const float firstLine = ScrollAt(now) / static_cast<float>(fontSize);
  for (auto& column : columns) {
    column->SetFirstVisibleLine(firstLine);
  }
  // Drawing starts one line above the window and clips one line below it, so lines partly scrolled
  // past either edge are still drawn.
  const float top = static_cast<float>(-fontSize);
  const float clip = static_cast<float>(GetHeight() + 2 * fontSize);
  const int32_t middle = GetWidth() / 2;
  // The side columns stand on either side of the centre with columnGap between them. For example,
  // with width 800, gap 40 and column width 200, the left column sits at 180 and the right at 420.
  const float leftX = static_cast<float>(middle - columnGap / 2 - columnWidth);
  const float rightX = static_cast<float>(middle + columnGap / 2);
  RE50::T2dDrawScope scope;
  columns[kLeft]->Draw(RE50::TVec2(leftX, top), clip, 1.0f, 1.0f, false);
  columns[kRight]->Draw(RE50::TVec2(rightX, top), clip, 1.0f, 1.0f, false);
  columns[kCentre]->Draw(RE50::TVec2(0.0f, top), clip, 1.0f, 1.0f, false);
}

bool TCredits::OnTaskAnimate() {
  // This only redraws: the scroll position comes from the clock in Draw, so a late frame does not
  // slow the scroll.
  RedrawScreen();
  return true;
}
