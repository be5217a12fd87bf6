/*
 * Brings a project folder into a window. `open_project_window` validates the path, `decide` picks
 * a window and reserves it in the registry, and one of three functions then does the slower work
 * with the registry lock released. As the reservation comes first, a second opening of the same
 * folder already finds it, and a failure afterwards has to undo it. Recording in the store and
 * binding to a window are separate steps that other entry points reuse.
 */
#include "project/project_opening.h"

#include <future>

#include "app/configuration.h"
#include "git/repo_guards.h"
#include "project/project_path.h"
#include "project/window_label.h"
#include "store/clock.h"
#include "store/recent_projects.h"
#include "windows/main_thread_call.h"
#include "windows/window_focus.h"
#include "windows/window_projects.h"
#include "windows/window_registry.h"
#include "worktree/worktree_scan.h"

namespace korvane {
namespace {

constexpr const char* kStoreMissing = "store indisponível";

std::string window_title(const ProjectInfo& project) { return project.path + " — Korvane"; }

ProjectInfo project_from_path(const std::filesystem::path& canonical) {
  return ProjectInfo{canonical.string(), has_git(canonical.string())};
}

// The decision, taken and reserved under the registry lock.
struct Decision {
  OpenTarget target;
  std::string label;
};

// The lock is held from the search through `set`, so two openings cannot both take one free window
// or both decide to build one for the same folder.
Decision decide(WindowRegistry& registry, const std::filesystem::path& canonical,
                const std::optional<std::string>& caller) {
  auto locked = registry.lock();
  const auto& entries = locked.entries();
  for (const auto& entry : entries)
    if (entry.project && *entry.project == canonical) return {OpenTarget::Existing, entry.label};
  std::optional<std::size_t> free;
  // The caller's window is preferred only while it is registered and shows no project. If "main"
  // shows /a and "w2" is free, opening /b from "main" takes "w2".
  if (caller) {
    auto index = window_registry_find(entries, *caller);
    if (index && !entries[*index].project) free = index;
  }
  for (std::size_t i = 0; !free && i < entries.size(); ++i)
    if (!entries[i].project) free = i;
  if (free) {
    // Copied out before `set` changes the registry that `entries` looks into.
    const std::string label = entries[*free].label;
    locked.set(label, canonical);
    return {OpenTarget::Current, label};
  }
  // The label is reserved before its window exists; `open_new` builds the window or takes the
  // entry back.
  const std::string label = project_window_label(canonical.string(), entries);
  locked.set(label, canonical);
  return {OpenTarget::New, label};
}

Result<OpenWindowResult> open_existing(AppHandle& app, const Decision& d, const std::filesystem::path& canonical) {
  std::optional<ProjectInfo> project;
  // The entry may be reserved by an opening that has not bound its project yet; the project is
  // then made from the folder.
  if (auto projects = app.state<WindowProjects>()) project = projects->get(d.label);
  if (!project) project = project_from_path(canonical);
  focus_window(app.shell(), d.label);
  return OpenWindowResult{OpenTarget::Existing, *project};
}

Result<OpenWindowResult> open_current(AppHandle& app, WindowRegistry& registry, const Decision& d,
                                      const std::filesystem::path& canonical) {
  auto project = open_project_in_window(app, d.label, canonical.string());
  if (!project) {
    // `decide` picked this window because it had no project, so clearing the entry restores its
    // earlier state.
    registry.replace_project(d.label, std::nullopt);
    return project.failure();
  }
  focus_window(app.shell(), d.label);
  return OpenWindowResult{OpenTarget::Current, *project};
}

Result<OpenWindowResult> open_new(AppHandle& app, WindowRegistry& registry, const Decision& d,
                                  const std::filesystem::path& canonical) {
  auto projects = app.state<WindowProjects>();
  // The whole entry goes, unlike in `open_current`, because `decide` added it for a window that
  // did not exist.
  const auto roll_back = [&] {
    registry.remove(d.label);
    if (projects) projects->remove(d.label);
  };
  auto store = app.state<Store>();
  if (!store) {
    roll_back();
    return Failure{kStoreMissing};
  }
  // Validates the folder again, so one that vanished since the decision fails here and is rolled
  // back.
  auto project = record_project(*store, canonical.string());
  if (!project) {
    roll_back();
    return project.failure();
  }
  // Bound before the window is built, so the project is in place when the window appears; a failed
  // build removes it again.
  if (projects) projects->set(d.label, *project);
  if (project->has_git) spawn_orphan_scan(app, store, project->path);

  WindowRecord record = app_configuration().window;
  record.label = d.label;
  record.title = window_title(*project);
  Shell& shell = app.shell();
  // The result holds an error text when building failed and is empty on success.
  if (auto error = call_on_main(shell, [&shell, record] { return shell.build_window(record); })) {
    roll_back();
    return Failure{"não foi possível abrir a janela de `" + project->path + "`: " + *error};
  }
  focus_window(shell, d.label);
  return OpenWindowResult{OpenTarget::New, *project};
}

}  // namespace

nlohmann::ordered_json open_window_result_json(const OpenWindowResult& result) {
  // Indexed by the value of `OpenTarget`, so the order must follow the enum: `New` is 1 and gives
  // "new".
  static constexpr const char* names[] = {"current", "new", "existing"};
  nlohmann::ordered_json json;
  json["target"] = names[static_cast<int>(result.target)];
  json["project"] = project_info_json(result.project);
  return json;
}

Result<ProjectInfo> record_project(Store& store, const std::string& path_text) {
  auto canonical = validate_project_path(path_text);
  if (!canonical) return canonical.failure();
  // Built from the canonical path, so different spellings of one folder reach the store as the
  // same text.
  ProjectInfo project = project_from_path(*canonical);
  auto touched = projects_touch(store, project.path, static_cast<std::int64_t>(now_unix_secs()));
  if (!touched) return touched.failure();
  return project;
}

void bind_project_to_window(AppHandle& app, const std::string& label, const ProjectInfo& project) {
  // The registry goes first because its refusal means the window is no longer registered, and
  // nothing else may then be touched.
  if (auto registry = app.state<WindowRegistry>(); registry && !registry->replace_project(label, std::filesystem::path(project.path)))
    return;
  if (auto projects = app.state<WindowProjects>()) projects->set(label, project);
  // The page learns of its project only once the window carries the project's title: the title
  // is set on the main thread and waited for before the event goes out.
  Shell& shell = app.shell();
  try {
    // `label` is captured by reference, which relies on this call waiting for the main thread. The
    // window may close before its turn comes, hence the check inside.
    call_on_main(shell, [&shell, &label, title = window_title(project)] {
      if (shell.window_exists(label)) shell.set_title(label, title);
    });
  } catch (const std::future_error&) {
    // The main loop has ended: there is no window left to title.
  }
  app.emit_to(label, "project://opened", project_info_json(project));
}

void bind_initialised_project(AppHandle& app, const std::string& caller, const ProjectInfo& project) {
  std::string label = caller;
  if (auto registry = app.state<WindowRegistry>()) {
    // If "w1" asks and "w2" already shows the folder, the label becomes "w2"; binding "w1" would
    // show one project in two windows.
    for (const auto& entry : registry->entries())
      if (entry.label != caller && entry.project && *entry.project == std::filesystem::path(project.path)) label = entry.label;
  }
  bind_project_to_window(app, label, project);
}

Result<ProjectInfo> open_project_in_window(AppHandle& app, const std::string& label, const std::string& path_text) {
  auto store = app.state<Store>();
  if (!store) return Failure{kStoreMissing};
  // Recorded before binding, so an invalid folder or a store error leaves the window with what it
  // showed. Whether another window shows the folder is not checked here.
  auto project = record_project(*store, path_text);
  if (!project) return project;
  bind_project_to_window(app, label, *project);
  if (project->has_git) spawn_orphan_scan(app, store, project->path);
  return project;
}

Result<OpenWindowResult> open_project_window(AppHandle& app, const std::string& path_text,
                                             const std::optional<std::string>& caller) {
  auto canonical = validate_project_path(path_text);
  if (!canonical) return canonical.failure();
  auto registry = app.state<WindowRegistry>();
  if (!registry) return Failure{"registro de janelas indisponível"};
  // From here on the window is reserved, so each path below must either complete the opening or
  // release it.
  const Decision decision = decide(*registry, *canonical, caller);
  switch (decision.target) {
    case OpenTarget::Existing: return open_existing(app, decision, *canonical);
    case OpenTarget::Current: return open_current(app, *registry, decision, *canonical);
    case OpenTarget::New: break;
  }
  return open_new(app, *registry, decision, *canonical);
}

}  // namespace korvane
