#include "core/settings/settings.h"

#include <tinyxml.h>

#include <map>
#include <mutex>
#include <string>

#include "core/settings/cheat_code.h"

namespace RE50 {
namespace {

constexpr size_t kCheatCodeLength = 16;

struct TKeyLess {
  bool operator()(const TString& a, const TString& b) const { return a.Less(b); }
};

// The loader, sound and HTTP threads read settings while the main thread may
// write them, so every access goes through one lock. Values cross the lock
// only as private copies: no text record is shared between the store and a
// caller on another thread.
struct TSettingsStore {
  std::mutex lock;
  std::map<TString, TString, TKeyLess> values;
  TConfigChangedHook hook;
  // At most one entry for each refused key, so a file of many refused
  // elements keeps a short list.
  std::vector<TString> refusedFileKeys;
};

// Never destroyed: when the process ends through exit() while it runs (the
// X connection lost, say), static destructors run beside the other threads,
// which still read settings.
TSettingsStore& Store() {
  static TSettingsStore& store = *new TSettingsStore;
  return store;
}

TString PrivateCopy(const TString& text) { return TString::FromBytes(text.CStr(), static_cast<size_t>(text.ByteLength())); }

TString Lookup(const TSettingsStore& store, const char* key) {
  const auto found = store.values.find(TString(key));
  return found == store.values.end() ? TString() : PrivateCopy(found->second);
}

// Runs with the store locked.
void UpdateCheatModeLocked(TSettingsStore& store) {
  const TString code = Lookup(store, "cheatcode");
  const TString key = Lookup(store, "encryptionkey");
  bool on = false;
  if (code.NotEmpty() && key.NotEmpty()) {
    const TString expected = ExpectedCheatCode(Lookup(store, "computerid"), key);
    on = ConstantTimeEquals(code.CStr(), expected.CStr());
  }
  store.values[TString("cheatmode")] = TString(on ? "1" : "0");
}

bool IsCheatSource(const TString& key) {
  return key.Equals("encryptionkey") || key.Equals("cheatcode") || key.Equals("computerid");
}

void NoteRefusedFileSetting(const TString& key) {
  TSettingsStore& store = Store();
  std::lock_guard<std::mutex> guard(store.lock);
  for (const TString& known : store.refusedFileKeys) {
    if (known.Equals(key)) {
      return;
    }
  }
  store.refusedFileKeys.push_back(PrivateCopy(key));
}

}  // namespace

TString ExpectedCheatCode(const TString& computerId, const TString& encryptionKey) {
  const std::string digest = HmacSha256Hex(encryptionKey.CStr(), computerId.CStr());
  return TString(digest.substr(0, kCheatCodeLength).c_str());
}

bool IsCheckedSettingKey(const TString& key) { return key.Equals("cheatmode"); }

bool MayOutsideInputSet(const TString& key) {
  return !IsCheckedSettingKey(key) && !key.Equals("computerid") && !key.Equals("encryptionkey");
}

bool SetConfig(const TString& key, const TString& value) {
  if (IsCheckedSettingKey(key)) {
    return false;
  }
  TSettingsStore& store = Store();
  TConfigChangedHook hook;
  {
    std::lock_guard<std::mutex> guard(store.lock);
    store.values[PrivateCopy(key)] = PrivateCopy(value);
    if (IsCheatSource(key)) {
      UpdateCheatModeLocked(store);
    }
    hook = store.hook;
  }
  // Outside the lock: the platform's reaction may read or write settings.
  if (hook) {
    hook(key, value);
  }
  return true;
}

TString GetConfig(const TString& key, const TString& defaultValue) {
  TSettingsStore& store = Store();
  std::lock_guard<std::mutex> guard(store.lock);
  const auto found = store.values.find(key);
  return found == store.values.end() ? defaultValue : PrivateCopy(found->second);
}

TString GetConfig(const TString& key) { return GetConfig(key, TString()); }

bool IsEnabled(const TString& key) { return GetConfig(key).ToInt() != 0; }

void UpdateCheatMode() {
  TSettingsStore& store = Store();
  std::lock_guard<std::mutex> guard(store.lock);
  UpdateCheatModeLocked(store);
}

void ClearConfig() {
  TSettingsStore& store = Store();
  std::lock_guard<std::mutex> guard(store.lock);
  store.values.clear();
  store.refusedFileKeys.clear();
}

void SetConfigChangedHook(TConfigChangedHook hook) {
  TSettingsStore& store = Store();
  std::lock_guard<std::mutex> guard(store.lock);
  store.hook = std::move(hook);
}

bool ApplySettingsDocument(const TiXmlDocument& document) {
  if (document.Error()) {
    return false;
  }
  UpdateCheatMode();
  const TiXmlElement* root = document.FirstChildElement();
  if (root == nullptr) {
    return true;
  }
  for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement()) {
    const TString key(element->Value());
    if (!MayOutsideInputSet(key)) {
      NoteRefusedFileSetting(key);
      continue;
    }
    const TiXmlNode* first = element->FirstChild();
    const TiXmlText* text = first != nullptr ? first->ToText() : nullptr;
    SetConfig(key, TString(text != nullptr ? text->Value() : ""));
  }
  return true;
}

std::vector<TString> TakeRefusedFileSettings() {
  TSettingsStore& store = Store();
  std::lock_guard<std::mutex> guard(store.lock);
  std::vector<TString> keys;
  keys.swap(store.refusedFileKeys);
  return keys;
}

}  // namespace RE50
