// The loopback host's HTTP routes (docs/shell-bridge.md and the test host's contract).
#include <algorithm>
#include <httplib.h>
#include <openssl/crypto.h>

#include "shell/loopback/loopback_host.h"

namespace korvane {

namespace {

constexpr const char* kJson = "application/json";

// Sets the body as is, never compressed: the bytes stay on this machine, and the HTTP library's
// brotli encoder, which it picks whenever the browser accepts it, takes seconds on the interface's
// script. A body given with its length goes out untouched; an empty one needs no provider.
void set_body(httplib::Response& res, std::string body, const std::string& content_type) {
  if (body.empty()) {
    res.set_content(body, content_type.c_str());
    return;
  }
  // The library calls the provider after the route's handler has returned, possibly several times
  // with a growing offset, so the lambda shares ownership of the text instead of pointing into a
  // local.
  auto shared = std::make_shared<const std::string>(std::move(body));
  res.set_content_provider(shared->size(), content_type,
                           [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(shared->data() + offset, length);
                           });
}

void send(httplib::Response& res, IpcResponse answer) {
  res.status = answer.status;
  set_body(res, std::move(answer.body), answer.content_type);
}

// The body is a JSON string, quotes included, so a caller can parse an error the same way as an
// answer.
void send_error(httplib::Response& res, int status, const std::string& text) {
  send(res, {status, kJson, json_text(nlohmann::json(text))});
}

// The sizes are compared first because CRYPTO_memcmp reads `token.size()` bytes from both sides
// and would run past a shorter `given`. Its running time does not depend on where the first
// difference lies.
bool same_secret(const std::string& given, const std::string& token) {
  return given.size() == token.size() && CRYPTO_memcmp(given.data(), token.data(), token.size()) == 0;
}

// The value of cookie `name` in a Cookie header, if present.
std::optional<std::string> cookie(const httplib::Request& req, const std::string& name) {
  // With the header `a=1; b=2` and the name `b`, the first pass reads `a=1` and moves on to
  // position 4; the second reads ` b=2`, drops the space and answers `2`. The `=` belongs to the
  // match, so `b` does not take `bc=2`, and the first of two equal names wins.
  const std::string header = req.get_header_value("Cookie");
  std::size_t pos = 0;
  while (pos < header.size()) {
    std::size_t end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    std::string item = header.substr(pos, end - pos);
    item.erase(0, item.find_first_not_of(' '));
    if (item.rfind(name + "=", 0) == 0) return item.substr(name.size() + 1);
    pos = end + 1;
  }
  return std::nullopt;
}

// A `label` given without a value comes back as empty text, which serve_ipc passes on as different
// from no label at all.
std::optional<std::string> label_of(const httplib::Request& req) {
  if (!req.has_param("label")) return std::nullopt;
  return req.get_param_value("label");
}

}  // namespace

// Origin and Host first (403), then the token (401): a refused request runs nothing.
bool LoopbackHost::admit(const httplib::Request& req, httplib::Response& res) const {
  const std::string own_host = "127.0.0.1:" + std::to_string(port_);
  // A request without an Origin header goes on to the next checks, since browsers leave it out of
  // ordinary page loads.
  if (req.has_header("Origin") && req.get_header_value("Origin") != origin()) {
    send_error(res, 403, "origem recusada");
    return false;
  }
  if (req.has_header("Host") && req.get_header_value("Host") != own_host &&
      req.get_header_value("Host") != "localhost:" + std::to_string(port_)) {
    send_error(res, 403, "host recusado");
    return false;
  }
  const std::string& token = options_.token;
  // One match is enough, and a wrong value in one place does not spoil a right one in another. The
  // query parameter serves requests that cannot set headers, such as opening the page or an
  // EventSource. Browsers do not separate cookies by port, so the port is in the cookie's name to
  // keep two hosts on one machine from overwriting each other's.
  const bool carried = same_secret(req.get_header_value("X-Korvane-Token"), token) ||
                       same_secret(req.get_param_value("token"), token) ||
                       same_secret(cookie(req, "korvane_token_" + std::to_string(port_)).value_or(""), token);
  if (!carried) {
    send_error(res, 401, "token ausente ou inválido");
    return false;
  }
  return true;
}

void LoopbackHost::add_routes() {
  // This runs before a route is chosen, so it covers the routes below and unknown paths alike.
  // `Handled` makes the library send the refusal that admit() has already written.
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    return admit(req, res) ? httplib::Server::HandlerResponse::Unhandled : httplib::Server::HandlerResponse::Handled;
  });
  server_->Get("/", [this](const httplib::Request& req, httplib::Response& res) { serve_page(req, res); });
  server_->Get("/index.html", [this](const httplib::Request& req, httplib::Response& res) { serve_page(req, res); });
  server_->Get("/events", [this](const httplib::Request& req, httplib::Response& res) { serve_events(req, res); });
  server_->Get("/__test/windows", [this](const httplib::Request&, httplib::Response& res) { serve_window_list(res); });
  server_->Post(R"(/__test/windows/([^/]+)/close)", [this](const httplib::Request& req, httplib::Response& res) {
    serve_window_close(req.matches[1], res);
  });
  server_->Post(R"(/__test/windows/([^/]+)/focus)", [this](const httplib::Request& req, httplib::Response& res) {
    serve_window_focus(req.matches[1], res);
  });
  server_->Post(R"(/__test/windows/([^/]+)/drop)", [this](const httplib::Request& req, httplib::Response& res) {
    serve_window_drop(req.matches[1], req.body, res);
  });
  server_->Post("/__test/dialog", [this](const httplib::Request& req, httplib::Response& res) {
    // With exceptions turned off, a malformed body gives a discarded value to test for. A literal
    // `null` parses well and is queued as an answer of its own.
    auto answer = nlohmann::json::parse(req.body, nullptr, false);
    if (answer.is_discarded()) return send_error(res, 400, "JSON inválido");
    std::lock_guard lock(test_mutex_);
    dialog_answers_.push_back(std::move(answer));
    send(res, {200, kJson, "null"});
  });
  server_->Post("/__test/clipboard-image", [this](const httplib::Request& req, httplib::Response& res) {
    auto image = nlohmann::json::parse(req.body, nullptr, false);
    if (image.is_discarded()) return send_error(res, 400, "JSON inválido");
    std::lock_guard lock(test_mutex_);
    // There is one slot, not a queue: a new image replaces the last, and reading it does not clear
    // it.
    clipboard_image_ = std::move(image);
    send(res, {200, kJson, "null"});
  });
  server_->Get("/__test/opened", [this](const httplib::Request&, httplib::Response& res) {
    send(res, {200, kJson, effects_->opened_list().dump()});
  });
  server_->Get("/__test/notifications", [this](const httplib::Request&, httplib::Response& res) {
    send(res, {200, kJson, effects_->notifications().dump()});
  });
  server_->Post(R"(/ipc/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) { serve_ipc(req, res); });
  server_->Post(R"(/shell/([^/]+))",
                [this](const httplib::Request& req, httplib::Response& res) { serve_shell_operation(req, res); });
  // Must stay the last GET route: the library takes the first pattern that matches in order of
  // registration, and this one also matches `/events` and `/__test/windows`.
  server_->Get(R"(/.+)", [this](const httplib::Request& req, httplib::Response& res) { serve_asset(req, res); });
}

