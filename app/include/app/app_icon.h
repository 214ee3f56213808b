// The tool's icon, drawn in code: a page of source lines whose statement
// labels stand out in a column of their own.
#pragma once

#include <QIcon>
#include <QImage>
#include <array>

namespace vornel::app {

// The sizes drawn at build time and installed beside the scalable icon.
inline constexpr std::array<int, 8> kAppIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

QImage DrawAppIcon(int size);
// The icon of the windows, from the built-in pictures of every size.
QIcon AppIcon();

} // namespace vornel::app
