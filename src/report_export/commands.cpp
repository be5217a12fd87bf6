// The dashboard report's export command: the PDF's bytes come as the raw body, the proposed
// file name in the header `x-korvane-suggested-name`.
#include <future>
#include <memory>

#include "commands/all_commands.h"
#include "report_export/report_export.h"
#include "report_export/report_name.h"

namespace korvane {
namespace {

// Shows the dialog on the main thread and waits on this worker for the answer. A dialog that
// can no longer answer (the window system's loop ended) breaks the promise, which throws.
SaveFileChoice ask_on_main(Shell& shell, const SaveFileRequest& request) {
  auto answer = std::make_shared<std::promise<SaveFileChoice>>();
  auto future = answer->get_future();
  shell.post_to_main([&shell, request, answer = std::move(answer)]() mutable {
    shell.save_file_dialog(request, [answer = std::move(answer)](SaveFileChoice choice) {
      answer->set_value(std::move(choice));
    });
  });
  return future.get();
}

CommandAnswer export_pdf_body(CommandContext& c) {
  const RawRequest& request = c.raw();
  const std::string name = suggested_report_name(request.header("x-korvane-suggested-name"));
  Shell& shell = c.app().shell();
  try {
    auto saved = export_report(request.body, name,
                               [&shell](const SaveFileRequest& ask) { return ask_on_main(shell, ask); });
    if (!saved) return CommandAnswer::error(saved.error());
    nlohmann::ordered_json answer;
    answer["saved"] = saved->has_value();
    answer["path"] = *saved ? nlohmann::ordered_json(**saved) : nlohmann::ordered_json(nullptr);
    return CommandAnswer::json(answer);
  } catch (const std::exception&) {
    return CommandAnswer::error("write_failed: a gravação do PDF foi interrompida");
  }
}

}  // namespace

std::vector<CommandSpec> report_export_commands() {
  using namespace param;
  return {
      {"painel_export_pdf", CommandMode::Async, {raw()}, export_pdf_body},
  };
}

}  // namespace korvane