void LoopbackHost::serve_page(const httplib::Request&, httplib::Response& res) const {
  auto page = assets_.lookup(kPagePath);
  if (!page) {
    res.status = 500;
    res.set_content("a interface não está embutida neste programa: ele foi compilado sem ui/dist", "text/plain; charset=utf-8");
    return;
  }
  // Scripts and styles of the page cannot carry the token, so the page hands it over as a cookie
  // scoped to this host's port.
  res.set_header("Set-Cookie", "korvane_token_" + std::to_string(port_) + "=" + options_.token +
                                   "; Path=/; HttpOnly; SameSite=Strict");
  res.set_header("Content-Security-Policy", options_.content_security_policy);
  // A page taken from the browser's cache could leave the cookie of an earlier launch in place, so
  // each load has to come through here.
  res.set_header("Cache-Control", "no-store");
  set_body(res, std::move(*page), std::string(AssetTable::content_type(kPagePath)));
}

void LoopbackHost::serve_asset(const httplib::Request& req, httplib::Response& res) const {
  // GET paths that no earlier route matched end here too, so a mistyped `/__test/` address answers
  // this 404.
  auto contents = assets_.lookup(req.path);
  if (!contents) {
    res.status = 404;
    res.set_content("arquivo da interface não encontrado: " + req.path, "text/plain; charset=utf-8");
    return;
  }
  set_body(res, std::move(*contents), std::string(AssetTable::content_type(req.path)));
}

