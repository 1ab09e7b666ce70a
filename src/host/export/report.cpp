#include "host/export/report.h"

#include <nlohmann/json.hpp>

#include "host/export/json_io.h"

namespace zentil::host {

std::string SettingsKey(const ExportSettings& s) {
  return DumpJson(Json{{"kind", s.displayKind},
                       {"mode", s.textMode},
                       {"palette", s.paletteMode},
                       {"ice", s.iceColour},
                       {"width", s.defaultWidth},
                       {"fonts", static_cast<int>(s.reading.fonts)},
                       {"reading", static_cast<int>(s.reading.ansi)},
                       {"scale", s.scale}});
}

std::string ReportLine(size_t index, const ExportOutcome& outcome) {
  Json j{{"index", index},
         {"kind", static_cast<int>(outcome.kind)},
         {"reason", outcome.reason},
         {"facts", outcome.facts},
         {"thumbnail", {outcome.facts.thumbnailWidth, outcome.facts.thumbnailHeight}}};
  return DumpJson(j) + "\n";
}

bool ParseReportLine(std::string_view line, size_t* index, ExportOutcome* outcome) {
  const Json j = Json::parse(line, nullptr, false);
  if (!j.is_object())
    return false;
  try {
    j.at("index").get_to(*index);
    const int kind = j.at("kind").get<int>();
    if (kind < 0 || kind > static_cast<int>(ExportOutcome::Kind::kUpToDate))
      return false;
    outcome->kind = static_cast<ExportOutcome::Kind>(kind);
    j.at("reason").get_to(outcome->reason);
    j.at("facts").get_to(outcome->facts);
    j.at("thumbnail").at(0).get_to(outcome->facts.thumbnailWidth);
    j.at("thumbnail").at(1).get_to(outcome->facts.thumbnailHeight);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

std::string ManifestLine(const ManifestEntry& entry) {
  const ExportOutcome& o = *entry.outcome;
  Json j{{"source", entry.source}};
  switch (o.kind) {
    case ExportOutcome::Kind::kWritten:
    case ExportOutcome::Kind::kUpToDate:
      j["picture"] = entry.picture;
      j["thumbnail"] = entry.thumbnail.empty() ? Json(nullptr) : Json(entry.thumbnail);
      j.update(Json(o.facts));
      break;
    case ExportOutcome::Kind::kSkipped:
      j["skipped"] = o.reason;
      break;
    case ExportOutcome::Kind::kFailed:
      j["error"] = o.reason;
      break;
  }
  return DumpJson(j);
}

std::string ManifestFailureLine(std::string_view source, std::string_view line) {
  return DumpJson(Json{{"source", source}, {"error", line}});
}

}  // namespace zentil::host
