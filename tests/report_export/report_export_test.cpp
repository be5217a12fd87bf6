/*
 * Exports a PDF through `painel_export_pdf` and checks the proposed name, the refusals and the
 * file left on disk. A test queues the user's choices with `choose`, sends the body with
 * `export_pdf`, then compares the answer, the recorded dialogs and the folder. The queue must be
 * filled before the export, and a dialog that finds it empty counts as cancelled. Content is
 * checked before any dialog opens.
 */
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "commands/all_commands.h"
#include "support/base64url.h"
#include "support/command_harness.h"
#include "support/temp_env.h"
#include "support/unprivileged.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::Answer;
using testing::base64url;

constexpr const char* kNotAPdf = "invalid_pdf: o conteúdo gerado não é um PDF";
constexpr const char* kWriteFailed = "write_failed: não foi possível gravar o PDF no local escolhido";
constexpr const char* kCancelled = R"({"saved":false,"path":null})";
const std::string kPdf = "%PDF-1.4\n%%EOF\n";

class ReportExport : public ::testing::Test {
 protected:
  ReportExport() { fs::create_directory(out); }

  Answer export_pdf(std::string body, std::optional<std::string> name = std::nullopt) {
    std::vector<std::pair<std::string, std::string>> headers;
    if (name) headers.emplace_back("x-korvane-suggested-name", *name);
    return harness.call_raw("painel_export_pdf", std::move(body), std::move(headers));
  }
  void choose(const fs::path& path) { harness.shell().queue_save_answer(SaveFileChoice::chosen(path.string())); }
  std::vector<SaveFileRequest> dialogs() { return harness.shell().save_requests(); }
  static std::string saved_answer(const fs::path& path) {
    // Answers are compared as text, so key order matters: plain `json` would sort "path" before
    // "saved".
    return nlohmann::ordered_json{{"saved", true}, {"path", path.string()}}.dump();
  }
  // Directory order is unspecified, hence the sort; capitals come first, so "relatorio.PdF"
  // precedes "relatorio.pdf".
  std::vector<std::string> folder_entries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempEnv env;
  // Initialised from `env`, so it has to be declared after it.
  const fs::path out = env.root() / "saida";
  testing::CommandHarness harness{report_export_commands()};
};

// A header that is not base64url or not UTF-8 gives the default name, as does a name with nothing
// left. Folders before either kind of slash, control characters and characters such as ":" are
// dropped. A final ".pdf" or ".PDF" is replaced by ".pdf", but ".Pdf" stays and gets another.
TEST_F(ReportExport, TheDialogProposesASafeNameFromTheHeader) {
  const struct {
    std::optional<std::string> header;
    // The limit is 120 characters, not bytes, without the extension: "ç" and 119 "e" fit although
    // they take 121 bytes. Trimming follows the cut: 119 "a" and " b" are cut after the space,
    // which then goes.
    std::string proposed;
  } cases[] = {
      {std::nullopt, "painel.pdf"},
      {"a.b", "painel.pdf"},
      {base64url("\xff\xfe"), "painel.pdf"},
      {base64url("painel-7d-2026-12-14.pdf"), "painel-7d-2026-12-14.pdf"},
      {" " + base64url("../x/relatorio.PDF") + "= ", "relatorio.pdf"},
      {base64url("C:\\tmp\\Relatório de março.pdf"), "Relatório de março.pdf"},
      {base64url("a:b*c?.pdf"), "abc.pdf"},
      {base64url("\"x<y>|z\"\t\x7f\xc2\x85.Pdf"), "xyz.Pdf.pdf"},
      {base64url(".pdf"), "painel.pdf"},
      {base64url("  :  .PDF "), "painel.pdf"},
      {base64url("pdf"), "pdf.pdf"},
      {base64url(std::string(200, 'a')), std::string(120, 'a') + ".pdf"},
      {base64url(std::string(119, 'a') + " b"), std::string(119, 'a') + ".pdf"},
      {base64url(std::string(130, 'a') + ".pdf"), std::string(120, 'a') + ".pdf"},
      {base64url("ç" + std::string(150, 'e')), "ç" + std::string(119, 'e') + ".pdf"},
  };
  for (const auto& c : cases) {
    const Answer answer = export_pdf(kPdf, c.header);
    // No choice was queued, so the export ends as cancelled, but the dialog is still recorded.
    EXPECT_EQ(answer.data, kCancelled) << c.proposed;
    ASSERT_FALSE(dialogs().empty());
    const SaveFileRequest shown = dialogs().back();
    EXPECT_EQ(shown.proposed_name, c.proposed) << c.header.value_or("(none)");
    EXPECT_EQ(shown.filter_name, "PDF");
    EXPECT_EQ(shown.extensions, std::vector<std::string>{"pdf"});
  }
}

