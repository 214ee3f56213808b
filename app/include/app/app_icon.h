// The tool's icon, drawn in code: a page of source lines whose statement
// labels stand out in a column of their own.
#pragma once

#include <QIcon>
#include <QImage>

namespace vornel::app {

QImage DrawAppIcon(int size);
// The icon of the windows, from the built-in picture.
QIcon AppIcon();

} // namespace vornel::app
