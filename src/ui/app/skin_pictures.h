// The pictures delivered with the program under skin/: found in the build tree and where the
// program is installed. A missing picture gives an empty one, so that a window still opens.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace korvex::ui {

QPixmap SkinPicture(const char* name);
QIcon SkinIcon(const char* name);
// The program's icon, from the icon folder beside the pictures.
QIcon ApplicationIcon();

}  // namespace korvex::ui
