#include "core/gamestate/scoutlook_handler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/files/xml_document.h"
#include "core/log/log.h"
#include "core/settings/settings.h"

namespace RE50 {

namespace {

// Appends the bytes with one open, checked writes and a checked close:
// records of several handlers and runs simply follow each other. Answers
// errno on failure, 0 on success. A link at the file's name is not
// followed (ELOOP): it would have the records written, and the mode
// changed, wherever it points. The records tell of the player's play and
// computer, so only the player may read them, also a file made before.
int AppendToFile(const TString& path, const TString& bytes) {
  const int fd = open(path.CStr(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    return errno;
  }
  // A file of another owner keeps its mode; the records still go in.
  (void)fchmod(fd, S_IRUSR | S_IWUSR);
  const char* data = bytes.CStr();
  size_t left = static_cast<size_t>(bytes.ByteLength());
  int error = 0;
  while (left > 0) {
    const ssize_t written = write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      error = errno;
      break;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  if (close(fd) != 0 && error == 0) {
    error = errno;
  }
  return error;
}

// The element's text: its first child when that is text, else "".
TString ElementText(const TiXmlElement& element) {
  const TiXmlNode* child = element.FirstChild();
  return child != nullptr && child->ToText() != nullptr ? TString(child->Value()) : TString();
}

}  // namespace

TString CsvField(const TString& value) {
  TString field = value;
  field.Replace("\"", "\"\"", kAll);
  const char* text = value.CStr();
  const bool bare = text[0] >= '0' && text[0] <= '9' && std::strpbrk(text, ",\r\n") == nullptr;
  return bare ? field : TString("\"") + field + "\"";
}

TString CsvRecordLine(const TString& name, const std::vector<TString>& values, const std::tm& when,
                      uint32_t playSeconds) {
  TString line = name;
  line += TString::Format(",%02d.%02d.%04d,%02d:%02d:%02d,%d", when.tm_mday, when.tm_mon + 1, when.tm_year + 1900,
                          when.tm_hour, when.tm_min, when.tm_sec, static_cast<int32_t>(playSeconds));
  for (const TString& value : values) {
    line += ",";
    line += CsvField(value);
  }
  line += "\r\n";
  return line;
}

TScoutlookHandler::~TScoutlookHandler() {
  FinishRun();
  WriteComputerSpecRecords();
}

void TScoutlookHandler::WriteRecord(TStatusBlock& block, TMetricsRecordFile& file) {
  std::vector<TString> values;
  values.reserve(block.values.size());
  for (const std::shared_ptr<TGameStateValue>& value : block.values) {
    values.push_back(value->GetValue(file));
  }
  AppendCsvRecord(block.name, values);
}

void TScoutlookHandler::ReportError(const TString& text) {
  AppendCsvRecord("TScoutlookHandlerError", {text});
}

void TScoutlookHandler::AppendCsvRecord(const TString& name, const std::vector<TString>& values) {
  TMetricsRecordFile& file = RecordFile();
  const TString& path = file.OutputPath();
  if (path.IsEmpty()) {
    return;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int error = AppendToFile(path, CsvRecordLine(name, values, local, file.TotalPlayTime() / 1000));
  if (error == 0) {
    failedOutput = TString();
    return;
  }
  // The game goes on without its records; the log says so once per place.
  if (!failedOutput.Equals(path)) {
    failedOutput = path;
    LogFormat("ERROR: metrics record not written to %s: %s", path,
              error == ELOOP ? "it is a link, which is not followed" : std::strerror(error));
  }
}

void TScoutlookHandler::WriteComputerSpecRecords() {
  TMetricsRecordFile& file = RecordFile();
  if (file.OutputPath().IsEmpty()) {
    return;
  }
  // The platform answers this by storing the specifications in "specs".
  SetConfig("getspecs", file.DataFolder());
  const TString specs = GetConfig("specs", "");
  if (specs.IsEmpty()) {
    return;
  }
  TiXmlDocument document;
  ParseXmlText(document, specs.CStr(), static_cast<size_t>(specs.ByteLength()), TIXML_DEFAULT_ENCODING);
  const TiXmlElement* root = document.RootElement();
  if (document.Error() || root == nullptr) {
    LogWrite("ERROR: metrics: the computer specifications are not an XML document; not recorded");
    return;
  }
  std::vector<TString> names;
  std::vector<TString> texts;
  for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    names.push_back(TString(child->Value()));
    texts.push_back(ElementText(*child));
  }
  AppendCsvRecord("ComputerSpecFields", names);
  AppendCsvRecord("ComputerSpecs", texts);
}

}  // namespace RE50
