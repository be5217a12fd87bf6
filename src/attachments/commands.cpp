// The attachments commands of the conversation composer.
#include "attachments/attachment_store.h"
#include "attachments/attachments_state.h"
#include "util/header_text.h"
#include "commands/all_commands.h"

namespace korvane {
namespace {

using Code = AttachmentsError::Code;

// The request body is the image itself, so the id and the suggested name travel in headers and are
// decoded here. The id is required, while the name is optional.
CommandAnswer save_paste_body(CommandContext& c) {
  const RawRequest& request = c.raw();
  const DecodedHeader id = decode_header_text(request.header("x-korvane-attachments-id"));
  if (id.state != HeaderText::Present) return CommandAnswer::error(AttachmentsError{Code::InvalidId, {}}.text());
  const DecodedHeader name = decode_header_text(request.header("x-korvane-suggested-name"));
  // Any header state but Present leaves this empty, and the paste is then stored as "print.png",
  // or "print (2).png" when that is taken.
  std::optional<std::string> suggested;
  if (name.state == HeaderText::Present) suggested = name.text;
  auto saved = save_pasted_attachment(*c.state<AttachmentsState>(), id.text, suggested, request.body);
  // The error already reads "code: message", so it is passed on unchanged.
  if (!saved) return CommandAnswer::error(saved.error());
  nlohmann::ordered_json answer;
  answer["name"] = saved->name;
  answer["path"] = saved->path;
  return CommandAnswer::json(answer);
}

// Answers metadata only; the image flag comes from the path's extension, not from the content.
CommandAnswer inspect_body(CommandContext& c) {
  auto info = read_attachment_file(c.text("path"));
  if (!info) return CommandAnswer::error(info.error());
  nlohmann::ordered_json answer;
  answer["name"] = info->name;
  answer["path"] = info->path;
  answer["bytes"] = info->bytes;
  answer["image"] = info->image;
  return CommandAnswer::json(answer);
}

CommandAnswer preview_body(CommandContext& c) {
  auto bytes = preview_attachment(c.text("path"));
  if (!bytes) return CommandAnswer::error(bytes.error());
  return CommandAnswer::bytes(std::move(*bytes));
}

CommandAnswer bind_body(CommandContext& c) {
  auto bound = c.state<AttachmentsState>()->bind(c.text("sessionId"), c.text("attachmentsId"));
  // Success has nothing to report, so it answers null; repeating a bind does so too.
  return bound ? CommandAnswer::null() : CommandAnswer::error(bound.error());
}

}  // namespace

std::vector<CommandSpec> attachments_commands() {
  using namespace param;
  // Each text name here must match the one its body function passes to c.text, such as "path" for
  // inspect_body.
  return {
      {"attachments_bind", CommandMode::Async, {text("sessionId"), text("attachmentsId"), state<AttachmentsState>("state", "AttachmentsState")}, bind_body},
      {"attachments_inspect", CommandMode::Async, {text("path")}, inspect_body},
      {"attachments_preview", CommandMode::Async, {text("path")}, preview_body},
      {"attachments_save_paste", CommandMode::Async, {state<AttachmentsState>("state", "AttachmentsState"), raw()}, save_paste_body},
  };
}

}  // namespace korvane
