/*
 * Settles which process serves a launch: it either claims the name or hands its arguments and
 * directory to the holder. In the holder, the listener passes each handover to the main thread,
 * where the handler opens the folder in a window. With no folder, or when resolving or opening
 * fails, it focuses the last window instead.
 */
#include "app/second_instance.h"

#include <cstdio>

#include "cli/command_line.h"
#include "cli/resolve_folder.h"
#include "log/app_log.h"
#include "platform/user_dirs.h"
#include "project/project_opening.h"
#include "util/utf8.h"
#include "windows/window_focus.h"

namespace korvane {
namespace {

void print_stderr(const std::string& line) {
  const std::string text = "[korvane] " + line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void second_instance_handler(AppHandle& app, const std::vector<std::string>& args, const std::string& cwd) {
  const auto folder = folder_arg(args);
  if (!folder) {
    focus_last_window(app);
    return;
  }
  auto resolved = resolve_folder(folder, cwd);
  if (!resolved) {
    print_stderr(resolved.error());
    focus_last_window(app);
    return;
  }
  const std::string path = repair_utf8(resolved->string());
  if (auto opened = open_project_window(app, path, std::nullopt); !opened) {
    print_stderr("não foi possível abrir `" + path + "`: " + opened.error());
    focus_last_window(app);
  }
}

std::variant<std::unique_ptr<InstanceListener>, int> claim_or_hand_over(
    const std::string& name, const Handover& handover, const std::function<bool(std::optional<std::int64_t>)>& holder_failed) {
  auto claim = claim_single_instance(user_runtime_dir(), name, handover);
  if (!claim) {
    // True from the callback means it has dealt with the failed claim, so the fatal report is
    // skipped; the exit code is 1 either way.
    if (holder_failed && holder_failed(single_instance_holder(user_runtime_dir(), name))) return 1;
    report_fatal("falha ao iniciar: instância única: " + claim.error());
    return 1;
  }
  if (std::holds_alternative<HandedOver>(*claim)) return 0;
  return std::move(std::get<std::unique_ptr<InstanceListener>>(*claim));
}

void serve_later_launches(InstanceListener& listener, AppHandle& app) {
  listener.serve([&app](Handover handover) {
    // The task may run after this callback has returned, so it owns the handover; `app` is held by
    // reference and must outlive it.
    app.shell().post_to_main([&app, handover = std::move(handover)] { second_instance_handler(app, handover.args, handover.cwd); });
  });
}

}  // namespace korvane
