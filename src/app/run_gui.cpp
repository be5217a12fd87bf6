#include "app/run_gui.h"

#include "app/application.h"
#include "app/embedded_assets.h"
#include "log/app_log.h"
#include "shell/desktop/desktop_host.h"

namespace korvane {

int run_gui(const std::optional<std::filesystem::path>&) {
  if (auto error = DesktopHost::open_display()) {
    report_fatal("falha ao iniciar: " + *error);
    return 1;
  }
  const AppContext context = generated_context(embedded_assets());
  DesktopHost host(context.assets, context.capabilities,
                   DesktopOptions{context.config.version, context.config.content_security_policy, WindowIcon::kSize,
                                  std::vector<std::uint8_t>(context.icon.rgba.begin(), context.icon.rgba.end())});
  AssemblyResult assembly = assemble_application(host, context);
  if (!assembly.app) {
    report_fatal("falha ao iniciar: " + assembly.error.value_or("a janela principal não abriu"));
    return 1;
  }
  host.set_dispatcher([&app = *assembly.app](CommandCall call) { return app.dispatch(std::move(call)); });
  const int code = host.run();
  assembly.app.reset();
  return code;
}

}  // namespace korvane
