// The page bridge of the desktop host: script messages (JSON calls and shell operations) and the
// custom scheme (the embedded interface, raw-body calls and byte answers).
#include <libsoup/soup.h>

#include "shell/app_handle.h"
#include "shell/desktop/desktop_host.h"

namespace korvane {

namespace {

// A missing property reads as undefined, which is not a string, so it gives nothing, just as a
// number would. The characters are a fresh allocation, freed once copied.
std::optional<std::string> string_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::string> text;
  if (jsc_value_is_string(value)) {
    char* chars = jsc_value_to_string(value);
    text = chars;
    g_free(chars);
  }
  g_object_unref(value);
  return text;
}

// The argument object as JSON text: the page sends it as text; an object is accepted too.
std::string arguments_text(JSCValue* message) {
  // Missing arguments, or a value that is neither text nor object, leave the default "{}", so the
  // command still receives an object.
  JSCValue* args = jsc_value_object_get_property(message, "args");
  std::string text = "{}";
  if (jsc_value_is_string(args)) {
    char* chars = jsc_value_to_string(args);
    text = chars;
    g_free(chars);
  } else if (jsc_value_is_object(args)) {
    char* json = jsc_value_to_json(args, 0);
    if (json) text = json;
    g_free(json);
  }
  g_object_unref(args);
  return text;
}

// The body is handed over without a copy: an answer may be tens of megabytes.
void respond(WebKitURISchemeRequest* request, IpcResponse answer) {
  // The string moves to the heap because the bytes object only points at its data. The free
  // function deletes it when the last reference goes, and the stream holds a reference of its own,
  // so the releases below do not cut off a body still being read.
  auto* body = new std::string(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer text) { delete static_cast<std::string*>(text); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  // Parameters are cut off, so "text/html; charset=utf-8" is passed as "text/html"; a type without
  // a semicolon stays whole, since find then returns npos.
  const std::string type = answer.content_type.substr(0, answer.content_type.find(';'));
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Collects the body in pieces of up to 64 KiB; a request without one gives an empty string.
std::string read_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  char buffer[64 * 1024];
  for (;;) {
    gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) break;
    body.append(buffer, static_cast<std::size_t>(n));
  }
  g_object_unref(stream);
  return body;
}

// Each header is copied as its own pair, because the names and values belong to the request.
Headers request_headers(WebKitURISchemeRequest* request) {
  Headers headers;
  SoupMessageHeaders* soup_headers = webkit_uri_scheme_request_get_http_headers(request);
  if (soup_headers == nullptr) return headers;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soup_headers);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) headers.emplace_back(name, value);
  return headers;
}

}  // namespace

bool DesktopHost::is_local_page(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  // The slash after the origin matters: without it, a longer host name that begins with the same
  // letters would pass as local. A view with no address yet is not local.
  return uri != nullptr && std::string_view(uri).starts_with(std::string(kAppOrigin) + "/");
}

