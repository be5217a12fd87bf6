#pragma once
// The starting inputs of each fuzz target, made by code: every target's inputs follow the
// layout its own source describes.

#include <map>
#include <string>
#include <vector>

namespace korvane::fuzz {

using Inputs = std::vector<std::string>;

// Every target's seed inputs, by target name.
std::map<std::string, Inputs> seed_inputs();

// Inputs that once made a target fail, kept so that the replay proves them fixed.
std::map<std::string, Inputs> regression_inputs();

}  // namespace korvane::fuzz
