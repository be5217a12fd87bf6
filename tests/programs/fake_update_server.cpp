// korvane-fake-update: a scripted HTTPS server on 127.0.0.1 for tests (update server, package
// downloads, other outside servers). It answers each path as its route says and records every
// request.
//
// Usage: korvane-fake-update --cert FILE --key FILE [--routes FILE] [--port N]
// When it serves it prints one line: KORVANE_FAKE_UPDATE_READY https://127.0.0.1:<port>
//
// A route (JSON): {"path": "/x", "status": 200, "body": "...", "bodyFile": "/file",
//   "headers": {"name": "value"}, "redirect": "https://...", "stallMs": N}
// `bodyFile` sends a file's bytes; `redirect` answers 302 to it; `stallMs` sends the first
// bytes of the body and then nothing for that long before ending the answer.
// Controls: POST /__control/routes (a route or a list of routes; each replaces the route of its
// path), GET /__control/requests (the requests so far: [{method, path, query}]), POST
// /__control/reset (no routes, no requests). Anything without a route answers 404.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

struct Scripted {
  std::mutex mutex;
  std::condition_variable stopping_changed;
  bool stopping = false;
  std::map<std::string, json> routes;
  json requests = json::array();
};

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void add_routes(Scripted& s, const json& given) {
  std::lock_guard lock(s.mutex);
  const json list = given.is_array() ? given : json::array({given});
  for (const auto& route : list) s.routes[route.value("path", "/")] = route;
}

void answer(Scripted& s, const httplib::Request& req, httplib::Response& res) {
  json route;
  {
    std::lock_guard lock(s.mutex);
    std::string query;
    for (const auto& [key, value] : req.params) query += (query.empty() ? "" : "&") + key + "=" + value;
    s.requests.push_back({{"method", req.method}, {"path", req.path}, {"query", query}});
    auto found = s.routes.find(req.path);
    if (found == s.routes.end()) {
      res.status = 404;
      return;
    }
    route = found->second;
  }
  if (route.contains("redirect")) {
    res.set_redirect(route["redirect"].get<std::string>(), 302);
    return;
  }
  res.status = route.value("status", 200);
  if (route.contains("headers"))
    for (const auto& [name, value] : route["headers"].items()) res.set_header(name, value.get<std::string>());
  auto body = std::make_shared<std::string>(route.contains("bodyFile") ? file_text(route["bodyFile"]) : route.value("body", ""));
  const std::string type = route.value("contentType", "application/octet-stream");
  const int stall_ms = route.value("stallMs", 0);
  if (stall_ms <= 0) {
    res.set_content(*body, type);
    return;
  }
  res.set_chunked_content_provider(type, [&s, body, stall_ms](size_t offset, httplib::DataSink& sink) {
    if (offset == 0) {
      sink.write(body->data(), std::min<std::size_t>(body->size(), 16));
      std::unique_lock lock(s.mutex);
      s.stopping_changed.wait_for(lock, std::chrono::milliseconds(stall_ms), [&s] { return s.stopping; });
    }
    sink.done();
    return true;
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::string cert, key, routes_file;
  int port = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--cert") cert = argv[i + 1];
    else if (flag == "--key") key = argv[i + 1];
    else if (flag == "--routes") routes_file = argv[i + 1];
    else if (flag == "--port") port = std::atoi(argv[i + 1]);
  }
  if (cert.empty() || key.empty()) {
    std::fprintf(stderr, "uso: korvane-fake-update --cert ARQUIVO --key ARQUIVO [--routes ARQUIVO] [--port N]\n");
    return 2;
  }
  Scripted scripted;
  if (!routes_file.empty()) add_routes(scripted, json::parse(file_text(routes_file)));

  httplib::SSLServer server(cert.c_str(), key.c_str());
  if (!server.is_valid()) {
    std::fprintf(stderr, "korvane-fake-update: certificado ou chave inválidos\n");
    return 1;
  }
  server.Post("/__control/routes", [&](const httplib::Request& req, httplib::Response& res) {
    auto given = json::parse(req.body, nullptr, false);
    if (given.is_discarded()) {
      res.status = 400;
      return;
    }
    add_routes(scripted, given);
    res.set_content("null", "application/json");
  });
  server.Get("/__control/requests", [&](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(scripted.mutex);
    res.set_content(scripted.requests.dump(), "application/json");
  });
  server.Post("/__control/reset", [&](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(scripted.mutex);
    scripted.routes.clear();
    scripted.requests = json::array();
    res.set_content("null", "application/json");
  });
  server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) { answer(scripted, req, res); });

  const int bound = port > 0 ? (server.bind_to_port("127.0.0.1", port) ? port : -1) : server.bind_to_any_port("127.0.0.1");
  if (bound <= 0) {
    std::fprintf(stderr, "korvane-fake-update: não foi possível escutar\n");
    return 1;
  }
  std::printf("KORVANE_FAKE_UPDATE_READY https://127.0.0.1:%d\n", bound);
  std::fflush(stdout);
  server.listen_after_bind();
  {
    std::lock_guard lock(scripted.mutex);
    scripted.stopping = true;
  }
  scripted.stopping_changed.notify_all();
  return 0;
}
