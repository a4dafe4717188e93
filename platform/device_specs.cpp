/*
 * Builds two XML reports: WriteSystemDiagnostics collects host facts from /proc, /etc/os-release,
 * the environment and the graphics device into a DxDiag-shaped file, and GetDeviceSpecs lists the
 * device's figures under "specs" and then copies chosen fields from a file of that layout. Both
 * use given capabilities or probe a short-lived hidden window. Elements linked with LinkEndChild
 * belong to tinyxml from then on.
 */
#include "platform/device_specs.h"

#include <SDL.h>
#include <sys/utsname.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>

#include "core/files/xml_document.h"

namespace RE50 {

namespace {

// The element and its text belong to parent once linked, so nothing here deletes them.
void AddText(TiXmlElement& parent, const char* name, const TString& text) {
  TiXmlElement* element = new TiXmlElement(name);
  element->LinkEndChild(new TiXmlText(text.CStr()));
  parent.LinkEndChild(element);
}

// Reads the capabilities from a hidden window's device; false when no
// graphics device can be had.
bool ProbeCaps(TDeviceCaps& caps) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return false;
  }
  bool found = false;
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window != nullptr) {
    // The current context is saved and made current again afterwards, so a caller's own GL context
    // stays current after the probe.
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    {
      // The inner scope destroys the device before its window is destroyed.
      TGlDevice device;
      if (device.Create(window)) {
        caps = device.Caps();
        found = true;
      }
    }
    if (previous != nullptr) {
      SDL_GL_MakeCurrent(previousWindow, previous);
    }
    SDL_DestroyWindow(window);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return found;
}

// The value after "key" up to the line end in a "key: value" or "key=value" file.
std::string FieldOf(const char* path, const char* key) {
  std::ifstream file(path);
  std::string line;
  const size_t keyLength = std::strlen(key);
  while (std::getline(file, line)) {
    // Matches key as a prefix at the start of a line; the first such line wins, and a missing file
    // or key gives an empty string.
    if (line.compare(0, keyLength, key) != 0) {
      continue;
    }
    size_t start = keyLength;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t' ||
                                   line[start] == ':' || line[start] == '=' || line[start] == '"')) {
      ++start;
    }
    // For "MemTotal:       16318000 kB" the spaces and colon are skipped, leaving "16318000 kB".
    std::string value = line.substr(start);
    while (!value.empty() && (value.back() == '"' || value.back() == ' ')) {
      value.pop_back();
    }
    return value;
  }
  return std::string();
}

unsigned long long KilobytesOf(const char* key) {
  // strtoull stops at the first non-digit, so "16318000 kB" gives 16318000; an empty field gives
  // 0.
  return std::strtoull(FieldOf("/proc/meminfo", key).c_str(), nullptr, 10);
}

// The diagnostics groups the report copies, in its order.
struct TDiagnosticsGroup {
  // Up to three nested element names below the root; unused steps are null, and names ends at its
  // first null.
  const char* path[3];
  const char* names[17];
};

constexpr TDiagnosticsGroup kDiagnosticsGroups[] = {
    {{"SystemInformation", nullptr, nullptr},
     {"MachineName", "OperatingSystem", "Language", "PageFile", "Processor", "Memory",
      "DirectXVersion", "Processor", nullptr}},
    {{"DisplayDevices", "DisplayDevice", nullptr},
     {"CardName", "Manufacturer", "ChipType", "DACType", "DeviceKey", "DisplayMemory",
      "CurrentMode", "MonitorMaxRes", "DriverVersion", "DriverDate", "DriverSize", "DDIVersion",
      "DeviceIdentifier", "VendorID", "DeviceID", "RevisionID", nullptr}},
    {{"DirectSound", "SoundDevices", "SoundDevice"},
     {"Description", "HardwareID", "DriverDate", "DriverSize", "DriverProvider", "PrimaryBuffers",
      nullptr}},
};

void CopyDiagnostics(TiXmlElement& specs) {
  TiXmlDocument diagnostics;
  if (!LoadXmlFile(diagnostics, "user:dxdiag.xml")) {
    return;
  }
  // A TiXmlHandle step on a missing element gives an empty handle instead of failing, so a group
  // whose path is absent is skipped by the null check below.
  TiXmlHandle root = TiXmlHandle(&diagnostics).FirstChildElement("DxDiag");
  for (const TDiagnosticsGroup& group : kDiagnosticsGroups) {
    TiXmlHandle parent = root;
    for (const char* step : group.path) {
      if (step != nullptr) {
        parent = parent.FirstChildElement(step);
      }
    }
    if (parent.ToElement() == nullptr) {
      continue;
    }
    for (const char* const* name = group.names; *name != nullptr; ++name) {
      TiXmlElement* source = parent.FirstChildElement(*name).ToElement();
      if (source == nullptr) {
        continue;
      }
      const TiXmlNode* child = source->FirstChild();
      // An element with no child, such as an empty one, is copied as "none".
      AddText(specs, *name, TString(child != nullptr ? child->Value() : "none"));
    }
  }
}

}  // namespace

