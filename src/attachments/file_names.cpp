/*
 * Reduces a given name to one that can be created in a folder, and joins it to that folder. A
 * paste first gets its ".png" name from paste_file_name, sanitize_file_name then cleans it and
 * makes it unique against the caller's set, and path_within checks the result before a write. The
 * set is read and updated, so one set passed to several calls keeps their results apart.
 */
#include "attachments/file_names.h"

#include "util/white_space.h"

namespace korvane {
namespace {

std::string_view last_component(std::string_view name) {
  // Both separators cut, so "C:\fotos\a.png" gives "a.png" even where '\' is an ordinary
  // character; a trailing separator leaves an empty name.
  const auto cut = name.find_last_of("/\\");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// The position of the extension's '.', or none when there is no '.' past the first character.
std::optional<std::size_t> extension_dot(std::string_view name) {
  const auto dot = name.rfind('.');
  // A dot at position 0 marks a hidden file, not an extension: ".env" has none.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return dot;
}

bool is_blank_or_dots(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  return trimmed.empty() || trimmed == "." || trimmed == "..";
}

// Replaces ':' and the C0 and C1 control characters (in UTF-8: bytes below 0x20, 0x7F, and
// U+0080-U+009F as C2 80-C2 9F).
std::string replace_unsafe(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
      // Two bytes become one '_', so the second is skipped; a 0xC2 before any other byte is kept.
      out.push_back('_');
      ++i;
    } else if (c == ':' || c < 0x20 || c == 0x7F) {
      out.push_back('_');
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace

std::string paste_file_name(const std::optional<std::string>& suggested) {
  const std::string whole = suggested.value_or("");
  const std::string_view component = last_component(whole);
  const auto dot = extension_dot(component);
  // Only the last extension goes: "a.tar.gz" becomes "a.tar.png".
  const std::string_view stem = dot ? component.substr(0, *dot) : component;
  if (is_blank_or_dots(stem)) return "print.png";
  return std::string(stem) + ".png";
}

std::string sanitize_file_name(std::string_view name, std::string_view fallback_id, std::set<std::string>& taken) {
  std::string clean = replace_unsafe(last_component(name));
  if (is_blank_or_dots(clean)) {
    clean = "attachment-";
    for (char c : fallback_id)
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) clean.push_back(c);
  }
  const auto dot = extension_dot(clean);
  const std::string stem = dot ? clean.substr(0, *dot) : clean;
  const std::string extension = dot ? clean.substr(*dot) : "";
  std::string chosen = clean;
  // The number goes before the extension: with "foto.png" and "foto (2).png" taken, the loop ends
  // at "foto (3).png".
  for (int n = 2; taken.count(chosen); ++n) chosen = stem + " (" + std::to_string(n) + ")" + extension;
  taken.insert(chosen);
  return chosen;
}

std::optional<std::filesystem::path> path_within(const std::filesystem::path& folder, std::string_view name) {
  const std::filesystem::path component(name);
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      component.has_root_path())
    return std::nullopt;
  std::error_code ec;
  // This fails on a folder that does not exist, so the caller must create it first.
  const auto canonical_folder = std::filesystem::canonical(folder, ec);
  if (ec) return std::nullopt;
  const auto candidate = canonical_folder / component;
  const auto parent = std::filesystem::canonical(candidate.parent_path(), ec);
  if (ec || !candidate.is_absolute()) return std::nullopt;
  // Compares whole components from the root, so "/a/bc" does not count as inside "/a/b".
  auto inside = canonical_folder.begin();
  for (auto part = parent.begin(); inside != canonical_folder.end(); ++inside, ++part)
    if (part == parent.end() || *part != *inside) return std::nullopt;
  return candidate;
}

}  // namespace korvane
