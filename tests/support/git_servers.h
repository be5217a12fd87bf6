#pragma once
// Loopback git servers for remote-operation tests, all on 127.0.0.1 and stopped when they go
// out of scope: `git daemon` over a folder of bare repositories, `git http-backend` behind a
// small HTTP server (or a server that refuses every request with basic authentication), and a
// listener that accepts connections and never answers.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/child_process.h"
#include "shell/loopback/server_thread.h"

namespace httplib {
class Server;
}

namespace korvane::testing {

namespace fs = std::filesystem;

// A free TCP port on 127.0.0.1 at the moment of the call.
int free_loopback_port();

// Whether something listens on 127.0.0.1:`port` now.
bool accepts_loopback_connections(int port);

class GitDaemonServer {
 public:
  explicit GitDaemonServer(const fs::path& base);  // serves every repository under `base`, push allowed
  ~GitDaemonServer();
  // git://127.0.0.1:<port>/<relative path of the repository under base>
  std::string url(const std::string& repository) const;

 private:
  int port_;
  std::optional<ChildProcess> daemon_;
};

class GitHttpServer {
 public:
  enum class Mode { Serve, RefuseWithBasicAuth };
  GitHttpServer(const fs::path& base, Mode mode);
  ~GitHttpServer();
  std::string url(const std::string& repository) const;  // http://127.0.0.1:<port>/<repository>

 private:
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::unique_ptr<ServerThread> thread_;
};

class HungListener {
 public:
  HungListener();
  ~HungListener();
  std::string url() const;  // http://127.0.0.1:<port>/hung.git

 private:
  int socket_ = -1;
  int port_ = 0;
};

// Whether a live process (not a zombie) has `text` in its command line.
bool process_running_with(const std::string& text);

}  // namespace korvane::testing
