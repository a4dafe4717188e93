/*
 * Drives the hiscore client against a local test server that logs each request's form fields and
 * document, and answers with queued bodies, HTTP statuses, or bodies cut short of their announced
 * length. Each test makes a client with Make, starts a request, and then polls it as a screen
 * would, once a frame, until it ends. It then checks the result, the text shown, the log, and what
 * the client stored or marked as sent. The server fixture names the server through a file in the
 * user folder and sets the game handle and program folder in the config. The library fixture
 * installs a stub servlet library in the program folder; it checks which calls reach that library,
 * and when the client refuses it and falls back to HTTP.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/cipher/cipher.h"
#include "core/files/name_map.h"
#include "core/hiscores/hiscore_impl.h"
#include "core/hiscores/hiscores.h"
#include "core/log/log.h"
#include "core/settings/settings.h"
#include "platform/host/http/http_library.h"
#include "tests/hiscores/hiscores_fixture.h"
#include "tests/support/hiscore_test_server.h"

namespace RE50 {
namespace {

namespace fs = std::filesystem;

// The text shown when no request could be sent, or when a library reported failure.
constexpr const char* kUnableToConnect = "Unable to connect to server. Please try again later.";
// The text shown when an answer came but was refused as a whole.
constexpr const char* kUnreadable = "The server's answer could not be read. Please try again later.";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct TPoll {
  // Holds the last value PollResponse returned; -1 only until the first poll, which always runs.
  int32_t result = -1;
  std::string message;
  bool qualified = false;
};

// Polls as the screens do, once a frame, until the request ends.
TPoll Poll(TZtHiscores& hiscores) {
  TPoll poll;
  TString message;
  // The deadline bounds a hung request, so the test fails rather than hangs. On a timeout, the
  // result stays kPollWaiting.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do {
    poll.result = hiscores.PollResponse(&message, &poll.qualified);
    if (poll.result != TZtHiscores::kPollWaiting) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < deadline);
  // The message is copied whatever the result, so a success can be checked for an empty text too.
  poll.message = message.CStr();
  return poll;
}

class HiscoreServerTest : public HiscoresFixture {
 protected:
  void SetUp() override {
    HiscoresFixture::SetUp();
    fs::create_directories(ProgramFolder());
    fs::create_directories(root_ / "server");
    SetConfig("ztgamehandle", "Vx.M");
    SetConfig("programdir", (ProgramFolder().string() + "/").c_str());
    // Keeps any proxy in the environment out of the requests to 127.0.0.1.
    setenv("no_proxy", "127.0.0.1", 1);
    OpenHttpLibrary();
  }
  void TearDown() override {
    CloseHttpLibrary();
    server_.Stop();
    // Restores the default HTTP limits, which the HTTPS test replaces with a certificate file.
    SetHttpLimitsForTests(THttpLimits());
    // Clears the variables the library fixture sets, so no later test sees a stub's settings.
    for (const char* name : {"RE50_STUB_CALLS", "RE50_STUB_STATUS", "RE50_STUB_REPLY"}) {
      unsetenv(name);
    }
    HiscoresFixture::TearDown();
  }

  fs::path ProgramFolder() const { return root_ / "prog"; }

  // The test server, named by a line-fed "hiscoreserver.txt" in the user
  // folder.
  void StartServer(const std::string& certificate = "", const std::string& key = "") {
    // The server is given the normalized form of the fixture's key, and a certificate and key only
    // for HTTPS.
    ASSERT_TRUE(server_.Start((root_ / "server").string(), TCipher::NormalizeKey(kKey).CStr(), certificate, key));
    // The URL is written with a trailing newline, as a file edited by hand would end.
    WriteBytes(UserFolder() / "hiscoreserver.txt", server_.Url() + "\n");
  }

  // The last request the server logged, with no errors of form or document.
  THiscoreRequest LastRequest() {
    const std::vector<THiscoreRequest> requests = server_.Requests();
    // With no request logged, a failure is recorded and an empty request is returned, so the
    // checks after it fail rather than crash.
    if (requests.empty()) {
      ADD_FAILURE() << "no request reached the server";
      return THiscoreRequest();
    }
    EXPECT_TRUE(requests.back().List("errors").empty()) << ::testing::PrintToString(requests.back().List("errors"));
    return requests.back();
  }

  THiscoreTestServer server_;
};

TEST_F(HiscoreServerTest, TablesThenScoresOfACategory) {
  StartServer();
  auto hiscores = Make();
  // A logged score of 640 lets the client pick out the player's own row in the scores reply.
  hiscores->LogScore(640, true, "");
  server_.Queue(R"(<hiscore><tables><table table="t-all" name="All time"/><table table="t-week" name="This week"/>)"
                R"(</tables></hiscore>)");
  hiscores->RequestCategoryInformation();
  EXPECT_EQ(Poll(*hiscores).result, TZtHiscores::kPollDone);
  THiscoreRequest tables = LastRequest();
  // The tables request carries exactly these four fields, in this order.
  EXPECT_EQ(tables.List("fields"), (std::vector<std::string>{"lang", "ver", "action", "game"}));
  EXPECT_EQ(tables.Text("field.lang"), "en");
  EXPECT_EQ(tables.Text("field.ver"), "1.0");
  EXPECT_EQ(tables.Text("field.game"), "Vx.M");
  ASSERT_EQ(hiscores->GetCategoryCount(), 2);
  TString name;
  EXPECT_TRUE(hiscores->GetCategoryName(1, &name));
  EXPECT_STREQ(name.CStr(), "This week");
  // Index 2 is past the two categories.
  EXPECT_FALSE(hiscores->GetCategoryName(2, &name));
  // A null name pointer makes the call return false, even for a valid index.
  EXPECT_FALSE(hiscores->GetCategoryName(0, nullptr));

  // The fourth entry is the player's own; a later "account" does not count.
  server_.Queue(R"(<hiscore><scores>)"
                R"(<score name="zed" score="990" rank="1" guid="g1" anonymous="true"/>)"
                R"(<score name="amy" score="800" rank="2" guid="g2" data="d" ver="1.1"/>)"
                R"(<score name="bo" score="800" rank="2" guid="g3" account="false"/>)"
                R"(<score name="ann" score="640" rank="4" guid="g4" account="true" data="mine"/>)"
                R"(<score name="cy" score="10" rank="5" guid="g5" account="true"/>)"
                R"(</scores></hiscore>)");
  hiscores->RequestScores(1);
  EXPECT_EQ(Poll(*hiscores).result, TZtHiscores::kPollDone);
  THiscoreRequest scores = LastRequest();
  EXPECT_EQ(scores.List("fields"),
            (std::vector<std::string>{"lang", "ver", "action", "game", "type", "table", "numScores"}));
  EXPECT_EQ(scores.Text("field.action"), "get");
  EXPECT_EQ(scores.Text("field.type"), "classic");
  // Category index 1 is sent as the id of the second table read, "t-week".
  EXPECT_EQ(scores.Text("field.table"), "t-week");
  EXPECT_EQ(scores.Text("field.numScores"), "500");

  ASSERT_EQ(hiscores->GetScoreTable(false), 5);
  int32_t rank = 0;
  bool anonymous = false;
  // The anonymous flag is read from each row's attribute, and is false when the attribute is
  // absent.
  EXPECT_TRUE(hiscores->GetScoreEntry(false, 0, &rank, &name, &anonymous, nullptr, nullptr));
  EXPECT_TRUE(anonymous);
  EXPECT_TRUE(hiscores->GetScoreEntry(false, 1, &rank, &name, &anonymous, nullptr, nullptr));
  EXPECT_FALSE(anonymous);
  EXPECT_EQ(rank, 2);
  int32_t score = 0;
  TString data;
  // The online score is the first row marked account="true", with its rank and data.
  EXPECT_TRUE(hiscores->GetUserScore(TZtHiscores::kOnline, &score, &rank, &data));
  EXPECT_EQ(score, 640);
  EXPECT_EQ(rank, 4);
  EXPECT_STREQ(data.CStr(), "mine");
}

TEST_F(HiscoreServerTest, ScoresWithoutAValidCategorySendNoTable) {
  StartServer();
  auto hiscores = Make();
  // No tables reply yet: index 0 is not a category either.
  for (int32_t index : {0, -1}) {
    // Index 0 before any tables reply, and index −1, both send no table field.
    server_.Queue("<hiscore><scores/></hiscore>");
    hiscores->RequestScores(index);
    EXPECT_EQ(Poll(*hiscores).result, TZtHiscores::kPollDone);
    EXPECT_FALSE(LastRequest().Has("field.table")) << index;
  }
  // A scores reply without scores, and a server missing the game mode.
  server_.Queue("<hiscore><nothing/></hiscore>");
  hiscores->RequestScores(-1);
  TPoll poll = Poll(*hiscores);
  EXPECT_EQ(poll.result, TZtHiscores::kPollFailed);
  EXPECT_EQ(poll.message, "Score request failed because no category information has been received yet");
  EXPECT_TRUE(Contains(Log(), "HiScores parsed incorrectly"));

  // A protocol error naming the missing type parameter is shown as an invalid game mode.
  server_.Queue("<hiscore><protocolError>Missing required parameter: type</protocolError></hiscore>");
  hiscores->RequestScores(-1);
  poll = Poll(*hiscores);
  EXPECT_EQ(poll.result, TZtHiscores::kPollFailed);
  EXPECT_EQ(poll.message, "Score request failed because game mode is not valid");
}

// A scores reply of the given rows, each padded with a data value of the
// given length.
std::string ScoresReplyOfRows(int rows, size_t dataLength) {
  // Each row is about 1,060 bytes with 1000 bytes of data. So 500 rows come to about 530 KB, under
  // the 1 MiB limit, and 1100 rows to about 1.17 MB, over it.
  std::string reply = "<hiscore><scores>";
  for (int row = 0; row < rows; ++row) {
    reply += "<score name=\"p" + std::to_string(row) + "\" score=\"" + std::to_string(100000 - row) + "\" rank=\"" +
             std::to_string(row + 1) + "\" guid=\"g" + std::to_string(row) + "\" data=\"" +
             std::string(dataLength, 'd') + "\"/>";
  }
  return reply + "</scores></hiscore>";
}

// The longest reply the protocol knows, 500 rows of scores, is read; a reply
// larger than it can need is not even received, and one with many
// attributes on an element (which the parser reads in time growing with
// their square) is not parsed. Each refusal is logged and ends the request
// at the next poll.
TEST_F(HiscoreServerTest, RepliesTheProtocolCannotNeedAreRefused) {
  StartServer();
  std::string manyAttributes = "<hiscore><scores><score";
  // 80,000 attributes on one element, far past the limit of 32.
  for (int i = 0; i < 80000; ++i) {
    manyAttributes += " a" + std::to_string(i) + "=\"\"";
  }
  manyAttributes += "/></scores></hiscore>";
  // The score element that follows has its three named attributes plus 40 more, 43 in all.
  std::string quotedAttributes = "<hiscore><scores><\" > <score name=\"amy\" score=\"5\" rank=\"1\"";
  for (int i = 0; i < 40; ++i) {
    quotedAttributes += " a" + std::to_string(i) + "=1";
  }
  quotedAttributes += "/> \"></scores></hiscore>";
  struct Case {
    const char* label;
    std::string reply;
    int32_t result;
    int32_t rows;
    const char* logged;
  };
  const Case cases[] = {
      {"500 rows with long data values", ScoresReplyOfRows(500, 1000), TZtHiscores::kPollDone, 500, nullptr},
      {"a reply of more than 1 MiB", ScoresReplyOfRows(1100, 1000), TZtHiscores::kPollFailed, 0,
       "ERROR: the server's reply is larger than 1048576 bytes; the request failed"},
      {"80,000 attributes on one element", manyAttributes, TZtHiscores::kPollFailed, 0,
       "HiScore reply refused: an element of more than 32 attributes"},
      // The parser ends "<\"" at the first ">": the quote hides nothing.
      {"40 attributes behind a quoted pseudo-element", quotedAttributes, TZtHiscores::kPollFailed, 0,
       "HiScore reply refused: an element of more than 32 attributes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new client for each case, so rows read in an earlier case do not make a refused one look
    // filled.
    auto hiscores = Make();
    server_.Queue(c.reply);
    hiscores->RequestScores(-1);
    EXPECT_EQ(Poll(*hiscores).result, c.result);
    EXPECT_EQ(hiscores->GetScoreTable(false), c.rows);
    if (c.logged != nullptr) {
      EXPECT_TRUE(Contains(Log(), c.logged)) << Log();
    }
  }
}

// A ">" or "<" inside a quoted value is text, not nesting: one player named
// "=>Bob" must not cost the whole online table.
TEST_F(HiscoreServerTest, AngleBracketsInValuesAreText) {
  StartServer();
  auto hiscores = Make();
  // The parser must keep ">" and "<" inside quoted values as text, and decode "&lt;" to "<", in
  // double- or single-quoted values alike.
  server_.Queue(R"(<hiscore><scores>)"
                R"(<score name="=>Bob" score="900" rank="1" guid="g1" note="a>b&lt;c"/>)"
                R"(<score name="&lt;Amy>" score="800" rank="2" guid="g2" data='x>"y'/>)"
                R"(</scores></hiscore>)");
  hiscores->RequestScores(-1);
  EXPECT_EQ(Poll(*hiscores).result, TZtHiscores::kPollDone);
  ASSERT_EQ(hiscores->GetScoreTable(false), 2);
  TString name;
  int32_t rank = 0;
  EXPECT_TRUE(hiscores->GetScoreEntry(false, 0, &rank, &name, nullptr, nullptr, nullptr));
  EXPECT_STREQ(name.CStr(), "=>Bob");
  EXPECT_TRUE(hiscores->GetScoreEntry(false, 1, &rank, &name, nullptr, nullptr, nullptr));
  EXPECT_STREQ(name.CStr(), "<Amy>");
  // No nesting-depth refusal is logged for the brackets inside values.
  EXPECT_FALSE(Contains(Log(), "deep"));
}

// What each reply that is not accepted shows, for every kind of request: a
// server's refusal says so, with its text (in one bounded line, whatever the
// settings), never that the server could not be reached.
TEST_F(HiscoreServerTest, RejectedRepliesShowTheirText) {
  StartServer();
  auto hiscores = Make();
  // The logged score gives each submission something to send.
  hiscores->LogScore(300, true, "");
  const std::string longReason = "Too many requests from this address " + std::string(300, 'x');
  const std::string longReply = "<hiscore><protocolError>" + longReason + "</protocolError></hiscore>";
  // A reason longer than 120 characters is cut there, and an ellipsis is added.
  const std::string longShown = "The server refused the request: " + longReason.substr(0, 120) + "\u2026";
  // Scores requests follow a tables reply, as on the screen.
  const std::vector<std::function<void(const char*)>> requests = {
      [&](const char* reply) {
        server_.Queue(reply);
        hiscores->RequestCategoryInformation();
      },
      [&](const char* reply) {
        // A scores request first takes a tables reply from the server's default answer, and only
        // then queues the reply under test.
        hiscores->RequestCategoryInformation();
        Poll(*hiscores);
        server_.Queue(reply);
        hiscores->RequestScores(-1);
      },
      [&](const char* reply) {
        server_.Queue(reply);
        EXPECT_TRUE(hiscores->SubmitForUser("annie", "pw", false, TZtHiscores::kSubmitScore));
      },
  };
  struct TCase {
    const char* reply;
    const char* verbose;
    const char* shown;
    const char* logged;
  };
  // Runs of whitespace become one space and the ends are trimmed. The escape byte, the character
  // reference &#7;, and the right-to-left mark are dropped, which leaves "Account locked [31m
  // now". An empty or blank refusal shows a sentence of its own.
  const TCase cases[] = {
      {"<hiscore><message>Down for repairs</message></hiscore>", "0", "Down for repairs",
       "HiScore User Message: Down for repairs"},
      {"<hiscore><protocolError>bad form</protocolError></hiscore>", "1", "The server refused the request: bad form",
       "HiScore Protocol Error: bad form"},
      {"<hiscore><protocolError>bad form</protocolError></hiscore>", "0", "The server refused the request: bad form",
       "HiScore Protocol Error: bad form"},
      {"<hiscore><protocolError/></hiscore>", "0", "The server refused the request.", "HiScore Protocol Error: "},
      {"<hiscore><protocolError>\n  Account\tlocked\x1b[31m&#7;\xe2\x80\xae now\r\n</protocolError></hiscore>", "0",
       "The server refused the request: Account locked [31m now", "HiScore Protocol Error: Account locked [31m now"},
      {"<hiscore><message>  </message></hiscore>", "0", "The server refused the request.", "HiScore User Message: "},
      {longReply.c_str(), "0", longShown.c_str(), "HiScore Protocol Error: Too many requests"},
      // An answer that cannot be read is not a failure to connect.
      {"Internal error, not XML", "0", kUnreadable, "HiScore XML parsing error!"},
      {"<other><score/></other>", "0", kUnreadable, "HiScore XML parsing error!"},
  };
  for (const TCase& test : cases) {
    for (size_t kind = 0; kind < requests.size(); ++kind) {
      // The verbose setting alternates across cases, and the text shown is the same either way.
      SetConfig("hiscoreverbose", test.verbose);
      requests[kind](test.reply);
      const TPoll poll = Poll(*hiscores);
      EXPECT_EQ(poll.result, TZtHiscores::kPollFailed) << test.reply << " kind " << kind;
      EXPECT_EQ(poll.message, test.shown) << test.reply << " kind " << kind;
      EXPECT_TRUE(Contains(Log(), test.logged)) << test.logged;
    }
  }
  int32_t score = 0;
  // No refused or unreadable reply marked the score as sent.
  EXPECT_TRUE(hiscores->GetUserScore(TZtHiscores::kBestUnsent, &score, nullptr, nullptr)) << "nothing was marked";
}

// A server that answers with an HTTP error status answered: the player reads
// that status, with the message of a hiscore reply in the body (cleaned and
// cut as a refusal's), for every kind of request; never that it could not
// be reached. (The game's own failure text, when set, still stands: see the
// engine test of the settings file.)
TEST_F(HiscoreServerTest, ErrorStatusesSayTheServerAnswered) {
  StartServer();
  auto hiscores = Make();
  hiscores->LogScore(300, true, "");
  const std::string longReason = "Too many requests from this address " + std::string(300, 'x');
  // The same 120-character cut and ellipsis as a refusal, now after the status.
  const std::string longShown =
      "The server answered with an error (HTTP 429): " + longReason.substr(0, 120) + "\u2026";
  const std::vector<std::function<void(const std::string&, int)>> requests = {
      [&](const std::string& reply, int status) {
        server_.Queue(reply, status);
        hiscores->RequestCategoryInformation();
      },
      [&](const std::string& reply, int status) {
        hiscores->RequestCategoryInformation();
        Poll(*hiscores);
        server_.Queue(reply, status);
        hiscores->RequestScores(-1);
      },
      [&](const std::string& reply, int status) {
        server_.Queue(reply, status);
        EXPECT_TRUE(hiscores->SubmitForUser("annie", "pw", false, TZtHiscores::kSubmitScore));
      },
  };
  struct TCase {
    int status;
    std::string reply;
    std::string shown;
  };
  // The message of a hiscore body follows the status, cleaned as a refusal's is. A body that is
  // not a hiscore reply, an empty one, or a blank message shows the status alone.
  const TCase cases[] = {
      {503, "<hiscore><message>Down for\n\trepairs</message></hiscore>",
       "The server answered with an error (HTTP 503): Down for repairs"},
      {500, "<hiscore><protocolError>bad \x1b[31mform\xe2\x80\xae</protocolError></hiscore>",
       "The server answered with an error (HTTP 500): bad [31mform"},
      {429, "<hiscore><protocolError>" + longReason + "</protocolError></hiscore>", longShown},
      {404, "<html>no such page</html>", "The server answered with an error (HTTP 404). Please try again later."},
      {502, "", "The server answered with an error (HTTP 502). Please try again later."},
      {503, "<hiscore><message> </message></hiscore>",
       "The server answered with an error (HTTP 503). Please try again later."},
      // A body longer than the client keeps of an error reply: the status
      // alone.
      {503, "<hiscore><message>" + std::string(20000, 'y') + "</message></hiscore>",
       "The server answered with an error (HTTP 503). Please try again later."},
  };
  for (const TCase& test : cases) {
    for (size_t kind = 0; kind < requests.size(); ++kind) {
      requests[kind](test.reply, test.status);
      const TPoll poll = Poll(*hiscores);
      EXPECT_EQ(poll.result, TZtHiscores::kPollFailed) << test.reply << " kind " << kind;
      EXPECT_EQ(poll.message, test.shown) << test.status << " kind " << kind;
    }
  }
  // The log names the status and the message of the server's answer.
  EXPECT_TRUE(Contains(Log(), "HiScore: the server answered HTTP status 503: Down for repairs")) << Log();
  int32_t score = 0;
  EXPECT_TRUE(hiscores->GetUserScore(TZtHiscores::kBestUnsent, &score, nullptr, nullptr)) << "nothing was marked";

}

// An error reply whose body comes short of its stated length is the server's
// answer all the same, whether the server then closes the connection or
// holds it open (for far less than the request's minute): the player reads
// the status, with the server's words only when what came reads as a whole
// reply, for every kind of request.
TEST_F(HiscoreServerTest, AnErrorReplyCutShortSaysTheServerAnswered) {
  StartServer();
  auto hiscores = Make();
  hiscores->LogScore(300, true, "");
  // A minute's timeout means that waiting for it to end a held connection would run well past the
  // 15-second check below.
  SetConfig("httptimeout", "60");
  const std::vector<std::function<void(const std::function<void()>&)>> requests = {
      [&](const std::function<void()>& queue) {
        queue();
        hiscores->RequestCategoryInformation();
      },
      [&](const std::function<void()>& queue) {
        hiscores->RequestCategoryInformation();
        Poll(*hiscores);
        queue();
        hiscores->RequestScores(-1);
      },
      [&](const std::function<void()>& queue) {
        queue();
        EXPECT_TRUE(hiscores->SubmitForUser("annie", "pw", false, TZtHiscores::kSubmitScore));
      },
  };
  const std::string whole = "<hiscore><message>Down for repairs</message></hiscore>";
  struct TCase {
    std::string reply;
    bool holdOpen;
    std::string shown;
  };
  const TCase cases[] = {
      {whole, false, "The server answered with an error (HTTP 503): Down for repairs"},
      {whole, true, "The server answered with an error (HTTP 503): Down for repairs"},
      // Words cut off could say something else: the status alone.
      {"<hiscore><message>Down for rep", false,
       "The server answered with an error (HTTP 503). Please try again later."},
  };
  for (const TCase& test : cases) {
    for (size_t kind = 0; kind < requests.size(); ++kind) {
      const auto started = std::chrono::steady_clock::now();
      requests[kind]([&] {
        // The response announces a 200-byte body but sends only the reply, which is shorter. The
        // server then closes the connection or holds it open.
        server_.QueueCut(test.reply, 503, 200,
                         test.holdOpen ? THiscoreTestServer::ECutEnd::kHeld : THiscoreTestServer::ECutEnd::kClosed);
      });
      const TPoll poll = Poll(*hiscores);
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15)) << test.reply << " kind " << kind;
      EXPECT_EQ(poll.result, TZtHiscores::kPollFailed) << test.reply << " kind " << kind;
      EXPECT_EQ(poll.message, test.shown) << test.reply << " held " << test.holdOpen << " kind " << kind;
    }
  }
  // Resets the timeout so later requests use the default.
  SetConfig("httptimeout", "");
  int32_t score = 0;
  EXPECT_TRUE(hiscores->GetUserScore(TZtHiscores::kBestUnsent, &score, nullptr, nullptr)) << "nothing was marked";
}

// A reply is read whole or not at all. One the parser stops in after a part
// that would read as an answer (a repeated attribute, an end tag of another
// name, a text cut short), and a whole answer whose body came short of the
// length it announced, say that the server's answer could not be read, with
// a log line, for every kind of request: nothing of them is taken, and the
// score stays unsent.
TEST_F(HiscoreServerTest, DamagedOrCutShortRepliesAreNotReadAtAll) {
  StartServer();
  auto hiscores = Make();
  hiscores->LogScore(300, true, "");
  struct TKind {
    const char* name;
    // What a reply to it that is accepted begins with.
    std::string head;
    std::function<void()> request;
  };
  const TKind kinds[] = {
      {"tables", R"(<hiscore><tables><table table="t1" name="All time"/></tables>)",
       [&] { hiscores->RequestCategoryInformation(); }},
      {"scores", R"(<hiscore><scores><score name="amy" score="5" rank="3" guid="g1"/></scores>)",
       [&] { hiscores->RequestScores(-1); }},
      {"submission", R"(<hiscore><score rank="3"/>)",
       [&] { EXPECT_TRUE(hiscores->SubmitForUser("annie", "pw", false, TZtHiscores::kSubmitScore)); }},
  };
  using ECutEnd = THiscoreTestServer::ECutEnd;
  struct TCase {
    const char* what;
    const char* after;  // what follows the head
    // The reply's body comes short of this length, then the connection ends
    // as given; 0: the reply comes whole.
    size_t announced;
    ECutEnd end;
    const char* logged;
  };
  const TCase cases[] = {
      {"a repeated attribute", R"(<note a="1" a="2"/></hiscore>)", 0, ECutEnd::kClosed,
       "HiScore reply refused: it is not well formed"},
      {"an end tag of another name", "</other>", 0, ECutEnd::kClosed, "HiScore reply refused: it is not well formed"},
      {"the text cut short", "", 0, ECutEnd::kClosed, "HiScore reply refused: it is not well formed"},
      {"the text cut short inside a tag", "<message>Thanks for pla", 0, ECutEnd::kClosed,
       "HiScore reply refused: it is not well formed"},
      {"a whole reply of a body cut short, closed", "</hiscore>", 300, ECutEnd::kClosed,
       "HiScore: the server's reply could not be taken whole; nothing of it is read"},
      {"a whole reply of a body cut short, reset", "</hiscore>", 300, ECutEnd::kReset,
       "HiScore: the server's reply could not be taken whole; nothing of it is read"},
  };
  for (const TCase& c : cases) {
    for (const TKind& kind : kinds) {
      SCOPED_TRACE(std::string(c.what) + ", " + kind.name);
      // The accepted head of each kind, followed by what damages it.
      const std::string reply = kind.head + c.after;
      if (c.announced == 0) {
        server_.Queue(reply);
      } else {
        // The reply is sent under a length of 300 that it never reaches, and the connection then
        // closes or is reset.
        server_.QueueCut(reply, 200, c.announced, c.end);
      }
      // The log size is taken before the request, so only this request's lines are searched.
      const size_t logged = Log().size();
      kind.request();
      const TPoll poll = Poll(*hiscores);
      EXPECT_EQ(poll.result, TZtHiscores::kPollFailed);
      EXPECT_EQ(poll.message, kUnreadable);
      EXPECT_FALSE(poll.qualified);
      EXPECT_TRUE(Contains(Log().substr(logged), c.logged)) << Log().substr(logged);
      // Nothing of a refused reply is stored: no categories, no rows, and the logged score still
      // unsent.
      EXPECT_EQ(hiscores->GetCategoryCount(), 0);
      EXPECT_EQ(hiscores->GetScoreTable(false), 0);
      EXPECT_TRUE(hiscores->GetUserScore(TZtHiscores::kBestUnsent, nullptr, nullptr, nullptr)) << "marked as sent";
    }
  }
  // The submission's head is 26 bytes and "</hiscore>" adds 10, giving the 36 of 300 bytes that
  // the log reports.
  EXPECT_TRUE(Contains(Log(), "HTTP: the server's reply came with 36 of the 300 bytes it announced; the request failed"))
      << Log();
}

TEST_F(HiscoreServerTest, AScoreWithMedalsQualifies) {
  StartServer();
  auto hiscores = Make();
  hiscores->LogScore(500, true, "");
  // The better score, 700, is the one sent, with its own data.
  hiscores->LogScore(700, true, "lvl=3");
  // A name holding double quotes goes in a single-quoted attribute, with its quotes and angle
  // brackets escaped.
  hiscores->AddMedal("Gold \"star\" <1>", 0, "");
  hiscores->AddMedal("Speed", 1, "fast");
  ASSERT_TRUE(hiscores->SubmitForUser("annie", "s3cret&pw", true, TZtHiscores::kSubmitScore | TZtHiscores::kSubmitMedals));
  const TPoll poll = Poll(*hiscores);
  EXPECT_EQ(poll.result, TZtHiscores::kPollDone);
  EXPECT_TRUE(poll.qualified);

  const THiscoreRequest request = LastRequest();
  EXPECT_EQ(request.List("fields"), (std::vector<std::string>{"lang", "ver", "game", "action", "score"}));
  EXPECT_EQ(request.Text("field.action"), "submit");
  const std::string document = request.Text("document");
  EXPECT_EQ(document.rfind("<?xml version=\"1.0\"?>\n<score guid=\"", 0), 0u) << document;
  // The "&" in the password is escaped as "&amp;" in the document.
  const size_t guid = document.find("\" name=\"annie\" password=\"s3cret&amp;pw\" type=\"classic\" game=\"Vx.M\" "
                                    "score=\"700\" data=\"lvl=3\" ver=\"1.0\">");
  EXPECT_NE(guid, std::string::npos) << document;
  // Well formed (the server parsed it), whatever the name holds.
  EXPECT_TRUE(Contains(document, "<medal name='Gold &quot;star&quot; &lt;1&gt;' per=\"game\" />")) << document;
  EXPECT_TRUE(Contains(document, "<medal name=\"Speed\" per=\"type\" />")) << document;
  EXPECT_FALSE(Contains(Log(), "s3cret")) << "the password reaches no log";

  int32_t score = 0;
  // A successful reply marks the sent score and the medals as sent.
  EXPECT_FALSE(hiscores->GetUserScore(TZtHiscores::kBestUnsent, &score, nullptr, nullptr));
  EXPECT_EQ(hiscores->CountUnsentMedals(), 0);
  // The account is remembered, its password shown only as the stand-in.
  TString account;
  TString password;
  ASSERT_TRUE(hiscores->GetUserCredentials(&account, &password));
  EXPECT_STREQ(account.CStr(), "annie");
  // The password returned is not the one stored.
  EXPECT_STRNE(password.CStr(), "s3cret&pw");

  // A scores request names the account of the submission.
  hiscores->RequestScores(-1);
  Poll(*hiscores);
  EXPECT_EQ(LastRequest().Text("field.username"), "annie");

  // The stand-in sends the stored password; with another account it
  // sends nothing.
  hiscores->LogScore(900, true, "");
  // Giving back the value returned for the password sends the stored password in its place.
  ASSERT_TRUE(hiscores->SubmitForUser(account, password, true, TZtHiscores::kSubmitScore));
  Poll(*hiscores);
  EXPECT_TRUE(Contains(LastRequest().Text("document"), "password=\"s3cret&amp;pw\""));
  const size_t sent = server_.Requests().size();
  // The same value with another account name is refused before any request is made.
  EXPECT_FALSE(hiscores->SubmitForUser("mallory", password, false, TZtHiscores::kSubmitScore));
  EXPECT_EQ(server_.Requests().size(), sent);
  ASSERT_TRUE(hiscores->GetUserCredentials(&account, nullptr)) << "a refused stand-in forgets nothing";

  // After the file was saved, a new client reads the submitted flags back.
  auto again = Make();
  // A new client reads back the sent flags from the file that the earlier one saved.
  EXPECT_FALSE(again->GetUserScore(TZtHiscores::kBestUnsent, &score, nullptr, nullptr));
  EXPECT_EQ(again->CountUnsentMedals(), 0);
}

TEST_F(HiscoreServerTest, AnAnonymousSubmissionCarriesNoPasswordNorMedals) {
  StartServer();
  auto hiscores = Make();
  hiscores->LogScore(400, true, "");
  hiscores->AddMedal("Gold", 0, "");
  ASSERT_TRUE(hiscores->SubmitForUser("annie", "pw", false, TZtHiscores::kSubmitScore));
  Poll(*hiscores);
  // An empty password sends no password attribute and no medals, even when the medals flag is set.
  ASSERT_TRUE(hiscores->SubmitForUser("Ann the Bold", "", false, TZtHiscores::kSubmitScore | TZtHiscores::kSubmitMedals));
  EXPECT_EQ(Poll(*hiscores).result, TZtHiscores::kPollDone);
  const std::string document = LastRequest().Text("document");
  EXPECT_TRUE(Contains(document, "name=\"Ann the Bold\" type=\"classic\"")) << document;
  EXPECT_FALSE(Contains(document, "password")) << document;
  EXPECT_FALSE(Contains(document, "<medal")) << document;
  // The medal earned before the anonymous submission stays unsent.
  EXPECT_EQ(hiscores->CountUnsentMedals(), 1);
  hiscores->RequestScores(-1);
  Poll(*hiscores);
  // The scores request after it names no account.
  EXPECT_FALSE(LastRequest().Has("field.username")) << "the account name was emptied";
}

// A submission that starts nothing says why, with one cause each: the
// screen names it to the player.
TEST_F(HiscoreServerTest, NothingToSendStartsNoRequestAndSaysWhy) {
  StartServer();
  auto hiscores = Make();
  const int32_t both = TZtHiscores::kSubmitScore | TZtHiscores::kSubmitMedals;
  struct TCase {
    const char* what;
    const char* name;
    int32_t flags;
    bool withScore;
    TZtHiscores::ESubmitRefusal refusal;
  };
  const TCase cases[] = {
      {"no score, no medals", "annie", both, false, TZtHiscores::kNothingToSend},
      {"medals only, none earned", "annie", TZtHiscores::kSubmitMedals, false, TZtHiscores::kNothingToSend},
      {"neither bit", "annie", 0, true, TZtHiscores::kNothingToSend},
      {"a name with an accent, a score to send", "Zoë", TZtHiscores::kSubmitScore, true, TZtHiscores::kNameNotSent},
      {"the stand-in password for no account", "annie", both, true, TZtHiscores::kPasswordNotTheAccounts},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A score is logged only where the case needs one; scores logged earlier stay for the cases
    // after.
    if (c.withScore) hiscores->LogScore(100, true, "");
    TZtHiscores::ESubmitRefusal refusal = TZtHiscores::kNotRefused;
    // Only the last case passes the value PasswordStandIn() returns, with no remembered account.
    const TString password = c.refusal == TZtHiscores::kPasswordNotTheAccounts ? PasswordStandIn() : TString("pw");
    EXPECT_FALSE(hiscores->SubmitForUser(c.name, password, false, c.flags, &refusal));
    EXPECT_EQ(refusal, c.refusal);
  }
  // The name refused for its accented letter is logged.
  EXPECT_TRUE(Contains(Log(), "ERROR -------- ERROR -------- Invalid User name Zoë"));
  EXPECT_TRUE(server_.Requests().empty());

  // The letter named is the first the server is not sent, whole.
  EXPECT_EQ(TZtHiscores::FirstLetterNotSent("Zoë"), 0xEBu);
  EXPECT_EQ(TZtHiscores::FirstLetterNotSent("Ab\u00e7\u00e9"), 0xE7u);
  EXPECT_EQ(TZtHiscores::FirstLetterNotSent("Vex the 2nd!"), 0u);
  EXPECT_EQ(TZtHiscores::FirstLetterNotSent("\U0001F600"), 0x1F600u);
}

TEST_F(HiscoreServerTest, MedalsRepliesMarkMedalsOnly) {
  StartServer();
  auto hiscores = Make();
  hiscores->AddMedal("Gold", 0, "");
  hiscores->AddMedal("Speed", 1, "");
  // No score: the medals go alone, with the per-mode medal's mode.
  ASSERT_TRUE(hiscores->SubmitForUser("annie", "pw", false, TZtHiscores::kSubmitScore | TZtHiscores::kSubmitMedals));
  TPoll poll = Poll(*hiscores);
  EXPECT_EQ(poll.result, TZtHiscores::kPollDone);
  EXPECT_FALSE(poll.qualified);
  THiscoreRequest request = LastRequest();
  EXPECT_EQ(request.List("fields"), (std::vector<std::string>{"lang", "ver", "game", "action", "medals"}));
  EXPECT_TRUE(Contains(request.Text("document"), "<medals name=\"annie\" password=\"pw\" game=\"Vx.M\">"));
  // A per-mode medal carries its mode, "classic"; a per-game one does not.
  EXPECT_TRUE(Contains(request.Text("document"), "<medal name=\"Speed\" per=\"type\" type=\"classic\" />"));
  EXPECT_EQ(hiscores->CountUnsentMedals(), 0);

  // A score submission answered as medals: the score stays unsent.
  hiscores->AddMedal("Silver", 0, "");
  hiscores->LogScore(250, true, "");
  // A reply with medals and a score marks the medals only, and the score counts as neither sent
  // nor qualified.
  server_.Queue("<hiscore><medals/><score/></hiscore>");
  ASSERT_TRUE(hiscores->SubmitForUser("annie", "pw", false, TZtHiscores::kSubmitScore | TZtHiscores::kSubmitMedals));
  poll = Poll(*hiscores);
  EXPECT_EQ(poll.result, TZtHiscores::kPollDone);
  EXPECT_FALSE(poll.qualified);
  EXPECT_TRUE(hiscores->GetUserScore(TZtHiscores::kBestUnsent, nullptr, nullptr, nullptr));
  EXPECT_EQ(hiscores->CountUnsentMedals(), 0);

  // A score reply without "score" is accepted but did not qualify.
  server_.Queue("<hiscore/>");
  ASSERT_TRUE(hiscores->SubmitForUser("annie", "pw", false, TZtHiscores::kSubmitScore));
  poll = Poll(*hiscores);
  EXPECT_EQ(poll.result, TZtHiscores::kPollDone);
  EXPECT_FALSE(poll.qualified);
  EXPECT_FALSE(hiscores->GetUserScore(TZtHiscores::kBestUnsent, nullptr, nullptr, nullptr));
}

// The reply marks what was sent: not the entries of whoever is the user by
// then, nor a score improved since.
TEST_F(HiscoreServerTest, TheReplyMarksWhatWasSent) {
  StartServer();
  auto hiscores = Make();
  hiscores->LogScore(500, true, "");
  hiscores->AddMedal("Gold", 0, "");
  ASSERT_TRUE(hiscores->SubmitForUser("annie", "pw", false, TZtHiscores::kSubmitScore | TZtHiscores::kSubmitMedals));
  // The better score logged after the request takes the sent entry's place, so the reply does not
  // mark it.
  hiscores->LogScore(800, true, "");  // takes over the sent entry's identity
  hiscores->AddMedal("Late", 0, "");
  // Entries logged under another user while the request runs are not marked by its reply.
  hiscores->SetOption(TZtHiscores::kOptionUser, "bob");
  hiscores->LogScore(600, true, "");
  hiscores->AddMedal("Gold", 0, "");
  EXPECT_EQ(Poll(*hiscores).result, TZtHiscores::kPollDone);

  EXPECT_TRUE(hiscores->GetUserScore(TZtHiscores::kBestUnsent, nullptr, nullptr, nullptr)) << "bob's score";
  EXPECT_EQ(hiscores->CountUnsentMedals(), 1) << "bob's medal";
  hiscores->SetOption(TZtHiscores::kOptionUser, "ann");
  int32_t score = 0;
  EXPECT_TRUE(hiscores->GetUserScore(TZtHiscores::kBestUnsent, &score, nullptr, nullptr));
  EXPECT_EQ(score, 800);
  // The medal earned after the request was started stays unsent.
  EXPECT_EQ(hiscores->CountUnsentMedals(), 1) << "the medal earned after the request";
}

TEST_F(HiscoreServerTest, ABadPasswordForgetsTheAccount) {
  StartServer();
  auto hiscores = Make();
  hiscores->LogScore(500, true, "");
  // The reply's message is the key for a bad user name or password.
  server_.Queue("<hiscore><message>hiscore.error.invalidUsernameOrPassword</message></hiscore>");
  ASSERT_TRUE(hiscores->SubmitForUser("annie", "wrong", true, TZtHiscores::kSubmitScore));
  // The credentials are remembered while the request runs, and dropped when this reply arrives.
  ASSERT_TRUE(hiscores->GetUserCredentials(nullptr, nullptr));
  const TPoll poll = Poll(*hiscores);
  EXPECT_EQ(poll.result, TZtHiscores::kPollFailed);
  // The message is shown as the server sent it.
  EXPECT_EQ(poll.message, "hiscore.error.invalidUsernameOrPassword");
  EXPECT_FALSE(hiscores->GetUserCredentials(nullptr, nullptr));
}

TEST_F(HiscoreServerTest, HttpsThroughTheTestCertificate) {
  ASSERT_TRUE(MakeSelfSignedCertificate(root_.string()));
  StartServer((root_ / "cert.pem").string(), (root_ / "key.pem").string());
  THttpLimits limits;
  limits.certificateAuthorityFile = (root_ / "cert.pem").string();
  // The test server's own certificate is given as the authority file, so its certificate is
  // accepted for this request. TearDown restores the defaults.
  SetHttpLimitsForTests(limits);
  auto hiscores = Make();
  hiscores->RequestCategoryInformation();
  EXPECT_EQ(Poll(*hiscores).result, TZtHiscores::kPollDone);
  EXPECT_EQ(hiscores->GetCategoryCount(), 1);
}

TEST(HiscoreServerUrlTest, OnlyHttpsOrHttpToThisComputer) {
  struct TCase {
    const char* url;
    bool allowed;
  };
  // https: is allowed to any host. http: is allowed only to 127.x.x.x, localhost or [::1], with
  // the scheme and host in any case. Refused are: hosts that only begin with a loopback address,
  // user info or a fragment hiding another host, octets past 255, a bad port, other IPv6
  // addresses, trailing control characters, backslashes, other schemes, an empty host or scheme,
  // and an empty string.
  const TCase cases[] = {
      {"https://scores.example.com/go/hiscore", true},
      {"HTTPS://scores.example.com/go/hiscore", true},
      {"http://127.0.0.1:8080/go/hiscore", true},
      {"http://127.5.6.7/go/hiscore", true},
      {"http://localhost/go/hiscore", true},
      {"HTTP://LOCALHOST:1/go/hiscore", true},
      {"http://[::1]:99/go/hiscore", true},
      {"http://scores.example.com/go/hiscore", false},
      {"http://127.0.0.1.example.com/go/hiscore", false},
      {"http://127.0.0.1@example.com/go/hiscore", false},
      {"http://example.com#@127.0.0.1/", false},
      {"http://128.0.0.1/go/hiscore", false},
      {"http://127.0.0.256/", false},
      {"http://127.0.0.1:80x/", false},
      {"http://[::2]/", false},
      {"http://127.0.0.1/go/hiscore\n", false},
      {"http://127.0.0.1\\@example.com/", false},
      {"ftp://127.0.0.1/go/hiscore", false},
      {"file:///etc/passwd", false},
      {"https:///go/hiscore", false},
      {"127.0.0.1/go/hiscore", false},
      {"", false},
  };
  for (const TCase& test : cases) {
    EXPECT_EQ(IsHiscoreServerUrlAllowed(test.url), test.allowed) << test.url;
  }
}

// No server file, or one naming a server the form may not go to: nothing is
// sent and the request fails with the default text.
TEST_F(HiscoreServerTest, NoServerOrARefusedOneSendsNothing) {
  StartServer();
  // No file; a file naming a non-local http: server; and a file holding only a newline.
  for (const std::string& file : {std::string(), std::string("http://example.com/go/hiscore\n"),
                                  std::string("\n")}) {
    fs::remove(UserFolder() / "hiscoreserver.txt");
    if (!file.empty()) {
      WriteBytes(UserFolder() / "hiscoreserver.txt", file);
    }
    auto hiscores = Make();
    hiscores->RequestCategoryInformation();
    const TPoll poll = Poll(*hiscores);
    EXPECT_EQ(poll.result, TZtHiscores::kPollFailed);
    EXPECT_EQ(poll.message, kUnableToConnect);
  }
  // None of the three cases reached the server.
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_TRUE(Contains(Log(), "HiScore: no server URL is set; the request is not sent"));
  EXPECT_TRUE(Contains(Log(), "HiScore: the server URL is neither https: nor http: to this computer"));
}

// ---- The server library ----

class HiscoreLibraryTest : public HiscoreServerTest {
 protected:
  void SetUp() override {
    HiscoreServerTest::SetUp();
    // The stub writes each call it gets, one line each, to this file, and returns the text of the
    // reply file.
    setenv("RE50_STUB_CALLS", Calls().c_str(), 1);
    setenv("RE50_STUB_REPLY", (root_ / "stub_reply.xml").c_str(), 1);
  }
  void Install(const char* variant) {
    // The stub variant is copied under the library name the client looks for in the program
    // folder, replacing any earlier one.
    fs::copy_file(variant, ProgramFolder() / "ztservlet_stub.so", fs::copy_options::overwrite_existing);
  }
  std::string Calls() const { return (root_ / "stub_calls.txt").string(); }
  std::vector<std::string> CallLines() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadBytes(Calls()));
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    return lines;
  }
  // The stub returns this text as its reply to the next call.
  void Reply(const std::string& text) { WriteBytes(root_ / "stub_reply.xml", text); }
};

TEST_F(HiscoreLibraryTest, SetupCallsFollowTheSettings) {
  Install(RE50_STUB_FULL);
  struct TCase {
    const char* handle;
    std::vector<const char*> modes;
    std::vector<const char*> medals;
    const char* setup;  // the line after CreateLocalServer, or null
  };
  const TCase cases[] = {
      {"Vx.M", {}, {}, nullptr},
      {"Vx.M", {"m1", "m2", "", "m4"}, {}, "SetServerInfo\t7\tVx.M\tc2VjcmV0a2V5MTI=\tm1|m2\t2\t(null)\t0"},
      {"Vx.M", {"m1"}, {"Gold", "", "Lost"}, "SetServerInfo\t7\tVx.M\tc2VjcmV0a2V5MTI=\tm1\t1\tGold\t1"},
      {"", {"m1"}, {}, "LoadServerDefFile\t7"},
  };
  for (const TCase& test : cases) {
    // Each case starts from an empty config, so the modes and medals of an earlier case do not
    // carry over.
    ClearConfig();
    SetConfig("encryptionkey", kKey);
    SetConfig("programdir", (ProgramFolder().string() + "/").c_str());
    SetConfig("ztgamehandle", test.handle);
    SetConfig("gamename", "Vexmoor");
    for (size_t i = 0; i < test.modes.size(); ++i) {
      SetConfig(TString::Format("ztgamemodename%d", static_cast<int>(i + 1)), test.modes[i]);
    }
    for (size_t i = 0; i < test.medals.size(); ++i) {
      SetConfig(TString::Format("ztgamemedalname%d", static_cast<int>(i + 1)), test.medals[i]);
    }
    fs::remove(Calls());
    // Making and destroying a client is enough to bring the create call, any setup call, and the
    // free call.
    Make().reset();
    std::vector<std::string> expected = {"CreateLocalServer"};
    if (test.setup != nullptr) {
      expected.push_back(test.setup);
    }
    expected.push_back("FreeLocalServer\t7");
    EXPECT_EQ(CallLines(), expected) << (test.setup != nullptr ? test.setup : "no setup");
  }
  // A library without the optional calls is still used.
  Install(RE50_STUB_NO_SETUP);
  SetConfig("ztgamehandle", "");
  fs::remove(Calls());
  Make().reset();
  EXPECT_EQ(CallLines(), (std::vector<std::string>{"CreateLocalServer", "FreeLocalServer\t7"}));
}

TEST_F(HiscoreLibraryTest, RequestsGoToTheLibraryNotToHttp) {
  StartServer();
  Install(RE50_STUB_FULL);
  auto hiscores = Make();
  hiscores->LogScore(700, true, "d1");
  hiscores->AddMedal("Gold", 0, "");
  hiscores->AddMedal("Speed", 1, "");

  Reply(R"(<hiscore><tables><table table="t1" name="All"/></tables></hiscore>)");
  hiscores->RequestCategoryInformation();
  EXPECT_EQ(Poll(*hiscores).result, TZtHiscores::kPollDone);
  EXPECT_EQ(hiscores->GetCategoryCount(), 1);
  Reply(R"(<hiscore><scores><score name="ann" score="5" rank="1" account="true"/></scores></hiscore>)");
  hiscores->RequestScores(-1);
  EXPECT_EQ(Poll(*hiscores).result, TZtHiscores::kPollDone);
  EXPECT_EQ(hiscores->GetScoreTable(false), 1);
  // With the tables known, index 0 sends the table id "t1"; the earlier request with −1 sent none.
  hiscores->RequestScores(0);
  Poll(*hiscores);

  Reply("<hiscore><score/></hiscore>");
  ASSERT_TRUE(hiscores->SubmitForUser("annie", "pw", false, TZtHiscores::kSubmitScore | TZtHiscores::kSubmitMedals));
  TPoll poll = Poll(*hiscores);
  EXPECT_EQ(poll.result, TZtHiscores::kPollDone);
  EXPECT_TRUE(poll.qualified);
  EXPECT_EQ(hiscores->CountUnsentMedals(), 0);
  Reply("<hiscore><medals/></hiscore>");
  ASSERT_TRUE(hiscores->SubmitForUser("annie", "pw", false, TZtHiscores::kSubmitMedals));
  EXPECT_EQ(Poll(*hiscores).result, TZtHiscores::kPollDone);
  hiscores.reset();

  std::vector<std::string> lines = CallLines();
  // Seven lines: create, tables, two scores requests, the score submission, the medals submission,
  // and free.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1], "RequestCategoryInformation\t7\tVx.M");
  EXPECT_EQ(lines[2], "RequestScores\t7\tVx.M\tclassic\t(null)\t(null)");
  EXPECT_EQ(lines[3], "RequestScores\t7\tVx.M\tclassic\tt1\t(null)");
  EXPECT_EQ(lines[4].rfind("SubmitScore\t7\tVx.M\tclassic\tannie\tpw\t", 0), 0u) << lines[4];
  // The score submission carries the version, the data and the score, and its medals, without the
  // per-mode medal's type.
  EXPECT_TRUE(Contains(lines[4], "\t1.0\td1\t700\tc2VjcmV0a2V5MTI=\t"
                                 "<medal name=\"Gold\" per=\"game\" /><medal name=\"Speed\" per=\"type\" />"))
      << lines[4];
  EXPECT_EQ(lines[5],
            "SubmitMedals\t7\tVx.M\tclassic\tannie\tpw\t<medal name=\"Gold\" per=\"game\" />"
            "<medal name=\"Speed\" per=\"type\" type=\"classic\" />\tc2VjcmV0a2V5MTI=");
  EXPECT_EQ(lines[6], "FreeLocalServer\t7");
  EXPECT_TRUE(server_.Requests().empty()) << "no HTTP request while the library serves";
}

TEST_F(HiscoreLibraryTest, AFailedStatusShowsTheDefaultText) {
  Install(RE50_STUB_FULL);
  auto hiscores = Make();
  // Status 0 keeps the request waiting, and status 2 ends it as failed with the default text.
  setenv("RE50_STUB_STATUS", "0", 1);
  hiscores->RequestCategoryInformation();
  TString message;
  EXPECT_EQ(hiscores->PollResponse(&message, nullptr), TZtHiscores::kPollWaiting);
  setenv("RE50_STUB_STATUS", "2", 1);
  const TPoll poll = Poll(*hiscores);
  EXPECT_EQ(poll.result, TZtHiscores::kPollFailed);
  EXPECT_EQ(poll.message, kUnableToConnect);
  // A null reply reads as empty, which is no hiscore document.
  setenv("RE50_STUB_STATUS", "1", 1);
  hiscores->RequestCategoryInformation();
  EXPECT_EQ(Poll(*hiscores).result, TZtHiscores::kPollFailed);
  EXPECT_TRUE(Contains(Log(), "HiScore XML parsing error!"));
}

TEST_F(HiscoreLibraryTest, ALibraryBreakingTheContractIsRefused) {
  StartServer();
  // One variant lacks the medals call, and the other reports another contract version. Each is
  // refused, and HTTP serves the request.
  for (const char* variant : {RE50_STUB_NO_MEDALS, RE50_STUB_VERSION2}) {
    Install(variant);
    fs::remove(Calls());
    auto hiscores = Make();
    hiscores->RequestCategoryInformation();
    EXPECT_EQ(Poll(*hiscores).result, TZtHiscores::kPollDone) << "HTTP serves instead";
    EXPECT_TRUE(CallLines().empty()) << variant;
  }
  // One HTTP request for each refused variant.
  EXPECT_EQ(server_.Requests().size(), 2u);
  EXPECT_TRUE(Contains(Log(), "is refused: it lacks a required function; using HTTP"));
  EXPECT_TRUE(Contains(Log(), "is refused: it speaks another version of the contract; using HTTP"));
}

// Only the program folder: a library beside the data, or reached through a
// link out of the program folder, is not loaded.
TEST_F(HiscoreLibraryTest, OnlyTheProgramFolderIsSearched) {
  fs::copy_file(RE50_STUB_FULL, UserFolder() / "ztservlet_stub.so");
  // The library lies in the user folder and is reached through a link placed in the program
  // folder; the link is not followed.
  fs::create_symlink(UserFolder() / "ztservlet_stub.so", ProgramFolder() / "ztservlet_stub.so");
  Make().reset();
  EXPECT_TRUE(CallLines().empty());
}

}  // namespace
}  // namespace RE50
