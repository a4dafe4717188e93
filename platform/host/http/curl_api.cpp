/*
 * Opens a shared library by name or path and looks up a fixed set of libcurl entry points into a
 * TCurlApi. The result is stored in api_ only when every lookup succeeded. On failure, reason gets
 * the loader's message or the first missing function, and false is returned. Once a load has
 * succeeded, later calls return true at once.
 */
#include "platform/host/http/curl_api.h"

#include <dlfcn.h>

namespace RE50 {
namespace {

// Takes one function; the first one missing is remembered for the reason.
template <typename TFunction>
void Take(void* library, const char* name, TFunction& function, const char*& missing) {
  function = reinterpret_cast<TFunction>(dlsym(library, name));
  // Only the first missing name is kept; later lookups still run.
  if (function == nullptr && missing == nullptr) {
    missing = name;
  }
}

}  // namespace

bool TCurlLibrary::Load(const std::string& nameOrPath, std::string& reason) {
  // A second call returns true without opening nameOrPath, even if it names another library.
  if (loaded_) {
    return true;
  }
  // RTLD_NOW resolves the library's symbols at open time, so a library that cannot be bound fails
  // here; RTLD_LOCAL keeps its symbols from serving later loads.
  void* library = dlopen(nameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    reason = error != nullptr ? error : nameOrPath + " could not be loaded";
    return false;
  }
  TCurlApi api;
  const char* missing = nullptr;
  // Each field is the function's name without its "curl_".
#define RE50_TAKE_CURL(field) Take(library, "curl_" #field, api.field, missing)
  RE50_TAKE_CURL(global_init);
  RE50_TAKE_CURL(global_cleanup);
  RE50_TAKE_CURL(easy_init);
  RE50_TAKE_CURL(easy_cleanup);
  RE50_TAKE_CURL(easy_setopt);
  RE50_TAKE_CURL(easy_getinfo);
  RE50_TAKE_CURL(multi_init);
  RE50_TAKE_CURL(multi_cleanup);
  RE50_TAKE_CURL(multi_add_handle);
  RE50_TAKE_CURL(multi_remove_handle);
  RE50_TAKE_CURL(multi_perform);
  RE50_TAKE_CURL(multi_info_read);
  RE50_TAKE_CURL(multi_poll);
  RE50_TAKE_CURL(slist_append);
  RE50_TAKE_CURL(slist_free_all);
  RE50_TAKE_CURL(url);
  RE50_TAKE_CURL(url_cleanup);
  RE50_TAKE_CURL(url_set);
  RE50_TAKE_CURL(url_get);
  RE50_TAKE_CURL(free);
#undef RE50_TAKE_CURL
  if (missing != nullptr) {
    reason = nameOrPath + " has no function " + missing + " (a libcurl older than 7.66, or not libcurl)";
    // The partly filled api is dropped; api_ and loaded_ stay as they were.
    dlclose(library);
    return false;
  }
  // The handle stays open, so the pointers taken from it stay valid.
  api_ = api;
  loaded_ = true;
  return true;
}

}  // namespace RE50
