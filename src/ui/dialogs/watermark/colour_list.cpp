/*
 * Fills a combo box with named colours, each entry carrying a 14-pixel swatch icon and the colour
 * as 0x00BBGGRR in its item data. ChooseColour looks an entry up by that data, and ChosenColour
 * reads the current entry's data back.
 */
#include "ui/dialogs/watermark/colour_list.h"

#include <QColor>
#include <QComboBox>
#include <QPainter>
#include <QPixmap>

namespace korvex::ui {

namespace {

struct NamedColour {
  const char* name;
  uint32_t bgr;
};

// The sixteen standard colours, then the four extended ones.
constexpr NamedColour kColours[] = {
    {"Black", 0x000000},   {"Maroon", 0x000080},      {"Green", kColourGreen},
    {"Olive", 0x008080},   {"Navy", 0x800000},        {"Purple", 0x800080},
    {"Teal", 0x808000},    {"Gray", 0x808080},        {"Silver", 0xC0C0C0},
    {"Red", 0x0000FF},     {"Lime", 0x00FF00},        {"Yellow", 0x00FFFF},
    {"Blue", kColourBlue}, {"Fuchsia", 0xFF00FF},     {"Aqua", 0xFFFF00},
    {"White", 0xFFFFFF},   {"Money Green", 0xC0DCC0}, {"Sky Blue", 0xF0CAA6},
    {"Cream", 0xF0FBFF},   {"Medium Gray", 0xA4A0A0},
};

QColor ToQColor(uint32_t bgr) {
  // The low byte is red, the next is green and the third is blue, so the stored order is the
  // reverse of QColor's argument order.
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

QPixmap Swatch(uint32_t bgr) {
  QPixmap swatch(14, 14);
  swatch.fill(ToQColor(bgr));
  QPainter painter(&swatch);
  painter.setPen(Qt::black);
  // The outline sits on the last pixel row and column, 13, so it stays inside the 14-pixel swatch.
  painter.drawRect(0, 0, 13, 13);
  return swatch;
}

void AddColour(QComboBox& list, const QString& name, uint32_t bgr) {
  list.addItem(QIcon(Swatch(bgr)), name, static_cast<uint>(bgr));
}

}  // namespace

void FillColourList(QComboBox& list) {
  list.clear();
  for (const NamedColour& colour : kColours) AddColour(list, colour.name, colour.bgr);
}

void ChooseColour(QComboBox& list, uint32_t bgr) {
  // The top byte is dropped so the value compares equal to item data, which never has it set.
  bgr &= 0xFFFFFF;
  int index = list.findData(static_cast<uint>(bgr));
  if (index < 0) {
    const QColor colour = ToQColor(bgr);
    // The new entry is named by its #RRGGBB text in capitals. It is appended last, so its index is
    // count() - 1.
    AddColour(list, colour.name(QColor::HexRgb).toUpper(), bgr);
    index = list.count() - 1;
  }
  list.setCurrentIndex(index);
}

uint32_t ChosenColour(const QComboBox& list) {
  return list.currentIndex() < 0 ? 0 : list.currentData().toUInt();
}

}  // namespace korvex::ui
