#pragma once
// Whether the machine has a GPU that programs can draw with.

#include <filesystem>

namespace korvane {

// True when `dri_dir` holds a DRM render node (`renderD…`), the device a GPU driver offers for
// drawing. Without one, OpenGL falls back to a rasteriser that runs on the CPU.
bool has_gpu_render_node(const std::filesystem::path& dri_dir = "/dev/dri");

}  // namespace korvane
