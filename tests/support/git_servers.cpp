/*
 * Serves local repositories to git clients over loopback, and offers ways for a connection to go
 * wrong. One server runs git daemon as a child process, and another answers HTTP in process,
 * starting git http-backend for each request or refusing it with 401. A third only listens, for
 * clients that must cope with silence. Helpers find a port, test whether something accepts on it
 * and look through /proc for processes left running.
 */
#include "support/git_servers.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include "support/eventually.h"

namespace korvane::testing {
namespace {

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

// Port 0 lets the kernel choose a free port, which port_of then reads back. The socket is bound
// but not yet listening.
int bound_socket(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(port);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("cannot bind a loopback socket");
  return fd;
}

int port_of(int fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

// A child process opens its port some time after it starts, so a client sent at once could be
// refused.
void wait_until_listening(int port) {
  if (!eventually([port] { return accepts_loopback_connections(port); }, std::chrono::seconds(20)))
    throw std::runtime_error("the server did not start listening");
}

// Runs `git http-backend` as a CGI program for one request.
void serve_with_http_backend(const fs::path& base, const httplib::Request& req, httplib::Response& res) {
  std::string query;
  for (const auto& [key, value] : req.params) query += (query.empty() ? "" : "&") + key + "=" + value;
  ChildSpec spec{.program = "git", .args = {"http-backend"}, .stdin_mode = StdioMode::Pipe, .stderr_mode = StdioMode::Null};
  // REMOTE_USER makes the backend treat the request as authenticated, which is what lets it accept
  // pushes by default. GIT_HTTP_EXPORT_ALL serves repositories without a marker file in each.
  spec.env = {{"GIT_PROJECT_ROOT", base.string()}, {"GIT_HTTP_EXPORT_ALL", "1"}, {"REQUEST_METHOD", req.method},
              {"PATH_INFO", req.path}, {"QUERY_STRING", query}, {"CONTENT_TYPE", req.get_header_value("Content-Type")},
              {"CONTENT_LENGTH", std::to_string(req.body.size())}, {"REMOTE_USER", "teste"}, {"REMOTE_ADDR", "127.0.0.1"},
              {"HTTP_CONTENT_ENCODING", req.get_header_value("Content-Encoding")},
              {"GIT_PROTOCOL", req.get_header_value("Git-Protocol")}};
  ChildProcess backend = ChildProcess::start(spec);
  // Input is fed from a second thread because the backend may answer before it has read
  // everything: with both pipes full, a single thread would block for good. The body is held by
  // reference, so the thread must be joined before the request ends.
  std::thread writer([fd = backend.stdin_fd(), &body = req.body] {
    for (std::size_t done = 0; done < body.size();) {
      const ssize_t n = ::write(fd, body.data() + done, body.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  });
  std::string output;
  char buffer[65536];
  for (ssize_t n; (n = ::read(backend.stdout_fd(), buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
  writer.join();
  // Closed only after the join, as the writer uses this descriptor until then. The backend learns
  // the size of its input from CONTENT_LENGTH.
  backend.close_stdin();
  backend.wait();

  // CGI output is header lines, an empty line and the body. Without that empty line everything is
  // read as headers and the body is empty.
  const auto end = output.find("\r\n\r\n");
  std::istringstream headers(output.substr(0, end));
  std::string content_type = "application/octet-stream";
  for (std::string line; std::getline(headers, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = line.substr(0, colon), value = line.substr(colon + 2);
    // The status travels as a header: "404 Not Found" gives 404, since stoi stops at the space.
    // Without it the response keeps its default status.
    if (name == "Status") res.status = std::stoi(value);
    else if (name == "Content-Type") content_type = value;
    else res.set_header(name.c_str(), value);
  }
  res.set_content(end == std::string::npos ? "" : output.substr(end + 4), content_type.c_str());
}

}  // namespace

int free_loopback_port() {
  const int fd = bound_socket(0);
  const int port = port_of(fd);
  ::close(fd);
  return port;
}

bool accepts_loopback_connections(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(port);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// The port goes on the daemon's command line, so it must be chosen first. Receive-pack is enabled
// to let tests push.
GitDaemonServer::GitDaemonServer(const fs::path& base) : port_(free_loopback_port()) {
  daemon_.emplace(ChildProcess::start({.program = "git",
                                 .args = {"daemon", "--reuseaddr", "--export-all", "--enable=receive-pack", "--informative-errors",
                                          "--base-path=" + base.string(), "--listen=127.0.0.1", "--port=" + std::to_string(port_),
                                          base.string()},
                                 .stdout_mode = StdioMode::Null,
                                 .stderr_mode = StdioMode::Null}));
  wait_until_listening(port_);
}

GitDaemonServer::~GitDaemonServer() = default;  // the child's group is killed and reaped

std::string GitDaemonServer::url(const std::string& repository) const {
  return "git://127.0.0.1:" + std::to_string(port_) + "/" + repository;
}

GitHttpServer::GitHttpServer(const fs::path& base, Mode mode) : server_(std::make_unique<httplib::Server>()) {
  // Ignored for the whole process, so that writing to a backend that has already exited returns an
  // error, which ends the writer loop, instead of killing the tests.
  std::signal(SIGPIPE, SIG_IGN);
  // The folder and mode are copied, because the handler is called long after the constructor
  // returns.
  auto handler = [base, mode](const httplib::Request& req, httplib::Response& res) {
    if (mode == Mode::RefuseWithBasicAuth) {
      res.status = 401;
      res.set_header("WWW-Authenticate", "Basic realm=\"korvane\"");
      return;
    }
    serve_with_http_backend(base, req, res);
  };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  // Binding comes before the thread starts, so the port is known by the time url() can be called.
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::make_unique<ServerThread>(*server_);
}

GitHttpServer::~GitHttpServer() { thread_->stop(); }

std::string GitHttpServer::url(const std::string& repository) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + repository;
}

// Nothing calls accept: the kernel completes the connection from the queue, and the client then
// waits for an answer that does not come.
HungListener::HungListener() : socket_(bound_socket(0)), port_(port_of(socket_)) { ::listen(socket_, 16); }

HungListener::~HungListener() { ::close(socket_); }

std::string HungListener::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/hung.git"; }

bool process_running_with(const std::string& text) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Names that are not numbers are no processes, and the test's own command line could contain
    // the text itself.
    if (name.find_first_not_of("0123456789") != std::string::npos || name == std::to_string(getpid())) continue;
    std::string command;
    try {
      std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
      command.assign(std::istreambuf_iterator<char>(cmdline), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
      continue;  // the process ended while its command line was read
    }
    // Arguments are separated by NUL bytes; as spaces, they let `text` span several arguments.
    for (auto& c : command)
      if (c == '\0') c = ' ';
    if (command.find(text) == std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The state letter follows the program name in parentheses, and that name may hold parentheses
    // too, so the last one counts: in "42 (a) b) S" the state is S. Z is a process that has ended
    // but was not reaped, and it does not count as running.
    const auto close = line.rfind(')');
    if (close != std::string::npos && line.substr(close + 2, 1) != "Z") return true;
  }
  return false;
}

}  // namespace korvane::testing
