/*
 * Refuses bytes without the PDF signature or above the size limit, then asks the injected callback
 * for a place until the user cancels, a choice fails or a path is settled, and writes there. The
 * loop repeats in one case: the name gained its extension here and the result is already taken.
 */
#include "report_export/report_export.h"

#include <filesystem>
#include <system_error>

#include "platform/atomic_write.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotAPdf = "invalid_pdf: o conteúdo gerado não é um PDF";
constexpr const char* kTooLarge = "invalid_pdf: o PDF passa de 20 MiB";
constexpr const char* kNotAPath = "write_failed: o local escolhido não é um caminho de arquivo";
constexpr const char* kWriteFailed = "write_failed: não foi possível gravar o PDF no local escolhido";

bool has_pdf_extension(const fs::path& path) {
  const std::string extension = path.extension().string();
  if (extension.size() != 4) return false;
  // Index 0 is the dot. Setting bit 0x20 turns 'P' (0x50) into 'p' (0x70), so ".PDF" and ".Pdf"
  // pass too.
  for (std::size_t i = 1; i < 4; ++i)
    if ((extension[i] | 0x20) != "pdf"[i - 1]) return false;
  return true;
}

bool is_taken(const fs::path& path) {
  std::error_code error;
  // Links are not followed, so a dangling link counts as taken; so does a path whose status cannot
  // be read, which leads to asking again instead of replacing.
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

}  // namespace

Result<std::optional<std::string>> export_report(std::string_view pdf, const std::string& suggested_name,
                                                 const AskSaveLocation& ask) {
  if (!pdf.starts_with("%PDF-")) return Failure{kNotAPdf};
  if (pdf.size() > kMaxReportBytes) return Failure{kTooLarge};

  SaveFileRequest request{suggested_name, {}, "PDF", {"pdf"}};
  for (;;) {
    const SaveFileChoice choice = ask(request);
    if (choice.kind == SaveFileChoice::Kind::Cancelled) return std::optional<std::string>();
    if (choice.kind == SaveFileChoice::Kind::NotAPath || choice.path.empty()) return Failure{kNotAPath};
    fs::path target = choice.path;
    // A path ending in a slash has no file name; without this check "dir/" would become "dir/.pdf"
    // below.
    if (target.filename().empty()) return Failure{kWriteFailed};
    if (!has_pdf_extension(target)) {
      target += ".pdf";
      // The dialog asked about the name the user typed, not about this one.
      if (is_taken(target)) {
        // If the user accepts this name, it passes the extension test next round and is written
        // without another is_taken check.
        request.proposed_name = target.filename().string();
        request.folder = target.parent_path().string();
        continue;
      }
    }
    if (atomic_write_file(target.string(), pdf)) return Failure{kWriteFailed};
    return std::optional<std::string>(target.string());
  }
}

}  // namespace korvane
