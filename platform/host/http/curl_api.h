#pragma once
#include <curl/curl.h>

#include <string>

namespace RE50 {

// The libcurl functions our HTTP layer calls, taken from the shared library
// at run time. The program does not link libcurl: the library and the two
// dozen it brings (TLS, Kerberos, LDAP, SSH, ...) cost part of the start and
// about 4 MB resident, and most runs never ask a server anything.
struct TCurlApi {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_global_cleanup) global_cleanup = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_multi_poll) multi_poll = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  decltype(&curl_url) url = nullptr;
  decltype(&curl_url_cleanup) url_cleanup = nullptr;
  decltype(&curl_url_set) url_set = nullptr;
  decltype(&curl_url_get) url_get = nullptr;
  decltype(&curl_free) free = nullptr;
};

// The name the dynamic linker finds the system's libcurl by.
inline constexpr const char* kCurlLibraryName = "libcurl.so.4";

// One load of libcurl with every function of the table. A library once
// loaded stays loaded for the rest of the process: its TLS libraries
// register exit handlers and thread-local state that must not lose their
// code.
class TCurlLibrary {
 public:
  // Loads the library by the name or path and takes every function; false
  // with the reason (the dynamic linker's words, or the function missing)
  // when it cannot, and nothing stays loaded then.
  bool Load(const std::string& nameOrPath, std::string& reason);
  bool Loaded() const { return loaded_; }
  // Valid once Load succeeded.
  const TCurlApi& Api() const { return api_; }

 private:
  TCurlApi api_;
  bool loaded_ = false;
};

}  // namespace RE50
