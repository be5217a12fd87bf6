#pragma once
// The alert sound carried in the executable: a RIFF/WAVE file of 15,478 bytes (16-bit mono PCM at
// 22,050 Hz, 0.35 s of an 880 Hz tone), generated when the program is built.

#include <string_view>

namespace korvane {

inline constexpr std::size_t kNotifyWavSize = 15478;

std::string_view notify_wav();

}  // namespace korvane
