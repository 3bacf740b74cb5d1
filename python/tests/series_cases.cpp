// Prints, as JSON, what the Python module's tests hold it against: the
// engine's own table of series (engine/tests/series_cases.h) with the
// results that the table gives for byte order and that the literal passes
// give under the other collations, the conversion errors of the table's bad
// series, and what the click makes of texts written from the table's items.
// The cases come from their one home, and every result from the engine's
// own code, the click's or the table's.
//
// A Python str holds well-formed text only: the cases whose items are no
// well-formed UTF-8 are left out.
//
// usage: python_series_cases LOCALE...   (the collations beside byte order)

#include <cstdio>
#include <exception>
#include <locale>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quirkrank/bubble_passes.h"
#include "quirkrank/characters.h"
#include "quirkrank/engine.h"
#include "quirkrank/frontend.h"
#include "series_cases.h"

namespace {

using quirkrank::testing::FailureCases;
using quirkrank::testing::SortCases;
using Items = std::vector<std::string>;

bool IsWellFormed(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = quirkrank::CharacterLength(text, at);
    if (length == 1 && static_cast<unsigned char>(text[at]) >= 0x80) return false;
    at += length;
  }
  return true;
}

bool AreWellFormed(const Items& items) {
  for (const std::string& item : items)
    if (!IsWellFormed(item)) return false;
  return true;
}

std::string Json(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      json += escaped;
    } else {
      json += c;
    }
  }
  return json + '"';
}

std::string Json(const Items& items) {
  std::string json = "[";
  for (const std::string& item : items) {
    if (json.size() > 1) json += ',';
    json += Json(item);
  }
  return json + "]";
}

// What the click makes of `text` under byte order: the items it cuts, and
// the result or the error, as a JSON object.
std::string Click(const std::string& text) {
  quirkrank::frontend::TextBoxes boxes(text);
  Items cut;
  std::string outcome;
  try {
    quirkrank::frontend::ApplyQuirkRank(boxes, [&](std::span<const std::string> items) {
      cut.assign(items.begin(), items.end());
      return quirkrank::SortSeries(items, std::locale::classic());
    });
    outcome = "\"result\":" + Json(boxes.ResultText());
  } catch (const quirkrank::EConvertError& error) {
    outcome = "\"message\":" + Json(error.what()) + ",\"index\":" + std::to_string(error.item());
  }
  return "{\"text\":" + Json(text) + ",\"items\":" + Json(cut) + "," + outcome + "}";
}

// The texts that a user might type for `items`: with spaces, with commas,
// and every item quoted, its quotes doubled.
std::vector<std::string> TypedTexts(const Items& items) {
  std::string spaced, commas, quoted;
  for (std::size_t place = 0; place < items.size(); ++place) {
    if (place > 0) {
      spaced += ' ';
      commas += ',';
      quoted += ',';
    }
    spaced += items[place];
    commas += items[place];
    quoted += '"';
    for (const char c : items[place]) quoted.append(c == '"' ? 2 : 1, c);
    quoted += '"';
  }
  return {spaced, commas, quoted};
}

int Print(std::span<char*> collationNames) {
  std::vector<std::locale> collations;
  for (const char* name : collationNames) collations.emplace_back(name);

  std::string clicks;
  const auto addClicks = [&](const Items& items) {
    for (const std::string& text : TypedTexts(items)) {
      if (!clicks.empty()) clicks += ",\n";
      clicks += Click(text);
    }
  };

  std::printf("{\"sorts\":[\n");
  const char* separator = "";
  for (const auto& c : SortCases()) {
    if (!AreWellFormed(c.items)) continue;
    std::string results = "\"C\":";
    results += Json(c.result);
    for (std::size_t i = 0; i < collations.size(); ++i) {
      results += ',';
      results += Json(collationNames[i]);
      results += ':';
      results += Json(quirkrank::SortSeriesByPasses(c.items, collations[i]));
    }
    std::printf("%s{\"name\":%s,\"items\":%s,\"results\":{%s}}", separator, Json(c.name).c_str(),
                Json(c.items).c_str(), results.c_str());
    separator = ",\n";
    addClicks(c.items);
  }
  std::printf("],\n\"failures\":[\n");
  separator = "";
  for (const auto& c : FailureCases()) {
    if (!AreWellFormed(c.items)) continue;
    std::printf("%s{\"name\":%s,\"items\":%s,\"message\":%s,\"index\":%zu}", separator,
                Json(c.name).c_str(), Json(c.items).c_str(), Json(c.message).c_str(), c.item);
    separator = ",\n";
    addClicks(c.items);
  }
  std::printf("],\n\"clicks\":[\n%s]}\n", clicks.c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  try {
    return Print(std::span(argv + 1, static_cast<std::size_t>(argc - 1)));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "python_series_cases: %s\n", error.what());
    return 1;
  }
}
