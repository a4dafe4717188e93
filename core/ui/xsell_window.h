#pragma once
#include <array>
#include <cstdint>
#include <map>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/ui/window.h"

class TiXmlElement;

namespace RE50 {

// The engine's ready-made panel that advertises other games (window type
// "XSellWindow"): a screen script lays out its children (descriptions
// "descrip1".."descrip8", buttons "xsellbutton1".."xsellbutton8", the site
// button "gamesite", the logos and "centertext1"/"centertext2"), and the
// Lua function SetupXSell fills them from an XML file. LaunchGameLink opens
// the chosen game's page (0: the publisher's site) in the browser. Both Lua
// functions are bound to the newest panel.
class TXSellWindow : public TWindow {
 public:
  RE50_WINDOW_CLASS(TXSellWindow, TWindow)

  static constexpr int32_t kGameLinks = 7;
  static constexpr int32_t kGameSlots = 8;
  static constexpr const char* kDefaultConfig = "xsell/xsell.xml";
  static constexpr const char* kDefaultLinkColor = "003cff";

  TXSellWindow();
  ~TXSellWindow() override;

  // The window base's keys, then "config" (the file) and "autoexpand".
  void Init(const TWindowStyle& style) override;

  // Reads the file again and fills, hides and centres the children.
  void SetupXSell();
  // 0 opens the site link, 1 to 7 that game's link; anything else is
  // logged and opens nothing.
  void LaunchGameLink(int32_t index);

  const TString& GetGameLink(int32_t number) const { return gameLinks[static_cast<size_t>(number - 1)]; }
  const TString& GetSiteLink() const { return siteLink; }
  void SetConfigName(const TString& name) { configName = name; }
  void SetAutoExpand(bool on) { autoExpand = on; }

  // The link colour as the markup takes it: six hexadecimal digits, else
  // the default blue.
  static TString LinkColor(const TString& color);
  // A game's description followed, when it has a link text, by the
  // underlined link whose id is the game's button.
  static TString DescriptionMarkup(const TString& description, const TString& linkText, const TString& color,
                                   int32_t number);

 private:
  void FillGames(const TiXmlElement& root, int32_t& games);
  void SetChildText(const TString& childName, const TString& text);
  void HideChild(const TString& childName);
  void CentreChild(const TString& childName);

  // Where the layout put each centred child (by name, for the window of
  // that serial): centring always starts from there, so running SetupXSell
  // again leaves the windows where they are.
  struct TLaidOut {
    uint32_t serial = 0;
    TRect rect;
  };
  std::map<TString, TLaidOut> laidOut;

  std::array<TString, kGameLinks> gameLinks;
  TString siteLink;
  TString configName = kDefaultConfig;
  bool autoExpand = false;
};

}  // namespace RE50
