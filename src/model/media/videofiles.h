// Deciding from a media file's name alone whether it is a video.
#pragma once
#include <QString>

#include <span>
#include <string_view>

// The fixed list of file extensions that make a media file a video: lower
// case, without the dot, in ascending byte order.
std::span<const std::string_view> videoExtensions();

// Whether the media file is a video (shown over the picture) rather than a
// sound, by its extension.
bool isVideoFile(const QString& fileName);
