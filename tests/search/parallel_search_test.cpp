// The search on worker threads answers exactly what the search on the caller's thread alone
// answers, whatever the number of threads and the read-ahead, also when the limit cuts the
// walk short in the middle of a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "search/project_search.h"
#include "support/file_tree.h"

namespace korvane {
namespace {

using testing::FileTree;

// Folders with nested ".gitignore" files, ignored files, a binary file, a long line and files
// whose matches together pass the limit several times over; "rarissimo" is in a few files only.
void build_corpus(FileTree& tree) {
  tree.file(".gitignore", "*.log\nsaida/\n");
  for (int f = 0; f < 400; ++f) {
    const std::string folder = "m" + std::to_string(f / 50) + "/s" + std::to_string(f / 10 % 5);
    if (f % 10 == 0) {
      tree.file(folder + "/.gitignore", "*.tmp\n");
      tree.file(folder + "/ignorado.tmp", "alvo alvo\n");
      tree.file(folder + "/saida/x.txt", "alvo\n");
      tree.file(folder + "/registro.log", "alvo\n");
    }
    std::string text;
    for (int line = 0; line < 12; ++line) {
      text += "linha " + std::to_string(line);
      if ((f + line) % 3 == 0) text += " alvo";
      if ((f * 7 + line) % 11 == 0) text += " ALVO Alvo";
      if (f % 97 == 5 && line == 4) text += " rarissimo";
      text += "\n";
    }
    tree.file(folder + "/f" + std::to_string(f) + ".txt", text);
  }
  tree.file("m3/binario.bin", std::string("alvo\0alvo", 9));
  tree.file("m5/minificado.js", std::string(6000, 'x') + " alvo " + std::string(3000, 'y') + " Alvo\n");
}

std::string answer_text(const std::string& root, const std::string& query, bool case_sensitive, SearchWorkers workers) {
  auto result = search_project(root, query, case_sensitive, workers);
  EXPECT_TRUE(result) << result.error();
  return result ? search_result_json(*result).dump() : std::string();
}

TEST(ParallelSearch, AnswersByteForByteWhatTheSequentialSearchAnswers) {
  FileTree tree;
  build_corpus(tree);
  struct Query {
    const char* text;
    bool case_sensitive;
  } queries[] = {{"rarissimo", true}, {"alvo", true}, {"alvo", false}, {"linha 1", true}, {"nada disso", false}};
  const SearchWorkers spreads[] = {{1, 1}, {2, 3}, {8, 1}, {8, 256}, {default_search_threads(), 16}, {2, 1024}, {}};
  for (const auto& query : queries) {
    const std::string reference = answer_text(tree.root(), query.text, query.case_sensitive, {0, 0});
    for (const auto& spread : spreads)
      EXPECT_EQ(answer_text(tree.root(), query.text, query.case_sensitive, spread), reference)
          << query.text << (query.case_sensitive ? "" : " (case-insensitive)") << " on " << spread.threads
          << " threads reading " << spread.read_ahead << " files ahead";
  }
}

TEST(ParallelSearch, KeepsTheLimitAtTheSameMatchAsTheSequentialSearch) {
  const auto lines = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "alvo\n";
    return text;
  };
  struct Case {
    const char* title;
    std::vector<int> per_file;  // matches of the files, in walk order
  } cases[] = {
      {"exactly 2000 over many files", std::vector<int>(40, 50)},
      {"2000 then one more in a later file", {1000, 1000, 0, 0, 1}},
      {"the 2001st inside a file", {700, 700, 700, 700}},
      {"the limit reached on the first file", {2500, 10, 10}},
  };
  for (const auto& c : cases) {
    FileTree tree;
    for (std::size_t i = 0; i < c.per_file.size(); ++i) {
      const std::string name = std::string(1, static_cast<char>('a' + i / 26)) + static_cast<char>('a' + i % 26);
      tree.file(name + ".txt", lines(c.per_file[i]) + "fim\n");
    }
    const std::string reference = answer_text(tree.root(), "alvo", true, {0, 0});
    for (const SearchWorkers spread :
         {SearchWorkers{1, 1}, SearchWorkers{4, 2}, SearchWorkers{8, 64}, SearchWorkers{2, 1024}, SearchWorkers{}})
      EXPECT_EQ(answer_text(tree.root(), "alvo", true, spread), reference) << c.title << " on " << spread.threads;
  }
}

// Folders of the walk are kept open to read their files by name, within a budget; past it the
// files are read by their paths. Both ways find every file, and no descriptor outlives a search,
// also one the limit stops early.
TEST(ParallelSearch, FindsEveryFileOfDeepAndWideTreesAndLeavesNoFolderOpen) {
  FileTree tree;
  std::string deep;
  for (int level = 0; level < 150; ++level) {
    deep += "d/";
    tree.file(deep + "f.txt", "alvo\n");
  }
  for (int i = 0; i < 120; ++i) tree.file("w" + std::to_string(i) + "/f.txt", std::string(20, 'x') + " alvo\n");
  const auto open_descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  const auto before = open_descriptors();

  const std::string reference = answer_text(tree.root(), "alvo", true, {0, 0});
  const auto parsed = nlohmann::json::parse(reference);
  EXPECT_EQ(parsed["total"], 270);
  EXPECT_EQ(parsed["files"].size(), 270u);
  for (const SearchWorkers spread : {SearchWorkers{1, 1}, SearchWorkers{3, 64}, SearchWorkers{}})
    EXPECT_EQ(answer_text(tree.root(), "alvo", true, spread), reference) << spread.threads << " threads";
  for (int i = 0; i < 2000; ++i) tree.file("w" + std::to_string(i % 120) + "/g" + std::to_string(i) + ".txt", "alvo\n");
  auto stopped = search_project(tree.root(), "alvo", true);
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(stopped->truncated);
  EXPECT_EQ(open_descriptors(), before);
}

}  // namespace
}  // namespace korvane
