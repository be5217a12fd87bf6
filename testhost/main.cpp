// korvane-testhost: the backend behind the loopback host, for browser tests only.
// Usage: korvane-testhost [FOLDER]. Prints one READY line with its address and token when it
// serves; SIGTERM and SIGINT run the normal exit path.

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "app/application.h"
#include "app/embedded_assets.h"
#include "shell/loopback/loopback_host.h"

namespace {

std::optional<int> port_from_env() {
  const char* text = std::getenv("KORVANE_TESTHOST_PORT");
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const long port = std::strtol(text, &end, 10);
  if (*end != '\0' || port < 0 || port > 65535) return std::nullopt;
  return static_cast<int>(port);
}

int fail(const std::string& message) {
  std::fprintf(stderr, "korvane: falha ao iniciar: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char**) {
  using namespace korvane;
  if (argc > 2) return fail("uso: korvane-testhost [PASTA]");

  // Termination signals are taken by one thread that asks the main loop to end.
  sigset_t termination;
  sigemptyset(&termination);
  sigaddset(&termination, SIGTERM);
  sigaddset(&termination, SIGINT);
  pthread_sigmask(SIG_BLOCK, &termination, nullptr);
  signal(SIGPIPE, SIG_IGN);

  const auto port = port_from_env();
  if (!port) return fail("KORVANE_TESTHOST_PORT inválida");

  const AppContext context = generated_context(embedded_assets());
  LoopbackHost host(context.assets, context.capabilities,
                    LoopbackOptions{random_token(), *port, context.config.version,
                                    context.config.content_security_policy});
  AssemblyResult assembly = assemble_application(host, context);
  if (!assembly.app) return fail(assembly.error.value_or("montagem falhou"));
  host.set_dispatcher([&app = *assembly.app](CommandCall call) { return app.dispatch(std::move(call)); });
  if (auto error = host.start()) return fail(*error);

  std::thread signals([&] {
    int signal_number = 0;
    sigwait(&termination, &signal_number);
    host.quit(0);
  });

  std::printf("KORVANE_TESTHOST_READY %s/ %s\n", host.origin().c_str(), host.token().c_str());
  std::fflush(stdout);

  const int code = host.run();
  pthread_kill(signals.native_handle(), SIGTERM);
  signals.join();
  host.stop();
  assembly.app.reset();
  return code;
}
