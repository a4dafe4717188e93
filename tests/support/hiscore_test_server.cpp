/*
 * Drives the HTTP test server's hiscore endpoint through a shared folder. Start hands the server
 * the folder and key on its command line. Queue and QueueCut write reply files into the folder's
 * queue subfolder, naming each with a running count, its status and, for cut replies, the
 * announced length and how the connection ends. Requests reads the folder's requests.jsonl line by
 * line with a small JSON reader and keeps every line it can parse.
 */
#include "tests/support/hiscore_test_server.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace RE50 {
namespace {

// Reads the flat JSON objects the server writes: string values and arrays of
// strings, escapes as Python's json module writes them without ensure_ascii.
class TJsonLine {
 public:
  explicit TJsonLine(const std::string& text) : text_(text) {}

  // Fills texts from string members and lists from array members. A name given twice has its
  // values appended to the earlier ones, both in texts and in lists.
  bool Read(THiscoreRequest& request) {
    if (!Expect('{')) {
      return false;
    }
    // When Skip reaches the end of the text before the closing brace, the loop stops and the final
    // check fails.
    while (Skip() && text_[at_] != '}') {
      std::string name;
      if (!String(name) || !Expect(':') || !Skip()) {
        return false;
      }
      if (text_[at_] == '[') {
        ++at_;
        std::vector<std::string>& list = request.lists[name];
        while (Skip() && text_[at_] != ']') {
          std::string value;
          if (!String(value)) {
            return false;
          }
          list.push_back(value);
          Skip();
          // Commas are stepped over when present but not required, so ["a" "b"] also reads as two
          // values.
          if (text_[at_] == ',') {
            ++at_;
          }
        }
        // Steps over the closing bracket.
        ++at_;
      } else if (!String(request.texts[name])) {
        return false;
      }
      Skip();
      if (text_[at_] == ',') {
        ++at_;
      }
    }
    // True only when the loop stopped on the closing brace, so a line cut short is dropped.
    return at_ < text_.size();
  }

 private:
  bool Skip() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n')) {
      ++at_;
    }
    return at_ < text_.size();
  }
  bool Expect(char c) {
    if (!Skip() || text_[at_] != c) {
      return false;
    }
    ++at_;
    return true;
  }
  static void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  bool String(std::string& out) {
    if (!Expect('"')) {
      return false;
    }
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) {
        return false;
      }
      c = text_[at_++];
      switch (c) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          unsigned code = 0;
          // It needs four characters left in the text; %4x then reads up to four hex digits from
          // them.
          if (at_ + 4 > text_.size() || std::sscanf(text_.substr(at_, 4).c_str(), "%4x", &code) != 1) {
            return false;
          }
          at_ += 4;
          AppendUtf8(out, code);
          break;
        }
        // Any other escaped character, such as a quote, a backslash or a slash, stands for itself.
        default: out += c; break;
      }
    }
    // Steps over the closing quote.
    ++at_;
    return true;
  }

  // A reference to the caller's line, so a TJsonLine must not outlive it; Requests only uses it as
  // a temporary.
  const std::string& text_;
  size_t at_ = 0;
};

}  // namespace

std::string THiscoreRequest::Text(const std::string& name) const {
  auto found = texts.find(name);
  // An unknown name gives an empty string, so tests need not check Has first.
  return found != texts.end() ? found->second : std::string();
}

std::vector<std::string> THiscoreRequest::List(const std::string& name) const {
  auto found = lists.find(name);
  return found != lists.end() ? found->second : std::vector<std::string>();
}

bool THiscoreTestServer::Start(const std::string& folder, const std::string& keyText,
                               const std::string& certificateFile, const std::string& keyFile) {
  folder_ = folder;
  // The same folder holds the queued replies and the request log that Requests reads.
  return server_.Start(certificateFile, keyFile, {"--hiscore-dir", folder, "--hiscore-key", keyText});
}

void THiscoreTestServer::Queue(const std::string& reply, int status) {
  char name[32];
  // queued_ counts every reply queued by this object, so the third reply with status 503 becomes
  // /queue/0002-503.xml and names sort in queue order.
  std::snprintf(name, sizeof(name), "/queue/%04d-%03d.xml", queued_++, status);
  std::ofstream(folder_ + name, std::ios::binary) << reply;
}

void THiscoreTestServer::QueueCut(const std::string& reply, int status, size_t announced, ECutEnd end) {
  const char* endName = end == ECutEnd::kHeld ? "held" : end == ECutEnd::kReset ? "reset" : "closed";
  char name[64];
  // As the first reply, QueueCut(r, 200, 1000, kReset) writes /queue/0000-200-1000-reset.xml.
  std::snprintf(name, sizeof(name), "/queue/%04d-%03d-%zu-%s.xml", queued_++, status, announced, endName);
  std::ofstream(folder_ + name, std::ios::binary) << reply;
}

std::vector<THiscoreRequest> THiscoreTestServer::Requests() const {
  std::vector<THiscoreRequest> requests;
  std::ifstream in(folder_ + "/requests.jsonl", std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    THiscoreRequest request;
    if (TJsonLine(line).Read(request)) {
      requests.push_back(request);
    }
  }
  return requests;
}

}  // namespace RE50
