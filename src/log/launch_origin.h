#pragma once
// How the desktop process was started; every log line carries it.

#include <string_view>

namespace korvane {

enum class LaunchOrigin { Menu, Terminal, Direto };

// "menu", "terminal" or "direto".
constexpr std::string_view launch_origin_name(LaunchOrigin origin) {
  switch (origin) {
    case LaunchOrigin::Menu: return "menu";
    case LaunchOrigin::Terminal: return "terminal";
    case LaunchOrigin::Direto: return "direto";
  }
  return "direto";
}

}  // namespace korvane
