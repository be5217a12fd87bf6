// fs_tree against fd on generated trees with nested .gitignore files: the same visible path
// set first, then the time of one tree walk (with its JSON) against `fdfind -j1` (same
// ignore rules, one thread) and `fdfind -HI` (everything, all threads), side by side.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "files/file_tree.h"
#include "files/watchers.h"
#include "bench_figure.h"

namespace fs = std::filesystem;

namespace {

// Runs a shell command and answers its standard output.
std::string run_shell(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  ::pclose(pipe);
  return output;
}

// A fresh folder under the temporary folder, removed at the end of the scope.
struct TempFolder {
  std::string root;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "korvane-bench-XXXXXX").string();
    root = fs::canonical(::mkdtemp(pattern.data())).string();
  }
  ~TempFolder() { fs::remove_all(root); }
};

// A project of about `files` files: folders of 20 files, four levels deep, a root .gitignore
// and one in every fifth folder, ignored logs, temporaries and build folders.
// A git repository, so that fd reads the .gitignore files the way a project's tree does.
void generate_tree(const std::string& root, int files) {
  run_shell("git init -q '" + root + "'");
  std::ofstream(root + "/.gitignore") << "*.log\nbuild/\n";
  int made = 0;
  for (int top = 0; made < files; ++top) {
    for (int mid = 0; mid < 10 && made < files; ++mid) {
      for (int leaf = 0; leaf < 5 && made < files; ++leaf) {
        const std::string dir = root + "/m" + std::to_string(top) + "/s" + std::to_string(mid) + "/l" + std::to_string(leaf);
        fs::create_directories(dir);
        if (leaf == 0) std::ofstream(dir + "/.gitignore") << "*.tmp\n!keep.tmp\n";
        if (leaf == 4) {
          fs::create_directories(dir + "/build");
          for (int b = 0; b < 5; ++b) std::ofstream(dir + "/build/o" + std::to_string(b) + ".o");
          made += 5;
        }
        for (int f = 0; f < 20 && made < files; ++f, ++made) {
          const char* ext = f % 10 == 0 ? ".log" : f % 10 == 1 ? ".tmp" : f % 10 == 2 ? "keep.tmp" : ".c";
          std::ofstream(dir + "/file" + std::to_string(f) + ext);
        }
      }
    }
  }
}

void collect_visible(const std::vector<korvane::TreeEntry>& entries, const std::string& root, std::set<std::string>& out) {
  for (const auto& entry : entries) {
    if (entry.ignored) continue;
    out.insert(entry.path.substr(root.size() + 1));
    if (entry.children) collect_visible(*entry.children, root, out);
  }
}

std::set<std::string> fd_paths(const std::string& root) {
  const std::string out = run_shell("cd '" + root + "' && fdfind -H -E .git -j1 .");
  std::set<std::string> paths;
  std::size_t start = 0;
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = out.substr(start, end - start);
    if (line.rfind("./", 0) == 0) line.erase(0, 2);
    if (!line.empty() && line.back() == '/') line.pop_back();
    paths.insert(line);
  }
  return paths;
}

// The best of `rounds` runs, in milliseconds.
double best_ms(int rounds, const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main() {
  korvane::Watchers watchers(std::nullopt, [](const korvane::FsEvent&) {});
  std::printf("%-8s %9s %11s %11s %11s %11s %12s %14s\n", "files", "visible", "fs_tree ms", "fd -j1 ms",
              "fd -HI ms", "x fd -j1", "x fd -HI", "us/visible");
  bool all_same = true;
  for (int files : {10000, 100000, 300000}) {
    TempFolder folder;
    const std::string& root = folder.root;
    generate_tree(root, files);

    auto walked = korvane::project_tree(watchers, root);
    if (!walked) {
      std::cerr << "fs_tree failed: " << walked.error() << "\n";
      return 1;
    }
    std::set<std::string> ours;
    collect_visible(*walked, root, ours);
    const auto theirs = fd_paths(root);
    if (ours != theirs) {
      all_same = false;
      std::cerr << files << " files: path sets differ (ours " << ours.size() << ", fd " << theirs.size() << ")\n";
    }

    const int rounds = files > 100000 ? 3 : 5;
    std::size_t json_bytes = 0;
    const double ours_ms = best_ms(rounds, [&] { json_bytes += korvane::tree_json(*korvane::project_tree(watchers, root)).size(); });
    const double fd_one_ms = best_ms(rounds, [&] { run_shell("fdfind -H -E .git -j1 . '" + root + "' > /dev/null"); });
    const double fd_all_ms = best_ms(rounds, [&] { run_shell("fdfind -HI . '" + root + "' > /dev/null"); });
    std::printf("%-8d %9zu %11.1f %11.1f %11.1f %11.2f %12.2f %14.3f\n", files, ours.size(), ours_ms, fd_one_ms,
                fd_all_ms, ours_ms / fd_one_ms, ours_ms / fd_all_ms, ours_ms * 1000.0 / static_cast<double>(ours.size()));
    bench::print_figure("fs_tree." + std::to_string(files) + "_files.against_fd_j1", ours_ms / fd_one_ms, "x", "<=", 2);
  }
  std::printf("path sets %s; target: at most 2x fd -j1, us/visible flat across sizes\n",
              all_same ? "identical to fd's" : "DIFFER from fd's");
  return all_same ? 0 : 1;
}
