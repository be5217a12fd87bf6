#include "shell/inline_style_sheets.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace korvane {
namespace {

bool same_letters(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Where `needle` (lower-case) first occurs in `text` at or after `from`, ignoring letter case.
std::size_t find_ignoring_case(std::string_view text, std::string_view needle, std::size_t from = 0) {
  if (from > text.size()) return std::string_view::npos;
  const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), needle.begin(),
                                 needle.end(), same_letters);
  return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), same_letters);
}

// The value of `name="…"` inside a tag's text; nothing when the attribute is absent.
std::optional<std::string_view> attribute(std::string_view tag, std::string_view name) {
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t start = find_ignoring_case(tag, key);
  if (start == std::string_view::npos) return std::nullopt;
  const std::size_t from = start + key.size();
  const std::size_t end = tag.find('"', from);
  if (end == std::string_view::npos) return std::nullopt;
  return tag.substr(from, end - from);
}

// A path on the page's own origin: "/x", not "//host/x" nor "http://…".
bool own_origin_path(std::string_view address) { return address.starts_with('/') && !address.starts_with("//"); }

// Every `url(…)` of the sheet names a path on the origin, a data address or a fragment, and it
// imports no other sheet.
bool names_files_absolutely(std::string_view sheet) {
  if (find_ignoring_case(sheet, "@import") != std::string_view::npos) return false;
  for (std::size_t at = find_ignoring_case(sheet, "url("); at != std::string_view::npos;
       at = find_ignoring_case(sheet, "url(", at + 4)) {
    std::size_t from = at + 4;
    while (from < sheet.size() && (std::isspace(static_cast<unsigned char>(sheet[from])) || sheet[from] == '"' ||
                                   sheet[from] == '\''))
      ++from;
    const std::string_view address = sheet.substr(from);
    if (!own_origin_path(address) && !starts_with_ignoring_case(address, "data:") && !address.starts_with('#'))
      return false;
  }
  return true;
}

// The sheet to write in place of a link tag; nothing when the link is to stay.
std::optional<std::string> sheet_for(std::string_view tag, const InterfaceFileReader& read) {
  const auto rel = attribute(tag, "rel");
  const auto href = attribute(tag, "href");
  const bool is_sheet = rel && rel->size() == 10 && starts_with_ignoring_case(*rel, "stylesheet");
  if (!is_sheet || !href || !own_origin_path(*href))
    return std::nullopt;
  auto sheet = read(std::string(*href));
  if (!sheet || find_ignoring_case(*sheet, "</style") != std::string_view::npos || !names_files_absolutely(*sheet))
    return std::nullopt;
  return sheet;
}

}  // namespace

std::string inline_style_sheets(std::string page, const InterfaceFileReader& read) {
  for (std::size_t at = find_ignoring_case(page, "<link"); at != std::string::npos;) {
    const std::size_t end = page.find('>', at);
    if (end == std::string::npos) break;
    std::size_t next = end + 1;
    if (const auto sheet = sheet_for(std::string_view(page).substr(at, end + 1 - at), read)) {
      const std::string element = "<style>" + *sheet + "</style>";
      page.replace(at, end + 1 - at, element);
      next = at + element.size();
    }
    at = find_ignoring_case(page, "<link", next);
  }
  return page;
}

}  // namespace korvane
