#pragma once
#include <span>
#include <string_view>

// The fixed list of file extensions that make a media file a video: lower
// case, without the dot, in ascending byte order.
std::span<const std::string_view> videoExtensions();
