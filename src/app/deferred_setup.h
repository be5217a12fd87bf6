#pragma once
// The set-up of a desktop launch, run after the window and its page's request are under way,
// so that the page's web process never waits for it: once, on the main thread, when the loop
// first has nothing more urgent to do, or before that when a page's call needs the application.

#include <filesystem>
#include <optional>

#include "app/update_confirmation.h"
#include "platform/single_instance.h"
#include "shell/app_handle.h"

namespace korvane {

class DeferredSetup {
 public:
  DeferredSetup(AppHandle& app, std::optional<std::filesystem::path> folder, InstalledProgram installed,
                InstanceListener& listener)
      : app_(app), folder_(std::move(folder)), installed_(std::move(installed)), listener_(listener) {}

  // Runs the set-up of an installed program unless it has run. Once it has succeeded, later
  // launches are served (those that came meanwhile have waited); when it has failed, the loop
  // is asked to end with code 1. Answers whether it succeeded. Main thread.
  bool finish();

  bool ran() const { return outcome_.has_value(); }
  bool succeeded() const { return outcome_.value_or(false); }

 private:
  AppHandle& app_;
  std::optional<std::filesystem::path> folder_;
  InstalledProgram installed_;
  InstanceListener& listener_;
  std::optional<bool> outcome_;  // none until it has run
};

}  // namespace korvane
