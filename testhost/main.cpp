// korvane-testhost: the backend behind the loopback host, for browser tests only.
// Usage: korvane-testhost [FOLDER]. It runs the desktop program's single-instance step (under
// its own name), set-up and exit path; prints one READY line with its address and token when
// it serves; SIGTERM, SIGINT and SIGHUP run the normal exit path. After an update it prints
// KORVANE_TESTHOST_RESTART and ends, or, with KORVANE_TEST_RESTART_INSTALLED set, restarts into
// the installation's `korvane` as the desktop program does, waiting for its word for
// KORVANE_TEST_START_CONFIRMATION_MS when given.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/application.h"
#include "app/configuration.h"
#include "app/embedded_assets.h"
#include "app/exit_cleanup.h"
#include "app/second_instance.h"
#include "app/restart.h"
#include "app/setup.h"
#include "app/update_setup.h"
#include "cli/resolve_folder.h"
#include "log/app_log.h"
#include "platform/absolute_search_path.h"
#include "platform/main_thread.h"
#include "platform/termination_signals.h"
#include "shell/loopback/loopback_host.h"
#include "store/data_dir.h"
#include "trello/trello_setup.h"
#include "windows/window_projects.h"

namespace {

std::optional<int> port_from_env() {
  const char* text = std::getenv("KORVANE_TESTHOST_PORT");
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const long port = std::strtol(text, &end, 10);
  if (*end != '\0' || port < 0 || port > 65535) return std::nullopt;
  return static_cast<int>(port);
}

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// Whether the test asks the restart after an update to start the installed program as the
// desktop program's does (KORVANE_TEST_RESTART_INSTALLED non-empty).
bool restarts_installed() { return env_text("KORVANE_TEST_RESTART_INSTALLED").has_value(); }

// The desktop program's updater, with the key, CA file and installation folder that a test
// gives. Its restart ends the host after the exit path instead of starting another program,
// unless the test asks for the desktop program's restart into the installation.
std::shared_ptr<korvane::Updater> test_updater(korvane::AppHandle& app) {
  korvane::UpdaterConfig config = korvane::desktop_updater_config(app);
  if (auto key = env_text("KORVANE_TEST_UPDATE_KEY")) config.public_key = *key;
  config.ca_file = env_text("KORVANE_TEST_CA_FILE");
  if (auto dir = env_text("KORVANE_TEST_INSTALL_DIR")) config.install_dir = *dir;
  const std::filesystem::path program = restarts_installed()
                                           ? config.install_dir / korvane::app_configuration().main_binary_name
                                           : std::filesystem::path("korvane-testhost");
  config.restart = [&app, program] { korvane::request_restart(app, program); };
  return std::make_shared<korvane::Updater>(std::move(config));
}

// The restart into the installation with the limit a test gives the new program to say it
// started (KORVANE_TEST_START_CONFIRMATION_MS), else the desktop program's.
std::shared_ptr<korvane::RestartRequest> test_restart_request() {
  auto limit = korvane::kStartConfirmationLimit;
  if (auto text = env_text("KORVANE_TEST_START_CONFIRMATION_MS")) limit = std::chrono::milliseconds(std::stoll(*text));
  return std::make_shared<korvane::RestartRequest>(korvane::exec_with_own_arguments, limit);
}

// Trello's state pointed at the fake Trello server when a test names it.
void add_test_trello(korvane::AppHandle& app) {
  auto api = env_text("KORVANE_TEST_TRELLO_API");
  auto web = env_text("KORVANE_TEST_TRELLO_WEB");
  if (!api || !web) return;
  std::optional<std::filesystem::path> ca;
  if (auto file = env_text("KORVANE_TEST_TRELLO_CA")) ca = *file;
  app.states().add(korvane::make_trello_state(korvane::TrelloEndpoints{*api, *web}, std::chrono::seconds(15), ca));
}

int fail(const std::string& message) {
  std::fprintf(stderr, "korvane: falha ao iniciar: %s\n", message.c_str());
  return 1;
}

std::string current_dir() {
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  return cwd ? cwd.get() : "/";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korvane;
  // Before any thread or child process exists, as in the desktop program.
  const auto search_path_change = keep_absolute_search_path();
  if (argc > 2) return fail("uso: korvane-testhost [PASTA]");
  mark_main_thread();
  TerminationSignals::catch_early();
  signal(SIGPIPE, SIG_IGN);

  const auto port = port_from_env();
  if (!port) return fail("KORVANE_TESTHOST_PORT inválida");

  // A later launch hands its command line over unresolved: the running host resolves it
  // against this launch's working directory.
  auto claim = claim_or_hand_over(std::string(kAppIdentifier) + ".testhost",
                                  Handover{std::vector<std::string>(argv, argv + argc), current_dir()});
  if (auto* code = std::get_if<int>(&claim)) return *code;
  auto listener = std::move(std::get<std::unique_ptr<InstanceListener>>(claim));

  std::optional<std::filesystem::path> folder;
  if (argc == 2) {
    auto resolved = resolve_folder(std::string(argv[1]), current_dir());
    if (!resolved) return fail(resolved.error());
    folder = *resolved;
  }
  if (auto log = open_log(LaunchOrigin::Direto)) install_app_log(std::move(*log));
  if (search_path_change) app_log("[korvane] " + *search_path_change);

  const AppContext context = generated_context(embedded_assets());
  LoopbackHost host(context.assets, context.capabilities,
                    LoopbackOptions{random_token(), *port, context.config.version,
                                    context.config.content_security_policy});
  AssemblyResult assembly = assemble_application(host, context);
  if (!assembly.app) return fail(assembly.error.value_or("montagem falhou"));
  Application& app = *assembly.app;
  host.set_dispatcher([&app](CommandCall call) { return app.dispatch(std::move(call)); });
  host.set_project_lookup([&app](const std::string& label) -> std::optional<std::string> {
    auto projects = app.handle().state<WindowProjects>();
    auto project = projects ? projects->get(label) : std::nullopt;
    return project ? std::optional<std::string>(project->path) : std::nullopt;
  });
  app.handle().states().add(host.recorded_effects());
  app.handle().states().add(test_updater(app.handle()));
  app.handle().states().add(test_restart_request());
  add_test_trello(app.handle());
  serve_later_launches(*listener, app.handle());
  TerminationSignals signals([&host] { host.quit(0); });

  int code = 1;
  std::optional<Restart> restart;
  if (setup_app(app.handle(), folder)) {
    if (auto error = host.start()) {
      fail(*error);
      exit_cleanup(app.handle());
    } else {
      std::printf("KORVANE_TESTHOST_READY %s/ %s\n", host.origin().c_str(), host.token().c_str());
      std::fflush(stdout);
      code = host.run();
      listener.reset();
      exit_cleanup(app.handle());
      restart = requested_restart(app.handle());
      if (restart && !restarts_installed()) {
        std::printf("KORVANE_TESTHOST_RESTART\n");
        std::fflush(stdout);
        restart.reset();
      }
    }
  }
  host.stop();
  listener.reset();
  assembly.app.reset();
  if (restart && !restart_into_installed_program(std::move(*restart))) return 1;
  return code;
}