TEST_F(ReportExport, ContentAndSizeAreCheckedBeforeAnyDialog) {
  // 20971520 is 20 * 1024 * 1024; the five bytes of "%PDF-" count, so this body is exactly at the
  // limit and one more byte is refused.
  const std::string limit = "%PDF-" + std::string(20971520 - 5, 'x');
  const struct {
    const char* title;
    std::string body;
    const char* error;
  } refused[] = {
      {"empty", "", kNotAPdf},
      {"no hyphen", "%PDF1.4 ...", kNotAPdf},
      {"too short", "%PDF", kNotAPdf},
      {"not a PDF", "<html>%PDF-</html>", kNotAPdf},
      {"one byte over 20 MiB", limit + "x", "invalid_pdf: o PDF passa de 20 MiB"},
  };
  for (const auto& c : refused) EXPECT_EQ(export_pdf(c.body).error(), c.error) << c.title;
  // Sent as JSON arguments instead of a raw body, even a proper PDF start is refused.
  EXPECT_EQ(harness.call("painel_export_pdf", {{"pdf", "%PDF-1.4"}}).error(), kNotAPdf);
  EXPECT_TRUE(dialogs().empty());

  choose(out / "grande.pdf");
  EXPECT_EQ(export_pdf(limit).data, saved_answer(out / "grande.pdf"));
  EXPECT_EQ(testing::read_file_text(out / "grande.pdf"), limit);
}

TEST_F(ReportExport, TheChosenNameGetsTheExtensionAndAnExistingFileIsAskedAboutAgain) {
  choose(out / "relatorio");
  EXPECT_EQ(export_pdf(kPdf).data, saved_answer(out / "relatorio.pdf"));
  EXPECT_EQ(testing::read_file_text(out / "relatorio.pdf"), kPdf);

  // The extension is recognised in any mix of case here and kept as typed.
  choose(out / "relatorio.PdF");
  EXPECT_EQ(export_pdf(kPdf).data, saved_answer(out / "relatorio.PdF"));

  // "relatorio.pdf" exists now: typing "relatorio" again shows the dialog with the full name,
  // whose own overwrite question then applies; cancelling it keeps the file.
  std::ofstream(out / "relatorio.pdf") << "anterior";
  choose(out / "relatorio");
  EXPECT_EQ(export_pdf(kPdf).data, kCancelled);
  // One dialog for each of the first two exports and two for the third, so index 3 is the repeated
  // one.
  ASSERT_EQ(dialogs().size(), 4u);
  EXPECT_EQ(dialogs()[3].proposed_name, "relatorio.pdf");
  EXPECT_EQ(dialogs()[3].folder, out.string());
  EXPECT_EQ(testing::read_file_text(out / "relatorio.pdf"), "anterior");

  // The first choice lacks the extension and brings the dialog back; the second names the existing
  // file in full and replaces it.
  choose(out / "relatorio");
  choose(out / "relatorio.pdf");
  EXPECT_EQ(export_pdf(kPdf).data, saved_answer(out / "relatorio.pdf"));
  EXPECT_EQ(testing::read_file_text(out / "relatorio.pdf"), kPdf);
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{"relatorio.PdF", "relatorio.pdf"}));
}

TEST_F(ReportExport, AChoiceThatCannotBeWrittenFailsAndChangesNothing) {
  harness.shell().queue_save_answer(SaveFileChoice::not_a_path());
  EXPECT_EQ(export_pdf(kPdf).error(), "write_failed: o local escolhido não é um caminho de arquivo");
  fs::create_directory(out / "pasta.pdf");
  const struct {
    const char* title;
    fs::path chosen;
  } cases[] = {
      {"a folder", out / "pasta.pdf"},
      {"no file name", out.string() + "/"},
      {"a missing folder", out / "falta" / "r.pdf"},
  };
  for (const auto& c : cases) {
    choose(c.chosen);
    EXPECT_EQ(export_pdf(kPdf).error(), kWriteFailed) << c.title;
  }
  // Only the folder made by the test remains, so the failed attempts left no partial file.
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"pasta.pdf"});
}

TEST(ReportExportAsUser, AReadOnlyFolderKeepsTheOldFileAndLeavesNoTemporary) {
  if (testing::rerun_as_unprivileged_user()) return;  // root writes into a folder whose mode forbids it
  // Created after the check above, so a run that hands over to another user sets up nothing here.
  testing::TempEnv env;
  testing::CommandHarness harness{report_export_commands()};
  const fs::path folder = env.root() / "somente-leitura";
  fs::create_directory(folder);
  std::ofstream(folder / "painel.pdf") << "antigo";
  // Without write permission no file can be created in the folder, though the old file itself
  // could still be opened for writing. The expected failure therefore also shows that the export
  // does not write straight into it.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  harness.shell().queue_save_answer(SaveFileChoice::chosen((folder / "painel.pdf").string()));
  EXPECT_EQ(harness.call_raw("painel_export_pdf", kPdf, {}).error(), kWriteFailed);
  // Write permission is needed again to remove the folder's contents.
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(testing::read_file_text(folder / "painel.pdf"), "antigo");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace korvane
