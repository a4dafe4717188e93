/* A hiscore server library for the tests: it records every call, one line
 * each with tab-separated arguments ("(null)" for a null text), in the file
 * named by RE50_STUB_CALLS, and answers the status in RE50_STUB_STATUS
 * (default 1) and the contents of the file named by RE50_STUB_REPLY.
 *
 * Built in variants: STUB_VERSION answers another contract version,
 * STUB_WITHOUT_SUBMIT_MEDALS leaves out a required function,
 * STUB_WITHOUT_SETUP leaves out the two optional ones. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/hiscores/hiscore_server_library.h"

#ifndef STUB_VERSION
/* The table's version field is the host contract version unless a build variant defines
   STUB_VERSION to another value, so tests can see how the host treats a version it does not
   expect. */
#define STUB_VERSION RE50_HISCORE_SERVER_LIBRARY_VERSION
#endif

/* One buffer is shared by every GetContents call, and each call overwrites it, so a pointer
   returned earlier reads the newest reply. Replies longer than 65535 bytes are cut to fit the
   terminator. */
static char contents[1 << 16];

/* Some variants leave functions out of the table. */
#define STUB_FUNCTION static __attribute__((unused))

/* Nulls become "(null)", so each recorded line keeps one field per argument and tests can tell a
   null from an empty text. */
static const char* Text(const char* text) { return text != NULL ? text : "(null)"; }

/* The format attribute has the compiler check each Record call's arguments against its format
   string, as it does for printf. */
static void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));

static void Record(const char* format, ...) {
  /* When RE50_STUB_CALLS is unset, or its file can't be opened, the call goes unrecorded and the
     function still runs. */
  const char* path = getenv("RE50_STUB_CALLS");
  if (path == NULL) {
    return;
  }
  /* Append mode lets one log build up across all calls. Opening and closing on each call puts
     every line on disk before the test reads the file. */
  FILE* file = fopen(path, "a");
  if (file == NULL) {
    return;
  }
  va_list arguments;
  va_start(arguments, format);
  vfprintf(file, format, arguments);
  va_end(arguments);
  fputc('\n', file);
  fclose(file);
}

/* Writes names[0..count) joined by "|", with each null entry as "(null)" and a null array as just
   "(null)". For example {"a", NULL, "b"} with count 3 gives "a|(null)|b". */
static void Join(char* out, size_t size, const char* const* names, int count) {
  out[0] = '\0';
  if (names == NULL) {
    snprintf(out, size, "(null)");
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      /* Each append is limited to the room left before the terminator, so a long list is cut at
         size - 1 characters rather than overrunning out. */
      strncat(out, "|", size - strlen(out) - 1);
    }
    strncat(out, Text(names[i]), size - strlen(out) - 1);
  }
}

STUB_FUNCTION int CreateLocalServer(void) {
  Record("CreateLocalServer");
  /* The handle is fixed at 7, so later records show which handle the host passed back. */
  return 7;
}

STUB_FUNCTION void SetServerInfo(int server, const char* game, const char* key, const char* const* modes, int modeCount,
                          const char* const* medals, int medalCount) {
  char modeText[1024];
  char medalText[1024];
  /* Lists that don't fit 1024 bytes are cut in the record, while modeCount and medalCount are
     still written in full after them. */
  Join(modeText, sizeof(modeText), modes, modeCount);
  Join(medalText, sizeof(medalText), medals, medalCount);
  Record("SetServerInfo\t%d\t%s\t%s\t%s\t%d\t%s\t%d", server, Text(game), Text(key), modeText, modeCount, medalText,
         medalCount);
}

STUB_FUNCTION void LoadServerDefFile(int server) { Record("LoadServerDefFile\t%d", server); }

STUB_FUNCTION void RequestCategoryInformation(int server, const char* game) {
  Record("RequestCategoryInformation\t%d\t%s", server, Text(game));
}

STUB_FUNCTION void RequestScores(int server, const char* game, const char* mode, const char* category,
                          const char* account) {
  Record("RequestScores\t%d\t%s\t%s\t%s\t%s", server, Text(game), Text(mode), Text(category), Text(account));
}

STUB_FUNCTION void SubmitScore(int server, const char* game, const char* mode, const char* name, const char* password,
                        const char* guid, const char* version, const char* data, int score, const char* key,
                        const char* medals) {
  Record("SubmitScore\t%d\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%d\t%s\t%s", server, Text(game), Text(mode), Text(name),
         Text(password), Text(guid), Text(version), Text(data), score, Text(key), Text(medals));
}

STUB_FUNCTION void SubmitMedals(int server, const char* game, const char* mode, const char* name, const char* password,
                         const char* medals, const char* key) {
  Record("SubmitMedals\t%d\t%s\t%s\t%s\t%s\t%s\t%s", server, Text(game), Text(mode), Text(name), Text(password),
         Text(medals), Text(key));
}

/* Status reads are not recorded. A value atoi can't parse gives 0. */
STUB_FUNCTION int GetStatus(int server) {
  (void)server;
  const char* status = getenv("RE50_STUB_STATUS");
  return status != NULL ? atoi(status) : 1;
}

/* Reads are not recorded. The result is null when RE50_STUB_REPLY is unset or its file can't be
   opened. A reply holding a zero byte ends there for any reader of the text. */
STUB_FUNCTION const char* GetContents(int server) {
  (void)server;
  const char* path = getenv("RE50_STUB_REPLY");
  FILE* file = path != NULL ? fopen(path, "rb") : NULL;
  if (file == NULL) {
    return NULL;
  }
  const size_t length = fread(contents, 1, sizeof(contents) - 1, file);
  contents[length] = '\0';
  fclose(file);
  return contents;
}

STUB_FUNCTION void FreeLocalServer(int server) { Record("FreeLocalServer\t%d", server); }

/* Entries are positional and must follow RE50_HiscoreServerTable's field order: the version, the
   table's own size, then the function pointers. Build variants put NULL in the setup pair or the
   medal slot. */
static const RE50_HiscoreServerTable table = {
    STUB_VERSION,
    sizeof(RE50_HiscoreServerTable),
    CreateLocalServer,
#ifdef STUB_WITHOUT_SETUP
    NULL,
    NULL,
#else
    SetServerInfo,
    LoadServerDefFile,
#endif
    RequestCategoryInformation,
    RequestScores,
    SubmitScore,
#ifdef STUB_WITHOUT_SUBMIT_MEDALS
    NULL,
#else
    SubmitMedals,
#endif
    GetStatus,
    GetContents,
    FreeLocalServer,
};

/* Default visibility exports the entry point so the host can look it up by name. The host's
   version is ignored and the same table is returned every time. */
__attribute__((visibility("default"))) const RE50_HiscoreServerTable* RE50_HiscoreServerLibrary(uint32_t hostVersion) {
  (void)hostVersion;
  return &table;
}