// Handles one script message: a `shell` property makes it a shell operation, even if `cmd` is
// there too, otherwise `cmd` names a command. Every early exit goes through `answer`, so the
// page's pending call is settled with an error text.
void DesktopHost::on_page_message(Window& window, JSCValue* message, WebKitScriptMessageReply* reply) {
  // The answer may come long after this handler returns, so the reply and the script context are
  // kept alive by references. The posted task releases both, which means `answer` must run only
  // once per message.
  webkit_script_message_reply_ref(reply);
  JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  // Answers are handed back on the main thread, whichever thread produced them.
  auto answer = [this, reply, js](std::string text) {
    post_to_main([reply, js, text = std::move(text)] {
      JSCValue* value = jsc_value_new_string(js, text.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      g_object_unref(js);
      webkit_script_message_reply_unref(reply);
    });
  };
  if (!jsc_value_is_object(message)) return answer(message_error("mensagem da página inválida"));
  // Whether the page is local is read from the view's current address, not from anything the
  // message says.
  const bool local = is_local_page(window.view);
  const std::string args = arguments_text(message);

  if (auto operation = string_property(message, "shell")) {
    if (auto refusal = capabilities_.check_shell_operation(*operation, window.label, local))
      return answer(message_error(*refusal));
    return shell_operation(window, *operation, args, answer);
  }
  auto name = string_property(message, "cmd");
  if (!name) return answer(message_error("mensagem da página sem `cmd`"));
  if (auto refusal = WindowCapabilities::check_command(*name, local)) return answer(message_error(*refusal));

  CommandCall call;
  call.name = *name;
  call.json_args = args;
  call.window_label = window.label;
  // The closure holds its own copy of `answer`, so the command can finish later and on another
  // thread.
  call.reply = [answer](CommandAnswer result) { answer(message_reply(result)); };
  // A false result means no command took the call, and the error is sent here; a dispatcher that
  // returns false must therefore not have used the reply. The name is still readable because the
  // call received a copy.
  if (!dispatcher_ || !dispatcher_(std::move(call))) answer(message_error(command_not_found(*name)));
}

// The origin is checked first, then POST requests under "/ipc/" become commands and the rest are
// looked up as files. Cutting five characters turns "/ipc/save" into the command "save".
void DesktopHost::on_scheme_request(WebKitURISchemeRequest* request) {
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const std::string path = webkit_uri_scheme_request_get_path(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!uri.starts_with(std::string(kAppOrigin) + "/")) return respond(request, {404, "text/plain", "endereço desconhecido"});
  if (method != nullptr && std::string_view(method) == "POST" && path.starts_with("/ipc/"))
    return serve_ipc(request, path.substr(5));
  serve_asset(request, path);
}

// A file of the interface: the start-up thread's decompressed copy while it still holds one,
// else decompressed from the table now; nothing for a path the table lacks.
std::optional<std::string> DesktopHost::asset_contents(const std::string& path) {
  auto contents = start_assets_.take(path);
  if (!contents) contents = assets_.lookup(path);
  return contents;
}

// An empty table answers 500, telling a program built without its interface apart from a single
// missing file, which answers 404.
void DesktopHost::serve_asset(WebKitURISchemeRequest* request, const std::string& path) {
  if (assets_.empty())
    return respond(request, {500, "text/plain", "a interface não está embutida neste programa: ele foi compilado sem ui/dist"});
  auto contents = asset_contents(path);
  if (!contents) return respond(request, {404, "text/plain", "arquivo da interface não encontrado: " + path});
  respond(request, {200, std::string(AssetTable::content_type(path)), std::move(*contents)});
}

// Runs a command whose body arrives as raw bytes. The window label is found by comparing view
// pointers and stays empty when no window owns the view; the permission check does not depend on
// it.
void DesktopHost::serve_ipc(WebKitURISchemeRequest* request, const std::string& command) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  std::optional<std::string> label;
  for (const auto& window : windows_)
    if (window->view == view) label = window->label;
  if (auto refusal = WindowCapabilities::check_command(command, view != nullptr && is_local_page(view)))
    return respond(request, ipc_refused(*refusal));

  CommandCall call = ipc_call(command, read_body(request), request_headers(request), label);
  // This reference keeps the request alive until its answer. It is dropped either after the posted
  // response or in the branch below, never in both.
  g_object_ref(request);
  call.reply = [this, request](CommandAnswer answer) {
    // The response is built on the thread that answers, and only its delivery is posted to the
    // main thread. The lambda is mutable so that a large body can be moved out instead of copied.
    post_to_main([request, response = ipc_response(std::move(answer))]() mutable {
      respond(request, std::move(response));
      g_object_unref(request);
    });
  };
  // When no command takes the call, the reply will not come, so the request is answered at once
  // and the reference taken above is released here.
  if (!dispatcher_ || !dispatcher_(std::move(call))) {
    respond(request, ipc_not_found(command));
    g_object_unref(request);
  }
}

}  // namespace korvane
