// The workspace file commands: tree and listings, reading and saving, item operations, and the
// file and project watches of the calling window.
#include "commands/all_commands.h"
#include "files/file_content.h"
#include "files/file_tree.h"
#include "files/item_operations.h"
#include "files/watchers.h"

namespace korvane {
namespace {

// The text is wrapped in a JSON value so that the page receives a quoted, escaped string, while
// the error stays plain text. Naming nlohmann::json also picks the overload, since a std::string
// converts to both JSON types.
CommandAnswer text_or_error(const Result<std::string>& result) {
  return result ? CommandAnswer::json(nlohmann::json(*result)) : CommandAnswer::error(result.error());
}

// Here the optional carries the error, so an empty one means success, the reverse of a Result.
CommandAnswer null_or_error(const std::optional<std::string>& error) {
  return error ? CommandAnswer::error(*error) : CommandAnswer::null();
}

CommandAnswer tree_or_error(const Result<std::vector<TreeEntry>>& result) {
  if (!result) return CommandAnswer::error(result.error());
  // tree_json already gives JSON text, so the answer is built directly; CommandAnswer::json would
  // encode that text a second time as one string.
  return CommandAnswer{CommandAnswer::Kind::Json, tree_json(*result)};
}

}  // namespace

std::vector<CommandSpec> files_commands() {
  using namespace param;
  // The keys and types that a body reads must match its declared parameters: CommandContext throws
  // for an undeclared key or another type, and run_command turns that into an abnormal-end error.
  // Sync bodies run inside dispatch on the main thread, so slow work belongs in an Async entry, as
  // with the tree, listing, reading and deleting commands.
  return {
      {"file_read", CommandMode::Async, {text("path")},
       [](CommandContext& c) {
         auto content = read_file_content(c.text("path"));
         return content ? CommandAnswer::json(to_json(*content)) : CommandAnswer::error(content.error());
       }},
      {"file_unwatch", CommandMode::Sync, {window(), state<Watchers>("watchers", "Watchers"), text("path")},
       [](CommandContext& c) {
         // The window parameter has no argument key; its label is put in the context during
         // decoding, so the page does not pass it as an argument.
         c.state<Watchers>()->unwatch_file(c.window(), c.text("path"));
         return CommandAnswer::null();
       }},
      {"file_watch", CommandMode::Sync, {window(), state<Watchers>("watchers", "Watchers"), text("path")},
       [](CommandContext& c) { return null_or_error(c.state<Watchers>()->watch_file(c.window(), c.text("path"))); }},
      {"file_write", CommandMode::Sync,
       {state<Watchers>("watchers", "Watchers"), text("path"), text("text"), record<WriteOptions>("options", "WriteOptions")},
       [](CommandContext& c) {
         const std::string& path = c.text("path");
         auto mtime = write_file_content(path, c.text("text"), c.record<WriteOptions>("options"));
         // A failed write returns here, before the watch's stamp is touched.
         if (!mtime) return CommandAnswer::error(mtime.error());
         // Must follow the write, since a stamp refreshed earlier could not reflect the saved
         // file.
         c.state<Watchers>()->refresh_file_stamp(path);
         return CommandAnswer::json(nlohmann::json(*mtime));
       }},
      {"fs_create_dir", CommandMode::Sync, {text("root"), text("parent"), text("name")},
       [](CommandContext& c) { return text_or_error(create_folder_in_project(c.text("root"), c.text("parent"), c.text("name"))); }},
      {"fs_create_file", CommandMode::Sync, {text("root"), text("parent"), text("name")},
       [](CommandContext& c) { return text_or_error(create_file_in_project(c.text("root"), c.text("parent"), c.text("name"))); }},
      {"fs_delete", CommandMode::Async, {text("root"), text("path")},
       [](CommandContext& c) { return null_or_error(delete_in_project(c.text("root"), c.text("path"))); }},
      {"fs_list_dir", CommandMode::Async, {state<Watchers>("watchers", "Watchers"), text("root"), text("dir")},
       [](CommandContext& c) {
         // The shared_ptr from c.state lives until this whole expression ends, so the Watchers
         // object stays alive while the listing runs in its task.
         return tree_or_error(project_folder_listing(*c.state<Watchers>(), c.text("root"), c.text("dir")));
       }},
      {"fs_rename", CommandMode::Sync, {text("root"), text("path"), text("newName")},
       [](CommandContext& c) { return text_or_error(rename_in_project(c.text("root"), c.text("path"), c.text("newName"))); }},
      {"fs_tree", CommandMode::Async, {state<Watchers>("watchers", "Watchers"), text("root")},
       [](CommandContext& c) { return tree_or_error(project_tree(*c.state<Watchers>(), c.text("root"))); }},
      {"project_unwatch", CommandMode::Sync, {window(), state<Watchers>("watchers", "Watchers"), text("root")},
       [](CommandContext& c) {
         // No result is checked, so the page gets null unless this throws; project_watch, in
         // contrast, can answer with an error text.
         c.state<Watchers>()->unwatch_project(c.window(), c.text("root"));
         return CommandAnswer::null();
       }},
      {"project_watch", CommandMode::Sync, {window(), state<Watchers>("watchers", "Watchers"), text("root")},
       [](CommandContext& c) { return null_or_error(c.state<Watchers>()->watch_project(c.window(), c.text("root"))); }},
  };
}

}  // namespace korvane
