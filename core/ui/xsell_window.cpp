/*
 * Fills a cross-sell panel from an XML file. SetupXSell loads the file named by the style's
 * "config" key, FillGames writes each game's description markup into the numbered text children
 * and stores its link, unused slots are hidden, and the buttons and logos are centred. The
 * constructor binds SetupXSell and LaunchGameLink into the window script's Lua state;
 * LaunchGameLink opens the stored links. CentreChild records each child's laid-out rectangle by
 * name and serial, so repeated setups start from the same place.
 */
#include "core/ui/xsell_window.h"

#include <cctype>

#include "core/files/xml_document.h"
#include "core/log/log.h"
#include "core/lua/window_style.h"
#include "core/services/engine_services.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_binding.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"

namespace RE50 {

namespace {

// A missing attribute becomes an empty string, so an absent description or link text simply shows
// nothing.
TString Attribute(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value != nullptr ? TString(value) : TString();
}

TString Numbered(const char* stem, int32_t number) {
  return TString::Format("%s%d", stem, number);
}

}  // namespace

// Without a manager or a script, neither Lua function is bound.
TXSellWindow::TXSellWindow() {
  TWindowManager* manager = TWindowManager::Instance();
  TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
  if (script != nullptr) {
    BindWindowMember(script->GetState(), "SetupXSell", this, &TXSellWindow::SetupXSell);
    BindWindowMember(script->GetState(), "LaunchGameLink", this, &TXSellWindow::LaunchGameLink);
  }
}

TXSellWindow::~TXSellWindow() = default;

void TXSellWindow::Init(const TWindowStyle& style) {
  TWindow::Init(style);
  configName = style.GetString("config", kDefaultConfig);
  autoExpand = style.GetBool("autoexpand", false);
}

// Example: "00Ff7a" is kept, while "blue" or "12345" falls back to kDefaultLinkColor.
TString TXSellWindow::LinkColor(const TString& color) {
  // The colour lands inside a tag: only hexadecimal digits may get there.
  if (color.ByteLength() != 6) {
    return kDefaultLinkColor;
  }
  for (const char* c = color.CStr(); *c != '\0'; ++c) {
    if (std::isxdigit(static_cast<unsigned char>(*c)) == 0) {
      return kDefaultLinkColor;
    }
  }
  return color;
}

// Example: "Fun", "Play", "ff0000" and number 2 give Fun <u><font color="ff0000"><a
// id='xsellbutton2'>Play</a></font></u>. Without a link text, the description comes back
// unchanged.
TString TXSellWindow::DescriptionMarkup(const TString& description, const TString& linkText,
                                        const TString& color, int32_t number) {
  if (linkText.IsEmpty()) {
    return description;
  }
  return description + " <u><font color=\"" + LinkColor(color) + "\"><a id='" + Numbered("xsellbutton", number) +
         "'>" + linkText + "</a></font></u>";
}

void TXSellWindow::SetChildText(const TString& childName, const TString& text) {
  if (TText* child = WindowCast<TText>(FindChild(childName))) {
    child->SetText(text);
  }
}

void TXSellWindow::HideChild(const TString& childName) {
  if (TWindow* child = FindChild(childName)) {
    child->ClearFlags(kVisible);
  }
}

void TXSellWindow::FillGames(const TiXmlElement& root, int32_t& games) {
  for (const TiXmlElement* game = root.FirstChildElement("gameinfo"); game != nullptr;
       game = game->NextSiblingElement("gameinfo")) {
    // Every gameinfo element is counted, even past the eight slots, so games can exceed
    // kGameSlots; SetupXSell's hiding loop then runs zero times.
    ++games;
    if (games <= kGameSlots) {
      SetChildText(Numbered("descrip", games),
                   DescriptionMarkup(Attribute(*game, "description"), Attribute(*game, "linktext"),
                                     Attribute(*game, "color"), games));
    }
    // Only seven games have a link; an eighth keeps its description.
    if (games <= kGameLinks) {
      gameLinks[static_cast<size_t>(games - 1)] = Attribute(*game, "link");
    }
  }
  // Without a sitelink element the site button is hidden, and siteLink keeps whatever it held
  // before.
  if (const TiXmlElement* site = root.FirstChildElement("sitelink")) {
    siteLink = Attribute(*site, "link");
  } else {
    HideChild("gamesite");
  }
  if (const TiXmlElement* centre = root.FirstChildElement("centertext")) {
    SetChildText("centertext1", Attribute(*centre, "text1"));
    SetChildText("centertext2", Attribute(*centre, "text2"));
  }
}

void TXSellWindow::SetupXSell() {
  TiXmlDocument document;
  int32_t games = 0;
  // A missing or broken file leaves no game: everything is hidden below.
  if (LoadXmlFile(document, configName)) {
    if (const TiXmlElement* root = document.FirstChildElement("xsell")) {
      FillGames(*root, games);
    }
  }
  // With five games, this hides descrip6 to descrip8 and xsellbutton6 to xsellbutton8.
  for (int32_t number = games + 1; number <= kGameSlots; ++number) {
    HideChild(Numbered("descrip", number));
    HideChild(Numbered("xsellbutton", number));
  }
  // Only buttons 1 to 7 are centred; xsellbutton8 keeps its place.
  for (int32_t number = 1; number <= kGameLinks; ++number) {
    CentreChild(Numbered("xsellbutton", number));
  }
  CentreChild("sitelogo");
  CentreChild("zanthiclogo");
  CentreChild("gamesite");
}

void TXSellWindow::CentreChild(const TString& childName) {
  TWindow* child = FindChild(childName);
  if (child == nullptr) {
    return;
  }
  // The layout rectangle is recorded on first use, and again whenever the name now finds a window
  // of another serial; a serial of 0 counts as unrecorded.
  TLaidOut& place = laidOut[childName];
  if (place.serial != child->GetSerial() || place.serial == 0) {
    place.serial = child->GetSerial();
    place.rect = child->GetRect();
  }
  // The layout's rectangle on the screen, where the parent is now.
  const TRect now = child->GetRect();
  const TRect screen = child->GetScreenRect();
  // The recorded rectangle is moved by the difference between the child's screen position and its
  // stored one.
  TRect r(place.rect.left + screen.left - now.left, place.rect.top + screen.top - now.top,
          place.rect.right + screen.left - now.left, place.rect.bottom + screen.top - now.top);
  if (autoExpand && child->GetParent() != nullptr) {
    const TPoint topLeft = child->GetParent()->ScreenToLocal(TPoint(r.left, r.top));
    const TPoint bottomRight = child->GetParent()->ScreenToLocal(TPoint(r.right, r.bottom));
    r = TRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
  }
  // The rectangle's top-left becomes the child's centre: left 100 and width 40 give x 80.
  child->SetPosition(r.left - (r.right - r.left) / 2, r.top - (r.bottom - r.top) / 2);
}

void TXSellWindow::LaunchGameLink(int32_t index) {
  if (index == 0) {
    LaunchBrowser(siteLink);
  } else if (index >= 1 && index <= kGameLinks) {
    LaunchBrowser(gameLinks[static_cast<size_t>(index - 1)]);
  } else {
    LogWrite(TString::Format("ERROR: LaunchGameLink(%d): no such game; links are 0 (site) and 1 to %d", index,
                             kGameLinks));
  }
}

}  // namespace RE50
