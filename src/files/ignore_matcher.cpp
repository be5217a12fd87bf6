#include "files/ignore_matcher.h"

#include <sys/stat.h>

#include <vector>

#include "files/project_paths.h"

namespace korvane {
namespace {

std::string_view last_name(std::string_view relative) {
  const auto slash = relative.rfind('/');
  return slash == std::string_view::npos ? relative : relative.substr(slash + 1);
}

std::string_view first_name(std::string_view relative) { return relative.substr(0, relative.find('/')); }

std::string join_relative(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string joined(folder);
  joined += '/';
  joined += name;
  return joined;
}

std::optional<TreeClass> from_verdict(IgnoreVerdict verdict) {
  switch (verdict) {
    case IgnoreVerdict::Ignore: return TreeClass::Ignored;
    case IgnoreVerdict::Whitelist: return TreeClass::Visible;
    case IgnoreVerdict::NoMatch: break;
  }
  return std::nullopt;
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The walk of the build: loads each visible folder's ".gitignore" before classifying the
// folder's children with the rules gathered so far.
class MatcherBuilder {
 public:
  explicit MatcherBuilder(IgnoreMatcher& matcher, std::map<std::string, IgnoreRules, std::less<>>& nested,
                          bool& has_gitignore)
      : matcher_(matcher), nested_(nested), has_gitignore_(has_gitignore) {}

  void walk(std::string start, bool defer_node_modules) {
    std::vector<std::string> stack{std::move(start)};
    while (!stack.empty()) {
      std::string folder = std::move(stack.back());
      stack.pop_back();
      const std::string absolute = folder.empty() ? matcher_.root() : join_path(matcher_.root(), folder);
      load_gitignore(absolute, folder);
      auto entries = read_dir_entries(absolute);
      if (!entries) continue;
      for (const auto& entry : *entries) {
        if (!entry.is_folder) continue;
        std::string child = join_relative(folder, entry.name);
        if (defer_node_modules && entry.name == "node_modules") {
          deferred_.push_back(std::move(child));
        } else if (matcher_.classify(child, true) == TreeClass::Visible) {
          stack.push_back(std::move(child));
        }
      }
    }
  }

  std::vector<std::string> take_deferred() { return std::move(deferred_); }

 private:
  void load_gitignore(const std::string& absolute, const std::string& folder) {
    const std::string file = join_path(absolute, ".gitignore");
    if (!is_regular_file(file)) return;
    has_gitignore_ = true;
    auto rules = IgnoreRules::load(file);
    if (rules && !rules->empty()) nested_.insert_or_assign(folder, std::move(*rules));
  }

  IgnoreMatcher& matcher_;
  std::map<std::string, IgnoreRules, std::less<>>& nested_;
  bool& has_gitignore_;
  std::vector<std::string> deferred_;
};

}  // namespace

IgnoreMatcher build_ignore_matcher(const std::string& root, const std::optional<std::string>& global_excludes) {
  IgnoreMatcher matcher;
  matcher.root_ = root;
  matcher.exclude_ = IgnoreRules::load(join_path(root, ".git/info/exclude"));
  if (global_excludes) matcher.global_ = IgnoreRules::load(*global_excludes);
  MatcherBuilder builder(matcher, matcher.nested_, matcher.has_gitignore_);
  builder.walk("", true);
  const auto deferred = builder.take_deferred();
  if (matcher.has_gitignore_) {
    for (const auto& folder : deferred)
      if (matcher.classify(folder, true) == TreeClass::Visible) builder.walk(folder, false);
  }
  return matcher;
}

TreeClass IgnoreMatcher::per_path_class(std::string_view relative, bool is_folder) const {
  const std::string_view name = last_name(relative);
  if (name == ".git") return TreeClass::Hidden;
  if (is_folder && !has_gitignore_ && name == "node_modules") return TreeClass::Hidden;
  if (!nested_.empty()) {
    std::string_view folder = relative;
    for (;;) {
      const auto slash = folder.rfind('/');
      folder = slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash);
      auto found = nested_.find(folder);
      if (found != nested_.end()) {
        std::string_view inside = folder.empty() ? relative : relative.substr(folder.size() + 1);
        if (auto decided = from_verdict(found->second.match(inside, is_folder))) return *decided;
      }
      if (folder.empty()) break;
    }
  }
  for (const auto* rules : {&exclude_, &global_}) {
    if (!*rules) continue;
    if (auto decided = from_verdict((*rules)->match(relative, is_folder))) return *decided;
  }
  return TreeClass::Visible;
}

TreeClass IgnoreMatcher::classify(std::string_view relative, bool is_folder) const {
  if (relative.empty()) return TreeClass::Visible;
  if (first_name(relative) == ".spec") return TreeClass::Visible;
  if (last_name(relative) == ".git") return TreeClass::Hidden;
  for (auto slash = relative.find('/'); slash != std::string_view::npos; slash = relative.find('/', slash + 1))
    if (per_path_class(relative.substr(0, slash), true) != TreeClass::Visible) return TreeClass::Ignored;
  return per_path_class(relative, is_folder);
}

TreeClass IgnoreMatcher::classify_in_visible_folder(std::string_view relative, bool is_folder) const {
  if (first_name(relative) == ".spec") return TreeClass::Visible;
  return per_path_class(relative, is_folder);
}

}  // namespace korvane
