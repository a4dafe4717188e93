/* The contract of a hiscore server library, "ztservlet_stub.so".
 *
 * A library placed in the program's folder serves the hiscore client's
 * requests in place of HTTP. It exports one C function,
 * RE50_HiscoreServerLibrary, which the client calls once after loading it,
 * with the contract version it speaks. The library answers a table of its
 * functions that stays valid until it is unloaded, or null when it does not
 * speak that version.
 *
 * All texts are NUL-terminated UTF-8 and sent in clear, the key text
 * included. Arguments are only valid during the call: a library copies what
 * it keeps. The text answered by HiscoreServer_GetContents needs to stay
 * valid until the next call into the library; the client copies it at once
 * and never frees it (null reads as empty). All calls come from one thread.
 *
 * HiscoreServer_SetServerInfo and HiscoreServer_LoadServerDefFile may be
 * null; a library lacking any other function, or answering another version,
 * is refused and the client uses HTTP.
 */
#ifndef RE50_HISCORE_SERVER_LIBRARY_H
#define RE50_HISCORE_SERVER_LIBRARY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RE50_HISCORE_SERVER_LIBRARY_VERSION 1u
#define RE50_HISCORE_SERVER_LIBRARY_EXPORT "RE50_HiscoreServerLibrary"

typedef struct RE50_HiscoreServerTable {
  /* RE50_HISCORE_SERVER_LIBRARY_VERSION */
  uint32_t version;
  /* sizeof(RE50_HiscoreServerTable) as the library was built */
  uint32_t size;

  /* Answers the handle that every other call takes. */
  int (*HiscoreServer_CreateLocalServer)(void);
  /* Optional. medalNames is null when medalCount is 0. */
  void (*HiscoreServer_SetServerInfo)(int server, const char* gameHandle, const char* keyText,
                                      const char* const* modeNames, int modeCount, const char* const* medalNames,
                                      int medalCount);
  /* Optional: called instead of SetServerInfo when the game names no handle. */
  void (*HiscoreServer_LoadServerDefFile)(int server);
  void (*HiscoreServer_RequestCategoryInformation)(int server, const char* gameHandle);
  /* categoryId and accountName may be null. */
  void (*HiscoreServer_RequestScores)(int server, const char* gameHandle, const char* gameMode,
                                      const char* categoryId, const char* accountName);
  /* medals: a list of <medal name=".." per=".."/> elements, or empty. */
  void (*HiscoreServer_SubmitScore)(int server, const char* gameHandle, const char* gameMode, const char* accountName,
                                    const char* password, const char* guid, const char* version, const char* data,
                                    int score, const char* keyText, const char* medals);
  /* medals: <medal> elements with a type attribute on per-mode medals. */
  void (*HiscoreServer_SubmitMedals)(int server, const char* gameHandle, const char* gameMode,
                                     const char* accountName, const char* password, const char* medals,
                                     const char* keyText);
  /* 0 waiting, 1 reply ready, anything else failed. */
  int (*HiscoreServer_GetStatus)(int server);
  /* The reply, an XML document with the root "hiscore". */
  const char* (*HiscoreServer_GetContents)(int server);
  void (*HiscoreServer_FreeLocalServer)(int server);
} RE50_HiscoreServerTable;

typedef const RE50_HiscoreServerTable* (*RE50_HiscoreServerLibraryFunction)(uint32_t hostVersion);

/* What the library exports (declared here so that a library's definition is
 * checked against it). */
const RE50_HiscoreServerTable* RE50_HiscoreServerLibrary(uint32_t hostVersion);

#ifdef __cplusplus
}
#endif

#endif /* RE50_HISCORE_SERVER_LIBRARY_H */
