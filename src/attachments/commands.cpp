// Commands not built yet: declared with their parameters, answered "não implementado".
#include "commands/all_commands.h"

namespace korvane {

class AttachmentsState;

std::vector<CommandSpec> attachments_commands() {
  using namespace param;
  return {
      {"attachments_bind", CommandMode::Async, {text("sessionId"), text("attachmentsId"), state<AttachmentsState>("state", "AttachmentsState")}, nullptr},
      {"attachments_inspect", CommandMode::Async, {text("path")}, nullptr},
      {"attachments_preview", CommandMode::Async, {text("path")}, nullptr},
      {"attachments_save_paste", CommandMode::Async, {state<AttachmentsState>("state", "AttachmentsState"), raw()}, nullptr},
  };
}

}  // namespace korvane
