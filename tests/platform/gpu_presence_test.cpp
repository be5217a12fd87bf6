#include "platform/gpu_presence.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_env.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

TEST(GpuPresence, OnlyARenderNodeCountsAsAGpu) {
  testing::TempEnv env;
  const fs::path dri = env.root() / "dri";
  EXPECT_FALSE(has_gpu_render_node(dri)) << "a missing folder";
  fs::create_directory(dri);
  EXPECT_FALSE(has_gpu_render_node(dri)) << "an empty folder";
  std::ofstream(dri / "card0");
  EXPECT_FALSE(has_gpu_render_node(dri)) << "a display device alone draws nothing";
  std::ofstream(dri / "renderD128");
  EXPECT_TRUE(has_gpu_render_node(dri));
}

}  // namespace
}  // namespace korvane