TString GetDeviceSpecs(const TDeviceCaps* caps) {
  TiXmlDocument document;
  TiXmlElement* specs = new TiXmlElement("specs");
  document.LinkEndChild(specs);
  TDeviceCaps probed;
  // Probes only when no capabilities are given; a failed probe leaves caps null.
  if (caps == nullptr && ProbeCaps(probed)) {
    caps = &probed;
  }
  if (caps != nullptr) {
    AddText(*specs, "MaxTextureSize",
            TString::Format("%dx%d", caps->maxTextureWidth, caps->maxTextureHeight));
    AddText(*specs, "PixelShaderMask", TString::Format("%x", caps->pixelShaderVersion));
    AddText(*specs, "VertexShaderMask", TString::Format("%x", caps->vertexShaderVersion));
    AddText(*specs, "MaxSimultaneousTextures",
            TString::Format("%d", caps->maxSimultaneousTextures));
    AddText(*specs, "MaxPrimitiveCount", TString::Format("%d", caps->maxPrimitiveCount));
    // Capability words of a Direct3D device; OpenGL has none of them.
    for (const char* name : {"StretchRectFilterCaps", "TextureAddressCaps", "PrimitiveMiscCaps",
                             "RasterCaps", "DevCaps", "FVFCaps"}) {
      AddText(*specs, name, "0");
    }
  } else {
    // This element alone marks the lack of a graphics device; the diagnostics are still copied
    // after it.
    AddText(*specs, "NoDX9", "DirectX 9 lib not found or couldn't load");
  }
  CopyDiagnostics(*specs);
  return XmlDocumentToText(document);
}

bool WriteSystemDiagnostics(const TString& path, const TDeviceCaps* caps) {
  TDeviceCaps probed;
  if (caps == nullptr && ProbeCaps(probed)) {
    caps = &probed;
  }
  TiXmlDocument document;
  TiXmlElement* root = new TiXmlElement("DxDiag");
  document.LinkEndChild(root);
  TiXmlElement* system = new TiXmlElement("SystemInformation");
  root->LinkEndChild(system);

  char host[256] = {0};
  // The buffer is zeroed and one byte is held back, so host stays terminated even when the name is
  // cut short.
  gethostname(host, sizeof(host) - 1);
  AddText(*system, "MachineName", TString(host));
  utsname names;
  TString os(FieldOf("/etc/os-release", "PRETTY_NAME").c_str());
  if (uname(&names) == 0) {
    // With uname, the OS reads as the PRETTY_NAME value followed by sysname and release in
    // brackets; without it, the os-release name alone.
    os = TString::Format("%s (%s %s)", os.CStr(), names.sysname, names.release);
  }
  AddText(*system, "OperatingSystem", os);
  const char* language = std::getenv("LANG");
  AddText(*system, "Language", TString(language != nullptr ? language : "C"));
  const unsigned long long swapTotal = KilobytesOf("SwapTotal");
  const unsigned long long swapFree = KilobytesOf("SwapFree");
  // Values are in kilobytes: SwapTotal 2097152 and SwapFree 1048576 give "1024MB used, 1024MB
  // available".
  AddText(*system, "PageFile", TString::Format("%lluMB used, %lluMB available",
                                               (swapTotal - swapFree) / 1024, swapFree / 1024));
  AddText(*system, "Processor",
          TString::Format("%s, %ld CPUs", FieldOf("/proc/cpuinfo", "model name").c_str(),
                          sysconf(_SC_NPROCESSORS_ONLN)));
  AddText(*system, "Memory", TString::Format("%lluMB RAM", KilobytesOf("MemTotal") / 1024));
  if (caps != nullptr) {
    AddText(*system, "DirectXVersion", "OpenGL " + caps->version);
    TiXmlElement* displays = new TiXmlElement("DisplayDevices");
    root->LinkEndChild(displays);
    TiXmlElement* display = new TiXmlElement("DisplayDevice");
    displays->LinkEndChild(display);
    AddText(*display, "CardName", caps->renderer);
    AddText(*display, "Manufacturer", caps->vendor);
    AddText(*display, "ChipType", caps->renderer);
    SDL_DisplayMode mode;
    // CurrentMode is written only when the video subsystem is already initialised and display 0's
    // desktop mode can be read.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      AddText(*display, "CurrentMode",
              TString::Format("%d x %d (%d bit) (%dHz)", mode.w, mode.h,
                              SDL_BITSPERPIXEL(mode.format), mode.refresh_rate));
    }
    AddText(*display, "DriverVersion", caps->version);
  }
  return document.SaveFile(path.CStr());
}

}  // namespace RE50
