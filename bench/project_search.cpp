// project_search against ripgrep on one generated tree of 100k files with nested .gitignore
// files: the same match set first, then the time of each, for a rare and a frequent term,
// case-sensitive and not. ripgrep runs with the same ignore sources (only .gitignore files,
// hidden files searched, files up to 1M) on all threads and on one (`-j1`). Target: at most
// 1.5x ripgrep on all threads. Each answer must also be byte for byte the answer of the search
// on one thread (timed too, for comparison).

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <tuple>

#include "search/project_search.h"
#include "bench_figure.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 100000;

using MatchSet = std::set<std::tuple<std::string, std::uint32_t, std::uint32_t>>;

std::string run_shell(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  ::pclose(pipe);
  return output;
}

// Source-like files of 20 to 60 lines; a rare word in a few files, a frequent one in about
// 1700 lines in either case (under the 2000-match limit even case-insensitive, so both tools
// report every match); ignored logs.
void generate_tree(const std::string& root) {
  std::mt19937 random(11);
  const char* words[] = {"int", "return", "value", "const", "auto", "for", "while", "struct", "name", "index"};
  std::ofstream(root + "/.gitignore") << "*.log\nbuild/\n";
  for (int i = 0; i < kFiles; ++i) {
    const std::string dir = root + "/m" + std::to_string(i / 10000) + "/s" + std::to_string(i / 100 % 100);
    if (i % 100 == 0) {
      fs::create_directories(dir + "/build");
      std::ofstream(dir + "/.gitignore") << "*.tmp\n";
      std::ofstream(dir + "/build/out.txt") << "Frequente frequente\n";
      std::ofstream(dir + "/trace.log") << "frequente\n";
    }
    std::ofstream out(dir + "/f" + std::to_string(i) + ".txt");
    const int lines = 20 + static_cast<int>(random() % 40);
    for (int l = 0; l < lines; ++l) {
      std::string line;
      for (int w = 0; w < 8; ++w) line += std::string(words[random() % 10]) + " ";
      if (random() % 2400 == 0) line += (random() % 2) ? "frequente " : "FREQUENTE ";
      if (i % 9973 == 5 && l == 3) line += "zyxwvuraro ";
      out << line << "\n";
    }
  }
}

std::string answer_text(const korvane::Result<korvane::SearchResult>& result) {
  return result ? korvane::search_result_json(*result).dump() : result.error();
}

MatchSet ours(const std::string& root, const std::string& term, bool case_sensitive, double& seconds, bool& truncated,
              std::string& answer, const korvane::SearchWorkers& workers = {}) {
  const auto start = Clock::now();
  auto result = korvane::search_project(root, term, case_sensitive, workers);
  seconds = std::chrono::duration<double>(Clock::now() - start).count();
  answer = answer_text(result);
  MatchSet set;
  truncated = result && result->truncated;
  if (!result) return set;
  for (const auto& file : result->files)
    for (const auto& m : file.matches) set.insert({file.path, m.line, m.start + 1});
  return set;
}

MatchSet ripgrep(const std::string& root, const std::string& term, bool case_sensitive, bool one_thread, double& seconds) {
  const std::string command = std::string("cd '") + root + "' && rg -F --vimgrep --no-require-git --hidden --no-ignore-dot " +
                              "--no-ignore-exclude --no-ignore-global --no-ignore-parent --max-filesize 1M " +
                              (case_sensitive ? "-s " : "-i ") + (one_thread ? "-j1 " : "") + "-e '" + term + "' .";
  const auto start = Clock::now();
  const std::string output = run_shell(command);
  seconds = std::chrono::duration<double>(Clock::now() - start).count();
  MatchSet set;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(at, end - at);
    at = end + 1;
    const auto a = line.find(':'), b = line.find(':', a + 1), c = line.find(':', b + 1);
    if (c == std::string::npos) continue;
    std::string path = line.substr(0, a);
    if (path.rfind("./", 0) == 0) path = path.substr(2);
    set.insert({path, std::stoul(line.substr(a + 1, b - a - 1)), std::stoul(line.substr(b + 1, c - b - 1))});
  }
  return set;
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "korvane-bench-XXXXXX").string();
  const std::string root = fs::canonical(mkdtemp(pattern.data())).string();
  std::printf("generating %d files...\n", kFiles);
  generate_tree(root);
  run_shell("find '" + root + "' -type f -exec cat -- {} + > /dev/null 2>&1");  // same warm cache for both

  int failures = 0;
  for (const auto& [term, case_sensitive] : {std::pair{"zyxwvuraro", true}, std::pair{"zyxwvuraro", false},
                                             std::pair{"frequente", true}, std::pair{"frequente", false}}) {
    double ours_s = 0, one_s = 0, rg1_s = 0, rg_s = 0;
    bool truncated = false, one_truncated = false;
    std::string answer, one_answer;
    const MatchSet mine = ours(root, term, case_sensitive, ours_s, truncated, answer);
    ours(root, term, case_sensitive, one_s, one_truncated, one_answer, {.threads = 0});
    const MatchSet theirs = ripgrep(root, term, case_sensitive, true, rg1_s);
    ripgrep(root, term, case_sensitive, false, rg_s);
    const bool same = mine == theirs && !truncated;
    const bool same_answer = answer == one_answer;
    failures += !same + !same_answer;
    std::printf("%-10s %-16s matches %5zu/%5zu %s, %s | ours %.3f s (one thread %.3f s), rg %.3f s, rg -j1 %.3f s | "
                "ratio vs rg %.2fx (target <= 1.5x), vs rg -j1 %.2fx\n",
                term, case_sensitive ? "case-sensitive" : "case-insensitive", mine.size(), theirs.size(),
                same ? "same set" : "DIFFERENT SETS", same_answer ? "same answer on one thread" : "DIFFERENT ANSWER ON ONE THREAD",
                ours_s, one_s, rg_s, rg1_s, ours_s / rg_s, ours_s / rg1_s);
    bench::print_figure(std::string("project_search.") + term + (case_sensitive ? ".case_sensitive" : ".case_insensitive"),
                        ours_s / rg_s, "x", "<=", 1.5);
  }
  fs::remove_all(root);
  return failures == 0 ? 0 : 1;
}
