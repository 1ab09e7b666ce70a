#include "host/export/piece_record.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>

#include "host/export/json_io.h"
#include "machine/cp437.h"

namespace zentil::host {

std::string Cp437Field(std::string_view bytes) {
  const size_t end = bytes.find_last_not_of(std::string_view(" \0", 2));
  bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(0, end + 1);
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto code = static_cast<uint8_t>(c);
    if (code >= 0x20 && code < 0x7F)
      text += c;
    else
      text += machine::Cp437ToUtf8(code);
  }
  return text;
}

SauceFields DecodeSauce(const SauceRecord& record, const std::vector<SauceCommentLine>& comments) {
  SauceFields f;
  f.title = Cp437Field(record.Title.View());
  f.author = Cp437Field(record.Author.View());
  f.group = Cp437Field(record.Group.View());
  f.date = Cp437Field(record.Date.View());
  f.dataType = record.DataType;
  f.fileType = record.FileType;
  f.tinfo = {record.TInfo1, record.TInfo2, record.TInfo3, record.TInfo4};
  f.flags = record.TFlags;
  const auto* filler = reinterpret_cast<const char*>(record.Filler.data());
  const std::string_view font(filler, record.Filler.size());
  f.font = Cp437Field(font.substr(0, font.find('\0')));
  for (const SauceCommentLine& line : comments)
    f.comments.push_back(Cp437Field(line.View()));
  return f;
}

namespace {

// A whole number of T's range, or an exception: a record read from a file may hold anything.
template <typename T>
void TakeUnsigned(const Json& j, const char* key, T& to) {
  const Json& value = j.at(key);
  if (!value.is_number_unsigned() || value.get<uint64_t>() > std::numeric_limits<T>::max())
    throw std::invalid_argument(key);
  to = static_cast<T>(value.get<uint64_t>());
}

}  // namespace

void to_json(Json& j, const SauceFields& f) {
  j = Json{{"title", f.title},      {"author", f.author},     {"group", f.group},
           {"date", f.date},        {"datatype", f.dataType}, {"filetype", f.fileType},
           {"tinfo1", f.tinfo[0]},  {"tinfo2", f.tinfo[1]},   {"tinfo3", f.tinfo[2]},
           {"tinfo4", f.tinfo[3]},  {"flags", f.flags},       {"font", f.font},
           {"comments", f.comments}};
}

void from_json(const Json& j, SauceFields& f) {
  j.at("title").get_to(f.title);
  j.at("author").get_to(f.author);
  j.at("group").get_to(f.group);
  j.at("date").get_to(f.date);
  TakeUnsigned(j, "datatype", f.dataType);
  TakeUnsigned(j, "filetype", f.fileType);
  TakeUnsigned(j, "tinfo1", f.tinfo[0]);
  TakeUnsigned(j, "tinfo2", f.tinfo[1]);
  TakeUnsigned(j, "tinfo3", f.tinfo[2]);
  TakeUnsigned(j, "tinfo4", f.tinfo[3]);
  TakeUnsigned(j, "flags", f.flags);
  j.at("font").get_to(f.font);
  j.at("comments").get_to(f.comments);
}

void to_json(Json& j, const PieceFacts& f) {
  j = Json{{"width", f.width}, {"height", f.height}, {"columns", f.columns},
           {"rows", f.rows},   {"format", f.format}, {"sauce", nullptr}};
  if (f.sauce)
    j["sauce"] = *f.sauce;
}

void from_json(const Json& j, PieceFacts& f) {
  TakeUnsigned(j, "width", f.width);
  TakeUnsigned(j, "height", f.height);
  TakeUnsigned(j, "columns", f.columns);
  TakeUnsigned(j, "rows", f.rows);
  j.at("format").get_to(f.format);
  const Json& sauce = j.at("sauce");
  if (sauce.is_null())
    f.sauce.reset();
  else
    f.sauce = sauce.get<SauceFields>();
}

std::string PictureRecordText(const PieceFacts& facts, std::string_view settings) {
  Json j = facts;
  j["settings"] = Json::parse(settings, nullptr, false);
  return DumpJson(j);
}

bool ParsePictureRecord(std::string_view text, PieceFacts* facts, std::string* settings) {
  const Json j = Json::parse(text, nullptr, false);
  if (!j.is_object() || !j.contains("settings"))
    return false;
  try {
    *facts = j.get<PieceFacts>();
    *settings = DumpJson(j.at("settings"));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace zentil::host
