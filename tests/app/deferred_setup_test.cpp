// The set-up of a desktop launch that runs once the loop is under way: it runs once however
// often it is asked for, a failure ends the loop with code 1, and later launches are served
// only once it has succeeded.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "app/deferred_setup.h"
#include "app/exit_cleanup.h"
#include "support/command_harness.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::CommandHarness;

std::unique_ptr<InstanceListener> first_instance(const testing::TempEnv& env) {
  auto claim = claim_single_instance(env.runtime_dir(), "com.korvane.app", Handover{{"korvane"}, "/"});
  if (!claim || !std::holds_alternative<std::unique_ptr<InstanceListener>>(*claim)) return nullptr;
  return std::move(std::get<std::unique_ptr<InstanceListener>>(*claim));
}

TEST(DeferredSetup, AFailedSetUpRunsOnceAndEndsTheLoopWithOne) {
  testing::TempEnv env;
  fs::create_directories(env.data_dir() / "korvane.sqlite");  // the store cannot open
  auto listener = first_instance(env);
  ASSERT_TRUE(listener);
  CommandHarness harness;
  DeferredSetup setup(harness.app(), std::nullopt, InstalledProgram{}, *listener);

  EXPECT_FALSE(setup.ran());
  EXPECT_FALSE(setup.finish());
  EXPECT_TRUE(setup.ran());
  EXPECT_EQ(harness.shell().quit_code(), 1);
  EXPECT_FALSE(setup.finish()) << "asked again, it answers the same without running again";
}

TEST(DeferredSetup, ALaterLaunchThatCameMeanwhileIsServedOnceTheSetUpHasRun) {
  testing::TempEnv env;
  env.set("KORVANE_CORE_LOG", (env.root() / "core-received.log").string());
  env.set("KORVANE_CORE_SCENARIO", std::nullopt);
  env.set("KORVANE_HARNESS_ROOT", (env.root() / "harness").string());
  auto listener = first_instance(env);
  ASSERT_TRUE(listener);
  CommandHarness harness;
  DeferredSetup setup(harness.app(), std::nullopt, InstalledProgram{}, *listener);

  bool handed_over = false;
  std::thread later([&] {
    auto claim = claim_single_instance(env.runtime_dir(), "com.korvane.app", Handover{{"korvane"}, "/"});
    handed_over = claim && std::holds_alternative<HandedOver>(*claim);
  });
  const bool finished = setup.finish();
  if (!finished) listener.reset();  // the waiting launch then gets its answer
  later.join();
  ASSERT_TRUE(finished);
  EXPECT_TRUE(handed_over);
  EXPECT_TRUE(setup.succeeded());
  EXPECT_EQ(harness.shell().quit_code(), std::nullopt);
  exit_cleanup(harness.app());
}

}  // namespace
}  // namespace korvane
