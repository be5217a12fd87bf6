#pragma once
// The fields of one core message that the core link routes and keeps its books by, read once
// from the line. A field is present only when the message's object holds it with the type the
// books read: text, or `true` for `is_error`. The texts point into the reader of the line and
// last until the same thread reads its next line.

#include <optional>
#include <string_view>

namespace korvane {

struct CoreMessage {
  std::optional<std::string_view> type;
  std::optional<std::string_view> project;
  std::optional<std::string_view> session_id;            // `sessionId`: the interface's id of a session
  std::optional<std::string_view> assistant_session_id;  // `session_id`: the assistant's own id of it
  std::optional<std::string_view> command;
  std::optional<std::string_view> status;
  std::optional<std::string_view> context;
  std::optional<std::string_view> run;           // `run` as text
  std::optional<std::string_view> run_meta_run;  // `run.meta.run`, when `run` and `meta` are objects
  std::optional<std::string_view> run_meta_pid;  // `run.meta.pid`, likewise
  bool is_error = false;
};

}  // namespace korvane
