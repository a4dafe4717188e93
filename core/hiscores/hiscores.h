#pragma once
#include <cstdint>
#include <memory>

#include "core/base/engine_string.h"

namespace RE50 {

class THiscoreImpl;
struct THiscoreSubmission;

// The game's hiscore client: per player profile ("user") and game mode the
// local hiscore tables, the medals each user has earned and the accounts
// users chose to remember for the online service, all kept in the
// enciphered file "user:hiscore.dat". One instance per process, made by the
// game at start-up; main thread only.
//
// Every change (LogScore, AddMedal, DeleteUser) rewrites the file at once,
// so nothing is saved at destruction.
class TZtHiscores {
 public:
  // With fileEnabled false the file is read but never written.
  explicit TZtHiscores(bool fileEnabled);
  ~TZtHiscores();
  TZtHiscores(const TZtHiscores&) = delete;
  TZtHiscores& operator=(const TZtHiscores&) = delete;

  enum EOption : int32_t { kOptionLanguage = 0, kOptionUser = 1, kOptionGameMode = 2 };
  // Language (ignored once "settings.xml" fixed it), current user (which
  // also forgets the account of the last submission) or current game mode.
  void SetOption(int32_t kind, const TString& value);

  // Puts the score into the current game mode's table as the current user's
  // and saves. With onePerUser the user keeps only a best entry: a score
  // that is not strictly better changes nothing, a better one replaces the
  // old entry and keeps its identity.
  void LogScore(int32_t score, bool onePerUser, const TString& gameData);
  // kind 0: a medal of the whole game, earned once; kind 1: earned once per
  // game mode. Saves only when the medal is new.
  void AddMedal(const TString& medalName, int32_t kind, const TString& gameData);
  // Removes the user's entries from every table and the user's medals, and
  // saves; a remembered account stays.
  void DeleteUser(const TString& user);

  // Entries of the current game mode's local table (0 without one), or of
  // the online table.
  int32_t GetScoreTable(bool local) const;
  // False when the table is missing or the index outside it; fills every
  // output that is not null.
  bool GetScoreEntry(bool local, int32_t index, int32_t* rank, TString* name, bool* anonymous, int32_t* score,
                     TString* data) const;
  // Whether the entry has been accepted by the server (local tables; online
  // entries answer false). False when the table or the entry is missing.
  bool IsScoreEntrySubmitted(bool local, int32_t index) const;

  enum EUserScoreKind : int32_t { kBestUnsent = 0, kOnline = 1, kBestLocal = 2 };
  // The current user's score of the kind; false when there is none.
  bool GetUserScore(int32_t kind, int32_t* score, int32_t* rank, TString* data) const;

  int32_t CountMedals() const;
  int32_t CountUnsentMedals() const;
  // kind answers 0 for a medal of the whole game, else 1.
  bool GetMedal(int32_t index, TString* name, int32_t* kind, TString* gameMode, TString* data) const;

  // The current user's remembered account name, and in place of the
  // password a stand-in made once per run: the real password never leaves
  // this object (not to scripts, not to the log). A submission given the
  // stand-in sends the stored password. False when the user has no account.
  bool GetUserCredentials(TString* name, TString* password) const;

  // The online service: the server library when one is loaded, else form
  // posts to the server URL. One request at a time: starting one abandons
  // the one before. The screens poll PollResponse each frame until it
  // answers done or failed.

  // Whether a server is known: a loaded server library or a URL named in
  // "hiscoreserver.txt". Without one every request fails.
  bool HasServer() const;

  // The list of the server's tables (categories).
  void RequestCategoryInformation();
  int32_t GetCategoryCount() const;
  // The display name of a category; false without one at the index.
  bool GetCategoryName(int32_t index, TString* name) const;
  // The current game mode's scores in a category; an index outside the
  // categories asks for the server's default table.
  void RequestScores(int32_t categoryIndex);

  enum ESubmitFlags : int32_t { kSubmitScore = 1, kSubmitMedals = 2 };
  // Why a submission started nothing: a name with a letter the server is not
  // sent (FirstLetterNotSent), the stand-in password given for another
  // account, or no score (nor medals) to send.
  enum ESubmitRefusal : int32_t { kNotRefused = 0, kNameNotSent, kPasswordNotTheAccounts, kNothingToSend };
  // Submits the current user's best local score and/or medals under the
  // account; an empty password submits anonymously (no medals). remember
  // keeps the account for the user, else forgets it. The stand-in of
  // GetUserCredentials stands for the remembered password. False when
  // nothing was started; refusal, when given, then says why.
  bool SubmitForUser(const TString& accountName, const TString& password, bool remember, int32_t flags,
                     ESubmitRefusal* refusal = nullptr);
  // Names go to the server in ASCII: the first letter of the name that is
  // not (its code point), 0 when there is none.
  static uint32_t FirstLetterNotSent(const TString& name);
  bool SubmitScore(const char* accountName, const char* password, bool remember, bool withMedals);
  // medalList: <medal> elements as the client builds them.
  bool SubmitMedals(const char* medalList, const char* accountName, const char* password, bool remember);

  // Lets the running request go: its transfer stops, and its reply is never
  // read nor applied (a later poll answers failed).
  void AbandonRequest();

  enum EPollResult : int32_t { kPollDone = 0, kPollWaiting = 1, kPollFailed = 2 };
  // Done: the reply was accepted and applied (a submission's qualified
  // output says whether the score entered the server's table). Failed: the
  // message output holds the text to show.
  int32_t PollResponse(TString* message, bool* qualified);

  // Writes "user:hiscore.dat" when the file is enabled.
  void SaveFile();
  // Whether a save of the file failed during this run (a full disk): the
  // scores since then live only in memory.
  bool SaveFailed() const;
  // Reads "user:hiscore.dat" into the empty state (at construction).
  void LoadFile();

 private:
  // Starts a medals submission; with capture the current user's medals are
  // the ones its reply marks.
  bool StartMedals(const char* medalList, const char* accountName, const char* password, bool remember,
                   bool capture);
  // The password to send: the remembered one for the stand-in; false when
  // the stand-in does not belong to the account.
  bool RealPassword(const char* accountName, const char* password, TString& real) const;
  // Keeps what the submission sent for its reply, and remembers or forgets
  // the account for the current user.
  void SubmissionSent(THiscoreSubmission submission, const char* accountName, const TString& password,
                      bool remember);

  std::unique_ptr<THiscoreImpl> m_impl;
};

}  // namespace RE50