void LoopbackHost::serve_ipc(const httplib::Request& req, httplib::Response& res) {
  const std::string name = req.matches[1];
  Headers headers(req.headers.begin(), req.headers.end());
  // Shared ownership keeps the task copyable, as std::function requires, and keeps the call alive
  // if answer_on_main gives up with 503 while the task still exists.
  auto call = std::make_shared<CommandCall>(ipc_call(name, req.body, std::move(headers), label_of(req)));
  send(res, answer_on_main([this, call, name](std::function<void(IpcResponse)> respond) {
    // The reply has to be set before the call is moved into the dispatcher. A dispatcher that
    // answers false must not have replied: `respond` fulfils a promise, and a second answer would
    // throw.
    call->reply = [respond](CommandAnswer answer) { respond(ipc_response(std::move(answer))); };
    if (!dispatcher_ || !dispatcher_(std::move(*call))) respond(ipc_not_found(name));
  }));
}

void LoopbackHost::serve_shell_operation(const httplib::Request& req, httplib::Response& res) {
  const std::string operation = req.matches[1];
  if (auto refusal = capabilities_.check_shell_operation(operation, label_of(req).value_or(""), true))
    return send(res, ipc_refused(*refusal));
  // Nothing needs registering: emit() makes this same capability check for each window and
  // publishes to the streams open under its label.
  if (operation == shell_op::event_listen) return send(res, {200, kJson, "null"});
  send(res, {200, kJson, json_text(shell_operation(operation))});
}

nlohmann::json LoopbackHost::shell_operation(const std::string& operation) {
  if (operation == shell_op::app_version) return options_.version;
  if (operation == shell_op::notification_permission) return "granted";
  // An operation that gets past the clipboard test takes the next queued dialog answer, so the
  // order in which a test posts answers is the order in which they are used up.
  std::lock_guard lock(test_mutex_);
  if (operation == shell_op::clipboard_read_image) return clipboard_image_;
  if (dialog_answers_.empty()) return nullptr;
  auto answer = std::move(dialog_answers_.front());
  dialog_answers_.pop_front();
  return answer;
}

void LoopbackHost::save_file_dialog(const SaveFileRequest&, std::function<void(SaveFileChoice)> done) {
  // The answer is taken out under the lock, but `done` runs after its release: the mutex is not
  // recursive, and a callback that asked for another dialog would block on it.
  nlohmann::json answer = nullptr;
  {
    std::lock_guard lock(test_mutex_);
    if (!dialog_answers_.empty()) {
      answer = std::move(dialog_answers_.front());
      dialog_answers_.pop_front();
    }
  }
  if (answer.is_null()) return done(SaveFileChoice::cancelled());
  // The type is tested first because get<std::string>() throws on a number or an object.
  // `"/tmp/a.csv"` is chosen, while `"a.csv"` and `7` fall through to the last line.
  if (answer.is_string() && answer.get<std::string>().starts_with('/'))
    return done(SaveFileChoice::chosen(answer.get<std::string>()));
  done(SaveFileChoice::not_a_path());
}

void LoopbackHost::serve_events(const httplib::Request& req, httplib::Response& res) {
  // Opened here and not in the provider, so events published before the first chunk is written are
  // already queued.
  auto stream = streams_.open(label_of(req).value_or(""));
  res.set_header("Cache-Control", "no-store");
  // The provider is called again and again on the connection's thread, each time waiting in
  // next(). The closing callback runs when the response ends, whether finished or broken off, and
  // takes the stream off the list so that it no longer counts in wait_for_room().
  res.set_chunked_content_provider(
      "text/event-stream",
      [this, stream](std::size_t, httplib::DataSink& sink) {
        auto frames = streams_.next(*stream, std::chrono::seconds(15));
        if (!frames) {
          sink.done();
          return true;
        }
        // After 15 quiet seconds a comment line is sent, which pages ignore. Writing it is also
        // how a vanished page gets noticed, since a failed write ends the response.
        if (frames->empty()) *frames = ": keep-alive\n\n";
        return sink.write(frames->data(), frames->size());
      },
      [this, stream](bool) { streams_.close(stream); });
}

void LoopbackHost::serve_window_list(httplib::Response& res) {
  std::vector<Window> windows;
  {
    std::lock_guard lock(windows_mutex_);
    // Works on a copy so that the project lookup runs without the lock; a lookup that called back
    // into window_exists() would otherwise deadlock.
    windows = windows_;
  }
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& window : windows) {
    const auto project = project_lookup_ ? project_lookup_(window.label) : std::nullopt;
    list.push_back(nlohmann::ordered_json{{"label", window.label},
                                          {"title", window.title},
                                          {"project", project ? nlohmann::ordered_json(*project) : nullptr}});
  }
  send(res, {200, kJson, json_text(list)});
}

void LoopbackHost::serve_window_close(const std::string& label, httplib::Response& res) {
  send(res, answer_on_main([this, label](std::function<void(IpcResponse)> respond) {
    // Checked on the main thread, as the window may have gone while the task was queued.
    if (!window_exists(label)) return respond({404, kJson, json_text(nlohmann::json("window not found"))});
    // A window that refuses to close is no error: the status is still 200, with
    // `{"closed":false}`.
    const bool kept = window_close_requested(label);
    if (!kept) destroy_window(label);
    respond({200, kJson, json_text(nlohmann::json{{"closed", !kept}})});
  }));
}

void LoopbackHost::serve_window_focus(const std::string& label, httplib::Response& res) {
  send(res, answer_on_main([this, label](std::function<void(IpcResponse)> respond) {
    if (!window_exists(label)) return respond({404, kJson, json_text(nlohmann::json("window not found"))});
    // Called directly, not through focus_window(), which would post a second task and let the
    // answer go out before the focus event had run.
    window_focused(label);
    respond({200, kJson, "null"});
  }));
}

// A file drop on a window as the desktop host reports one: `paths` and a `position` in physical pixels.
void LoopbackHost::serve_window_drop(const std::string& label, const std::string& body, httplib::Response& res) {
  auto drop = nlohmann::json::parse(body, nullptr, false);
  // The order of the tests matters: `[]` and value() throw on a value of the wrong kind, so each
  // is reached only after its parent proved to be an object. A body that did not parse fails at
  // is_object(), a missing `x` becomes null and fails is_number(), and an empty `paths` list
  // passes.
  const bool valid = drop.is_object() && drop.contains("paths") && drop["paths"].is_array() &&
                     std::all_of(drop["paths"].begin(), drop["paths"].end(), [](const auto& path) { return path.is_string(); }) &&
                     drop.contains("position") && drop["position"].is_object() && drop["position"].value("x", nlohmann::json()).is_number() &&
                     drop["position"].value("y", nlohmann::json()).is_number();
  if (!valid) return send_error(res, 400, "esperado {paths: [texto], position: {x, y}}");
  // Rebuilt from the checked fields alone, so any others in the body do not reach the page.
  nlohmann::json payload{{"paths", drop["paths"]}, {"position", {{"x", drop["position"]["x"]}, {"y", drop["position"]["y"]}}}};
  send(res, answer_on_main([this, label, payload](std::function<void(IpcResponse)> respond) {
    if (!window_exists(label)) return respond({404, kJson, json_text(nlohmann::json("window not found"))});
    // The 200 below says that the window exists, not that a page got the event: emit() skips a
    // window whose capabilities refuse listening.
    emit(EventTarget::window(label), "shell://drag-drop", json_text(payload));
    respond({200, kJson, "null"});
  }));
}

}  // namespace korvane
